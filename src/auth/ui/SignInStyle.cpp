#include "auth/ui/SignInStyle.h"

#include "widgets/AppTheme.h"
#include "widgets/ElementStyle.h"
#include "widgets/IconBox.h"
#include "widgets/LedgerTones.h"
#include "widgets/ThemeRules.h"

#include <QHBoxLayout>
#include <QLineEdit>

namespace {

QString css(const QColor& colour) {
    return colour.name(QColor::HexArgb);
}

} // namespace

QColor SignInStyle::teal() {
    return Database::themedAccent(QColor(0xFF4DB6AC), QColor(0xFF00897B));
}

QColor SignInStyle::danger() {
    return LedgerTones::of().danger();
}

QColor SignInStyle::warning() {
    return LedgerTones::of().warning();
}

QColor SignInStyle::accent() {
    return LedgerTones::of().accent();
}

QColor SignInStyle::line() {
    return LedgerTones::line(AppTheme::current());
}

QColor SignInStyle::muted() {
    return Database::mutedText();
}

void SignInStyle::styleField(QLineEdit* field, const QColor& focus) {
    field->setLayoutDirection(Qt::LeftToRight);
    field->setFont(ElementStyle::font(16));
    // The focused edge is one pixel thicker; the padding gives it back so the
    // text does not move.
    field->setStyleSheet(
        QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 14px; padding: 0 13px;"
                       " min-height: 46px; background: transparent; color: %2;"
                       " lineedit-password-character: 8226; }"
                       "QLineEdit:focus { border: 2px solid %3; padding: 0 12px; }"
                       "QLineEdit:disabled { color: %4; }")
            .arg(css(line()), css(AppTheme::current().text()), css(focus),
                 css(AppTheme::current().disabledText())));
}

QWidget* SignInStyle::badge(char32_t glyph) {
    auto* holder = new QWidget;
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    auto* icon =
        new IconBox(glyph, AppTheme::current().primary(),
                    IconBox::Look{.box = 72, .glyphSize = 40, .tintAlpha = 34, .radius = 22, .weight = 500});
    icon->setObjectName(QStringLiteral("badge"));
    QObject::connect(AppTheme::notifier(), &AppThemeNotifier::changed, icon,
                     [icon] { icon->setColour(AppTheme::current().primary()); });
    row->addStretch();
    row->addWidget(icon);
    row->addStretch();
    return holder;
}
