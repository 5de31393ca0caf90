#include "pdf/PdfStatement.h"

#include "core/AmountText.h"
#include "pdf/PdfFileWriter.h"
#include "pdf/PdfWriter.h"
#include "platform/Clock.h"
#include "storage/Jalali.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {
const QColor kNoteGrey(0x42, 0x42, 0x42);
const QColor kMidGrey(0x75, 0x75, 0x75);
const QColor kGrey(0x61, 0x61, 0x61);
const QColor kBorderGrey(0xBD, 0xBD, 0xBD);
const QColor kNearBlack(0x21, 0x21, 0x21);
const QColor kHeaderGrey(0xE0, 0xE0, 0xE0);
const QColor kLightGrey(0xEE, 0xEE, 0xEE);

PdfTextStyle style(double size, const QColor& color, bool bold = false, PdfAlign align = PdfAlign::Right,
                   bool ltr = false) {
    PdfTextStyle s;
    s.size = size;
    s.color = color;
    s.weight = bold ? PdfWeight::Bold : PdfWeight::Regular;
    s.align = align;
    s.ltr = ltr;
    return s;
}

class StatementPainter {
public:
    StatementPainter(PdfFlow& flow, const QColor& accent, bool colorMode)
        : m_flow(flow), m_doc(flow.doc()), m_accent(accent), m_color(colorMode) {}

    QColor tone(PdfTone t) const { return PdfStatementReportService::toneColor(t, m_color, m_accent); }
    QColor tint(const QColor& c, double share) const { return PdfStatementReportService::tint(c, share, m_color); }

    static bool isHeading(const PdfBlock& b) {
        return dynamic_cast<const PdfSectionTitle*>(&b) || dynamic_cast<const PdfSubhead*>(&b);
    }

    // Draws blocks[i]. A heading starts a new page unless it fits together
    // with what follows it up to the first rows of its block: a heading never
    // stands alone at the foot of a page.
    void block(const PdfBlocks& blocks, std::size_t i) {
        const PdfBlock& b = *blocks[i];
        if (auto* x = dynamic_cast<const PdfSectionTitle*>(&b)) return sectionTitle(*x, leadOf(blocks, i + 1));
        if (auto* x = dynamic_cast<const PdfSubhead*>(&b)) return subhead(*x, leadOf(blocks, i + 1));
        block(b);
    }

    void block(const PdfBlock& b) {
        if (auto* x = dynamic_cast<const PdfSectionTitle*>(&b)) return sectionTitle(*x, 0);
        if (auto* x = dynamic_cast<const PdfSubhead*>(&b)) return subhead(*x, 0);
        if (auto* x = dynamic_cast<const PdfLine*>(&b)) return line(*x);
        if (dynamic_cast<const PdfRule*>(&b)) return rule();
        if (auto* x = dynamic_cast<const PdfNote*>(&b)) return note(*x);
        if (auto* x = dynamic_cast<const PdfStats*>(&b)) return stats(*x);
        if (auto* x = dynamic_cast<const PdfHeadline*>(&b)) return headline(*x);
        if (auto* x = dynamic_cast<const PdfTable*>(&b)) return table(*x);
        throw std::runtime_error("unknown statement block");
    }

private:
    // The least height the blocks from `from` on need under a heading: the
    // headings that follow it, then two rows of what they head (two lines,
    // or a table's header and its first two rows). Measured by drawing them
    // on a page of their own; 0 when they would not fit one.
    double leadOf(const PdfBlocks& blocks, std::size_t from) const {
        if (m_leadOnly || from >= blocks.size()) return 0;
        const PdfPageFormat& format = m_doc.format();
        PdfDocument scratch(format);
        PdfFlow flow(scratch, m_flow.top() - format.top, format.height - format.bottom - m_flow.bottom());
        StatementPainter trial(flow, m_accent, m_color);
        trial.m_leadOnly = true;
        int rows = 0;
        for (std::size_t i = from; i < blocks.size() && rows < kLeadRows; ++i) {
            if (!blocks[i]) break;
            if (isHeading(*blocks[i]) && rows > 0) break;
            const bool table = dynamic_cast<const PdfTable*>(blocks[i].get()) != nullptr;
            trial.block(*blocks[i]);
            if (table) break;
            if (!isHeading(*blocks[i])) ++rows;
        }
        if (scratch.pageCount() > 1) return 0;
        return flow.y() - flow.top();
    }

