#include "pdf/PdfPersonLedgerService.h"

#include "core/AmountText.h"
#include "core/Database.h"
#include "core/JsonFields.h"
#include "core/Units.h"
#include "pdf/PdfFileWriter.h"
#include "pdf/PdfStatement.h"
#include "pdf/PdfWriter.h"
#include "persons/PersonMovements.h"
#include "persons/PersonRecord.h"
#include "platform/Clock.h"
#include "core/JalaliDates.h"
#include "storage/Jalali.h"

#include <algorithm>
#include <array>
#include <QDateTime>
#include <QStringList>
#include <cmath>
#include <numeric>

namespace PersonLedgerPdf {
namespace {

using JsonFields::textOf;
using S = PdfPersonLedgerService;

const QColor kWhite = QColor::fromRgba(0xFFFFFFFF);
const QColor kBlack = QColor::fromRgba(0xFF000000);
const QColor kTextGrey = QColor::fromRgba(0xFF757575);
const QColor kDarkGrey = QColor::fromRgba(0xFF424242);
const QColor kNearBlackText = QColor::fromRgba(0xFF212121);
const QColor kPanelGrey = QColor::fromRgba(0xFFE0E0E0);
const QColor kPanelBorder = QColor::fromRgba(0xFFBDBDBD);
const QColor kPaleGrey = QColor::fromRgba(0xFFEEEEEE);
const QColor kDash = QColor::fromRgba(0xFF9E9E9E);

constexpr double kFrameRadius = 6;
constexpr double kLine = 0.5;
// Columns from the left edge: balance, credit, debit, description, date, row number.
enum Column { balanceCol, creditCol, debitCol, descCol, dateCol, numberCol, columnCount };
constexpr std::array<double, columnCount> kShares = {3.5, 3.0, 3.0, 5.5, 2.0, 0.7};

PdfTextStyle textStyle(PdfWeight weight, double size, const QColor& color, PdfAlign align = PdfAlign::Center,
                       bool oneLine = true) {
    PdfTextStyle s = PdfTextStyle::of(weight, size, color, align);
    s.shrinkToFit = oneLine;
    return s;
}

QColor headerText(bool colorMode) { return colorMode ? kWhite : kNearBlackText; }

QColor tintOf(const QString& kind) {
    static const std::pair<const char*, QRgb> tints[] = {
        {"sell_invoice", 0xFFFFF3F3}, {"receipt", 0xFFF3FFF3},    {"buy_invoice", 0xFFF3F3FF},
        {"payment", 0xFFFFF8F0},      {"sell_return", 0xFFEFF8F5}, {"buy_return", 0xFFF7F1EC}};
    for (const auto& [name, rgba] : tints)
        if (kind == QLatin1String(name)) return QColor::fromRgba(rgba);
    return kWhite;
}

QString voucherTypeLabel(const QString& type) {
    if (type == QLatin1String("Cash")) return QStringLiteral("نقدی");
    if (type == QLatin1String("Check")) return QStringLiteral("چک");
    if (type == QLatin1String("Transfer")) return QStringLiteral("حواله");
    if (type == QLatin1String("POS")) return QStringLiteral("پوز فروشگاهی");
    return type;
}

QString entryDescription(const Json& entry) {
    const QString kind = textOf(entry, "type");
    if (kind == QLatin1String("receipt") || kind == QLatin1String("payment")) {
        const QString text = (kind == QLatin1String("receipt") ? QStringLiteral("دریافت ") : QStringLiteral("پرداخت ")) +
                             voucherTypeLabel(textOf(entry, "voucherType"));
        const QString status = PersonLedger::statusLabel(entry);
        return status.isEmpty() ? text : text + QStringLiteral(" (") + status + QStringLiteral(", ") +
                                             S::_fmt(JsonFields::numberOf(entry, "amount", 0)) + QLatin1Char(')');
    }
    QString title;
    if (kind == QLatin1String("sell_invoice")) title = QStringLiteral("فاکتور فروش");
    else if (kind == QLatin1String("buy_invoice")) title = QStringLiteral("فاکتور خرید");
    else if (kind == QLatin1String("sell_return")) title = QStringLiteral("برگشت از فروش");
    else title = QStringLiteral("برگشت از خرید");
    return title + QStringLiteral("  #") + JsonFields::anyTextOf(entry, "invoiceID", QStringLiteral("0"));
}

// The Persian name of a unit of measure; empty when the books do not know it.
QString unitNamePr(const QString& code) {
    const Json& units = Database::theUnits();
    if (code.isEmpty() || !units.is_object()) return {};
    const auto found = units.find(code.toStdString());
    if (found == units.end()) return {};
    return textOf(*found, "NamePr");
}

QString itemDescription(const Json& row) {
    QStringList parts;
    QString product = JsonFields::anyTextOf(row, "Product", QStringLiteral("—"));
    parts << product;
    QString quantity = QStringLiteral("تعداد: ") + S::_fmt(JsonFields::numberOf(row, "Quantity", 0));
    const QString unit = unitNamePr(JsonFields::anyTextOf(row, "Unit"));
    if (!unit.isEmpty()) quantity += QStringLiteral(" (") + unit + QLatin1Char(')');
    parts << quantity;
    QString note = textOf(row, "Note");
    if (note.isEmpty()) note = textOf(row, "note");
    if (!note.isEmpty()) parts << note;
    return parts.join(QStringLiteral(" • "));
}

// One cell of the table. A balance cell adds its side marker after the
// amount; an item's description cell draws the side bar at its right.
struct LedgerCell {
    QString text;
    PdfTextStyle style = textStyle(PdfWeight::Regular, 8.5, kBlack);
    QColor fill;
    double padX = 1;
    double padY = 3;
    QString marker;
    PdfTextStyle markerStyle;
    QColor bar;
};

struct LedgerRow {
    std::array<LedgerCell, columnCount> cells;
    QColor fill;
};

LedgerCell hCell(const QString& title, bool colorMode) {
    LedgerCell c;
    c.text = title;
    c.style = textStyle(PdfWeight::Bold, title == QStringLiteral("ردیف") ? 7 : 9, headerText(colorMode));
    c.padX = 3;
    c.padY = 4;
    return c;
}

LedgerCell dCell(const QString& text, bool bold = false, const QColor& color = kBlack, const QColor& fill = QColor()) {
    LedgerCell c;
    c.text = text;
    c.style = textStyle(bold ? PdfWeight::Bold : PdfWeight::Regular, 8.5, color);
    c.fill = fill;
    return c;
}

LedgerCell bCell(double balance, bool colorMode) {
    LedgerCell c;
    const QColor color = balance > 0 ? S::_debitColor(colorMode) : S::_creditColor(colorMode);
    c.text = S::_fmt(std::abs(balance));
    // Placed side by side by the painter, each from its left edge.
    c.style = textStyle(PdfWeight::Bold, 8.5, color, PdfAlign::Left);
    c.marker = balance > 0 ? QStringLiteral("(بد)") : QStringLiteral("(بس)");
    c.markerStyle = textStyle(PdfWeight::Regular, 6.5, color, PdfAlign::Left);
    return c;
}

struct Built {
    std::array<double, columnCount> left{};
    std::array<double, columnCount> width{};
};

class LedgerPainter {
public:
    LedgerPainter(PdfFlow& flow, bool colorMode) : m_flow(flow), m_doc(flow.doc()), m_color(colorMode) {
        const double total = std::accumulate(kShares.begin(), kShares.end(), 0.0);
        double x = flow.left();
        for (int c = 0; c < columnCount; ++c) {
            m_cols.left[c] = x;
            m_cols.width[c] = flow.width() * kShares[c] / total;
            x += m_cols.width[c];
        }
    }

