#include "pdf/PdfInvoiceService.h"

#include "core/Database.h"
#include "core/InvoiceModes.h"
#include "core/JalaliDates.h"
#include "core/JsonFields.h"
#include "core/PersianWords.h"
#include "core/Translations.h"
#include "core/Units.h"
#include "invoice/InvoiceController.h"
#include "pdf/PdfFileWriter.h"
#include "pdf/PdfFonts.h"
#include "pdf/PdfStatement.h"
#include "pdf/PdfWriter.h"
#include "platform/Clock.h"
#include "platform/DesktopShell.h"
#include "platform/DevLog.h"
#include "platform/FileSystem.h"
#include "storage/Jalali.h"
#include "core/BusinessLogo.h"

#include <QDateTime>
#include <QLocale>
#include <QSvgRenderer>
#include <QUrl>
#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

namespace {
namespace invoicedoc {

const QColor kLineGrey(0x75, 0x75, 0x75);
const QColor kBusinessFill(0xFA, 0xFA, 0xFA);
const QColor kNotesBorder(0xE0, 0xE0, 0xE0);
const QColor kOddRow(0xF5, 0xF5, 0xF5);
const QColor kGrey(0x61, 0x61, 0x61);

struct ModeTexts {
    const char* mode;
    const char* title;
    const char* fileLabel;
};

// Header title and file-name label of each mode.
constexpr ModeTexts kModeTexts[] = {
    {"AccSell", "فروش", "فروش"},
    {"Sell", "فروش", "فروش بیسند"},
    {"AccBuy", "خرید", "خرید"},
    {"Buy", "خرید", "خرید بیسند"},
    {"PreSell", "پیشفروش", "پیش فروش"},
    {"PreBuy", "پیشخرید", "پیش خرید"},
    {"AccSellReturn", "برگشت از فروش", "برگشت از فروش"},
    {"AccBuyReturn", "برگشت از خرید", "برگشت از خرید"},
};

const ModeTexts* textsOf(const QString& mode) {
    for (const ModeTexts& t : kModeTexts)
        if (mode == QLatin1String(t.mode)) return &t;
    return nullptr;
}

QString fmt(double value) { return PdfStatementReportService::fmt(value); }

// The table's columns from the right edge: key, width share.
struct Column {
    const char* key;
    double share;
};
constexpr Column kColumns[] = {{"Index", 2},    {"Product", 14}, {"Quantity", 3}, {"Unit", 3},
                               {"Price", 5},    {"Total Price", 5}, {"Discount", 5}, {"Final Price", 5}};

// Lays the invoice out; every cell's left edge is computed from the page's
// left, reading order running from the right.
class Builder {
public:
    Builder(PdfFlow& flow, const PdfInvoiceService::Inputs& in, double scale, QColor accent)
        : m_flow(flow), m_doc(flow.doc()), m_in(in), m_c(in.content), m_s(scale), m_accent(std::move(accent)) {}

    void build() {
        header();
        gap(2);
        businessBox();
        gap(2);
        buyerBox();
        gap(2);
        itemsTable();
        if (m_c.description) {
            gap(2);
            notesBox();
        }
        gap(4);
        footer();
        gap(4);
        if (m_in.includeAccountStatus) statusTiles();
        gap(4);
        signatures();
    }

private:
    using Shape = std::shared_ptr<const PdfShapedText>;

    double left() const { return m_flow.left(); }
    double width() const { return m_flow.width(); }
    double right() const { return m_flow.left() + m_flow.width(); }
    int page() const { return m_flow.page(); }

    // Sizes follow the paper; margins and boxes do not.
    PdfTextStyle st(PdfWeight weight, double size, const QColor& color = Qt::black, PdfAlign align = PdfAlign::Right) const {
        return PdfTextStyle::of(weight, size * m_s, color, align);
    }
    double measure(const QString& text, const PdfTextStyle& s) const {
        return text.isEmpty() ? 0 : PdfText::measure(text, s.weight, s.size, s.ltr) + 1;
    }
    Shape shape(const QString& text, const PdfTextStyle& s, double w) { return m_doc.shape(text, s, std::max(1.0, w)); }
    void put(double x, double y, const Shape& shaped, const PdfTextStyle& s) { m_doc.addShaped(page(), QPointF(x, y), shaped, s); }