    static constexpr int kLeadRows = 2;

    double left() const { return m_flow.left(); }
    double width() const { return m_flow.width(); }
    double right() const { return m_flow.left() + m_flow.width(); }

    void sectionTitle(const PdfSectionTitle& b, double keep) {
        const QColor titleColor = m_color ? m_accent : QColor(Qt::black);
        const bool hasSub = b.subtitle && !b.subtitle->isEmpty();
        auto sub = hasSub ? m_doc.shape(*b.subtitle, style(8, kGrey, false, PdfAlign::Left), width() / 2 - 8) : nullptr;
        auto title = m_doc.shape(b.title, style(11, titleColor, true), width() - 16 - (sub ? sub->naturalWidth + 8 : 0));
        const double inner = std::max(title->height, sub ? sub->height : 0.0);
        const double band = inner + 10;
        m_flow.ensure(8 + band + 4 + keep);
        if (!m_flow.atPageTop()) m_flow.advance(8);
        const double top = m_flow.y();
        m_doc.addBox(m_flow.page(), QRectF(left(), top, width(), band), tint(m_accent, 0.12), QColor(), 0, 5);
        m_doc.addShaped(m_flow.page(), QPointF(right() - 8 - title->width, top + 5 + (inner - title->height) / 2), title,
                        style(11, titleColor, true));
        if (sub)
            m_doc.addShaped(m_flow.page(), QPointF(left() + 8, top + 5 + (inner - sub->height) / 2), sub,
                            style(8, kGrey, false, PdfAlign::Left));
        m_flow.advance(band + 4);
    }

    void subhead(const PdfSubhead& b, double keep) {
        const PdfTextStyle s = style(9.5, tone(b.tone), true);
        auto text = m_doc.shape(b.text, s, width() - 4);
        m_flow.ensure(5 + text->height + 2 + keep);
        m_flow.advance(5);
        m_doc.addShaped(m_flow.page(), QPointF(left(), m_flow.y()), text, s);
        m_flow.advance(text->height + 2);
    }

    void line(const PdfLine& b) {
        const double size = b.emphasis ? 10.5 : 9.5;
        const double rightPad = b.indent ? 16 : 4;
        const double inner = width() - 4 - rightPad;
        const bool amount = b.amount.has_value();
        const QString value = amount ? PdfStatementReportService::signedText(*b.amount) : b.valueText.value_or(QString());
        const PdfTextStyle valueStyle = style(size + 0.5, tone(b.tone), true, PdfAlign::Left, amount);
        const double valueWidth = value.isEmpty() ? 0 : std::min(inner / 2, PdfText::measure(value, PdfWeight::Bold, size + 0.5, amount) + 1);
        const QColor labelColor = b.indent && b.tone == PdfTone::normal ? kNoteGrey : tone(b.tone);
        const PdfTextStyle labelStyle = style(size, labelColor, b.emphasis);
        const double labelWidth = std::max(10.0, inner - valueWidth - 12);
        auto label = m_doc.shape(b.label, labelStyle, labelWidth);
        auto noteText = b.note && !b.note->isEmpty() ? m_doc.shape(*b.note, style(7.5, kMidGrey), labelWidth) : nullptr;
        auto valueShape = m_doc.shape(value, valueStyle, std::max(valueWidth, 1.0));
        const double labelHeight = label->height + (noteText ? noteText->height : 0);
        const double height = std::max(labelHeight, valueShape->height);
        m_flow.ensure(2.5 + height + 2.5);
        m_flow.advance(2.5);
        const double top = m_flow.y();
        m_doc.addShaped(m_flow.page(), QPointF(right() - rightPad - labelWidth, top), label, labelStyle);
        if (noteText)
            m_doc.addShaped(m_flow.page(), QPointF(right() - rightPad - labelWidth, top + label->height), noteText,
                            style(7.5, kMidGrey));
        if (!value.isEmpty()) m_doc.addShaped(m_flow.page(), QPointF(left() + 4, top), valueShape, valueStyle);
        m_flow.advance(height + 2.5);
    }

