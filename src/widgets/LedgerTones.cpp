#include "widgets/LedgerTones.h"

#include "widgets/AppTheme.h"

LedgerTones LedgerTones::of(const QColor& accentLight, const QColor& accentDark) {
    return LedgerTones(AppTheme::current().isDark(), accentLight, accentDark);
}

QColor LedgerTones::line(const AppTheme& theme) {
    QColor colour = theme.outlineVariant();
    colour.setAlpha(theme.isDark() ? 110 : 160);
    return colour;
}
