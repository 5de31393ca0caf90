#include "pdf/PdfDocument.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>

PdfDocument::PdfDocument(PdfPageFormat format) : m_format(format) {}

int PdfDocument::addPage() { return m_pages++; }

std::vector<PdfItem> PdfDocument::itemsOn(int page) const {
    std::vector<PdfItem> out;
    for (const PdfItem& item : m_items)
        if (item.page == page) out.push_back(item);
    return out;
}

std::shared_ptr<const PdfShapedText> PdfDocument::shape(const QString& text, const PdfTextStyle& style, double width) {
    return PdfText::shape(text, style, width, m_glyphTexts);
}

double PdfDocument::addText(int page, QPointF topLeft, double width, const QString& text, const PdfTextStyle& style) {
    auto shaped = shape(text, style, width);
    const double height = shaped->height;
    addShaped(page, topLeft, std::move(shaped), style);
    return height;
}

void PdfDocument::addShaped(int page, QPointF topLeft, std::shared_ptr<const PdfShapedText> shaped,
                            const PdfTextStyle& style) {
    PdfItem item;
    item.page = page;
    item.kind = PdfItemKind::Text;
    // The rectangle covers the ink lines, not the whole box.
    double inkLeft = shaped->width, inkRight = 0;
    for (const PdfShapedLine& line : shaped->lines) {
        inkLeft = std::min(inkLeft, line.x);
        inkRight = std::max(inkRight, line.x + line.width);
    }
    if (shaped->lines.empty()) inkLeft = inkRight = 0;
    item.rect = QRectF(topLeft.x() + inkLeft, topLeft.y(), inkRight - inkLeft, shaped->height);
    item.text = shaped->text;
    item.weight = style.weight;
    item.size = shaped->size;
    item.color = style.color;
    item.ltr = style.ltr;
    item.strike = style.strike;
    item.shaped = std::move(shaped);
    item.origin = topLeft;
    m_items.push_back(std::move(item));
}

void PdfDocument::addBox(int page, const QRectF& rect, const QColor& fill, const QColor& border, double lineWidth,
                         double radius) {
    PdfItem item;
    item.page = page;
    item.kind = PdfItemKind::Box;
    item.rect = rect;
    item.fill = fill;
    item.color = border;
    item.lineWidth = lineWidth;
    item.radius = radius;
    m_items.push_back(std::move(item));
}

void PdfDocument::addRule(int page, const QRectF& rect, const QColor& color) {
    PdfItem item;
    item.page = page;
    item.kind = PdfItemKind::Rule;
    item.rect = rect;
    item.fill = color;
    item.color = color;
    m_items.push_back(std::move(item));
}

void PdfDocument::addSvg(int page, const QRectF& rect, const QByteArray& svg) {
    PdfItem item;
    item.page = page;
    item.kind = PdfItemKind::Svg;
    item.rect = rect;
    item.svg = svg;
    m_items.push_back(std::move(item));
}

PdfFlow::PdfFlow(PdfDocument& doc, double headerHeight, double footerHeight)
    : m_doc(doc), m_headerHeight(headerHeight), m_footerHeight(footerHeight) {
    if (bottom() - top() < 20) throw std::runtime_error("page too small for its margins");
    m_page = m_doc.addPage();
    m_y = top();
}

void PdfFlow::newPage() {
    m_page = m_doc.addPage();
    m_y = top();
}

void PdfFlow::ensure(double height) {
    if (height > remaining() && !atPageTop()) newPage();
}

void PdfFlow::finish(const Decorate& decorate) {
    const int count = m_doc.pageCount();
    for (int page = 0; page < count; ++page) decorate(m_doc, page, count);
}

namespace {
struct LaidRow {
    std::vector<std::shared_ptr<const PdfShapedText>> cells;
    double height = 0;
};

LaidRow layRow(PdfDocument& doc, const PdfTableRow& row, const std::vector<double>& columnWidths, double padding) {
    LaidRow laid;
    for (std::size_t c = 0; c < columnWidths.size(); ++c) {
        const PdfTableCell* cell = c < row.cells.size() ? &row.cells[c] : nullptr;
        const double inner = std::max(1.0, columnWidths[c] - 2 * padding);
        auto shaped = doc.shape(cell ? cell->text : QString(), cell ? cell->style : PdfTextStyle{}, inner);
        laid.height = std::max(laid.height, shaped->height);
        laid.cells.push_back(std::move(shaped));
    }
    laid.height += 2 * padding;
    return laid;
}
} // namespace

void PdfTableLayout::layout(PdfFlow& flow) const {
    if (widths.empty()) throw std::runtime_error("table without columns");
    const double total = std::accumulate(widths.begin(), widths.end(), 0.0);
    if (!(total > 0)) throw std::runtime_error("table column weights do not add up");
    std::vector<double> columnWidths;
    for (double w : widths) columnWidths.push_back(flow.width() * std::max(0.0, w) / total);
    // Left edge of each column, mirrored when the first stands at the right.
    std::vector<double> columnLeft(columnWidths.size());
    double x = flow.left();
    for (std::size_t k = 0; k < columnWidths.size(); ++k) {
        const std::size_t c = rightToLeft ? columnWidths.size() - 1 - k : k;
        columnLeft[c] = x;
        x += columnWidths[c];
    }
    PdfDocument& doc = flow.doc();
    const bool hasHeader = !header.cells.empty();
    const LaidRow laidHeader = hasHeader ? layRow(doc, header, columnWidths, padding) : LaidRow{};

    auto draw = [&](const PdfTableRow& row, const LaidRow& laid) {
        const int page = flow.page();
        const double top = flow.y();
        if (row.fill.isValid())
            doc.addBox(page, QRectF(flow.left(), top, flow.width(), laid.height), row.fill);
        for (std::size_t c = 0; c < columnWidths.size(); ++c) {
            const PdfTableCell* cell = c < row.cells.size() ? &row.cells[c] : nullptr;
            if (cell && cell->fill.isValid())
                doc.addBox(page, QRectF(columnLeft[c], top, columnWidths[c], laid.height), cell->fill);
            doc.addShaped(page, QPointF(columnLeft[c] + padding, top + padding), laid.cells[c],
                          cell ? cell->style : PdfTextStyle{});
        }
        // Grid: the top line of the row, the column lines, and the bottom.
        const double g = gridWidth;
        if (g > 0) {
            doc.addRule(page, QRectF(flow.left(), top - g / 2, flow.width(), g), grid);
            doc.addRule(page, QRectF(flow.left(), top + laid.height - g / 2, flow.width(), g), grid);
            double lx = flow.left();
            doc.addRule(page, QRectF(lx - g / 2, top, g, laid.height), grid);
            for (std::size_t k = 0; k < columnWidths.size(); ++k) {
                lx += columnWidths[rightToLeft ? columnWidths.size() - 1 - k : k];
                doc.addRule(page, QRectF(lx - g / 2, top, g, laid.height), grid);
            }
        }
        flow.advance(laid.height);
    };

    // The header travels with the first row: a page never ends on a header.
    std::vector<LaidRow> laidRows;
    laidRows.reserve(rows.size());
    for (const PdfTableRow& row : rows) laidRows.push_back(layRow(doc, row, columnWidths, padding));
    flow.ensure(laidHeader.height + (laidRows.empty() ? 0 : laidRows.front().height));
    if (hasHeader) draw(header, laidHeader);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (laidRows[r].height > flow.remaining()) {
            flow.newPage();
            if (hasHeader && repeatHeader) draw(header, laidHeader);
        }
        draw(rows[r], laidRows[r]);
    }
}
