#include "pdf/PdfText.h"

#include <QPaintDevice>
#include <QRawFont>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace {
// Fonts resolve their size against a device; this one has 72 dots per inch,
// so one pixel is one point, the unit the PDF writer is set up with.
class PointDevice final : public QPaintDevice {
public:
    QPaintEngine* paintEngine() const override { return nullptr; }

protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 72;
        case PdmWidth:
        case PdmHeight:
            return 100000;
        case PdmWidthMM:
        case PdmHeightMM:
            return int(100000 * 25.4 / 72);
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        }
        return 0;
    }
};

PointDevice& pointDevice() {
    static PointDevice device;
    return device;
}

// Qt rounds a font's pixel size to a whole number; texts are laid out this
// many times larger and brought back down, so 8.5 pt stays 8.5 pt.
constexpr double kLayoutScale = 64;

QFont layoutFont(PdfWeight weight, double size) { return PdfFonts::font(weight, size * kLayoutScale); }

// A run brought back from the layout's scale to points.
QGlyphRun toPoints(QGlyphRun run) {
    QRawFont font = run.rawFont();
    font.setPixelSize(font.pixelSize() / kLayoutScale);
    run.setRawFont(font);
    QList<QPointF> positions = run.positions();
    for (QPointF& p : positions) p /= kLayoutScale;
    run.setPositions(positions);
    return run;
}

bool invisible(QChar c) {
    return c.category() == QChar::Other_Format || c == QChar(u'\n') || c == QChar(u'\r');
}

void layoutLines(QTextLayout& layout, const QString& text, const QFont& font, bool ltr, double width, bool wrap) {
    layout.setText(text);
    // Resolved against the 72-dpi device: one point is one pixel, and
    // fractional sizes stay fractional (the screen's dpi made 10 pt 13 px).
    layout.setFont(QFont(font, &pointDevice()));
    QTextOption option;
    option.setTextDirection(ltr ? Qt::LeftToRight : Qt::RightToLeft);
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    option.setUseDesignMetrics(true);
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    double y = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(wrap ? std::max(width, 1.0) * kLayoutScale : 1e9);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
}

// Records which characters each glyph of the line stands for. A cluster (the
// characters sharing the same glyphs) gives each glyph the character the
// font's own map reaches it from, and the rest to its first other glyph: a
// ligature carries all its letters, a contextual form its one letter.
void learnGlyphs(const QTextLine& line, const QString& text, PdfGlyphTexts& glyphTexts) {
    bool allKnown = true;
    for (const QGlyphRun& run : line.glyphRuns()) {
        auto& known = glyphTexts[PdfFonts::weightOf(run.rawFont().weight())];
        for (quint32 g : run.glyphIndexes())
            if (!known.count(g)) allKnown = false;
    }
    if (allKnown) return;

    struct Cluster {
        QString chars;
        std::vector<std::pair<PdfWeight, quint32>> glyphs;
        QRawFont font;
        bool rtl = false;
        QList<QPointF> positions;
    };
    std::vector<Cluster> clusters;
    const int end = line.textStart() + line.textLength();
    for (int i = line.textStart(); i < end; ++i) {
        const QChar c = text.at(i);
        if (invisible(c)) continue;
        const bool pairStart = c.isHighSurrogate() && i + 1 < end;
        const int length = pairStart ? 2 : 1;
        std::vector<std::pair<PdfWeight, quint32>> glyphs;
        QList<QPointF> positions;
        QRawFont font;
        bool rtl = false;
        for (const QGlyphRun& run : line.glyphRuns(i, length)) {
            font = run.rawFont();
            rtl = run.isRightToLeft();
            for (quint32 g : run.glyphIndexes()) glyphs.emplace_back(PdfFonts::weightOf(font.weight()), g);
            positions += run.positions();
        }
        // The same glyphs at the same places: one cluster ("00" is two).
        if (!clusters.empty() && !glyphs.empty() && clusters.back().glyphs == glyphs &&
            clusters.back().positions == positions)
            clusters.back().chars += text.mid(i, length);
        else
            clusters.push_back({text.mid(i, length), glyphs, font, rtl, positions});
        i += length - 1;
    }
    for (Cluster& cluster : clusters) {
        if (cluster.glyphs.empty()) continue;
        std::vector<QString> texts(cluster.glyphs.size());
        QString rest;
        if (cluster.glyphs.size() == 1) {
            texts[0] = cluster.chars;
            // Readers share a ligature's width among its letters from left to
            // right and then read a right-to-left word backwards; so its letters
            // are listed in visual order.
            if (cluster.rtl && cluster.chars.size() > 1) {
                QList<uint> points = cluster.chars.toUcs4();
                std::reverse(points.begin(), points.end());
                texts[0] = QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), points.size());
            }
        } else {
            for (int k = 0; k < cluster.chars.size(); ++k) {
                const int len = cluster.chars.at(k).isHighSurrogate() && k + 1 < cluster.chars.size() ? 2 : 1;
                const QString ch = cluster.chars.mid(k, len);
                k += len - 1;
                const QList<quint32> direct = cluster.font.glyphIndexesForString(ch);
                bool placed = false;
                for (std::size_t g = 0; g < cluster.glyphs.size() && !placed; ++g)
                    if (direct.size() == 1 && direct[0] == cluster.glyphs[g].second && texts[g].isEmpty()) {
                        texts[g] = ch;
                        placed = true;
                    }
                if (!placed) rest += ch;
            }
            for (std::size_t g = 0; g < cluster.glyphs.size() && !rest.isEmpty(); ++g)
                if (texts[g].isEmpty()) {
                    texts[g] = rest;
                    rest.clear();
                }
        }
        for (std::size_t g = 0; g < cluster.glyphs.size(); ++g) {
            if (texts[g].isEmpty()) continue;
            auto& known = glyphTexts[cluster.glyphs[g].first];
            known.emplace(cluster.glyphs[g].second, texts[g]); // the first meaning stays
        }
    }
}
} // namespace

