#include "pdf/PdfPageFormat.h"

#include <QPageSize>
#include <QSizeF>
#include <utility>

PdfPageFormat PdfPageFormat::a4() {
    const double m = mm(20);
    return {mm(210), mm(297), m, m, m, m};
}

PdfPageFormat PdfPageFormat::a5() {
    const double m = mm(20);
    return {mm(148), mm(210), m, m, m, m};
}

PdfPageFormat PdfPageFormat::turned(bool landscape) const {
    PdfPageFormat f = *this;
    if ((landscape && height > width) || (!landscape && width > height)) std::swap(f.width, f.height);
    return f;
}

PdfPageFormat PdfPageFormat::withMargins(double horizontal, double vertical) const {
    PdfPageFormat f = *this;
    f.left = f.right = horizontal;
    f.top = f.bottom = vertical;
    return f;
}

QPageLayout PdfPageFormat::pageLayout() const {
    const bool across = isLandscape();
    const QSizeF upright = across ? QSizeF(height, width) : QSizeF(width, height);
    return QPageLayout(QPageSize(upright, QPageSize::Point, QString(), QPageSize::ExactMatch),
                       across ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point);
}
