// The VAT report over small literal books: what counts, the balance to date,
// the seasons of a leap and a common year, the payroll months and the notes.
#include "core/JalaliDates.h"
#include "rates/CurrencyConverter.h"
#include "storage/Jalali.h"
#include "tax/TaxService.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>

namespace {

std::int64_t dayStart(const char* date) {
    const std::optional<std::int64_t> start = JalaliDates::dayStartMs(QString::fromUtf8(date));
    EXPECT_TRUE(start) << date;
    return start.value_or(0);
}

ReportPeriod days(const char* first, const char* last) {
    const auto a = JalaliDates::parseJalali(QString::fromUtf8(first));
    const auto b = JalaliDates::parseJalali(QString::fromUtf8(last));
    const std::optional<ReportPeriod> period = a && b ? ReportPeriod::ofDays(*a, *b) : std::nullopt;
    EXPECT_TRUE(period) << first << " " << last;
    return period.value_or(ReportPeriod{});
}

CurrencyConverter tomanConverter() {
    return CurrencyConverter(QStringLiteral("IRT"), TomanRates{{QStringLiteral("USD"), 60000}});
}

constexpr std::int64_t kHour = 3600 * 1000;

// One invoice list per kind, the payments and the payroll runs.
struct LiteralBooks {
    std::array<Json, 6> lists = {Json::array(), Json::array(), Json::array(),
                                 Json::array(), Json::array(), Json::array()};
    Json payments = Json::array();
    Json runs = Json::array();