    void gap(double points) {
        if (!m_flow.atPageTop()) m_flow.advance(std::min(points, std::max(0.0, m_flow.remaining())));
    }

    QString jalaliDateTime(QString* time) const {
        const QDateTime moment = m_c.createDate ? QDateTime::fromMSecsSinceEpoch(*m_c.createDate)
                                                : Clock::current().nowLocal();
        const QDateTime local = moment.toLocalTime();
        const JalaliDate d = Jalali::fromGregorian(local.date());
        *time = local.time().toString(QStringLiteral("HH:mm:ss"));
        return JalaliDates::formatJalali(d);
    }

    // Three parts 2 : 3 : 2; the right one holds the logo and the title, the
    // middle the business, the left the number, date and time.
    void header() {
        const double unit = width() / 7;
        const double leftX = left(), leftW = 2 * unit;
        const double midX = left() + 2 * unit, midW = 3 * unit;
        const double rightEdge = right();

        // Right part.
        const PdfTextStyle titleStyle = st(PdfWeight::Regular, 10, Qt::black, PdfAlign::Center);
        const PdfTextStyle dashStyle = st(PdfWeight::Light, 10, Qt::white, PdfAlign::Center);
        const QString title = QStringLiteral("فاکتور ") + PdfInvoiceService::headerTitle(m_c.mode);
        const QString dashes = QStringLiteral("------");
        const double columnW =
            std::min(std::max(measure(title, titleStyle), measure(dashes, dashStyle)), std::max(10.0, 2 * unit - 68));
        Shape titleShape = shape(title, titleStyle, columnW);
        Shape dashShape = shape(dashes, dashStyle, columnW);
        const double rightH = std::max(48.0, titleShape->height + dashShape->height);

        // Middle part.
        const PdfTextStyle bizStyle = st(PdfWeight::Bold, 15, Qt::black, PdfAlign::Center);
        const PdfTextStyle descStyle = st(PdfWeight::Regular, 10, Qt::black, PdfAlign::Center);
        Shape biz = shape(JsonFields::textOf(m_in.business, "Title"), bizStyle, midW);
        Shape desc = shape(JsonFields::textOf(m_in.business, "Description"), descStyle, midW);
        const double midH = biz->height + 4 + desc->height;

        // Left part: its lines stand against its left edge, 8 pt in.
        const double lineX = leftX + 8;
        const double lineW = leftW - 8;
        const PdfTextStyle lbl = st(PdfWeight::Regular, 9);
        const PdfTextStyle num = st(PdfWeight::Bold, 9);
        const QString numberLabel = QStringLiteral("شماره فاکتور: ");
        const QString number = QString::number(m_c.number);
        const bool reference = Database::isStandaloneBuy(m_c.mode);
        const QString refLabel = QStringLiteral("مرجع : ");
        const double wNumLabel = measure(numberLabel, lbl), wNum = measure(number, num);
        const double wRefLabel = reference ? measure(refLabel, lbl) : 0;
        const double wRef = reference ? std::max(70.0, measure(m_c.referenceId, lbl)) : 0;
        Shape numLabelShape = shape(numberLabel, lbl, wNumLabel);
        Shape numShape = shape(number, num, wNum);
        Shape refLabelShape = reference ? shape(refLabel, lbl, wRefLabel) : nullptr;
        Shape refShape = reference ? shape(m_c.referenceId, lbl, wRef) : nullptr;
        double line1H = std::max(numLabelShape->height, numShape->height);
        if (reference) line1H = std::max({line1H, refLabelShape->height, refShape->height});
        QString time;
        const QString date = jalaliDateTime(&time);
        const PdfTextStyle dateStyle = st(PdfWeight::Regular, 9, Qt::black, PdfAlign::Left);
        const PdfTextStyle timeStyle = st(PdfWeight::Light, 8, Qt::black, PdfAlign::Left);
        Shape dateShape = shape(QStringLiteral("تاریخ: ") + date, dateStyle, lineW);
        Shape timeShape = shape(QStringLiteral("ساعت: ") + time, timeStyle, lineW);
        const double leftH = line1H + 4 + dateShape->height + 4 + timeShape->height;

        const double rowH = std::max({rightH, midH, leftH});
        m_flow.ensure(rowH);
        const double top = m_flow.y();

        const double logoX = rightEdge - 48;
        const double logoY = top + (rowH - 48) / 2;
        if (m_in.logo) drawLogo(QRectF(logoX, logoY, 48, 48));
        const double columnX = logoX - 20 - columnW;
        const double columnTop = top + (rowH - titleShape->height - dashShape->height) / 2;
        put(columnX, columnTop, titleShape, titleStyle);
        put(columnX, columnTop + titleShape->height, dashShape, dashStyle);

        const double midTop = top + (rowH - midH) / 2;
        put(midX, midTop, biz, bizStyle);
        put(midX, midTop + biz->height + 4, desc, descStyle);

        double y = top + (rowH - leftH) / 2;
        double x = lineX;
        if (reference) {
            put(x, y, refShape, lbl);
            x += wRef;
            put(x, y, refLabelShape, lbl);
            x += wRefLabel + 12;
        }
        put(x, y, numShape, num);
        x += wNum;
        put(x, y, numLabelShape, lbl);
        y += line1H + 4;
        put(lineX, y, dateShape, dateStyle);
        y += dateShape->height + 4;
        put(lineX, y, timeShape, timeStyle);
        m_flow.advance(rowH);
    }

