#include "pdf/PdfExchangeReportService.h"

#include "core/AmountText.h"
#include "core/Database.h"
#include "core/JalaliDates.h"
#include "core/JsonFields.h"
#include "core/ProductHelpers.h"
#include "core/Units.h"
#include "pdf/PdfFileWriter.h"
#include "pdf/PdfStatement.h"
#include "pdf/PdfWriter.h"
#include "platform/Clock.h"
#include "products/ExchangeHistory.h"
#include "products/ProductList.h"
#include "storage/Jalali.h"

#include <QDateTime>
#include <algorithm>
#include <numeric>

namespace {

const QColor kMovesPurple = QColor::fromRgba(0xFF6A1B9A);
const QColor kMovesGrey = QColor::fromRgba(0xFF616161);
const QColor kMovesRed = QColor::fromRgba(0xFFC62828);
const QColor kMovesGreen = QColor::fromRgba(0xFF2E7D32);
const QColor kMovesLine = QColor::fromRgba(0xFFBDBDBD);
const QColor kMovesStripe = QColor::fromRgba(0xFFF5F5F5);
const QColor kMovesBrokenColor = QColor::fromRgba(0xFFFFF3E0);
const QColor kMovesBrokenGrey = QColor::fromRgba(0xFFE0E0E0);

constexpr double kMovesMarginX = 10;
constexpr double kMovesMarginY = 8;
constexpr double kMovesLineWidth = 1;

PdfTextStyle movesStyle(PdfWeight weight, double size, const QColor& color,
                        PdfAlign align = PdfAlign::Center) {
    return PdfTextStyle::of(weight, size, color, align);
}

bool movesOutgoing(const Json& entry) {
    const QString mode = JsonFields::textOf(entry, "mode");
    return mode == QLatin1String("AccSell") || mode == QLatin1String("AccBuyReturn");
}

QString movesKindLabel(const QString& mode) {
    if (mode == QLatin1String("AccSell")) return QStringLiteral("فروش");
    if (mode == QLatin1String("AccBuy")) return QStringLiteral("خرید");
    if (mode == QLatin1String("AccSellReturn")) return QStringLiteral("برگشت فروش");
    if (mode == QLatin1String("AccBuyReturn")) return QStringLiteral("برگشت خرید");
    return QStringLiteral("—");
}

QString movesUnitName(const Json& entry) {
    const QString unit = JsonFields::anyTextOf(entry, "unit");
    const Json& units = Database::theUnits();
    const std::string key = unit.toStdString();
    if (!unit.isEmpty() && units.is_object() && units.contains(key)) {
        const QString name = JsonFields::textOf(units[key], "NamePr");
        if (!name.isEmpty()) return name;
    }
    return unit;
}

// The category's name; its tag when the category or its name is gone.
QString movesCategoryName(const Json& product) {
    const QString tag = JsonFields::textOrEmpty(JsonFields::field(product, "CategoryTag"));
    if (tag.isEmpty()) return {};
    const QString name = ProductList::productCategoryName(product);
    return name.isEmpty() ? tag : name;
}

QString movesPrintedToday() {
    return JalaliDates::formatJalali(Jalali::fromGregorian(Clock::current().nowLocal().date()));
}

class MovesPainter {
  public:
    MovesPainter(PdfFlow& flow, bool colorMode, const Json& product)
        : m_flow(flow), m_doc(flow.doc()), m_color(colorMode), m_product(product),
          m_service(JsonFields::textOf(product, "Type") == QLatin1String("service")) {}

