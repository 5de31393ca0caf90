// An invoice editor's shortcuts help: its dialog and the cells of its lines.
#include "accounting/ui/ShortcutHelpCells.h"

#include "widgets/AppDialog.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QPushButton>

QCoro::Task<void> showShortcutsHelpDialog(QWidget* context, std::vector<std::pair<QString, QString>> rows,
                                          QWidget* note, char32_t glyph) {
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("shortcutsHelp"));
    auto* grid = new QGridLayout(body);
    int line = 0;
    for (const auto& [key, what] : rows) {
        grid->addWidget(new _ShortcutChip(key), line, 0, Qt::AlignVCenter);
        grid->addWidget(new _ShortcutDesc(what), line, 1, Qt::AlignVCenter);
        ++line;
    }
    grid->setColumnStretch(1, 1);
    grid->addWidget(note, line, 0, 1, 2);
    auto* close = new QPushButton(QStringLiteral("بستن"));
    close->setObjectName(QStringLiteral("helpClose"));
    QObject::connect(close, &QPushButton::clicked, close, [close] { AppDialog::close(close); });
    AppDialogShellOptions options;
    options.actions = {close};
    options.maxWidth = 350;
    co_await AppDialog::showAppDialog(context, QColor::fromRgba(0xFFCA7558), glyph, QStringLiteral("کلیدهای میانبر"), body,
                                      options);
}

_ShortcutChip::_ShortcutChip(const QString& label, QWidget* parent) : QLabel(label, parent) {
    setObjectName(QStringLiteral("shortcutChip"));
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setAlignment(Qt::AlignCenter);
    setLayoutDirection(Qt::LeftToRight);
    setStyleSheet(QStringLiteral("QLabel{background:rgba(202,117,88,40);border:1px solid #CA7558;border-radius:6px;"
                                 "padding:2px 8px;}"));
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

_ShortcutDesc::_ShortcutDesc(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setObjectName(QStringLiteral("shortcutDesc"));
    setLayoutDirection(Qt::RightToLeft);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setWordWrap(true);
}

#include "moc_ShortcutHelpCells.cpp"
