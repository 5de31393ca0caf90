#include "accounts/ui/OutflowWarningDialog.h"

#include "accounts/ui/AccountsUi.h"
#include "core/AmountText.h"
#include "widgets/AppDialog.h"
#include "widgets/AppDialogShell.h"
#include "widgets/AppTheme.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace OutflowWarningDialog {

QWidget* balanceRow(const QString& label, double value) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("balanceRow"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    line->addStretch(1);
    TextBlock* caption = TextBuilders::text(label, 14);
    caption->setObjectName(QStringLiteral("balanceLabel"));
    line->addWidget(caption);
    auto* figure = new QLabel(AccountConfig::balanceFigure(value));
    figure->setObjectName(QStringLiteral("balanceValue"));
    figure->setLayoutDirection(Qt::LeftToRight);
    QFont font = AccountsUi::figureFont(17 * 4.0 / 3.0);
    figure->setFont(font);
    if (value < 0 && AmountText::formatWhole(value) != QLatin1String("0"))
        figure->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(kNegative).name()));
    line->addWidget(figure);
    line->addStretch(1);
    return row;
}

QWidget* body(const std::vector<AccountConfig::OutflowWarning>& warnings) {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("outflowWarning"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    for (const AccountConfig::OutflowWarning& warning : warnings) {
        auto* block = new QWidget;
        block->setObjectName(QStringLiteral("warningBlock"));
        auto* lines = new QVBoxLayout(block);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(4);
        TextBlock* name = TextBuilders::text(warning.heading(), 15, QFont::Bold);
        name->setObjectName(QStringLiteral("warningName"));
        name->setHorizontalAlignment(Qt::AlignHCenter);
        lines->addWidget(name);
        lines->addWidget(balanceRow(AccountConfig::currentBalanceLabel(), warning.balance));
        lines->addWidget(balanceRow(AccountConfig::afterBalanceLabel(), warning.after));
        column->addWidget(block);
    }
    TextBlock* question = TextBuilders::text(AccountConfig::outflowQuestion(), 14);
    question->setObjectName(QStringLiteral("question"));
    question->setHorizontalAlignment(Qt::AlignHCenter);
    column->addWidget(question);
    return box;
}

QCoro::Task<bool> ask(std::vector<AccountConfig::OutflowWarning> warnings) {
    QWidget* content = body(warnings);
    const QColor orange = QColor::fromRgba(kContinue);
    QPushButton* cancel = AppDialogShell::textButton(QStringLiteral("انصراف"), AppTheme::current().onSurfaceVariant());
    cancel->setObjectName(QStringLiteral("cancel"));
    QPushButton* go = AppDialogShell::filledButton(QStringLiteral("ادامه"), orange);
    go->setObjectName(QStringLiteral("continue"));
    QObject::connect(cancel, &QPushButton::clicked, cancel, [cancel] { AppDialog::close(cancel, false); });
    QObject::connect(go, &QPushButton::clicked, go, [go] { AppDialog::close(go, true); });
    QWidget* context = QApplication::activeWindow();
    AppDialogShellOptions options;
    options.actions.append(cancel);
    options.actions.append(go);
    options.maxWidth = 440;
    QCoro::Task<std::optional<bool>> shown =
        AppDialog::showAppDialog<bool>(context, orange, 0xE002, AccountConfig::outflowTitle(), content, options);
    const std::optional<bool> answer = co_await std::move(shown);
    co_return answer.value_or(false);
}

void install() {
    AccountConfig::outflowPrompt() = [](std::vector<AccountConfig::OutflowWarning> warnings) {
        return ask(std::move(warnings));
    };
}

} // namespace OutflowWarningDialog
