// The ledger tones of the theme in force or of a chosen one.
#include "widgets/LedgerTones.h"

#include "widgets/AppTheme.h"

LedgerTones LedgerTones::of(const QColor& accentLight, const QColor& accentDark) {
    return LedgerTones(AppTheme::current().isDark(), accentLight, accentDark);
}

LedgerTones LedgerTones::inTheme(bool dark) {
    return LedgerTones(dark, QColor::fromRgba(defaultAccentLight), QColor::fromRgba(defaultAccentDark));
}

QColor LedgerTones::line(const AppTheme& theme) {
    QColor colour = theme.outlineVariant();
    colour.setAlpha(theme.isDark() ? 110 : 160);
    return colour;
}