    void header(const Json& person, const QString& groupLabel, const PersonLedger::Ledger& ledger) {
        const double left = m_flow.left(), width = m_flow.width();
        const double inner = width - 20;
        const double unit = inner / 9;
        const QColor ink = headerText(m_color);
        const QString printed = JalaliDates::formatJalali(Jalali::fromGregorian(Clock::current().nowLocal().date()));
        struct Piece {
            std::shared_ptr<const PdfShapedText> shaped;
            PdfTextStyle style;
        };
        auto piece = [&](const QString& text, const PdfTextStyle& style, double w) {
            return Piece{m_doc.shape(text, style, w), style};
        };
        // Three blocks from the left: print date, name, title.
        std::vector<Piece> blocks[3];
        const double blockLeft[3] = {left + 10, left + 10 + 2 * unit, left + 10 + 7 * unit};
        const double blockWidth[3] = {2 * unit, 5 * unit, 2 * unit};
        blocks[0].push_back(piece(QStringLiteral("تاریخ چاپ:"),
                                  textStyle(PdfWeight::Regular, 8, ink, PdfAlign::Left, false), blockWidth[0]));
        blocks[0].push_back(piece(printed, textStyle(PdfWeight::Light, 9, ink, PdfAlign::Left, false), blockWidth[0]));
        const QString name = PersonRecord::fullName(person);
        blocks[1].push_back(piece(name.isEmpty() ? QStringLiteral("(بدون نام)") : name,
                                  textStyle(PdfWeight::Bold, 12, ink, PdfAlign::Center, false), blockWidth[1]));
        const QString id = JsonFields::anyTextOf(person, "ID");
        QStringList line;
        if (!id.isEmpty()) line << QStringLiteral("کد شخص: ") + id;
        if (!groupLabel.isEmpty()) line << groupLabel;
        if (!line.isEmpty())
            blocks[1].push_back(piece(line.join(QStringLiteral("  |  گروه: ")),
                                      textStyle(PdfWeight::Light, 8, ink, PdfAlign::Center, false), blockWidth[1]));
        blocks[2].push_back(piece(QStringLiteral("گزارش حساب شخص"), textStyle(PdfWeight::Bold, 10, ink, PdfAlign::Right),
                                  blockWidth[2]));
        if (ledger.converted)
            blocks[2].push_back(piece(QStringLiteral("مبالغ به ") + Database::moneyUnitName(ledger.target) +
                                          QStringLiteral(" (نرخ فعلی)"),
                                      textStyle(PdfWeight::Light, 7, ink, PdfAlign::Right, false), blockWidth[2]));
        double innerHeight = 0;
        double heights[3] = {0, 0, 0};
        for (int b = 0; b < 3; ++b) {
            for (const Piece& p : blocks[b]) heights[b] += p.shaped->height;
            innerHeight = std::max(innerHeight, heights[b]);
        }
        const double height = innerHeight + 16;
        m_flow.ensure(height);
        const int page = m_flow.page();
        const double top = m_flow.y();
        if (m_color)
            m_doc.addBox(page, QRectF(left, top, width, height), QColor::fromRgba(0xFF757575), QColor(), 0, kFrameRadius);
        else
            m_doc.addBox(page, QRectF(left, top, width, height), kPanelGrey, kPanelBorder, kLine, kFrameRadius);
        for (int b = 0; b < 3; ++b) {
            double y = top + 8 + (innerHeight - heights[b]) / 2;
            for (const Piece& p : blocks[b]) {
                m_doc.addShaped(page, QPointF(blockLeft[b], y), p.shaped, p.style);
                y += p.shaped->height;
            }
        }
        m_flow.advance(height);
    }

