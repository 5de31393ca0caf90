#include "pdf/PdfWriter.h"

#include "platform/DevLog.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <algorithm>
#include <stdexcept>
#include <unordered_map>

namespace {
void paintItem(QPainter& painter, const PdfItem& item, PdfWriter::GlyphOrder& order,
               std::map<PdfWeight, std::unordered_map<quint32, int>>& seen) {
    switch (item.kind) {
    case PdfItemKind::Box:
        painter.setPen(item.lineWidth > 0 && item.color.isValid() ? QPen(item.color, item.lineWidth) : QPen(Qt::NoPen));
        painter.setBrush(item.fill.isValid() ? QBrush(item.fill) : QBrush(Qt::NoBrush));
        if (item.radius > 0)
            painter.drawRoundedRect(item.rect, item.radius, item.radius);
        else
            painter.drawRect(item.rect);
        break;
    case PdfItemKind::Rule:
        painter.fillRect(item.rect, item.fill);
        break;
    case PdfItemKind::Svg: {
        QSvgRenderer svg(item.svg);
        if (svg.isValid()) svg.render(&painter, item.rect);
        break;
    }
    case PdfItemKind::Text: {
        painter.setPen(item.color);
        for (const PdfShapedLine& line : item.shaped->lines) {
            const QPointF origin = item.origin + QPointF(line.x, 0);
            for (const QGlyphRun& run : line.runs) {
                const PdfWeight weight = PdfFonts::weightOf(run.rawFont().weight());
                auto& known = seen[weight];
                auto& list = order[weight];
                // Glyph 0 (a character the font lacks) is the subset's own first.
                for (quint32 g : run.glyphIndexes())
                    if (g != 0 && known.emplace(g, int(list.size())).second) list.push_back(g);
                painter.drawGlyphRun(origin, run);
            }
            if (item.strike) {
                const double y = item.origin.y() + line.top + line.height / 2;
                painter.fillRect(QRectF(origin.x(), y - item.size * 0.03, line.width, std::max(0.4, item.size * 0.06)),
                                 item.color);
            }
        }
        break;
    }
    }
}

QByteArray hex4(uint value) { return QByteArray::number(value, 16).toUpper().rightJustified(4, '0'); }

QByteArray utf16Hex(const QString& text) {
    QByteArray out;
    for (QChar c : text) out += hex4(c.unicode());
    return out;
}

QByteArray cmapFor(const std::vector<quint32>& glyphs, const std::map<quint32, QString>& texts) {
    std::vector<std::pair<uint, QString>> entries;
    for (std::size_t cid = 1; cid < glyphs.size(); ++cid) {
        auto it = texts.find(glyphs[cid]);
        if (it != texts.end() && !it->second.isEmpty()) entries.emplace_back(uint(cid), it->second);
    }
    QByteArray out = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                     "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                     "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                     "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    for (std::size_t at = 0; at < entries.size(); at += 100) {
        const std::size_t end = std::min(entries.size(), at + 100);
        out += QByteArray::number(qulonglong(end - at)) + " beginbfchar\n";
        for (std::size_t k = at; k < end; ++k)
            out += '<' + hex4(entries[k].first) + "> <" + utf16Hex(entries[k].second) + ">\n";
        out += "endbfchar\n";
    }
    out += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return out;
}

// The number of glyphs a descendant font's /W array gives widths for: its
// entries are "first [w w ...]" or "first last w".
int widthCount(const QByteArray& pdf, int object) {
    const qsizetype at = pdf.indexOf("\n" + QByteArray::number(object) + " 0 obj");
    if (at < 0) return -1;
    const qsizetype w = pdf.indexOf("/W [", at);
    const qsizetype endObj = pdf.indexOf("endobj", at);
    if (w < 0 || (endObj >= 0 && w > endObj)) return -1;
    int depth = 0, last = -1, inner = 0;
    QList<long> loose; // numbers at depth 1
    QByteArray token;
    auto flush = [&] {
        if (token.isEmpty()) return;
        if (depth == 1) loose << token.toLong();
        else if (depth == 2) ++inner;
        token.clear();
    };
    for (qsizetype i = w + 3; i < pdf.size(); ++i) {
        const char c = pdf.at(i);
        if (c == '[') {
            flush();
            ++depth;
            inner = 0;
        } else if (c == ']') {
            flush();
            if (depth == 2 && !loose.isEmpty()) {
                const long first = loose.takeLast();
                last = std::max(last, int(first + inner - 1));
            }
            if (--depth == 0) break;
        } else if (c == ' ' || c == '\n' || c == '\r') {
            flush();
        } else {
            token += c;
        }
        // Triples "first last width" between arrays.
        while (depth == 1 && loose.size() >= 3 && token.isEmpty() && (c == ' ' || c == '\n')) {
            last = std::max(last, int(loose[1]));
            loose.remove(0, 3);
        }
    }
    return last + 1;
}
} // namespace

