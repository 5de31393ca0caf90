#include "widgets/ThemeRules.h"

#include "widgets/AppTheme.h"

#include <algorithm>
#include <cmath>

namespace Database {

namespace {
double linear(double s) {
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
}

double contrast(double a, double b) {
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}
} // namespace

double relativeLuminance(const QColor& colour) {
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

QColor onColor(const QColor& background) {
    const double l = relativeLuminance(background);
    const double withWhite = contrast(1.0, l);
    const double withDark = contrast(relativeLuminance(QColor::fromRgba(darkText)), l);
    return QColor::fromRgba(withWhite >= withDark ? 0xFFFFFFFF : darkText);
}

QColor themedAccent(const QColor& dark, const QColor& light) {
    return AppTheme::current().isDark() ? dark : light;
}

QColor mutedText() {
    return QColor::fromRgba(AppTheme::current().isDark() ? grey400 : grey700);
}

QColor fieldOutline() {
    return QColor::fromRgba(grey600);
}

} // namespace Database