    void summary(const PersonLedger::Figures& figures) {
        const double b = figures.balance;
        struct SummaryCell {
            QString label;
            QString value;
            QRgb color;
        };
        const SummaryCell cells[] = {
            {b > 0 ? QStringLiteral("مانده بدهکار") : b < 0 ? QStringLiteral("مانده بستانکار") : QStringLiteral("تسویه"),
             S::_fmt(std::abs(b)), b > 0 ? 0xFFC62828u : b < 0 ? 0xFF2E7D32u : 0xFF00838Fu},
            {QStringLiteral("پرداختی"), S::_fmt(figures.paid), 0xFFE65100u},
            {QStringLiteral("دریافتی"), S::_fmt(figures.received), 0xFF2E7D32u},
            {QStringLiteral("فاکتور خرید"), S::_fmt(figures.netPurchases), 0xFF1565C0u},
            {QStringLiteral("فاکتور فروش"), S::_fmt(figures.netSales), 0xFFC62828u},
            {QStringLiteral("تعداد تراکنش"), QString::number(figures.count), 0xFFED7075u},
        };
        const double slot = m_flow.width() / 6;
        const double textWidth = slot - 4 - 4;
        const QColor ink = m_color ? kWhite : kNearBlackText;
        const PdfTextStyle valueStyle = textStyle(PdfWeight::Bold, 10, ink);
        PdfTextStyle labelStyle = textStyle(PdfWeight::Light, 8, ink, PdfAlign::Center, false);
        labelStyle.maxLines = 2;
        std::vector<std::pair<std::shared_ptr<const PdfShapedText>, std::shared_ptr<const PdfShapedText>>> shaped;
        double inner = 0;
        for (const SummaryCell& c : cells) {
            shaped.emplace_back(m_doc.shape(c.value, valueStyle, textWidth), m_doc.shape(c.label, labelStyle, textWidth));
            inner = std::max(inner, shaped.back().first->height + shaped.back().second->height);
        }
        const double height = inner + 10;
        m_flow.ensure(height);
        const int page = m_flow.page();
        const double top = m_flow.y();
        for (int i = 0; i < 6; ++i) {
            const double x = m_flow.left() + i * slot + 2;
            const QRectF box(x, top, slot - 4, height);
            if (m_color)
                m_doc.addBox(page, box, QColor::fromRgba(cells[i].color), QColor(), 0, 5);
            else
                m_doc.addBox(page, box, kPaleGrey, kPanelBorder, kLine, 5);
            const auto& [value, label] = shaped[std::size_t(i)];
            const double y = top + 5 + (inner - value->height - label->height) / 2;
            m_doc.addShaped(page, QPointF(x + 2, y), value, valueStyle);
            m_doc.addShaped(page, QPointF(x + 2, y + value->height), label, labelStyle);
        }
        m_flow.advance(height);
    }