    void rule() {
        m_flow.ensure(8);
        m_doc.addRule(m_flow.page(), QRectF(left(), m_flow.y() + 4 - 0.25, width(), 0.5), kBorderGrey);
        m_flow.advance(8);
    }

    void note(const PdfNote& b) {
        const PdfTextStyle s = style(8.5, kNoteGrey);
        auto text = m_doc.shape(b.bullet ? QStringLiteral("• ") + b.text : b.text, s, width() - 8);
        m_flow.ensure(2 + text->height + 2);
        m_flow.advance(2);
        m_doc.addShaped(m_flow.page(), QPointF(left() + 4, m_flow.y()), text, s);
        m_flow.advance(text->height + 2);
    }

    void stats(const PdfStats& b) {
        if (b.items.empty()) throw std::runtime_error("a statistics row needs at least one item");
        const double n = double(b.items.size());
        const double boxWidth = (width() - 6 * (n - 1)) / n;
        struct Box {
            std::shared_ptr<const PdfShapedText> label, value;
            PdfTextStyle labelStyle, valueStyle;
        };
        std::vector<Box> boxes;
        double inner = 0;
        for (const PdfStatItem& item : b.items) {
            Box box;
            box.labelStyle = style(7.5, kGrey);
            box.valueStyle = style(11, tone(item.tone), true, PdfAlign::Right, true);
            box.label = m_doc.shape(item.label, box.labelStyle, boxWidth - 16);
            box.value = m_doc.shape(item.value, box.valueStyle, boxWidth - 16);
            inner = std::max(inner, box.label->height + box.value->height);
            boxes.push_back(std::move(box));
        }
        const double height = inner + 12;
        m_flow.ensure(height + 10);
        const double top = m_flow.y();
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            const double x = right() - (double(i) + 1) * boxWidth - double(i) * 6;
            m_doc.addBox(m_flow.page(), QRectF(x, top, boxWidth, height), QColor(), kBorderGrey, 0.6, 6);
            m_doc.addShaped(m_flow.page(), QPointF(x + 8, top + 6), boxes[i].label, boxes[i].labelStyle);
            m_doc.addShaped(m_flow.page(), QPointF(x + 8, top + 6 + boxes[i].label->height), boxes[i].value,
                            boxes[i].valueStyle);
        }
        m_flow.advance(height + 10);
    }

    void headline(const PdfHeadline& b) {
        const QColor c = tone(b.tone);
        const QString value = PdfStatementReportService::signedText(b.value);
        const PdfTextStyle valueStyle = style(22, c, true, PdfAlign::Left, true);
        const PdfTextStyle unitStyle = style(9, kGrey, false, PdfAlign::Left);
        const double valueWidth = PdfText::measure(value, PdfWeight::Bold, 22, true) + 1;
        const double unitWidth = b.unit.isEmpty() ? 0 : PdfText::measure(b.unit, PdfWeight::Regular, 9) + 1;
        auto valueShape = m_doc.shape(value, valueStyle, valueWidth);
        auto unitShape = b.unit.isEmpty() ? nullptr : m_doc.shape(b.unit, unitStyle, unitWidth);
        const double leftWidth = valueWidth + (unitShape ? 6 + unitWidth : 0);
        const double labelWidth = std::max(20.0, width() - 28 - leftWidth - 12);
        const PdfTextStyle labelStyle = style(11.5, c, true);
        auto label = m_doc.shape(b.label, labelStyle, labelWidth);
        auto noteText = b.note && !b.note->isEmpty() ? m_doc.shape(*b.note, style(8.5, kGrey), labelWidth) : nullptr;
        const double rightHeight = label->height + (noteText ? noteText->height : 0);
        const double inner = std::max(rightHeight, valueShape->height);
        const double height = inner + 20;
        m_flow.ensure(height + 10);
        const int page = m_flow.page();
        const double top = m_flow.y();
        m_doc.addBox(page, QRectF(left(), top, width(), height), tint(c, 0.1), c, 0.8, 8);
        const double rightTop = top + 10 + (inner - rightHeight) / 2;
        m_doc.addShaped(page, QPointF(right() - 14 - labelWidth, rightTop), label, labelStyle);
        if (noteText) m_doc.addShaped(page, QPointF(right() - 14 - labelWidth, rightTop + label->height), noteText, style(8.5, kGrey));
        const double valueTop = top + 10 + (inner - valueShape->height) / 2;
        // Value and unit share a baseline at their bottoms; the unit stands to the left.
        const double valueX = left() + 14 + (unitShape ? unitWidth + 6 : 0);
        m_doc.addShaped(page, QPointF(valueX, valueTop), valueShape, valueStyle);
        if (unitShape)
            m_doc.addShaped(page, QPointF(left() + 14, valueTop + valueShape->height - unitShape->height), unitShape,
                            unitStyle);
        m_flow.advance(height + 10);
    }

    void table(const PdfTable& b) {
        if (b.widths.size() < b.header.size()) throw std::runtime_error("a table needs one width per column");
        PdfTableLayout t;
        t.widths.assign(b.widths.begin(), b.widths.begin() + qsizetype(std::max(b.header.size(), std::size_t(1))));
        if (b.header.empty()) t.widths = b.widths;
        const QColor headerText = m_color ? QColor(Qt::white) : kNearBlack;
        t.header.fill = m_color ? m_accent : kHeaderGrey;
        for (const QString& title : b.header) t.header.cells.push_back({title, style(8.5, headerText, true, PdfAlign::Center), {}});
        auto cellStyle = [&](const PdfCell& cell, bool bold) {
            PdfTextStyle s = style(8, tone(cell.tone), bold || cell.bold, cell.numeric ? PdfAlign::Left : PdfAlign::Right,
                                   cell.numeric);
            s.maxLines = 2;
            return s;
        };
        // Measuring what a heading keeps with: the header and two rows.
        const std::size_t rowCount = m_leadOnly ? std::min<std::size_t>(b.rows.size(), kLeadRows) : b.rows.size();
        for (std::size_t r = 0; r < rowCount; ++r) {
            PdfTableRow row;
            if (m_color && r % 2 == 1) row.fill = tint(m_accent, 0.06);
            for (const PdfCell& cell : b.rows[r]) row.cells.push_back({cell.text, cellStyle(cell, false), {}});
            t.rows.push_back(std::move(row));
        }
        if (b.total && !m_leadOnly) {
            PdfTableRow row;
            row.fill = tint(m_accent, 0.18);
            for (const PdfCell& cell : *b.total) row.cells.push_back({cell.text, cellStyle(cell, true), {}});
            t.rows.push_back(std::move(row));
        }
        t.padding = 3;
        t.grid = kBorderGrey;
        t.gridWidth = 0.5;
        if (!m_flow.atPageTop()) m_flow.advance(4);
        t.layout(m_flow);
        m_flow.advance(8);
    }

    PdfFlow& m_flow;
    PdfDocument& m_doc;
    QColor m_accent;
    bool m_color;
    bool m_leadOnly = false;
};
} // namespace