    // Fitted into the box with its proportions kept, centred.
    void drawLogo(const QRectF& box) {
        QSvgRenderer renderer(*m_in.logo);
        if (!renderer.isValid())
            throw std::runtime_error("فایل لوگو یک تصویر SVG معتبر نیست.");
        QSizeF size = renderer.viewBoxF().size();
        if (size.isEmpty()) size = renderer.defaultSize();
        if (size.isEmpty()) size = box.size();
        const double k = std::min(box.width() / size.width(), box.height() / size.height());
        const QSizeF fitted(size.width() * k, size.height() * k);
        m_doc.addSvg(page(), QRectF(box.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted), *m_in.logo);
    }

    // One row of cells in a framed box; `cells` from the right with their
    // shares.
    struct BoxCell {
        std::vector<std::pair<QString, PdfTextStyle>> parts; // read from the right
        double share;
    };
    void boxRow(const std::vector<BoxCell>& cells, const QColor& fill, double padX, double padY) {
        double total = 0;
        for (const BoxCell& c : cells) total += c.share;
        const double innerW = width() - 2 * padX;
        struct Laid {
            std::vector<std::pair<Shape, PdfTextStyle>> parts;
            std::vector<double> widths;
            double height = 0;
        };
        std::vector<Laid> laid;
        for (const BoxCell& c : cells) {
            Laid l;
            const double cellW = innerW * c.share / total;
            double used = 0;
            for (std::size_t i = 0; i < c.parts.size(); ++i) {
                const auto& [text, style] = c.parts[i];
                const bool last = i + 1 == c.parts.size();
                const double w = last ? std::max(1.0, cellW - used) : std::min(measure(text, style), cellW - used);
                Shape s = shape(text, style, w);
                l.height = std::max(l.height, s->height);
                l.parts.emplace_back(s, style);
                l.widths.push_back(w);
                used += w;
            }
            laid.push_back(std::move(l));
        }
        double inner = 0;
        for (const Laid& l : laid) inner = std::max(inner, l.height);
        const double h = inner + 2 * padY;
        m_flow.ensure(h);
        const double top = m_flow.y();
        m_doc.addBox(page(), QRectF(left(), top, width(), h), fill, kLineGrey, 1, 4);
        double cellRight = right() - padX;
        for (std::size_t k = 0; k < cells.size(); ++k) {
            double x = cellRight;
            for (std::size_t i = 0; i < laid[k].parts.size(); ++i) {
                x -= laid[k].widths[i];
                put(x, top + padY + (inner - laid[k].parts[i].first->height) / 2, laid[k].parts[i].first,
                    laid[k].parts[i].second);
            }
            cellRight -= innerW * cells[k].share / total;
        }
        m_flow.advance(h);
    }