    void table(const std::vector<LedgerRow>& rows) {
        struct Laid {
            std::array<std::shared_ptr<const PdfShapedText>, columnCount> text{};
            std::array<std::shared_ptr<const PdfShapedText>, columnCount> marker{};
            double height = 0;
        };
        std::vector<Laid> laid;
        laid.reserve(rows.size());
        for (const LedgerRow& row : rows) {
            Laid l;
            for (int c = 0; c < columnCount; ++c) {
                const LedgerCell& cell = row.cells[c];
                double inner = std::max(1.0, m_cols.width[c] - 2 * cell.padX);
                double content = 0;
                if (cell.bar.isValid()) {
                    inner = std::max(1.0, inner - 8);
                    content = 10;
                }
                if (!cell.text.isEmpty()) {
                    if (!cell.marker.isEmpty()) {
                        // Amount and marker share the line: the marker keeps its own width.
                        const double markerWidth = PdfText::measure(cell.marker, cell.markerStyle.weight, cell.markerStyle.size) + 0.5;
                        const double space = PdfText::measure(QStringLiteral(" "), cell.style.weight, cell.style.size);
                        l.marker[c] = m_doc.shape(cell.marker, cell.markerStyle, markerWidth);
                        l.text[c] = m_doc.shape(cell.text, cell.style, std::max(1.0, inner - markerWidth - space));
                    } else {
                        l.text[c] = m_doc.shape(cell.text, cell.style, inner);
                    }
                    content = std::max(content, l.text[c]->height);
                }
                l.height = std::max(l.height, content + 2 * cell.padY);
            }
            laid.push_back(std::move(l));
        }
        // Pages first: the column titles travel with the first row.
        std::vector<int> pageOf(rows.size());
        std::vector<double> topOf(rows.size());
        if (rows.size() > 1) m_flow.ensure(laid[0].height + laid[1].height);
        for (std::size_t r = 0; r < rows.size(); ++r) {
            if (laid[r].height > m_flow.remaining()) m_flow.ensure(laid[r].height);
            pageOf[r] = m_flow.page();
            topOf[r] = m_flow.y();
            m_flow.advance(laid[r].height);
        }
        const QColor frame = m_color ? QColor::fromRgba(0xFFB39DDB) : kDarkGrey;
        std::size_t first = 0;
        while (first < rows.size()) {
            std::size_t last = first;
            while (last + 1 < rows.size() && pageOf[last + 1] == pageOf[first]) ++last;
            const int page = pageOf[first];
            const double top = topOf[first];
            const double bottom = topOf[last] + laid[last].height;
            for (std::size_t r = first; r <= last; ++r)
                drawRow(page, rows[r], laid[r], topOf[r], r == first, r == last);
            // Inner lines only; the frame is the outline.
            for (std::size_t r = first + 1; r <= last; ++r)
                m_doc.addRule(page, QRectF(m_flow.left(), topOf[r] - kLine / 2, m_flow.width(), kLine), frame);
            for (int c = 1; c < columnCount; ++c)
                m_doc.addRule(page, QRectF(m_cols.left[c] - kLine / 2, top, kLine, bottom - top), frame);
            m_doc.addBox(page, QRectF(m_flow.left(), top, m_flow.width(), bottom - top), QColor(), frame, kLine,
                         kFrameRadius);
            first = last + 1;
        }
    }

private:
    // A fill inside the rounded frame: where it reaches a corner of the
    // frame it is rounded the same way, as if clipped to it.
    void fillInFrame(int page, const QRectF& r, const QColor& fill, bool topLeft, bool topRight, bool bottomLeft,
                     bool bottomRight) {
        if (!fill.isValid() || fill == kWhite) return;
        if (!topLeft && !topRight && !bottomLeft && !bottomRight) {
            m_doc.addBox(page, r, fill);
            return;
        }
        const double radius = std::min({kFrameRadius, r.width() / 2, r.height() / 2});
        m_doc.addBox(page, r, fill, QColor(), 0, radius);
        const QSizeF corner(radius, radius);
        if (!topLeft) m_doc.addBox(page, QRectF(r.topLeft(), corner), fill);
        if (!topRight) m_doc.addBox(page, QRectF(QPointF(r.right() - radius, r.top()), corner), fill);
        if (!bottomLeft) m_doc.addBox(page, QRectF(QPointF(r.left(), r.bottom() - radius), corner), fill);
        if (!bottomRight) m_doc.addBox(page, QRectF(QPointF(r.right() - radius, r.bottom() - radius), corner), fill);
    }