QColor PdfStatementReportService::toneColor(PdfTone tone, bool colorMode, const QColor& accent) {
    if (tone == PdfTone::muted) return kGrey;
    if (!colorMode) return Qt::black;
    switch (tone) {
    case PdfTone::normal: return Qt::black;
    case PdfTone::positive: return QColor(0x2E, 0x7D, 0x32);
    case PdfTone::negative: return QColor(0xC6, 0x28, 0x28);
    case PdfTone::accent: return accent;
    case PdfTone::warning: return QColor(0xEF, 0x6C, 0x00);
    case PdfTone::muted: break;
    }
    return kGrey;
}

QColor PdfStatementReportService::tint(const QColor& color, double share, bool colorMode) {
    if (!colorMode) return kLightGrey;
    auto mix = [share](double c) { return 1 - (1 - c) * share; };
    return QColor::fromRgbF(float(mix(color.redF())), float(mix(color.greenF())), float(mix(color.blueF())), 1.0f);
}

QString PdfStatementReportService::fmt(double value) { return AmountText::formatNumber(value); }

QString PdfStatementReportService::signedText(double value, bool showPlus) {
    const double r = std::round(value);
    if (r < 0) return QStringLiteral("-") + fmt(-r);
    if (r > 0 && showPlus) return QStringLiteral("+") + fmt(r);
    return fmt(r == 0 ? 0.0 : r);
}

