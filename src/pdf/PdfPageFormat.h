// A paper size with its margins, in points (1/72 inch), as the documents and
// the export options carry it.
#pragma once

#include <QPageLayout>

struct PdfPageFormat {
    double width = 0;
    double height = 0;
    double top = 0;
    double bottom = 0;
    double left = 0;
    double right = 0;

    static double mm(double millimetres) { return millimetres * 72.0 / 25.4; }
    static PdfPageFormat a4();
    static PdfPageFormat a5();

    bool isLandscape() const { return width > height; }
    // Turned so that the longer side lies across for landscape, upright
    // otherwise; a format already that way stays as it is.
    PdfPageFormat turned(bool landscape) const;
    PdfPageFormat withMargins(double horizontal, double vertical) const;
    // The page as QPdfWriter takes it: the upright size and an orientation.
    QPageLayout pageLayout() const;

    friend bool operator==(const PdfPageFormat&, const PdfPageFormat&) = default;
};