    template <typename Laid>
    void drawRow(int page, const LedgerRow& row, const Laid& laid, double top, bool firstOnPage, bool lastOnPage) {
        fillInFrame(page, QRectF(m_flow.left(), top, m_flow.width(), laid.height), row.fill, firstOnPage, firstOnPage,
                    lastOnPage, lastOnPage);
        for (int c = 0; c < columnCount; ++c) {
            const LedgerCell& cell = row.cells[c];
            const bool leftmost = c == 0, rightmost = c == columnCount - 1;
            fillInFrame(page, QRectF(m_cols.left[c], top, m_cols.width[c], laid.height), cell.fill,
                        firstOnPage && leftmost, firstOnPage && rightmost, lastOnPage && leftmost,
                        lastOnPage && rightmost);
            const double innerLeft = m_cols.left[c] + cell.padX;
            double innerWidth = m_cols.width[c] - 2 * cell.padX;
            if (cell.bar.isValid()) {
                const double barRight = innerLeft + innerWidth - 4;
                m_doc.addBox(page, QRectF(barRight - 2, top + (laid.height - 10) / 2, 2, 10), cell.bar, QColor(), 0, 1);
                innerWidth -= 8;
            }
            const auto& text = laid.text[c];
            if (!text) continue;
            const double y = top + (laid.height - text->height) / 2;
            const auto& marker = laid.marker[c];
            if (!marker) {
                m_doc.addShaped(page, QPointF(innerLeft, y), text, cell.style);
                continue;
            }
            // Read from the right: the amount, a space, the marker; centred together.
            const double space = PdfText::measure(QStringLiteral(" "), cell.style.weight, cell.style.size);
            const double together = text->naturalWidth + space + marker->naturalWidth;
            const double start = innerLeft + std::max(0.0, (innerWidth - together) / 2);
            const double markerY = y + text->firstAscent - marker->firstAscent;
            m_doc.addShaped(page, QPointF(start, markerY), marker, cell.markerStyle);
            m_doc.addShaped(page, QPointF(start + marker->naturalWidth + space, y), text, cell.style);
        }
    }