    void businessBox() {
        const PdfTextStyle s = st(PdfWeight::Regular, 9);
        auto detail = [this](const char* key) { return JsonFields::textOf(m_in.business, key); };
        boxRow({{{{QStringLiteral("آدرس فروشگاه: ") + detail("Address"), s}}, 3},
                {{{QStringLiteral("تلفن‌های تماس: ") + detail("Phones"), s}}, 3},
                {{{QStringLiteral("همراه: ") + detail("Mobiles"), s}}, 2},
                {{{detail("Manager"), s}}, 1}},
               kBusinessFill, 10, 2);
    }

    void buyerBox() {
        const PdfTextStyle s = st(PdfWeight::Regular, 9);
        boxRow({{{{QStringLiteral("صورتحساب : "), s}, {m_c.buyerName, st(PdfWeight::Bold, 9)}}, 2},
                {{{QStringLiteral("تلفن: ") + m_c.buyerPhone, s}}, 2},
                {{{QStringLiteral("آدرس: ") + m_c.buyerAddress, s}}, 3}},
               QColor(), 10, 1);
    }

    QString cellText(std::size_t column, std::size_t index, const PdfInvoiceContent::Row& row) const {
        switch (column) {
        case 0: return QString::number(index + 1);
        case 1: return row.note.isEmpty() ? row.product : row.product + QStringLiteral(" - ") + row.note;
        case 2: return PdfInvoiceService::quantityText(row.quantity);
        case 3: return Database::unitLabel(row.unit);
        case 4: return fmt(row.price);
        case 5: return fmt(row.totalPrice);
        case 6: return fmt(row.discount);
        default: return fmt(row.finalPrice);
        }
    }

    // Header once, above the first row; rows never split; 1 pt lines around
    // and between every cell.
    void itemsTable() {
        constexpr std::size_t n = std::size(kColumns);
        double total = 0;
        for (const Column& c : kColumns) total += c.share;
        std::array<double, n> w{}, x{};
        double edge = right();
        for (std::size_t c = 0; c < n; ++c) {
            w[c] = width() * kColumns[c].share / total;
            edge -= w[c];
            x[c] = edge;
        }
        const QString locale =
            m_in.language == QLatin1String("English") ? QStringLiteral("en_US") : QStringLiteral("persian_US");
        struct LaidRow {
            std::array<Shape, n> cells;
            std::array<PdfTextStyle, n> styles;
            double height = 0;
            QColor fill;
        };
        auto lay = [&](auto textOf, auto styleOf, double padX, double padY, QColor fill) {
            LaidRow r;
            double inner = 0;
            for (std::size_t c = 0; c < n; ++c) {
                r.styles[c] = styleOf(c);
                r.cells[c] = shape(textOf(c), r.styles[c], w[c] - 2 * padX);
                inner = std::max(inner, r.cells[c]->height);
            }
            r.height = inner + 2 * padY;
            r.fill = fill;
            return r;
        };
        auto draw = [&](const LaidRow& r, double padX) {
            const double top = m_flow.y();
            m_doc.addBox(page(), QRectF(left(), top, width(), r.height), r.fill);
            for (std::size_t c = 0; c < n; ++c)
                put(x[c] + padX, top + (r.height - r.cells[c]->height) / 2, r.cells[c], r.styles[c]);
            m_doc.addRule(page(), QRectF(left(), top - 0.5, width(), 1), kLineGrey);
            m_doc.addRule(page(), QRectF(left(), top + r.height - 0.5, width(), 1), kLineGrey);
            m_doc.addRule(page(), QRectF(right() - 0.5, top, 1, r.height), kLineGrey);
            for (std::size_t c = 0; c < n; ++c) m_doc.addRule(page(), QRectF(x[c] - 0.5, top, 1, r.height), kLineGrey);
            m_flow.advance(r.height);
        };

        const LaidRow head = lay(
            [&](std::size_t c) { return TheTranslations::translate(QString::fromLatin1(kColumns[c].key), locale); },
            [&](std::size_t c) {
                PdfTextStyle s = st(PdfWeight::Bold, c == 0 ? 9 : 10, Qt::white, PdfAlign::Center);
                s.shrinkToFit = true;
                return s;
            },
            2, 2, m_accent);
        std::vector<LaidRow> rows;
        rows.reserve(m_c.rows.size());
        for (std::size_t i = 0; i < m_c.rows.size(); ++i) {
            const PdfInvoiceContent::Row& row = m_c.rows[i];
            rows.push_back(lay([&](std::size_t c) { return cellText(c, i, row); },
                               [&](std::size_t c) {
                                   return st(PdfWeight::Bold, 9, c == 0 ? m_accent : QColor(Qt::black), PdfAlign::Center);
                               },
                               5, 2, i % 2 == 1 ? kOddRow : QColor(Qt::white)));
        }
        m_flow.ensure(head.height + (rows.empty() ? 0 : rows.front().height));
        draw(head, 2);
        for (const LaidRow& r : rows) {
            if (r.height > m_flow.remaining()) m_flow.newPage();
            draw(r, 5);
        }
    }