    Json& add(VatDocKind kind, Json invoice) {
        Json& list = lists[std::size_t(kind)];
        list.push_back(std::move(invoice));
        return list.back();
    }
    VatBooks view() const {
        VatBooks books;
        for (VatDocKind kind : allVatDocKinds)
            books.sources.emplace_back(kind, JsonView(lists[std::size_t(kind)]));
        books.payments = payments;
        books.payrollRuns = runs;
        return books;
    }
};

// An invoice at ten in the morning of the day; no tax key when tax is absent.
Json invoice(const char* date, std::optional<double> tax, double taxable = 0, const char* unit = nullptr) {
    Json record = Json::object();
    record["ID"] = 7;
    record["CreateDate"] = dayStart(date) + 10 * kHour;
    record["BuyerName"] = "پارسا";
    record["TaxableValue"] = taxable;
    record["VatRate"] = 10.0;
    if (tax) record["TaxValue"] = *tax;
    if (unit) record["FactorMoneyUnit"] = unit;
    return record;
}

Json payment(const char* date, double amount, const char* currency = "IRT", std::int64_t createdAt = 0) {
    VatPayment p;
    p.tag = QStringLiteral("PAY_") + QString::fromUtf8(date);
    p.id = 1;
    p.amount = amount;
    p.currency = QString::fromUtf8(currency);
    p.date = QString::fromUtf8(date);
    p.createdAt = createdAt;
    return p.toJson();
}

struct Doc {
    VatDocKind kind;
    const char* date;
    std::optional<double> tax;
    double taxable = 0;
    const char* unit = nullptr;
};
struct Pay {
    const char* date;
    double amount;
    const char* currency = "IRT";
    const char* createdOn = nullptr; // the day it was recorded, for an unreadable date
};
struct ReportCase {
    const char* name;
    std::vector<Doc> docs;
    std::vector<Pay> pays;
    int count;
    double net;
    double balance;
    double paidInPeriod;
};

// The period of every case: the summer of 1403.
TEST(VatReport, WhatCountsInThePeriodAndInTheBalance) {
    using K = VatDocKind;
    const std::vector<ReportCase> cases = {
        {"empty books", {}, {}, 0, 0, 0, 0},
        {"a tax of 0 or none is left out, whatever its base",
         {{K::sale, "1403/05/01", 0.0, 1000},
          {K::sale, "1403/05/01", std::nullopt, 1000},
          {K::sale, "1403/05/02", 10.0}},
         {},
         1,
         10,
         10,
         0},
        {"a sale return and a purchase are credits",
         {{K::saleReturn, "1403/05/01", 90.0}, {K::purchase, "1403/05/01", 300.0}},
         {},
         2,
         -390,
         -390,
         0},
        {"a purchase return alone is owed", {{K::purchaseReturn, "1403/05/01", 50.0}}, {}, 1, 50, 50, 0},
        {"fast sales and purchases count",
         {{K::fastSale, "1403/05/01", 30.0}, {K::fastPurchase, "1403/05/01", 20.0}},
         {},
         2,
         10,
         10,
         0},
        {"a document after the end moves the balance only",
         {{K::sale, "1403/06/31", 100.0}, {K::sale, "1403/07/01", 40.0}, {K::purchase, "1403/03/31", 5.0}},
         {},
         1,
         100,
         135,
         0},
        {"no money unit is toman, rial is a tenth",
         {{K::sale, "1403/05/01", 100.0},
          {K::sale, "1403/05/01", 100.0, 0, "Toman"},
          {K::sale, "1403/05/01", 1000.0, 0, "IRR"}},
         {},
         3,
         300,
         300,
         0},
        {"a unit without a rate counts 0", {{K::sale, "1403/05/01", 100.0, 1000, "EUR"}}, {}, 1, 0, 0, 0},
        {"a dollar payment counts converted",
         {{K::sale, "1403/05/01", 10'000'000.0}},
         {{"1403/05/20", 100, "USD"}, {"1403/08/01", 1000}},
         1,
         10'000'000,
         3'999'000,
         6'000'000},
        {"a payment without a readable date is placed when it was recorded",
         {},
         {{"1403/13/40", 70, "IRT", "1403/05/05"}, {"", 30, "IRT", "1402/05/05"}},
         0,
         0,
         -100,
         70},
    };
    for (const ReportCase& c : cases) {
        LiteralBooks books;
        for (const Doc& d : c.docs)
            books.add(d.kind, invoice(d.date, d.tax, d.taxable, d.unit));
        for (const Pay& p : c.pays)
            books.payments.push_back(
                payment(p.date, p.amount, p.currency, p.createdOn ? dayStart(p.createdOn) : 0));
        CurrencyConverter converter = tomanConverter();
        const VatReport report =
            TaxService::computeVatReport(books.view(), days("1403/04/01", "1403/06/31"), converter);
        EXPECT_EQ(report.totals.count(), c.count) << c.name;
        EXPECT_EQ(report.documents.size(), std::size_t(c.count)) << c.name;
        EXPECT_EQ(report.totals.isEmpty(), c.count == 0) << c.name;
        EXPECT_EQ(report.totals.net(), c.net) << c.name;
        EXPECT_EQ(report.balanceToDate, c.balance) << c.name;
        EXPECT_EQ(report.paidInPeriod(), c.paidInPeriod) << c.name;
        EXPECT_EQ(report.seasons.size(), 4u) << c.name;
        EXPECT_EQ(report.currency, "IRT") << c.name;
        // The balance alone is the same figure.
        CurrencyConverter again = tomanConverter();
        EXPECT_EQ(TaxService::vatBalance(books.view(), again), c.balance) << c.name;
    }
}

TEST(VatReport, TotalsByKindAndTheDocumentsAsTheReportShowsThem) {
    LiteralBooks books;
    books.add(VatDocKind::purchase, invoice("1403/05/03", 30.0, 300));
    Json& first = books.add(VatDocKind::sale, invoice("1403/05/01", 10.0, 100));
    first["ID"] = "A-7";
    Json& tied = books.add(VatDocKind::sale, invoice("1403/05/02", 20.0, 200));
    tied["ID"] = 12;
    books.add(VatDocKind::fastSale, invoice("1403/05/02", 1.5, 15));
    books.add(VatDocKind::saleReturn, invoice("1403/05/04", 2.0, 20));
    books.add(VatDocKind::fastPurchase, invoice("1403/05/04", 3.0, 30));
    books.add(VatDocKind::purchaseReturn, invoice("1403/05/04", 4.0, 40));

    CurrencyConverter converter = tomanConverter();
    const std::vector<VatDocument> all = TaxService::allVatDocuments(books.view(), converter);
    ASSERT_EQ(all.size(), 7u);
    // By kind in the table's order, then in stored order.
    EXPECT_EQ(all[0].kind, VatDocKind::sale);
    EXPECT_EQ(all[0].id, "A-7");
    EXPECT_EQ(all[1].id, "12");
    EXPECT_EQ(all[1].buyerName, QStringLiteral("پارسا"));
    EXPECT_EQ(all[1].rate, 10.0);
    EXPECT_EQ(all[1].createDate, dayStart("1403/05/02") + 10 * kHour);
    EXPECT_EQ(all[2].kind, VatDocKind::fastSale);
    EXPECT_EQ(all[6].kind, VatDocKind::purchaseReturn);

    const VatReport report =
        TaxService::computeVatReport(books.view(), days("1403/05/01", "1403/05/31"), converter);
    const VatTotals& t = report.totals;
    EXPECT_EQ(t.salesTax(), 31.5);
    EXPECT_EQ(t.saleReturnTax(), 2.0);
    EXPECT_EQ(t.purchaseTax(), 33.0);
    EXPECT_EQ(t.purchaseReturnTax(), 4.0);
    EXPECT_EQ(t.netOutput(), 29.5);
    EXPECT_EQ(t.netInput(), 29.0);
    EXPECT_EQ(t.net(), 0.5);
    EXPECT_EQ(t.salesBase(), 315.0);
    EXPECT_EQ(t.purchaseBase(), 330.0);
    EXPECT_EQ(t.saleReturnBase(), 20.0);
    EXPECT_EQ(t.purchaseReturnBase(), 40.0);
    EXPECT_EQ(t.count(), 7);
    // In order of first occurrence among the period's documents, newest first.
    ASSERT_EQ(t.byKind.size(), 6u);
    EXPECT_EQ(t.byKind[0].first, VatDocKind::saleReturn);
    EXPECT_EQ(t.byKind[0].second.count, 1);

    // Newest first; the two of 1403/05/02 10:00 keep their stored order.
    std::vector<QString> order;
    for (const VatDocument& d : report.documents)
        order.push_back(label(d.kind) + QLatin1Char(':') + d.id);
    EXPECT_EQ(order,
              (std::vector<QString>{"برگشت از فروش:7", "خرید بی‌سند:7", "برگشت از خرید:7", "فاکتور خرید:7",
                                    "فاکتور فروش:12", "فروش بی‌سند:7", "فاکتور فروش:A-7"}));
    EXPECT_EQ(report.documents.front().signedEffect(), -2.0);
    EXPECT_EQ(report.documents[2].signedEffect(), 4.0);
}

TEST(VatReport, SeasonsBelongToTheYearThePeriodEndsIn) {
    ASSERT_TRUE(Jalali::isLeapYear(1403));
    ASSERT_FALSE(Jalali::isLeapYear(1404));
    using Range = std::pair<JalaliDate, JalaliDate>;
    EXPECT_EQ(TaxService::seasonRange(1403, 1), (Range{{1403, 1, 1}, {1403, 3, 31}}));
    EXPECT_EQ(TaxService::seasonRange(1403, 2), (Range{{1403, 4, 1}, {1403, 6, 31}}));
    EXPECT_EQ(TaxService::seasonRange(1403, 3), (Range{{1403, 7, 1}, {1403, 9, 30}}));
    EXPECT_EQ(TaxService::seasonRange(1403, 4), (Range{{1403, 10, 1}, {1403, 12, 30}}));
    EXPECT_EQ(TaxService::seasonRange(1404, 4), (Range{{1404, 10, 1}, {1404, 12, 29}}));

    // Leap 1403, the period starting in 1402.
    LiteralBooks leap;
    leap.add(VatDocKind::sale, invoice("1402/12/25", 10.0));
    leap.add(VatDocKind::sale, invoice("1403/01/05", 20.0));
    leap.add(VatDocKind::purchase, invoice("1403/07/01", 5.0));
    leap.add(VatDocKind::sale, invoice("1403/12/30", 40.0));
    leap.payments.push_back(payment("1403/12/30", 100, "USD"));
    leap.payments.push_back(payment("1402/12/29", 1000));
    CurrencyConverter converter = tomanConverter();
    const VatReport report =
        TaxService::computeVatReport(leap.view(), days("1402/12/20", "1403/01/10"), converter);
    EXPECT_EQ(report.totals.net(), 30.0);
    EXPECT_EQ(report.paidInPeriod(), 1000.0);
    ASSERT_EQ(report.seasons.size(), 4u);
    const std::array<double, 4> nets = {20, 0, -5, 40};
    const std::array<double, 4> paid = {0, 0, 0, 6'000'000};
    const QStringList names = {"بهار", "تابستان", "پاییز", "زمستان"};
    for (int s = 0; s < 4; ++s) {
        const VatSeason& season = report.seasons[std::size_t(s)];
        EXPECT_EQ(season.year, 1403) << s;
        EXPECT_EQ(season.season, s + 1);
        EXPECT_EQ(season.name(), names[s]);
        EXPECT_EQ(season.totals.net(), nets[std::size_t(s)]) << s;
        EXPECT_EQ(season.paid, paid[std::size_t(s)]) << s;
    }
    EXPECT_TRUE(report.seasons[1].totals.isEmpty());

    // 1404: its last day ends season 4; the next moment is the new year's.
    LiteralBooks common;
    Json& lastMoment = common.add(VatDocKind::sale, invoice("1404/12/29", 7.0));
    lastMoment["CreateDate"] = dayStart("1405/01/01") - 1;
    Json& nextYear = common.add(VatDocKind::sale, invoice("1405/01/01", 9.0));
    nextYear["CreateDate"] = dayStart("1405/01/01");
    CurrencyConverter other = tomanConverter();
    const VatReport ofCommon =
        TaxService::computeVatReport(common.view(), days("1404/12/01", "1404/12/29"), other);
    EXPECT_EQ(ofCommon.totals.net(), 7.0);
    EXPECT_EQ(ofCommon.seasons[3].year, 1404);
    EXPECT_EQ(ofCommon.seasons[3].totals.net(), 7.0);
    EXPECT_EQ(ofCommon.balanceToDate, 16.0);
}

Json payrollRun(int year, int month, std::vector<double> taxes, Json payments = Json::array(),
                const char* currency = nullptr) {
    Json run = Json::object();
    run["Tag"] = "PRL_" + std::to_string(year) + "_" + std::to_string(month);
    run["Year"] = year;
    run["Month"] = month;
    if (currency) run["Currency"] = currency;
    Json slips = Json::array();
    for (double tax : taxes) {
        Json slip = Json::object();
        slip["PersonTag"] = "PER_1";
        slip["Earnings"] = Json::array();
        slip["Tax"] = tax;
        slips.push_back(std::move(slip));
    }
    run["Payslips"] = std::move(slips);
    run["Payments"] = std::move(payments);
    return run;
}

Json runPayment(const char* kind, double amount) {
    Json p = Json::object();
    p["Kind"] = kind;
    p["Amount"] = amount;
    return p;
}

TEST(VatReport, PayrollMonthsBeginInsideThePeriodAndWithheldTax) {
    LiteralBooks books;
    Json malformed = payrollRun(1403, 7, {900});
    malformed["Year"] = "1403";
    books.runs = Json::array({
        payrollRun(1403, 9, {0, 0}, Json::array({runPayment("tax", 50)})),
        payrollRun(1403, 8, {300, 200.5}, Json::array({runPayment("tax", 400), runPayment("salary", 1000)})),
        malformed,
        payrollRun(1403, 7, {500}),
        payrollRun(1403, 6, {2}, Json::array({runPayment("tax", 1)}), "USD"),
        payrollRun(1403, 13, {800}),
        payrollRun(0, 8, {800}),
    });

    CurrencyConverter converter = tomanConverter();
    const VatReport inAban =
        TaxService::computeVatReport(books.view(), days("1403/07/15", "1403/08/20"), converter);
    ASSERT_EQ(inAban.payrollMonths.size(), 1u);
    EXPECT_EQ(inAban.payrollMonths[0].label, QStringLiteral("آبان 1403"));
    EXPECT_EQ(inAban.payrollMonths[0].withheld, 500.5);
    EXPECT_EQ(inAban.payrollMonths[0].paid, 400.0);
    // The tax withheld from salaries is not VAT.
    EXPECT_EQ(inAban.balanceToDate, 0.0);

    CurrencyConverter again = tomanConverter();
    const VatReport summer =
        TaxService::computeVatReport(books.view(), days("1403/06/01", "1403/09/30"), again);
    std::vector<QString> labels;
    for (const PayrollTaxMonth& m : summer.payrollMonths)
        labels.push_back(m.label);
    EXPECT_EQ(labels, (std::vector<QString>{"شهریور 1403", "مهر 1403", "آبان 1403"}));
    EXPECT_EQ(summer.payrollMonths[0].withheld, 120'000.0);
    EXPECT_EQ(summer.payrollMonths[0].paid, 60'000.0);
    EXPECT_EQ(summer.payrollWithheld(), 121'000.5);
    EXPECT_EQ(summer.payrollPaid(), 60'400.0);
}

TEST(VatReport, NotesTellWhatWasLeftOutThenTheReportsOwn) {
    LiteralBooks books;
    books.add(VatDocKind::sale, invoice("1403/05/01", 100.0, 1000, "EUR"));
    CurrencyConverter converter = tomanConverter();
    const VatReport report =
        TaxService::computeVatReport(books.view(), days("1403/05/01", "1403/05/31"), converter);
    const QStringList converterNotes = report.converter.notes();
    ASSERT_FALSE(converterNotes.isEmpty());
    EXPECT_EQ(report.converter.missingCounts(), (UnitCounts{{QStringLiteral("EUR"), 2}}));
    ASSERT_EQ(report.notes.size(), converterNotes.size() + 4);
    EXPECT_EQ(report.notes.mid(0, converterNotes.size()), converterNotes);
    EXPECT_EQ(report.notes.mid(converterNotes.size()), VatReport::fixedNotes());
    EXPECT_EQ(VatReport::fixedNotes().last(),
              QStringLiteral("پیش‌فاکتورها در این گزارش نمی‌آیند، چون هنوز فروش یا خریدی انجام نشده است."));

    // Empty books: only the report's own notes, four empty seasons, no months.
    LiteralBooks none;
    CurrencyConverter plain = tomanConverter();
    const VatReport empty =
        TaxService::computeVatReport(none.view(), days("1403/05/01", "1403/05/31"), plain);
    EXPECT_EQ(empty.notes, VatReport::fixedNotes());
    EXPECT_TRUE(empty.documents.empty());
    EXPECT_TRUE(empty.payrollMonths.empty());
    for (const VatSeason& season : empty.seasons)
        EXPECT_TRUE(season.totals.isEmpty());
}

} // namespace
