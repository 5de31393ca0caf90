#include "widgets/AppDialog.h"

#include "widgets/ElementStyle.h"
#include "widgets/IconBox.h"
#include "widgets/TextBlock.h"
#include "widgets/TintedBox.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPushButton>

namespace {
TextBlock* paragraph(const QString& text, qreal size, qreal lineHeight,
                     std::optional<int> weight = std::nullopt) {
    auto* block = new TextBlock(text);
    block->setTextFont(ElementStyle::font(size, weight));
    block->setLineHeight(lineHeight);
    return block;
}

QCoro::Task<bool> confirmed(QCoro::Task<std::optional<QVariant>> shown) {
    const std::optional<QVariant> value = co_await std::move(shown);
    const bool yes = value && value->metaType() == QMetaType::fromType<bool>() && value->toBool();
    co_return yes;
}

QCoro::Task<void> closed(QCoro::Task<std::optional<QVariant>> shown) {
    co_await std::move(shown);
}
} // namespace

QCoro::Task<std::optional<QVariant>> AppDialog::showShell(QWidget* context, QWidget* card) {
    return AppDialogWindow::run(new AppDialogWindow(context, card));
}

void AppDialog::close(QWidget* inside, std::optional<QVariant> value) {
    if (AppDialogWindow* dialog = AppDialogWindow::around(inside)) dialog->finish(std::move(value));
}

AppDialogShell* AppDialog::confirmShell(const QColor& accent, char32_t icon, const QString& title,
                                        const QString& message, const QString& confirmLabel,
                                        const ConfirmDialogOptions& options) {
    const QColor colour = options.danger ? QColor::fromRgba(kDanger) : accent;
    QPushButton* cancel = AppDialogShell::textButton(options.cancelLabel, colour);
    QPushButton* confirm = AppDialogShell::filledButton(confirmLabel, colour);
    cancel->setObjectName(QStringLiteral("cancel"));
    confirm->setObjectName(QStringLiteral("confirm"));
    QObject::connect(cancel, &QPushButton::clicked, cancel, [cancel] { close(cancel, false); });
    QObject::connect(confirm, &QPushButton::clicked, confirm, [confirm] { close(confirm, true); });
    return new AppDialogShell(
        icon, title, colour, paragraph(message, 12.5, 1.7),
        {.subtitle = QString(), .actions = {cancel, confirm}, .maxWidth = kConfirmWidth});
}

QCoro::Task<bool> AppDialog::showConfirmDialog(QWidget* context, const QColor& accent, char32_t icon,
                                               const QString& title, const QString& message,
                                               const QString& confirmLabel,
                                               const ConfirmDialogOptions& options) {
    return confirmed(showShell(context, confirmShell(accent, icon, title, message, confirmLabel, options)));
}

AppDialogShell* AppDialog::refusalShell(const QColor& accent, const QString& title, const QString& text) {
    // One paragraph a line: why, then what to do first.
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        TextBlock* block = paragraph(line, 12.5, 1.7);
        block->setObjectName(QStringLiteral("refusal"));
        column->addWidget(block);
    }
    QPushButton* ok = AppDialogShell::filledButton(QStringLiteral("متوجه شدم"), accent);
    ok->setObjectName(QStringLiteral("refusal-ok"));
    QObject::connect(ok, &QPushButton::clicked, ok, [ok] { close(ok); });
    return new AppDialogShell(Glyphs::warning, title, accent, body,
                              {.subtitle = QString(), .actions = {ok}, .maxWidth = kConfirmWidth});
}

QCoro::Task<void> AppDialog::showRefusalDialog(QWidget* context, const QColor& accent, const QString& title,
                                               const QString& text) {
    return closed(showShell(context, refusalShell(accent, title, text)));
}

QCoro::Task<bool> AppDialog::askBeforeDelete(QWidget* context, const QColor& accent, DeleteQuestion asked) {
    if (asked.refusal) {
        QCoro::Task<void> shown = showRefusalDialog(context, accent, asked.refusedTitle, *asked.refusal);
        co_await std::move(shown);
        co_return false;
    }
    QString message = asked.question + QLatin1Char(' ');
    if (!asked.uses.isEmpty()) message += asked.uses + QLatin1Char(' ');
    message += QStringLiteral("این کار قابل بازگشت نیست.");
    ConfirmDialogOptions options;
    options.danger = true;
    QCoro::Task<bool> asking =
        showConfirmDialog(context, accent, Glyphs::deleteIcon, asked.title, message, QStringLiteral("حذف"), options);
    const bool confirmed = co_await std::move(asking);
    co_return confirmed;
}

AppDialogShell* AppDialog::helpShell(const QColor& accent, const QString& title, const QString& introduction,
                                     const QList<HelpStep>& steps, const QString& note) {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(paragraph(introduction, 12.5, 1.8));

    if (!steps.isEmpty()) {
        auto* list = new QVBoxLayout;
        list->setSpacing(12);
        for (const HelpStep& step : steps) {
            auto* row = new QHBoxLayout;
            row->setSpacing(12);
            row->addWidget(
                new IconBox(step.icon, accent,
                            {.box = 30, .glyphSize = 17, .tintAlpha = 36, .radius = 9, .weight = 400}),
                0, Qt::AlignTop);
            auto* texts = new QVBoxLayout;
            texts->setSpacing(2);
            texts->addWidget(paragraph(step.title, 12.5, 0, QFont::Bold));
            texts->addWidget(paragraph(step.text, 11.5, 1.7));
            row->addLayout(texts, 1);
            list->addLayout(row);
        }
        column->addLayout(list);
    }

    auto* noteBox = new TintedBox({.fill = ElementStyle::withAlpha(accent, 24)});
    auto* noteRow = new QHBoxLayout(noteBox);
    noteRow->setContentsMargins(12, 10, 12, 10);
    noteRow->setSpacing(10);
    noteRow->addWidget(new IconBox(kNoteIcon, accent,
                                   {.box = 17, .glyphSize = 17, .tintAlpha = 0, .radius = 0, .weight = 400}),
                       0, Qt::AlignTop);
    noteRow->addWidget(paragraph(note, 11, 1.7), 1);
    column->addWidget(noteBox);

    QPushButton* understood = AppDialogShell::filledButton(QStringLiteral("متوجه شدم"), accent);
    QObject::connect(understood, &QPushButton::clicked, understood, [understood] { close(understood); });
    return new AppDialogShell(
        kHelpIcon, title, accent, body,
        {.subtitle = QStringLiteral("راهنما"), .actions = {understood}, .maxWidth = kHelpWidth});
}

QCoro::Task<void> AppDialog::showHelpDialog(QWidget* context, const QColor& accent, const QString& title,
                                            const QString& introduction, const QList<HelpStep>& steps,
                                            const QString& note) {
    return closed(showShell(context, helpShell(accent, title, introduction, steps, note)));
}
