// A text laid out once, in points, ready to paint: the lines kept, their glyph
// runs and, for every glyph, the characters it stands for (so the written PDF
// can map each glyph back to its text, ligatures and contextual forms too).
#pragma once

#include "pdf/PdfFonts.h"

#include <QColor>
#include <QGlyphRun>
#include <QList>
#include <QPointF>
#include <QString>
#include <map>
#include <memory>
#include <vector>

enum class PdfAlign { Right, Left, Center };

struct PdfTextStyle {
    PdfWeight weight = PdfWeight::Regular;
    double size = 10;
    QColor color = Qt::black;
    PdfAlign align = PdfAlign::Right;
    bool ltr = false;      // numeric text: "-1,234" keeps its minus in front
    int maxLines = 0;      // 0: every line
    bool shrinkToFit = false; // one line, made smaller until it fits
    double minSize = 4;
    bool strike = false;

    static PdfTextStyle of(PdfWeight weight, double size, const QColor& color = Qt::black,
                           PdfAlign align = PdfAlign::Right) {
        PdfTextStyle s;
        s.weight = weight;
        s.size = size;
        s.color = color;
        s.align = align;
        return s;
    }
};

// Which characters each glyph of a font stands for, filled while texts are
// laid out: weight -> glyph index -> text.
using PdfGlyphTexts = std::map<PdfWeight, std::map<quint32, QString>>;

struct PdfShapedLine {
    QList<QGlyphRun> runs; // positions relative to the text's top left
    double width = 0;
    double x = 0;          // left of the line inside the text's box
    double top = 0;
    double height = 0;
};

struct PdfShapedText {
    QString text;          // what is shown (cut texts lose their tail)
    double size = 0;       // the size drawn (shrunk texts are smaller)
    double width = 0;      // the box width given
    double height = 0;
    double naturalWidth = 0; // widest line
    std::vector<PdfShapedLine> lines;
    double firstAscent = 0;
    double lastBaseline = 0;
};

class PdfText {
public:
    // Lays the text out in a box `width` points wide; `glyphTexts` learns the
    // characters of every glyph used.
    static std::shared_ptr<const PdfShapedText> shape(const QString& text, const PdfTextStyle& style, double width,
                                                      PdfGlyphTexts& glyphTexts);
    // The width of the text on one line.
    static double measure(const QString& text, PdfWeight weight, double size, bool ltr = false);
};