    void header() {
        const double inner = width() - 16;
        const double w1 = inner * 2 / 9, w2 = inner * 5 / 9, w3 = inner * 2 / 9;
        const QColor white(Qt::white);
        struct Line {
            std::shared_ptr<const PdfShapedText> shaped;
            PdfTextStyle style;
        };
        auto shape = [&](const QString& text, PdfTextStyle style, double w) {
            return Line{m_doc.shape(text, style, w), style};
        };
        std::vector<Line> printed = {
            shape(QStringLiteral("تاریخ چاپ:"), movesStyle(PdfWeight::Regular, 8, white, PdfAlign::Left), w1),
            shape(movesPrintedToday(), movesStyle(PdfWeight::Light, 9, white, PdfAlign::Left), w1)};
        std::vector<Line> name = {
            shape(JsonFields::anyTextOf(m_product, "Name"), movesStyle(PdfWeight::Regular, 11, white), w2)};
        const QString id = JsonFields::anyTextOf(m_product, "ID");
        const QString category = movesCategoryName(m_product);
        if (!id.isEmpty() || !category.isEmpty()) {
            QStringList parts;
            if (!id.isEmpty()) parts << QStringLiteral("#") + id;
            if (!category.isEmpty()) parts << category;
            parts << kindWord();
            name.push_back(
                shape(parts.join(QStringLiteral(" | ")), movesStyle(PdfWeight::Light, 8, white), w2));
        }
        std::vector<Line> title = {shape(QStringLiteral("گزارش ") + kindWord(),
                                         movesStyle(PdfWeight::Bold, 10, white, PdfAlign::Right), w3)};
        auto heightOf = [](const std::vector<Line>& lines) {
            double h = 0;
            for (const Line& l : lines)
                h += l.shaped->height;
            return h;
        };
        const double content = std::max({heightOf(printed), heightOf(name), heightOf(title)});
        const double boxHeight = content + 12;
        m_flow.ensure(boxHeight);
        const int page = m_flow.page();
        const double top = m_flow.y();
        m_doc.addBox(page, QRectF(left(), top, width(), boxHeight), m_color ? kMovesPurple : kMovesGrey,
                     QColor(), 0, 6);
        auto place = [&](const std::vector<Line>& lines, double x) {
            double y = top + 6 + (content - heightOf(lines)) / 2;
            for (const Line& l : lines) {
                m_doc.addShaped(page, QPointF(x, y), l.shaped, l.style);
                y += l.shaped->height;
            }
        };
        place(printed, left() + 8);
        place(name, left() + 8 + w1);
        place(title, left() + 8 + w1 + w2);
        m_flow.advance(boxHeight);
    }

    void summary() {
        const std::vector<ExchangeHistory::HistoryRow> all =
            ExchangeHistory::rows(m_product, Clock::current().nowMillis());
        // Only the entries the table shows; production has its own log.
        std::vector<ExchangeHistory::HistoryRow> entries;
        std::copy_if(all.begin(), all.end(), std::back_inserter(entries),
                     [](const auto& r) { return r.entryIndex.has_value(); });
        const ExchangeHistory::Figures figures = ExchangeHistory::figures(m_product, entries);
        struct Cell {
            QString label;
            QString value;
            QRgb color;
        };
        std::vector<Cell> cells = {
            {QStringLiteral("تعداد تراکنش"), QString::number(figures.count), 0xFF7B1FA2},
            {QStringLiteral("فروش"), PdfStatementReportService::fmt(figures.out), 0xFFC62828},
            {QStringLiteral("خرید"), PdfStatementReportService::fmt(figures.in), 0xFF2E7D32},
        };
        if (Database::productTracksStock(m_product)) {
            // The opening stock comes from the entries when the record keeps
            // no base of its own; "Stock" already counts every entry.
            const double current = Database::quantityDec(JsonFields::field(m_product, "Stock")).toDouble();
            cells.push_back(
                {QStringLiteral("موجودی پایه"), PdfStatementReportService::fmt(figures.opening), 0xFF1565C0});
            cells.push_back(
                {QStringLiteral("موجودی فعلی"), PdfStatementReportService::fmt(current), 0xFF00838F});
        }
        const double slot = width() / double(cells.size());
        const double inner = slot - 6 - 12;
        const PdfTextStyle valueStyle = movesStyle(PdfWeight::Bold, 10, Qt::white);
        const PdfTextStyle labelStyle = movesStyle(PdfWeight::Light, 8, Qt::white);
        struct Laid {
            std::shared_ptr<const PdfShapedText> value, label;
        };
        std::vector<Laid> laid;
        double content = 0;
        for (const Cell& c : cells) {
            Laid l{m_doc.shape(c.value, valueStyle, inner), m_doc.shape(c.label, labelStyle, inner)};
            content = std::max(content, l.value->height + 2 + l.label->height);
            laid.push_back(std::move(l));
        }
        const double boxHeight = content + 10;
        m_flow.ensure(boxHeight);
        const int page = m_flow.page();
        const double top = m_flow.y();
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const double x = left() + double(i) * slot + 3;
            m_doc.addBox(page, QRectF(x, top, slot - 6, boxHeight),
                         m_color ? QColor::fromRgba(cells[i].color) : kMovesGrey, QColor(), 0, 5);
            const double y = top + 5 + (content - (laid[i].value->height + 2 + laid[i].label->height)) / 2;
            m_doc.addShaped(page, QPointF(x + 6, y), laid[i].value, valueStyle);
            m_doc.addShaped(page, QPointF(x + 6, y + laid[i].value->height + 2), laid[i].label, labelStyle);
        }
        m_flow.advance(boxHeight);
    }

