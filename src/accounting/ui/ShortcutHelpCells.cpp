#include "accounting/ui/ShortcutHelpCells.h"

#include <QFontDatabase>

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