    PdfFlow& m_flow;
    PdfDocument& m_doc;
    bool m_color;
    Built m_cols;
};

std::vector<LedgerRow> tableRows(const PersonLedger::Ledger& ledger, bool showItems, bool colorMode) {
    std::vector<LedgerRow> rows;
    const QColor debit = S::_debitColor(colorMode);
    const QColor credit = S::_creditColor(colorMode);

    LedgerRow head;
    head.fill = S::_headerBg(colorMode);
    head.cells[balanceCol] = hCell(QStringLiteral("مانده"), colorMode);
    head.cells[creditCol] = hCell(QStringLiteral("بستانکار"), colorMode);
    head.cells[debitCol] = hCell(QStringLiteral("بدهکار"), colorMode);
    head.cells[descCol] = hCell(QStringLiteral("شرح"), colorMode);
    head.cells[dateCol] = hCell(QStringLiteral("تاریخ"), colorMode);
    head.cells[numberCol] = hCell(QStringLiteral("ردیف"), colorMode);
    rows.push_back(std::move(head));

    const double opening = ledger.opening;
    if (opening != 0) {
        LedgerRow row;
        row.fill = S::_rowBg(colorMode);
        const QString amount = S::_fmt(std::abs(opening));
        row.cells[balanceCol] = dCell(amount, true, opening > 0 ? debit : credit);
        row.cells[creditCol] = dCell(opening < 0 ? amount : QString(), true, credit);
        row.cells[debitCol] = dCell(opening > 0 ? amount : QString(), true, debit);
        row.cells[descCol] = dCell(QStringLiteral("مانده اول دوره"), true, kTextGrey);
        row.cells[dateCol] = dCell(QStringLiteral("---"));
        row.cells[numberCol] = dCell(QString());
        rows.push_back(std::move(row));
    }

    int position = 0;
    for (const Json& entry : ledger.entries) {
        const QString kind = textOf(entry, "type");
        const bool isDebit = PersonLedger::_isDebit(kind);
        double amount = JsonFields::numberOf(entry, "amount", 0);
        if (!std::isfinite(amount)) amount = 0;
        LedgerRow row;
        row.fill = colorMode && position % 2 == 0 ? tintOf(kind) : kWhite;
        row.cells[balanceCol] = bCell(JsonFields::numberOf(entry, "balanceAfter", 0), colorMode);
        const bool moves = PersonLedger::movesMoney(entry);
        row.cells[creditCol] = dCell(isDebit || !moves ? QString() : S::_fmt(amount), true, credit);
        row.cells[debitCol] = dCell(isDebit && moves ? S::_fmt(amount) : QString(), true, debit);
        row.cells[descCol] = dCell(entryDescription(entry));
        row.cells[dateCol] =
            dCell(S::_epochToJalali(static_cast<std::int64_t>(JsonFields::numberOf(entry, "date", 0))));
        row.cells[numberCol] = dCell(QString::number(position + 1));
        rows.push_back(std::move(row));
        ++position;

        const PersonMovements::Source* source = PersonMovements::sourceOfKind(kind);
        if (!showItems || !source || source->voucher) continue;
        for (const PersonLedger::ItemLine& item : PersonLedger::_itemLines(ledger, entry)) {
            LedgerRow sub;
            sub.fill = colorMode ? QColor::fromRgba(isDebit ? 0xFFFFEBEE : 0xFFE3F2FD) : kWhite;
            for (LedgerCell& cell : sub.cells) {
                cell = dCell(QString());
                cell.padY = 2;
                cell.style.size = 7.5;
            }
            LedgerCell& desc = sub.cells[descCol];
            desc.text = itemDescription(item.row);
            desc.style = textStyle(PdfWeight::Regular, 7.5, kDarkGrey, PdfAlign::Right);
            desc.bar = isDebit ? debit : credit;
            LedgerCell& price = sub.cells[isDebit ? debitCol : creditCol];
            price.text = S::_fmt(item.price);
            price.style = textStyle(PdfWeight::Bold, 7.5, kTextGrey);
            rows.push_back(std::move(sub));
        }
    }

    const PersonLedger::Figures figures = PersonLedger::figuresOf(ledger);
    const double finalBalance = ledger.closing;
    LedgerRow totals;
    totals.fill = S::_headerBg(colorMode);
    const auto balanceColors = S::_finalBalanceCellColors(colorMode, finalBalance);
    const auto creditColors = S::_totalCreditCellColors(colorMode);
    const auto debitColors = S::_totalDebitCellColors(colorMode);
    totals.cells[balanceCol] = dCell(finalBalance == 0 ? QStringLiteral("تسویه") : S::_fmt(std::abs(finalBalance)), true,
                                     balanceColors.text, balanceColors.fill);
    totals.cells[creditCol] = dCell(S::_fmt(figures.creditTotal), true, creditColors.text, creditColors.fill);
    totals.cells[debitCol] = dCell(S::_fmt(figures.debitTotal), true, debitColors.text, debitColors.fill);
    totals.cells[descCol] = dCell(QStringLiteral("جمع ستون‌ها"), true, colorMode ? kWhite : kDarkGrey);
    totals.cells[dateCol] = dCell(QStringLiteral("---"), true, colorMode ? kWhite : kDash);
    totals.cells[numberCol] = dCell(QString(), true);
    rows.push_back(std::move(totals));
    return rows;
}

} // namespace
} // namespace PersonLedgerPdf