QByteArray PdfWriter::completeUnicodeMaps(const QByteArray& pdf, const GlyphOrder& order, const PdfGlyphTexts& texts) {
    const qsizetype startxref = pdf.lastIndexOf("startxref");
    if (startxref < 0) throw std::runtime_error("PDF without a cross-reference table");
    const qlonglong previous = pdf.mid(startxref + 9, 32).trimmed().split('\n').value(0).trimmed().toLongLong();
    const qsizetype trailerAt = pdf.lastIndexOf("trailer");
    const QByteArray trailer = pdf.mid(trailerAt, startxref - trailerAt);
    static const QRegularExpression sizeRe(QStringLiteral("/Size (\\d+)"));
    static const QRegularExpression rootRe(QStringLiteral("/Root (\\d+ \\d+ R)"));
    static const QRegularExpression infoRe(QStringLiteral("/Info (\\d+ \\d+ R)"));
    const QString trailerText = QString::fromLatin1(trailer);
    const auto size = sizeRe.match(trailerText), root = rootRe.match(trailerText), info = infoRe.match(trailerText);
    if (trailerAt < 0 || !size.hasMatch() || !root.hasMatch()) throw std::runtime_error("PDF trailer unreadable");

    // Each Type0 font names its PostScript name, its descendant and its map.
    static const QRegularExpression fontRe(QStringLiteral(
        "\\n(\\d+) 0 obj\\s*<<\\s*/Type /Font\\s*/Subtype /Type0\\s*/BaseFont /([^\\s/]+)\\s*/Encoding /Identity-H\\s*"
        "/DescendantFonts \\[(\\d+) 0 R\\]\\s*/ToUnicode (\\d+) 0 R"));
    QByteArray update;
    std::vector<std::pair<int, qsizetype>> offsets;
    const qsizetype base = pdf.endsWith('\n') ? pdf.size() : pdf.size() + 1;
    const QString text = QString::fromLatin1(pdf);
    for (auto it = fontRe.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        const QString name = m.captured(2);
        std::optional<PdfWeight> weight;
        for (PdfWeight w : {PdfWeight::Light, PdfWeight::Regular, PdfWeight::Bold})
            if (name == PdfFonts::postScriptName(w)) weight = w;
        if (!weight) continue; // not the document font (text inside an SVG): left as Qt wrote it
        const auto glyphs = order.find(*weight);
        if (glyphs == order.end()) continue;
        // The subset counts the painted glyphs first (parts of composite
        // glyphs may follow them). Fewer means the numbering assumed here is
        // not the writer's: Qt's own partial map is kept rather than a wrong one.
        const int counted = widthCount(pdf, m.captured(3).toInt());
        if (counted < int(glyphs->second.size()) + 1) {
            DevLog::write(QStringLiteral("PDF: glyph numbering of %1 not as expected; its Unicode map stays partial").arg(name));
            continue;
        }
        std::vector<quint32> numbered{0};
        numbered.insert(numbered.end(), glyphs->second.begin(), glyphs->second.end());
        const auto known = texts.find(*weight);
        const QByteArray cmap = cmapFor(numbered, known == texts.end() ? std::map<quint32, QString>{} : known->second);
        const int object = m.captured(4).toInt();
        offsets.emplace_back(object, base + update.size());
        update += QByteArray::number(object) + " 0 obj\n<< /Length " + QByteArray::number(cmap.size()) +
                  " >>\nstream\n" + cmap + "endstream\nendobj\n";
    }
    if (offsets.empty()) return pdf;
    std::sort(offsets.begin(), offsets.end());
    QByteArray out = pdf;
    if (!out.endsWith('\n')) out += '\n';
    out += update;
    const qsizetype xrefAt = out.size();
    out += "xref\n";
    for (const auto& [object, offset] : offsets)
        out += QByteArray::number(object) + " 1\n" + QByteArray::number(qlonglong(offset)).rightJustified(10, '0') +
               " 00000 n \n";
    out += "trailer\n<<\n/Size " + size.captured(1).toLatin1() + "\n/Root " + root.captured(1).toLatin1() + "\n";
    if (info.hasMatch()) out += "/Info " + info.captured(1).toLatin1() + "\n";
    out += "/Prev " + QByteArray::number(previous) + "\n>>\nstartxref\n" + QByteArray::number(qlonglong(xrefAt)) +
           "\n%%EOF\n";
    return out;
}

QByteArray PdfWriter::write(const PdfDocument& doc) {
    QByteArray bytes;
    GlyphOrder order;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(72);
        writer.setCreator(QString());
        writer.setTitle(QString());
        if (!writer.setPageLayout(doc.format().pageLayout())) throw std::runtime_error("page size refused");
        QPainter painter;
        if (!painter.begin(&writer)) throw std::runtime_error("PDF writer did not start");
        painter.setRenderHint(QPainter::Antialiasing);
        std::map<PdfWeight, std::unordered_map<quint32, int>> seen;
        const int pages = std::max(1, doc.pageCount());
        std::vector<std::vector<const PdfItem*>> byPage(static_cast<std::size_t>(pages));
        for (const PdfItem& item : doc.items())
            if (item.page >= 0 && item.page < pages) byPage[std::size_t(item.page)].push_back(&item);
        for (int page = 0; page < pages; ++page) {
            if (page > 0 && !writer.newPage()) throw std::runtime_error("PDF writer refused a page");
            for (const PdfItem* item : byPage[std::size_t(page)]) paintItem(painter, *item, order, seen);
        }
        if (!painter.end()) throw std::runtime_error("PDF writer failed");
    }
    if (bytes.isEmpty()) throw std::runtime_error("PDF writer wrote nothing");
    return completeUnicodeMaps(bytes, order, doc.glyphTexts());
}