double PdfText::measure(const QString& text, PdfWeight weight, double size, bool ltr) {
    QTextLayout layout(QString(), QFont(), &pointDevice());
    layoutLines(layout, text, layoutFont(weight, size), ltr, 0, false);
    double w = 0;
    for (int i = 0; i < layout.lineCount(); ++i) w = std::max(w, layout.lineAt(i).naturalTextWidth());
    return w / kLayoutScale;
}

std::shared_ptr<const PdfShapedText> PdfText::shape(const QString& source, const PdfTextStyle& style, double width,
                                                    PdfGlyphTexts& glyphTexts) {
    auto shaped = std::make_shared<PdfShapedText>();
    QString text = source;
    text.replace(QChar(u'\r'), QString());
    text.replace(QChar(u'\n'), QChar::LineSeparator);
    double size = style.size;
    QTextLayout layout(QString(), QFont(), &pointDevice());
    if (style.shrinkToFit) {
        text.replace(QChar::LineSeparator, QChar(u' '));
        layoutLines(layout, text, layoutFont(style.weight, size), style.ltr, width, false);
        // Widths do not scale exactly with the size (kerning, rounding), so
        // shrink again until the line fits.
        for (int round = 0; round < 8; ++round) {
            const double natural = layout.lineCount() ? layout.lineAt(0).naturalTextWidth() / kLayoutScale : 0;
            if (natural <= width || natural <= 0 || size <= style.minSize) break;
            size = std::max(style.minSize, std::floor(size * width / natural * 20) / 20 - (round ? 0.05 : 0));
            layoutLines(layout, text, layoutFont(style.weight, size), style.ltr, width, false);
        }
    } else {
        layoutLines(layout, text, layoutFont(style.weight, size), style.ltr, width, true);
    }
    int count = layout.lineCount();
    if (style.maxLines > 0) count = std::min(count, style.maxLines);
    shaped->size = size;
    shaped->width = width;
    int shownEnd = 0;
    for (int i = 0; i < count; ++i) {
        const QTextLine line = layout.lineAt(i);
        learnGlyphs(line, text, glyphTexts);
        PdfShapedLine out;
        for (const QGlyphRun& run : line.glyphRuns()) out.runs.push_back(toPoints(run));
        out.width = line.naturalTextWidth() / kLayoutScale;
        out.top = line.y() / kLayoutScale;
        out.height = line.height() / kLayoutScale;
        switch (style.align) {
        case PdfAlign::Right: out.x = width - out.width; break;
        case PdfAlign::Left: out.x = 0; break;
        case PdfAlign::Center: out.x = (width - out.width) / 2; break;
        }
        shaped->naturalWidth = std::max(shaped->naturalWidth, out.width);
        if (i == 0) shaped->firstAscent = line.ascent() / kLayoutScale;
        shaped->lastBaseline = (line.y() + line.ascent()) / kLayoutScale;
        shaped->height = (line.y() + line.height()) / kLayoutScale;
        shownEnd = line.textStart() + line.textLength();
        shaped->lines.push_back(std::move(out));
    }
    shaped->text = text.left(shownEnd).trimmed();
    shaped->text.replace(QChar::LineSeparator, QChar(u'\n'));
    return shaped;
}
