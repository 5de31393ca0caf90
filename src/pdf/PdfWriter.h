// Paints a laid-out document into PDF bytes with QPdfWriter, then completes
// each embedded font's Unicode map so every drawn glyph's text can be searched
// and copied: Qt maps only glyphs the font's character map reaches, and the
// contextual forms and ligatures of Persian text are not among them.
#pragma once

#include "pdf/PdfDocument.h"

#include <QByteArray>
#include <map>
#include <vector>

class PdfWriter {
public:
    // Throws std::runtime_error when the PDF cannot be made.
    static QByteArray write(const PdfDocument& doc);

    // The glyphs of each weight in the order the PDF numbers them (its font
    // subsets count glyphs by first use, after the missing glyph 0).
    using GlyphOrder = std::map<PdfWeight, std::vector<quint32>>;
    // Appends an incremental update to `pdf` that replaces each font's
    // Unicode map by one covering every glyph of `order` that `texts` knows.
    static QByteArray completeUnicodeMaps(const QByteArray& pdf, const GlyphOrder& order, const PdfGlyphTexts& texts);
};
