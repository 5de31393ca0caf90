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

// `from` moved towards `end` in `steps` equal steps until `enough` holds;
// `end` itself when it never does.
template <typename Enough>
QColor mixedUntil(const QColor& from, const QColor& end, int steps, Enough enough) {
    QColor mixed = from;
    for (int step = 1; step <= steps; ++step) {
        const double t = double(step) / steps;
        mixed = QColor::fromRgbF(float(from.redF() + (end.redF() - from.redF()) * t),
                                 float(from.greenF() + (end.greenF() - from.greenF()) * t),
                                 float(from.blueF() + (end.blueF() - from.blueF()) * t));
        if (enough(mixed)) break;
    }
    return mixed;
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

double contrastRatio(const QColor& a, const QColor& b) {
    return contrast(relativeLuminance(a), relativeLuminance(b));
}

QColor blendedOver(const QColor& top, const QColor& background) {
    const QColor a = top.toRgb();
    const QColor b = background.toRgb();
    const double alpha = a.alphaF();
    return QColor::fromRgbF(float(a.redF() * alpha + b.redF() * (1 - alpha)),
                            float(a.greenF() * alpha + b.greenF() * (1 - alpha)),
                            float(a.blueF() * alpha + b.blueF() * (1 - alpha)));
}

QColor readableOn(const QColor& ink, const QColor& background, double least) {
    const QColor opaque = ink.toRgb();
    if (contrastRatio(opaque, background) >= least) return ink;
    // Towards whichever end reads better on the background.
    QColor mixed = mixedUntil(opaque, onColor(background), 20,
                              [&](const QColor& c) { return contrastRatio(c, background) >= least; });
    mixed.setAlpha(ink.alpha());
    return mixed;
}

QColor textInk(const QColor& ink) {
    if (!ink.isValid() || ink.alpha() == 0) return ink;
    const double l = relativeLuminance(ink);
    // The most tinted surfaces texts stand on: a selected chip or a tinted
    // card in the light theme, a tinted badge on the highest container in
    // the dark one.
    static const QColor lightSurface = QColor::fromRgb(0xCF, 0xD4, 0xDA);
    static const QColor darkSurface = QColor::fromRgb(0x40, 0x3A, 0x42);
    const bool dark = AppTheme::current().isDark();
    // Nearly white inks (light theme) and nearly black ones (dark theme)
    // are meant for a fill under them.
    if (dark ? l <= 0.05 : l >= 0.6) return ink;
    const QColor surface = dark ? darkSurface : lightSurface;
    // A translucent ink is judged as it shows on the surface.
    const QColor seen = ink.alpha() == 255 ? ink : blendedOver(ink, surface);
    if (contrastRatio(seen, surface) >= 4.5) return ink;
    return readableOn(seen, surface);
}

QColor fillUnder(const QColor& fill, const QColor& ink, double least) {
    if (!fill.isValid() || contrastRatio(fill, ink) >= least) return fill;
    const QColor end = relativeLuminance(ink) > 0.5 ? QColor(Qt::black) : QColor(Qt::white);
    QColor mixed = mixedUntil(fill.toRgb(), end, 40, [&](const QColor& c) { return contrastRatio(c, ink) >= least; });
    mixed.setAlpha(fill.alpha());
    return mixed;
}

QColor readableOnPage(const QColor& ink, const QColor& tint, double least) {
    QColor behind = AppTheme::current().pageBackground();
    if (tint.isValid()) behind = blendedOver(tint, behind);
    return readableOn(ink, behind, least + 0.4);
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