    void table() {
        // From the left: final price, discount, total, unit price, unit,
        // quantity, counterparty, kind, date, row number.
        const std::vector<double> shares = {3, 3, 3, 3, 2, 2, 4, 4, 3, 1};
        const QStringList titles = {QStringLiteral("قیمت نهایی"), QStringLiteral("تخفیف"),
                                    QStringLiteral("قیمت کل"),    QStringLiteral("قیمت واحد"),
                                    QStringLiteral("واحد"),       QStringLiteral("تعداد"),
                                    QStringLiteral("طرف حساب"),   QStringLiteral("نوع"),
                                    QStringLiteral("تاریخ"),      QStringLiteral("#")};
        const double total = std::accumulate(shares.begin(), shares.end(), 0.0);
        m_columnLeft.clear();
        m_columnWidth.clear();
        double x = left();
        for (double share : shares) {
            m_columnLeft.push_back(x);
            m_columnWidth.push_back(width() * share / total);
            x += m_columnWidth.back();
        }

        TableRow head;
        head.fill = kMovesPurple; // stays purple in black and white too
        head.padX = 2;
        head.padY = 3;
        for (const QString& t : titles)
            head.cells.push_back({t, movesStyle(PdfWeight::Bold, 8.5, Qt::white)});

        std::vector<TableRow> rows;
        const Json& exchange = JsonFields::field(m_product, "Exchange");
        const QString productTag = JsonFields::textOf(m_product, "Tag");
        if (exchange.is_array())
            for (const Json& entry : exchange) {
                if (!entry.is_object()) continue;
                rows.push_back(dataRow(entry, productTag, int(rows.size())));
            }

        const LaidRow laidHead = lay(head);
        std::vector<LaidRow> laidRows;
        for (const TableRow& r : rows)
            laidRows.push_back(lay(r));
        // The title row never stands alone at the foot of a page.
        m_flow.ensure(laidHead.height + (laidRows.empty() ? 0 : laidRows.front().height));
        drawTopLine();
        draw(head, laidHead);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (laidRows[i].height > m_flow.remaining() && !m_flow.atPageTop()) {
                m_flow.newPage();
                drawTopLine();
            }
            draw(rows[i], laidRows[i]);
        }
    }

  private:
    struct TableCell {
        QString text;
        PdfTextStyle style;
    };
    struct TableRow {
        std::vector<TableCell> cells;
        QColor fill;
        double padX = 3;
        double padY = 3;
    };
    struct LaidRow {
        std::vector<std::shared_ptr<const PdfShapedText>> cells;
        double height = 0;
    };

    double left() const { return m_flow.left(); }
    double width() const { return m_flow.width(); }
    QString kindWord() const { return m_service ? QStringLiteral("خدمت") : QStringLiteral("کالا"); }

    TableRow dataRow(const Json& entry, const QString& productTag, int index) const {
        const bool outgoing = movesOutgoing(entry);
        const bool broken = ExchangeHistory::auditEntry(entry, productTag).has_value();
        const QColor direction = !m_color ? kMovesGrey : outgoing ? kMovesRed : kMovesGreen;
        const QColor black(Qt::black);
        auto cell = [](const QString& text, PdfWeight weight, const QColor& color) {
            PdfTextStyle s = movesStyle(weight, 8, color);
            s.maxLines = 2;
            return TableCell{text, s};
        };
        const double updatedAt = JsonFields::numberOf(entry, "updatedAt", 0);
        const QString kind = movesKindLabel(JsonFields::textOf(entry, "mode")) + QStringLiteral(" #") +
                             JsonFields::anyTextOf(entry, "invoiceID");
        const QString quantity = (outgoing ? QStringLiteral("-") : QStringLiteral("+")) +
                                 PdfExchangeReportService::fmt(JsonFields::field(entry, "quantity"));
        TableRow row;
        row.fill = broken           ? (m_color ? kMovesBrokenColor : kMovesBrokenGrey)
                   : index % 2 == 1 ? kMovesStripe
                                    : QColor(Qt::white);
        row.cells = {
            cell(PdfExchangeReportService::fmt(JsonFields::field(entry, "finalPrice")), PdfWeight::Bold,
                 black),
            cell(PdfExchangeReportService::fmt(JsonFields::field(entry, "discount")), PdfWeight::Regular,
                 black),
            cell(PdfExchangeReportService::fmt(JsonFields::field(entry, "totalPrice")), PdfWeight::Regular,
                 black),
            cell(PdfExchangeReportService::fmt(JsonFields::field(entry, "price")), PdfWeight::Regular, black),
            cell(movesUnitName(entry), PdfWeight::Regular, black),
            cell(quantity, PdfWeight::Bold, direction),
            cell(JsonFields::anyTextOf(entry, "personName", QStringLiteral("—")), PdfWeight::Regular, black),
            cell(kind, PdfWeight::Regular, broken ? kMovesRed : direction),
            cell(PdfExchangeReportService::fmtDate(static_cast<std::int64_t>(updatedAt)), PdfWeight::Regular,
                 direction),
            cell(QString::number(index + 1), PdfWeight::Bold, black),
        };
        return row;
    }

    LaidRow lay(const TableRow& row) {
        LaidRow laid;
        double tallest = 0;
        for (std::size_t c = 0; c < m_columnWidth.size(); ++c) {
            const double inner = std::max(1.0, m_columnWidth[c] - 2 * row.padX);
            auto shaped = m_doc.shape(row.cells[c].text, row.cells[c].style, inner);
            tallest = std::max(tallest, shaped->height);
            laid.cells.push_back(std::move(shaped));
        }
        laid.height = tallest + 2 * row.padY;
        return laid;
    }

    void drawTopLine() {
        m_doc.addRule(m_flow.page(),
                      QRectF(left() - kMovesLineWidth / 2, m_flow.y() - kMovesLineWidth / 2,
                             width() + kMovesLineWidth, kMovesLineWidth),
                      kMovesLine);
    }

    void draw(const TableRow& row, const LaidRow& laid) {
        const int page = m_flow.page();
        const double top = m_flow.y();
        if (row.fill.isValid()) m_doc.addBox(page, QRectF(left(), top, width(), laid.height), row.fill);
        const double inner = laid.height - 2 * row.padY;
        for (std::size_t c = 0; c < laid.cells.size(); ++c) {
            const double y = top + row.padY + (inner - laid.cells[c]->height) / 2;
            m_doc.addShaped(page, QPointF(m_columnLeft[c] + row.padX, y), laid.cells[c], row.cells[c].style);
        }
        const double w = kMovesLineWidth;
        m_doc.addRule(page, QRectF(left() - w / 2, top + laid.height - w / 2, width() + w, w), kMovesLine);
        for (double x : m_columnLeft)
            m_doc.addRule(page, QRectF(x - w / 2, top, w, laid.height), kMovesLine);
        m_doc.addRule(page, QRectF(left() + width() - w / 2, top, w, laid.height), kMovesLine);
        m_flow.advance(laid.height);
    }

    PdfFlow& m_flow;
    PdfDocument& m_doc;
    bool m_color;
    const Json& m_product;
    bool m_service;
    std::vector<double> m_columnLeft;
    std::vector<double> m_columnWidth;
};

} // namespace

