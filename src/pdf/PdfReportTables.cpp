#include "pdf/PdfReportTables.h"

#include "core/DataController.h"
#include "core/Database.h"
#include "core/DecimalMath.h"
#include "core/JalaliDates.h"
#include "core/JsonFields.h"
#include "pdf/PdfFileWriter.h"
#include "pdf/PdfStatement.h"
#include "pdf/PdfWriter.h"
#include "platform/Clock.h"
#include "storage/Jalali.h"

#include <algorithm>
#include <cmath>

namespace PdfReportTables {
namespace {

constexpr double kTablesMargin = 18;
constexpr double kTablesGap = 8;
// One padding for every cell: the shared table takes a single measure.
constexpr double kTablesPadding = 2.5;

const QColor kTablesBlack = QColor::fromRgba(0xFF000000);
const QColor kTablesWhite = QColor::fromRgba(0xFFFFFFFF);
const QColor kTablesMidGrey = QColor::fromRgba(0xFF757575);
const QColor kTablesGrey = QColor::fromRgba(0xFF616161);
const QColor kTablesNearBlack = QColor::fromRgba(0xFF212121);
const QColor kTablesLightGrey = QColor::fromRgba(0xFFEEEEEE);
const QColor kTablesGrid = QColor::fromRgba(0xFFBDBDBD);

// A colour of the colour mode; black on black-and-white paper.
QColor inColour(bool colorMode, QRgb colour) {
    return colorMode ? QColor::fromRgba(colour) : kTablesBlack;
}

// A number the report put in the row; anything else counts 0.
double tablesNumber(const Json& row, const char* key) {
    const Json& value = JsonFields::field(row, key);
    if (!value.is_number()) return 0;
    const double number = value.get<double>();
    return std::isfinite(number) ? number : 0;
}

// Only the boolean true counts as set.
bool tablesFlag(const Json& row, const char* key) {
    const Json& value = JsonFields::field(row, key);
    return value.is_boolean() && value.get<bool>();
}

QString tablesToday() {
    return JalaliDates::formatJalali(Jalali::fromGregorian(Clock::current().nowLocal().date()));
}

} // namespace

// A column title: bold, 8.5, centred, wrapping when the column is narrow.
PdfTableCell hCell(const QString& title, bool colorMode) {
    PdfTextStyle s = PdfTextStyle::of(PdfWeight::Bold, 8.5, colorMode ? kTablesWhite : kTablesNearBlack,
                                      PdfAlign::Center);
    return PdfTableCell{title, s, {}};
}

// A data cell: one line, 8, right to left unless `ltr` (a signed figure keeps
// its minus in front).
PdfTableCell dCell(const QString& text, PdfAlign align = PdfAlign::Center, bool bold = false,
                   const QColor& color = kTablesBlack, bool ltr = false) {
    PdfTextStyle s = PdfTextStyle::of(bold ? PdfWeight::Bold : PdfWeight::Regular, 8, color, align);
    s.maxLines = 1;
    s.ltr = ltr;
    return PdfTableCell{text, s, {}};
}

namespace {

struct TableLook {
    QString title;
    QRgb accent;
    QRgb stripe;
    QRgb summary;
};

// Date at the left, the title between, the count at the right.
void titleRow(PdfFlow& flow, const TableLook& look, bool colorMode, int count) {
    PdfDocument& doc = flow.doc();
    const PdfTextStyle side = PdfTextStyle::of(PdfWeight::Regular, 9, kTablesBlack, PdfAlign::Left);
    PdfTextStyle sideRight = side;
    sideRight.align = PdfAlign::Right;
    const PdfTextStyle title = PdfTextStyle::of(PdfWeight::Bold, 14,
                                                colorMode ? QColor::fromRgba(look.accent) : kTablesMidGrey,
                                                PdfAlign::Center);
    const QString date = QStringLiteral("تاریخ: ") + tablesToday();
    const QString counted = QStringLiteral("تعداد: ") + PdfStatementReportService::fmt(count);
    const double dateWidth = PdfText::measure(date, PdfWeight::Regular, 9) + 1;
    const double countWidth = PdfText::measure(counted, PdfWeight::Regular, 9) + 1;
    const double middle = std::max(10.0, flow.width() - dateWidth - countWidth);
    auto dateShape = doc.shape(date, side, dateWidth);
    auto countShape = doc.shape(counted, sideRight, countWidth);
    auto titleShape = doc.shape(look.title, title, middle);
    const double height = std::max({dateShape->height, countShape->height, titleShape->height});
    flow.ensure(height);
    const int page = flow.page();
    const double top = flow.y();
    doc.addShaped(page, QPointF(flow.left(), top + (height - dateShape->height) / 2), dateShape, side);
    doc.addShaped(page, QPointF(flow.left() + dateWidth, top + (height - titleShape->height) / 2), titleShape, title);
    doc.addShaped(page, QPointF(flow.left() + flow.width() - countWidth, top + (height - countShape->height) / 2),
                  countShape, sideRight);
    flow.advance(height);
}

// The frame every report table shares: header colours, stripes, the summary
// row's fill; columns from the left, the header once.
PdfTableLayout tableFrame(const TableLook& look, bool colorMode, const std::vector<double>& widths,
                          const std::vector<QString>& titles) {
    PdfTableLayout table;
    table.widths = widths;
    table.rightToLeft = false;
    table.repeatHeader = false;
    table.padding = kTablesPadding;
    table.grid = kTablesGrid;
    table.gridWidth = 0.5;
    table.header.fill = colorMode ? QColor::fromRgba(look.accent) : kTablesMidGrey;
    for (const QString& t : titles) table.header.cells.push_back(hCell(t, colorMode));
    return table;
}

QColor stripeOf(const TableLook& look, bool colorMode, std::size_t index) {
    return colorMode && index % 2 == 1 ? QColor::fromRgba(look.stripe) : QColor();
}

QColor summaryFill(const TableLook& look, bool colorMode) {
    return colorMode ? QColor::fromRgba(look.summary) : kTablesLightGrey;
}

PdfDocument tableDocument(bool landscape, const PdfPageFormat& size, const TableLook& look, bool colorMode, int count,
                          const PdfTableLayout& table) {
    PdfFonts::load();
    PdfDocument doc(size.turned(landscape).withMargins(kTablesMargin, kTablesMargin));
    PdfFlow flow(doc, 0, 0);
    titleRow(flow, look, colorMode, count);
    flow.advance(kTablesGap);
    table.layout(flow);
    return doc;
}

PdfOutput saveTable(const PdfDocument& doc, const QString& name, const PdfPageFormat& format) {
    const QByteArray bytes = PdfWriter::write(doc);
    const QString path = PdfFileWriter::writeFileSteppingAside(bytes, PdfFileWriter::reportsFolder(), name);
    return PdfOutput{path, bytes, format};
}

// ---- products ----

const TableLook kProductsLook{QStringLiteral("گزارش کالا و خدمات"), 0xFF604E94, 0xFFF1EEF8, 0xFFE1DBF0};

PdfTableLayout productsTable(const std::vector<Json>& rows, bool colorMode, bool showSummary) {
    using S = PdfProductsReportService;
    PdfTableLayout table = tableFrame(kProductsLook, colorMode, {2.6, 2.6, 2.2, 2.2, 2.2, 1.8, 1.4, 4.2, 0.9},
                                      {QStringLiteral("قیمت خرید"), QStringLiteral("قیمت فروش"),
                                       QStringLiteral("حداقل موجودی"), QStringLiteral("میزان استفاده"),
                                       QStringLiteral("موجودی"), QStringLiteral("واحد"), QStringLiteral("نوع"),
                                       QStringLiteral("نام کالا / خدمت"), QStringLiteral("ردیف")});
    const QString dash = QStringLiteral("-");
    int goods = 0, services = 0, low = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Json& row = rows[i];
        const bool service = tablesFlag(row, "_isService");
        const bool tracked = !service && tablesFlag(row, "_tracks");
        const bool isLow = tablesFlag(row, "_low");
        (service ? services : goods) += 1;
        low += isLow ? 1 : 0;
        const double purchase = tablesNumber(row, "_purchase");
        const double sale = tablesNumber(row, "_sale");
        const double minimum = tablesNumber(row, "_min");
        const double usage = tablesNumber(row, "_usage");
        const QString unit = JsonFields::textOf(row, "_unit").trimmed();
        const QString name = JsonFields::anyTextOf(row, "Name");
        const QColor stockColour = inColour(colorMode, isLow ? 0xFFEF6C00 : 0xFF00796B);

        PdfTableRow line;
        line.fill = stripeOf(kProductsLook, colorMode, i);
        line.cells = {
            purchase != 0 ? dCell(S::_fmt(purchase), PdfAlign::Center, false, inColour(colorMode, 0xFF1E6FA8), true)
                          : dCell(dash),
            sale != 0 ? dCell(S::_fmt(sale), PdfAlign::Center, true, inColour(colorMode, 0xFFB23A48), true)
                      : dCell(dash),
            dCell(tracked && minimum != 0 ? S::_fmt(minimum) : dash, PdfAlign::Center, false, kTablesBlack, true),
            !service      ? dCell(dash)
            : usage != 0 ? dCell(S::_fmt(usage), PdfAlign::Center, false, kTablesBlack, true)
                         : dCell(QStringLiteral("استفاده نشده")),
            tracked ? dCell(S::_fmt(tablesNumber(row, "_stock")), PdfAlign::Center, true, stockColour, true)
                    : dCell(dash, PdfAlign::Center, false, stockColour),
            dCell(unit.isEmpty() ? dash : unit),
            dCell(service ? QStringLiteral("خدمت") : QStringLiteral("کالا")),
            dCell(name.isEmpty() ? dash : name, PdfAlign::Right, true),
            dCell(QString::number(i + 1)),
        };
        table.rows.push_back(std::move(line));
    }
    if (showSummary) {
        PdfTableRow summary;
        summary.fill = summaryFill(kProductsLook, colorMode);
        summary.cells = {dCell(QString()), dCell(QString()),
                         low > 0 ? dCell(QStringLiteral("موجودی کم: ") + S::_fmt(low), PdfAlign::Center, true,
                                         inColour(colorMode, 0xFFEF6C00))
                                 : dCell(QString()),
                         dCell(QString()), dCell(QString()), dCell(QString()), dCell(QString()),
                         dCell(QStringLiteral("جمع: ") + S::_fmt(goods) + QStringLiteral(" کالا، ") + S::_fmt(services) +
                                   QStringLiteral(" خدمت"),
                               PdfAlign::Right, true),
                         dCell(QString())};
        table.rows.push_back(std::move(summary));
    }
    return table;
}

// ---- persons ----

const TableLook kPersonsLook{QStringLiteral("گزارش اشخاص"), 0xFFCA7558, 0xFFF7EFEA, 0xFFEADAD1};

int signOf(const Decimal& value) {
    return sgn(value.fraction());
}

PdfTableLayout personsTable(const std::vector<Json>& rows, bool colorMode, bool showSummary, JsonView groups) {
    using S = PdfPersonsReportService;
    // The opening balance as the screen counts it: with the movements it
    // makes up each person's balance.
    PdfTableLayout table =
        tableFrame(kPersonsLook, colorMode, {2.0, 2.6, 2.4, 2.4, 2.4, 2.4, 2.6, 2.0, 3.8, 0.9},
                   {QStringLiteral("وضعیت"), QStringLiteral("مانده"), QStringLiteral("پرداختی"),
                    QStringLiteral("دریافتی"), QStringLiteral("خرید"), QStringLiteral("فروش"),
                    QStringLiteral("مانده اول دوره"), QStringLiteral("گروه"), QStringLiteral("نام و نام خانوادگی"),
                    QStringLiteral("ردیف")});
    const QString dash = QStringLiteral("-");
    const QColor red = inColour(colorMode, 0xFFC62828);
    const QColor green = inColour(colorMode, 0xFF388E3C);
    const QColor black = kTablesBlack;
    // Status and balance of a signed figure; `settled` grey is the caller's.
    auto status = [&](int sign, const QColor& settled) {
        if (sign > 0) return dCell(QStringLiteral("بدهکار"), PdfAlign::Center, true, red);
        if (sign < 0) return dCell(QStringLiteral("بستانکار"), PdfAlign::Center, true, green);
        return dCell(QStringLiteral("تسویه"), PdfAlign::Center, true, settled);
    };
    auto movement = [&](double amount, const QColor& colour) {
        return amount != 0 ? dCell(S::_fmt(amount), PdfAlign::Center, false, colour, true) : dCell(dash);
    };
    // A balance's size in the colour of its side, as the screen shows it.
    auto sided = [&](double amount, bool bold) {
        const int sign = amount > 0 ? 1 : amount < 0 ? -1 : 0;
        return sign != 0 ? dCell(S::_fmt(std::abs(amount)), PdfAlign::Center, bold, sign > 0 ? red : green, true)
                         : dCell(dash, PdfAlign::Center, false, green);
    };

    // Exact sums: a settled book must read settled, whatever the doubles say.
    Decimal start, sell, buy, receipt, payment, debtors, creditors;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Json& row = rows[i];
        const double balance = tablesNumber(row, "_balance");
        const double rowStart = tablesNumber(row, "_start");
        const double rowSell = tablesNumber(row, "_sell");
        const double rowBuy = tablesNumber(row, "_buy");
        const double rowReceipt = tablesNumber(row, "_receipt");
        const double rowPayment = tablesNumber(row, "_payment");
        start = start + DecimalMath::decOf(rowStart);
        sell = sell + DecimalMath::decOf(rowSell);
        buy = buy + DecimalMath::decOf(rowBuy);
        receipt = receipt + DecimalMath::decOf(rowReceipt);
        payment = payment + DecimalMath::decOf(rowPayment);
        if (balance > 0) debtors = debtors + DecimalMath::decOf(balance);
        if (balance < 0) creditors = creditors + DecimalMath::decOf(-balance);

        const int sign = balance > 0 ? 1 : balance < 0 ? -1 : 0;
        const QString name =
            (JsonFields::anyTextOf(row, "Name") + QLatin1Char(' ') + JsonFields::anyTextOf(row, "Family")).trimmed();
        const QString group = S::_groupName(row, groups);
        PdfTableRow line;
        line.fill = stripeOf(kPersonsLook, colorMode, i);
        line.cells = {
            status(sign, kTablesMidGrey),
            sided(balance, true),
            movement(rowPayment, red),
            movement(rowReceipt, green),
            movement(rowBuy, black),
            movement(rowSell, black),
            sided(rowStart, false),
            dCell(group.isEmpty() ? dash : group),
            dCell(name.isEmpty() ? dash : name, PdfAlign::Right, true),
            dCell(QString::number(i + 1)),
        };
        table.rows.push_back(std::move(line));
    }
    if (showSummary) {
        const Decimal net = debtors - creditors;
        const int sign = signOf(net);
        const double size = std::abs(net.toDouble());
        auto total = [&](const Decimal& sum, const QColor& colour) {
            return dCell(S::_fmt(sum.toDouble()), PdfAlign::Center, true, colour, true);
        };
        PdfTableRow summary;
        summary.fill = summaryFill(kPersonsLook, colorMode);
        summary.cells = {
            status(sign, kTablesGrey),
            dCell(sign != 0 ? S::_fmt(size) : dash, PdfAlign::Center, true, sign > 0 ? red : green, true),
            total(payment, red),
            total(receipt, green),
            total(buy, black),
            total(sell, black),
            sided(start.toDouble(), true),
            dCell(QString()),
            dCell(QStringLiteral("جمع کل"), PdfAlign::Right, true),
            dCell(QString()),
        };
        table.rows.push_back(std::move(summary));
    }
    return table;
}

} // namespace
} // namespace PdfReportTables

