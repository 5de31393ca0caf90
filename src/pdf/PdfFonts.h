// The one document font: Vazirmatn FD (ASCII digits drawn as Persian ones) in
// light, regular and bold, loaded from the program's resources. No other font
// is ever merged in, so nothing else gets embedded.
#pragma once

#include <QFont>
#include <QString>

enum class PdfWeight { Light, Regular, Bold };

class PdfFonts {
public:
    // Loads the three weights once; throws std::runtime_error when one is
    // missing, which fails the export.
    static void load();
    // The font at a size in points (laid out on a 72 dpi device), hinting off,
    // no fallback fonts.
    static QFont font(PdfWeight weight, double size);
    static PdfWeight weightOf(int qtWeight);
    // The PostScript name the PDF names the embedded font by.
    static QString postScriptName(PdfWeight weight);
};