QString PdfExchangeReportService::fmt(const Json& value) {
    if (value.is_number_float()) return PdfStatementReportService::fmt(value.get<double>());
    return AmountText::formatNumber(value);
}

QString PdfExchangeReportService::fmtDate(std::int64_t millis) {
    if (millis <= 0) return QStringLiteral("—");
    const QDate local = QDateTime::fromMSecsSinceEpoch(millis).toLocalTime().date();
    return JalaliDates::formatJalali(Jalali::fromGregorian(local));
}

QString PdfExchangeReportService::fileName(const Json& product) {
    QString name = JsonFields::anyTextOf(product, "Name");
    if (name.trimmed().isEmpty()) name = QStringLiteral("کالا");
    return PdfFileWriter::documentFileName(QStringLiteral("گزارش_") + name, PdfFileWriter::dateSuffix());
}

PdfDocument PdfExchangeReportService::build(bool colorMode, bool landscape, const PdfPageFormat& size,
                                            const Json& product) {
    PdfFonts::load();
    PdfDocument doc(size.turned(landscape).withMargins(kMovesMarginX, kMovesMarginY));
    PdfFlow flow(doc, 0, 0);
    MovesPainter painter(flow, colorMode, product);
    painter.header();
    flow.advance(6);
    painter.summary();
    flow.advance(8);
    painter.table();
    flow.advance(8);
    return doc;
}

PdfOutput PdfExchangeReportService::generate(bool colorMode, bool landscape, const PdfPageFormat& size,
                                             const Json& product) {
    const PdfDocument doc = build(colorMode, landscape, size, product);
    const QByteArray bytes = PdfWriter::write(doc);
    const QString path =
        PdfFileWriter::writeFileSteppingAside(bytes, PdfFileWriter::reportsFolder(), fileName(product));
    return PdfOutput{path, bytes, size.turned(landscape)};
}