    void notesBox() {
        const PdfTextStyle s = st(PdfWeight::Light, 8);
        Shape text = shape(QStringLiteral("توضیحات: ") + m_c.descriptionText, s, width() - 12);
        const double h = text->height + 4;
        m_flow.ensure(h);
        const double top = m_flow.y();
        m_doc.addBox(page(), QRectF(left(), top, width(), h), QColor(), kNotesBorder, 1, 4);
        put(left() + 6, top + 2, text, s);
        m_flow.advance(h);
    }

    // Vouchers and expenses on the right (6), totals and the amount in words
    // on the left (3), tops aligned.
    void footer() {
        const double leftW = width() * 3 / 9;
        const double rightX = left() + leftW;
        const double rightW = width() - leftW;

        // Right part.
        struct Line {
            Shape shaped;
            PdfTextStyle style;
            double before;
        };
        std::vector<Line> lines;
        const double lineW = rightW - 8;
        const PdfTextStyle lineStyle = st(PdfWeight::Regular, 7.5);
        QStringList texts = m_c.voucherLines;
        if (texts.isEmpty()) {
            if (Database::isStandaloneSell(m_c.mode)) texts << QStringLiteral("دریافتی ثبت نشده است");
            else if (Database::isStandaloneBuy(m_c.mode)) texts << QStringLiteral("پرداختی ثبت نشده است");
        }
        for (const QString& t : texts) lines.push_back({shape(t, lineStyle, lineW), lineStyle, 0});
        if (!m_c.expenses.empty()) {
            const PdfTextStyle headStyle = st(PdfWeight::Bold, 7.5, kGrey);
            lines.push_back({shape(QStringLiteral("هزینه‌ها"), headStyle, lineW), headStyle, 4});
            for (const PdfInvoiceContent::Expense& e : m_c.expenses)
                lines.push_back({shape(e.name + QStringLiteral(": ") + fmt(e.amount) + QStringLiteral(" ") + m_c.moneyUnitLabel,
                                       lineStyle, lineW),
                                 lineStyle, 0});
        }
        double rightH = 8;
        for (const Line& l : lines) rightH += l.before + l.shaped->height + 3;

        // Left part: the totals table.
        struct TotalRow {
            QString label;
            double value;
        };
        std::vector<TotalRow> totals;
        totals.push_back({QStringLiteral("جمع کل"), m_c.sumOfPrices});
        totals.push_back({m_c.lastTimeDiscount != 0 ? QStringLiteral("تخفیف کالاها") : QStringLiteral("تخفیف"), m_c.itemsDiscount});
        if (m_c.lastTimeDiscount != 0) totals.push_back({QStringLiteral("تخفیف فاکتور"), m_c.lastTimeDiscount});
        if (m_c.vatEnabled)
            totals.push_back({QStringLiteral("مالیات ارزش افزوده ") + InvoiceController::vatRateLabel(m_c.vatRate), m_c.vatAmount});
        if (m_c.expensesSum != 0) totals.push_back({QStringLiteral("هزینه‌ها"), m_c.expensesSum});
        totals.push_back({QStringLiteral("قیمت نهایی"), m_c.finalAmount});
        totals.push_back({QStringLiteral("مبلغ ") + PdfInvoiceService::voucherSumLabel(m_c.mode), m_c.vouchersSum});
        totals.push_back({QStringLiteral("مبلغ باقیمانده"), m_c.remaining});
        const double labelW = leftW / 3, valueW = leftW - labelW;
        const PdfTextStyle cellStyle = st(PdfWeight::Bold, 9, Qt::black, PdfAlign::Center);
        struct LaidTotal {
            Shape label, value;
            double height;
        };
        std::vector<LaidTotal> laid;
        double tableH = 0;
        for (const TotalRow& t : totals) {
            LaidTotal l{shape(t.label, cellStyle, labelW - 2), shape(fmt(t.value), cellStyle, valueW - 2), 0};
            l.height = std::max(l.label->height, l.value->height) + 2;
            tableH += l.height;
            laid.push_back(std::move(l));
        }
        PdfTextStyle wordsStyle = st(PdfWeight::Bold, 8.5, m_accent, PdfAlign::Center);
        wordsStyle.strike = m_c.remaining < 0;
        Shape words = shape(numberToPersianWords(std::abs(m_c.remaining)) + QStringLiteral(" ") + m_c.moneyUnitLabel,
                            wordsStyle, leftW);
        const double leftH = tableH + 6 + words->height;

        const double h = std::max(rightH, leftH);
        m_flow.ensure(h);
        const double top = m_flow.y();
        double y = top + 4;
        for (const Line& l : lines) {
            y += l.before;
            put(rightX + 4, y, l.shaped, l.style);
            y += l.shaped->height + 3;
        }
        y = top;
        const double valueX = left(), labelX = left() + valueW;
        for (const LaidTotal& l : laid) {
            put(labelX + 1, y + (l.height - l.label->height) / 2, l.label, cellStyle);
            put(valueX + 1, y + (l.height - l.value->height) / 2, l.value, cellStyle);
            m_doc.addRule(page(), QRectF(left(), y - 0.5, leftW, 1), kLineGrey);
            y += l.height;
        }
        m_doc.addRule(page(), QRectF(left(), y - 0.5, leftW, 1), kLineGrey);
        for (double lx : {left(), labelX, left() + leftW}) m_doc.addRule(page(), QRectF(lx - 0.5, top, 1, tableH), kLineGrey);
        put(left(), top + tableH + 6, words, wordsStyle);
        m_flow.advance(h);
    }