QString PdfPersonLedgerService::_fmt(double value) { return PdfStatementReportService::fmt(value); }

QString PdfPersonLedgerService::_epochToJalali(std::int64_t millis) {
    const QString none = QStringLiteral("---");
    if (millis == 0) return none;
    const QDateTime moment = QDateTime::fromMSecsSinceEpoch(millis);
    if (!moment.isValid()) return none;
    const JalaliDate date = Jalali::fromGregorian(moment.date());
    if (date == JalaliDate{}) return none;
    return JalaliDates::formatJalali(date);
}

QColor PdfPersonLedgerService::_debitColor(bool colorMode) {
    return colorMode ? QColor::fromRgba(0xFFC62828) : PersonLedgerPdf::kBlack;
}

QColor PdfPersonLedgerService::_creditColor(bool colorMode) {
    return colorMode ? QColor::fromRgba(0xFF388E3C) : PersonLedgerPdf::kBlack;
}

QColor PdfPersonLedgerService::_rowBg(bool colorMode) {
    return colorMode ? PersonLedgerPdf::kPaleGrey : PersonLedgerPdf::kWhite;
}

QColor PdfPersonLedgerService::_headerBg(bool colorMode) {
    return colorMode ? QColor::fromRgba(0xFF757575) : PersonLedgerPdf::kPanelGrey;
}

PdfPersonLedgerService::CellColors PdfPersonLedgerService::_totalDebitCellColors(bool colorMode) {
    if (!colorMode) return {PersonLedgerPdf::kPanelGrey, PersonLedgerPdf::kBlack};
    return {QColor::fromRgba(0xFFC62828), PersonLedgerPdf::kWhite};
}

PdfPersonLedgerService::CellColors PdfPersonLedgerService::_totalCreditCellColors(bool colorMode) {
    if (!colorMode) return {PersonLedgerPdf::kPanelGrey, PersonLedgerPdf::kBlack};
    return {QColor::fromRgba(0xFF388E3C), PersonLedgerPdf::kWhite};
}

PdfPersonLedgerService::CellColors PdfPersonLedgerService::_finalBalanceCellColors(bool colorMode, double finalBalance) {
    if (!colorMode) return {PersonLedgerPdf::kPanelGrey, PersonLedgerPdf::kBlack};
    const QRgb fill = finalBalance == 0 ? 0xFF00838F : finalBalance > 0 ? 0xFFC62828 : 0xFF388E3C;
    return {QColor::fromRgba(fill), PersonLedgerPdf::kWhite};
}

QString PdfPersonLedgerService::fileName(const Json& person) {
    return PdfFileWriter::documentFileName(QStringLiteral("کارتابل_") + PersonRecord::fullName(person),
                                           PdfFileWriter::dateSuffix());
}

PdfDocument PdfPersonLedgerService::build(bool colorMode, const QString& groupLabel, bool landscape,
                                          const PdfPageFormat& size, const Json& person, bool showItems,
                                          bool showSummary, const PersonLedger::Ledger& ledger) {
    PdfFonts::load();
    PdfDocument doc(size.turned(landscape).withMargins(12, 10));
    // No running header or footer: only the table flows on.
    PdfFlow flow(doc, 0, 0);
    PersonLedgerPdf::LedgerPainter painter(flow, colorMode);
    painter.header(person, groupLabel, ledger);
    flow.advance(4);
    if (showSummary) {
        painter.summary(PersonLedger::figuresOf(ledger));
        flow.advance(4);
    }
    painter.table(PersonLedgerPdf::tableRows(ledger, showItems, colorMode));
    return doc;
}

PdfOutput PdfPersonLedgerService::generate(bool colorMode, const QString& groupLabel, bool landscape,
                                           const PdfPageFormat& size, const Json& person, bool showItems,
                                           bool showSummary, const PersonLedger::Ledger& ledger) {
    const PdfDocument doc = build(colorMode, groupLabel, landscape, size, person, showItems, showSummary, ledger);
    const QByteArray bytes = PdfWriter::write(doc);
    const QString path = PdfFileWriter::writeFileSteppingAside(bytes, PdfFileWriter::reportsFolder(), fileName(person));
    return PdfOutput{path, bytes, size.turned(landscape)};
}