// ---- products ----

QString PdfProductsReportService::_fmt(double value) {
    return PdfStatementReportService::fmt(value);
}

QString PdfProductsReportService::fileName() {
    return PdfFileWriter::documentFileName(QStringLiteral("گزارش_کالا_و_خدمات"), PdfFileWriter::dateSuffix());
}

PdfDocument PdfProductsReportService::build(bool colorMode, bool landscape, const PdfPageFormat& size,
                                            const std::vector<Json>& rows, bool showSummary) {
    using namespace PdfReportTables;
    return tableDocument(landscape, size, kProductsLook, colorMode, int(rows.size()),
                         productsTable(rows, colorMode, showSummary));
}

PdfOutput PdfProductsReportService::generate(bool colorMode, bool landscape, const PdfPageFormat& size,
                                             const std::vector<Json>& rows, bool showSummary) {
    const PdfDocument doc = build(colorMode, landscape, size, rows, showSummary);
    return PdfReportTables::saveTable(doc, fileName(), size.turned(landscape));
}

// ---- persons ----

QString PdfPersonsReportService::_fmt(double value) {
    return PdfStatementReportService::fmt(value);
}

QString PdfPersonsReportService::fileName() {
    return PdfFileWriter::documentFileName(QStringLiteral("گزارش_اشخاص"), PdfFileWriter::dateSuffix());
}