    QColor tileColor(double balance) const {
        if (!m_in.colorMode) return kGrey;
        if (balance > 0) return QColor(0xD3, 0x2F, 0x2F);
        if (balance < 0) return QColor(0x38, 0x8E, 0x3C);
        return QColor(0x1E, 0x88, 0xE5);
    }

    void statusTiles() {
        struct Tile {
            QString label;
            double balance;
        };
        const Tile tiles[] = {{QStringLiteral("مانده حساب تا قبل از تاریخ این فاکتور"), m_in.balanceBefore},
                              {QStringLiteral("مانده حساب نهایی با احتساب این فاکتور"), m_in.balanceAfter}};
        const double cellW = width() / 2;
        const double boxW = cellW - 6;
        const double innerW = boxW - 8;
        struct Laid {
            Shape label, amount, word;
            PdfTextStyle labelStyle, amountStyle, wordStyle;
            double wordW = 0;
            double height = 0;
        };
        std::vector<Laid> laid;
        double inner = 0;
        for (const Tile& t : tiles) {
            Laid l;
            const QColor colour = tileColor(t.balance);
            l.amountStyle = st(PdfWeight::Bold, 9, colour, PdfAlign::Center);
            l.wordStyle = st(PdfWeight::Bold, 7, colour, PdfAlign::Center);
            const bool settled = t.balance == 0;
            const QString amount = settled ? QStringLiteral("تسویه") : fmt(std::abs(t.balance));
            l.amount = shape(amount, l.amountStyle, measure(amount, l.amountStyle));
            double groupW = l.amount->width;
            if (!settled) {
                const QString word = t.balance > 0 ? QStringLiteral("بدهکار") : QStringLiteral("بستانکار");
                l.wordW = measure(word, l.wordStyle);
                l.word = shape(word, l.wordStyle, l.wordW);
                groupW += 4 + l.wordW + 8;
            }
            l.labelStyle = st(PdfWeight::Regular, 7.5, Qt::black, PdfAlign::Center);
            l.label = shape(t.label, l.labelStyle, std::min(measure(t.label, l.labelStyle), std::max(20.0, innerW - 12 - groupW)));
            l.height = std::max({l.label->height, l.amount->height, l.word ? l.word->height + 2 : 0.0});
            inner = std::max(inner, l.height);
            laid.push_back(std::move(l));
        }
        const double h = inner + 8;
        m_flow.ensure(h);
        const double top = m_flow.y();
        for (std::size_t i = 0; i < laid.size(); ++i) {
            const Laid& l = laid[i];
            const double boxX = right() - (double(i) + 1) * cellW + 3;
            m_doc.addBox(page(), QRectF(boxX, top, boxW, h), QColor(), l.amountStyle.color, 1, 4);
            const double groupW = l.amount->width + (l.word ? 4 + l.wordW + 8 : 0);
            const double free = std::max(0.0, innerW - l.label->width - 12 - groupW);
            const double space = free / 4;
            const double innerRight = boxX + boxW - 4;
            const double mid = top + h / 2;
            const double labelX = innerRight - space - l.label->width;
            put(labelX, mid - l.label->height / 2, l.label, l.labelStyle);
            const double amountX = labelX - space - 12 - space - l.amount->width;
            put(amountX, mid - l.amount->height / 2, l.amount, l.amountStyle);
            if (l.word) put(amountX - 4 - l.wordW - 4, mid - l.word->height / 2, l.word, l.wordStyle);
        }
        m_flow.advance(h);
    }