PdfDocument PdfStatementReportService::build(const QColor& accent, const PdfBlocks& blocks, bool colorMode,
                                             bool landscape, const PdfPageFormat& format, const QString& subtitle,
                                             const QString& title) {
    PdfFonts::load();
    PdfDocument doc(format.turned(landscape).withMargins(22, 20));
    const double contentWidth = doc.format().width - 44;
    const QColor titleColor = colorMode ? accent : QColor(Qt::black);
    const JalaliDate today = Jalali::fromGregorian(Clock::current().nowLocal().date());
    const QString printed = QStringLiteral("تاریخ چاپ: %1/%2/%3")
                                .arg(today.year, 4, 10, QLatin1Char('0'))
                                .arg(today.month, 2, 10, QLatin1Char('0'))
                                .arg(today.day, 2, 10, QLatin1Char('0'));
    const PdfTextStyle titleStyle = style(15, titleColor, true);
    const PdfTextStyle subStyle = style(9, kGrey);
    const PdfTextStyle dateStyle = style(8, kGrey, false, PdfAlign::Left);
    const double dateWidth = PdfText::measure(printed, PdfWeight::Regular, 8) + 1;
    const double titleWidth = contentWidth - dateWidth - 12;
    // Measured once for the band height; drawn per page below.
    auto titleShape = doc.shape(title, titleStyle, titleWidth);
    auto subShape = subtitle.isEmpty() ? nullptr : doc.shape(subtitle, subStyle, titleWidth);
    auto dateShape = doc.shape(printed, dateStyle, dateWidth);
    const double rightHeight = titleShape->height + (subShape ? subShape->height : 0);
    const double itemsHeight = std::max(rightHeight, dateShape->height);
    const double headerHeight = itemsHeight + 6 + 1.2 + 10;
    const PdfTextStyle footerStyle = style(8, kMidGrey, false, PdfAlign::Center);
    const double footerHeight = 8 + doc.shape(QStringLiteral("صفحه 1 از 1"), footerStyle, contentWidth)->height;

    PdfFlow flow(doc, headerHeight, footerHeight);
    StatementPainter painter(flow, accent, colorMode);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        if (!blocks[i]) throw std::runtime_error("empty statement block");
        painter.block(blocks, i);
    }
    const QColor ruleColor = colorMode ? accent : kMidGrey;
    flow.finish([&](PdfDocument& d, int page, int count) {
        const double top = d.format().top;
        const double right = d.format().left + contentWidth;
        const double bottomOfItems = top + itemsHeight;
        d.addShaped(page, QPointF(right - titleWidth, bottomOfItems - rightHeight), titleShape, titleStyle);
        if (subShape)
            d.addShaped(page, QPointF(right - titleWidth, bottomOfItems - subShape->height), subShape, subStyle);
        d.addShaped(page, QPointF(d.format().left, bottomOfItems - dateShape->height), dateShape, dateStyle);
        d.addRule(page, QRectF(d.format().left, bottomOfItems + 6, contentWidth, 1.2), ruleColor);
        const QString footer = QStringLiteral("صفحه %1 از %2").arg(page + 1).arg(count);
        d.addText(page, QPointF(d.format().left, d.format().height - d.format().bottom - footerHeight + 8), contentWidth,
                  footer, footerStyle);
    });
    return doc;
}

PdfOutput PdfStatementReportService::generate(const QColor& accent, const PdfBlocks& blocks, bool colorMode,
                                              const QString& fileStem, bool landscape, const PdfPageFormat& format,
                                              const QString& subtitle, const QString& title) {
    const PdfDocument doc = build(accent, blocks, colorMode, landscape, format, subtitle, title);
    const QByteArray bytes = PdfWriter::write(doc);
    const QString folder = PdfFileWriter::reportsFolder();
    const QString path = PdfFileWriter::writeFileSteppingAside(
        bytes, folder, PdfFileWriter::documentFileName(fileStem, PdfFileWriter::dateSuffix()));
    return PdfOutput{path, bytes, format.turned(landscape)};
}