QString PdfPersonsReportService::_groupName(const Json& row, JsonView groups) {
    const Json& tag = JsonFields::field(row, "GroupTag");
    if (!tag.is_string() || !groups.is_object()) return {};
    const std::string& key = tag.get_ref<const std::string&>();
    if (key.empty()) return {};
    const JsonView name = groups[std::string_view(key)]["Name"];
    if (!name.is_string()) return {};
    const std::string_view text = name.text();
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

PdfDocument PdfPersonsReportService::build(bool colorMode, bool landscape, const PdfPageFormat& size,
                                           const std::vector<Json>& rows, bool showSummary, JsonView groups) {
    using namespace PdfReportTables;
    return tableDocument(landscape, size, kPersonsLook, colorMode, int(rows.size()),
                         personsTable(rows, colorMode, showSummary, groups));
}

PdfOutput PdfPersonsReportService::generate(bool colorMode, bool landscape, const PdfPageFormat& size,
                                            const std::vector<Json>& rows, bool showSummary) {
    // The group map as it is now: a group renamed since the report drew shows its new name.
    const JsonHold groups = Database::personCTRL().view(QStringLiteral("PersonsGroup"));
    const PdfDocument doc = build(colorMode, landscape, size, rows, showSummary, groups);
    return PdfReportTables::saveTable(doc, fileName(), size.turned(landscape));
}