    void signatures() {
        const PdfTextStyle s = st(PdfWeight::Light, 8, Qt::black, PdfAlign::Center);
        const QString texts[] = {QStringLiteral("امضا خریدار"), QStringLiteral("امضا تحویل گیرنده"),
                                 QStringLiteral("امضا فروشنده")};
        std::vector<Shape> shapes;
        double used = 0, h = 0;
        for (const QString& t : texts) {
            shapes.push_back(shape(t, s, measure(t, s)));
            used += shapes.back()->width;
            h = std::max(h, shapes.back()->height);
        }
        const double space = std::max(0.0, width() - used) / 4;
        m_flow.ensure(h);
        double x = right();
        for (const Shape& sh : shapes) {
            x -= space + sh->width;
            put(x, m_flow.y(), sh, s);
        }
        m_flow.advance(h);
    }

    PdfFlow& m_flow;
    PdfDocument& m_doc;
    const PdfInvoiceService::Inputs& m_in;
    const PdfInvoiceContent& m_c;
    double m_s;
    QColor m_accent;
};

} // namespace invoicedoc
} // namespace

PdfInvoiceContent PdfInvoiceContent::of(const InvoiceController& controller, const QString& mode, const Json& record) {
    PdfInvoiceContent c;
    c.mode = mode;
    c.number = controller.number;
    c.buyerName = controller.buyerNameText;
    c.buyerPhone = controller.buyerPhoneText;
    c.buyerAddress = controller.buyerAddressText;
    c.descriptionText = controller.descriptionText;
    c.referenceId = controller.referenceIdText;
    c.description = controller.description;
    c.moneyUnitLabel = Database::factorMoneyUnitLabel(Json(controller.factorMoneyUnit.toStdString()));
    for (const InvoiceItem& item : controller.items)
        c.rows.push_back({item.product, item.note, item.unit, item.quantity, item.price, item.totalPrice, item.discount,
                          item.finalPrice});
    for (std::size_t i = 0; i < controller.vouchers.size(); ++i) {
        const QString line = controller.vouchers[i].toDisplayLine(int(i) + 1, c.moneyUnitLabel, mode);
        if (!line.isEmpty()) c.voucherLines << line;
    }
    if (controller.expences.is_array())
        for (const Json& e : controller.expences)
            c.expenses.push_back({JsonFields::textOf(e, "Name"), JsonFields::numberOf(e, "Amount", 0)});
    c.lastTimeDiscount = controller.lastTimeDiscount;
    c.vatEnabled = controller.vatEnabled;
    c.vatRate = controller.vatRate;
    c.sumOfPrices = controller.sumOfPurePrices();
    c.itemsDiscount = controller.allItemsDiscount();
    c.vatAmount = controller.vatAmount();
    c.expensesSum = controller.sumOfExpences();
    c.finalAmount = controller.factorFinalAmount();
    c.vouchersSum = controller.sumOfVouchers();
    c.remaining = controller.remainingAmount();
    if (record.is_object() && record.contains("CreateDate") && record["CreateDate"].is_number())
        c.createDate = static_cast<qint64>(record["CreateDate"].get<double>());
    return c;
}

PdfInvoiceService::PdfInvoiceService(Inputs inputs) : m_in(std::move(inputs)) {}

double PdfInvoiceService::scale() const {
    const PdfPageFormat f = format();
    const PdfPageFormat base = PdfPageFormat::a5().turned(true);
    const double ratio = (f.width - f.left - f.right) / (base.width - base.left - base.right);
    return std::clamp(ratio, 0.6, 1.35);
}

QColor PdfInvoiceService::accent() const {
    return m_in.colorMode ? modeFactorPdfColor(m_in.content.mode + QLatin1Char('+')) : invoicedoc::kGrey;
}

QColor PdfInvoiceService::modeFactorPdfColor(const QString& modeWithShade) {
    const QRgb rgb = Database::modeFactorColor(modeWithShade);
    return QColor::fromRgbF(float(qRed(rgb) / 255.0), float(qGreen(rgb) / 255.0), float(qBlue(rgb) / 255.0),
                            float(qAlpha(rgb) / 255.0));
}

QString PdfInvoiceService::headerTitle(const QString& mode) {
    const invoicedoc::ModeTexts* t = invoicedoc::textsOf(mode);
    return t ? QString::fromUtf8(t->title) : QStringLiteral("----");
}

QString PdfInvoiceService::fileLabel(const QString& mode) {
    const invoicedoc::ModeTexts* t = invoicedoc::textsOf(mode);
    return t ? QString::fromUtf8(t->fileLabel) : QStringLiteral("----");
}

QString PdfInvoiceService::voucherSumLabel(const QString& mode) {
    return Database::transferModeForFactor(mode) == QLatin1String("Receipt") ? QStringLiteral("دریافتی")
                                                                            : QStringLiteral("پرداختی");
}

QString PdfInvoiceService::quantityText(double quantity) {
    // A whole quantity prints whole ("3", never "3.0"), as the editor shows it.
    if (!std::isfinite(quantity)) return QStringLiteral("0");
    return QString::number(quantity, 'f', QLocale::FloatingPointShortest);
}

std::optional<QByteArray> PdfInvoiceService::readLogo() {
    return BusinessLogo::read(Database::mainCTRL().logoPath());
}

PdfDocument PdfInvoiceService::buildDocument() const {
    PdfFonts::load();
    PdfDocument doc(format().withMargins(8, 4));
    PdfFlow flow(doc, 0, 0);
    invoicedoc::Builder(flow, m_in, scale(), accent()).build();
    return doc;
}

QByteArray PdfInvoiceService::buildBytes() const { return PdfWriter::write(buildDocument()); }

QString PdfInvoiceService::fileName() const {
    const PdfInvoiceContent& c = m_in.content;
    const QString name = QStringLiteral("فاکتور_") + fileLabel(c.mode) + QLatin1Char('_') + QString::number(c.number) +
                         QLatin1Char('_') + c.buyerName;
    return PdfFileWriter::documentFileName(name, PdfFileWriter::dateSuffix());
}

QString PdfInvoiceService::saveBytes(const QByteArray& bytes) const {
    return PdfFileWriter::writeFileSteppingAside(bytes, PdfFileWriter::invoicesFolder(), fileName());
}

void PdfInvoiceService::openFile(const QString& path) {
    if (!DesktopShell::current().openLocalUrl(QUrl::fromLocalFile(path)))
        DevLog::write(QStringLiteral("Error opening file: the desktop could not open ") + path);
}

void PdfInvoiceService::openFolder(const QString& path) {
    const QString folder = FileSystem::folderOf(path);
    if (!DesktopShell::current().openLocalUrl(QUrl::fromLocalFile(folder)))
        DevLog::write(QStringLiteral("Error opening folder: the desktop could not open ") + folder);
}
