#include "accounting/InvoiceListQuery.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace Accounting;

namespace {

constexpr qint64 kNow = 1'770'000'000'000;
constexpr qint64 kDay = 86'400'000;

Json invoice(const char* tag, int id, const char* buyer, qint64 created, double finalValue, double remaining,
             const char* unit = "IRT") {
    return Json::object({{"Tag", tag}, {"ID", id}, {"BuyerName", buyer}, {"CreateDate", created},
                         {"FinalValue", finalValue}, {"ReceiveValue", finalValue - remaining},
                         {"PayValue", 0}, {"RemainingValue", remaining}, {"FactorMoneyUnit", unit},
                         {"Items", Json::array()}});
}

std::vector<std::string> tagsOf(const InvoiceListQuery& query, const std::vector<std::size_t>& shown) {
    std::vector<std::string> tags;
    for (std::size_t i : shown) tags.push_back(query.records()[i]["Tag"].get<std::string>());
    return tags;
}

std::shared_ptr<const Json> share(Json list) { return std::make_shared<const Json>(std::move(list)); }

TEST(InvoiceListQueryTest, SortTapsTable) {
    InvoiceListQuery query(QStringLiteral("AccSell"));
    query.setRecords(share(Json::array({invoice("A", 3, "b", kNow - 3 * kDay, 500, 0),
                                        invoice("B", 1, "c", kNow - 1 * kDay, 100, 50),
                                        invoice("C", 2, "a", kNow - 2 * kDay, 900, -10)})));
    const struct {
        const char* name;
        std::optional<SortField> tap;
        std::vector<std::string> order;
    } steps[] = {
        {"defaults: newest first", std::nullopt, {"B", "C", "A"}},
        {"date again: oldest first", SortField::createDate, {"A", "C", "B"}},
        {"total: largest first", SortField::finalValue, {"C", "A", "B"}},
        {"total again: smallest first", SortField::finalValue, {"B", "A", "C"}},
        {"remaining", SortField::remainingValue, {"B", "A", "C"}},
        {"received", SortField::sellReceiveValue, {"C", "A", "B"}},
        {"number", SortField::id, {"A", "C", "B"}},
        {"buyer: last name first", SortField::buyerName, {"B", "A", "C"}},
        {"buyer again", SortField::buyerName, {"C", "A", "B"}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.tap) query.onSortFieldTap(*step.tap);
        EXPECT_EQ(tagsOf(query, query.filteredSortedList(kNow)), step.order);
    }
    // The stored list is never reordered.
    EXPECT_EQ(query.records()[0]["Tag"], "A");
}

TEST(InvoiceListQueryTest, DateWindowsTable) {
    InvoiceListQuery query(QStringLiteral("AccSell"));
    query.setRecords(share(Json::array({invoice("EXACT_DAY", 1, "", kNow - kDay, 0, 0),
                                        invoice("DAY_AND_1MS", 2, "", kNow - kDay - 1, 0, 0),
                                        invoice("TOMORROW", 3, "", kNow + kDay, 0, 0),
                                        invoice("DAYS_3", 4, "", kNow - 3 * kDay, 0, 0),
                                        invoice("DAYS_30", 5, "", kNow - 30 * kDay, 0, 0),
                                        invoice("DAYS_365_AND_1MS", 6, "", kNow - 365 * kDay - 1, 0, 0)})));
    query.onSortFieldTap(SortField::id);
    query.onSortFieldTap(SortField::id); // ascending
    const struct {
        DateFilter filter;
        std::vector<std::string> shown;
    } cases[] = {
        {DateFilter::all, {"EXACT_DAY", "DAY_AND_1MS", "TOMORROW", "DAYS_3", "DAYS_30", "DAYS_365_AND_1MS"}},
        {DateFilter::past24h, {"EXACT_DAY", "TOMORROW"}},
        {DateFilter::past3days, {"EXACT_DAY", "DAY_AND_1MS", "TOMORROW", "DAYS_3"}},
        {DateFilter::pastWeek, {"EXACT_DAY", "DAY_AND_1MS", "TOMORROW", "DAYS_3"}},
        {DateFilter::pastMonth, {"EXACT_DAY", "DAY_AND_1MS", "TOMORROW", "DAYS_3", "DAYS_30"}},
        {DateFilter::pastYear, {"EXACT_DAY", "DAY_AND_1MS", "TOMORROW", "DAYS_3", "DAYS_30"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.filter));
        query.setDateFilter(c.filter);
        EXPECT_EQ(tagsOf(query, query.filteredSortedList(kNow)), c.shown);
    }
}

TEST(InvoiceListQueryTest, SearchTable) {
    Json records = Json::array({invoice("N12", 12, "x", kNow, 0, 0), invoice("N112", 112, "x", kNow, 0, 0),
                                invoice("N120", 120, "x", kNow, 0, 0), invoice("N7", 7, "Ali Rezaei", kNow, 0, 0),
                                invoice("PHONE", 8, "x", kNow, 0, 0), invoice("PRODUCT", 9, "x", kNow, 0, 0),
                                invoice("NOTE", 10, "x", kNow, 0, 0), invoice("PERSIAN", 11, "مشتری ۴۵", kNow, 0, 0)});
    records[4]["BuyerPhone"] = "09121230000";
    records[5]["Items"] = Json::array({Json::object({{"Product", "قند"}}), Json::object({{"Product", "Box 12x"}})});
    records[6]["DescriptionText"] = "urgent delivery";
    InvoiceListQuery query(QStringLiteral("AccSell"));
    query.setRecords(share(records));
    query.onSortFieldTap(SortField::id);
    query.onSortFieldTap(SortField::id);
    const struct {
        const char* text;
        std::vector<std::string> shown;
    } cases[] = {
        {"12", {"PHONE", "PRODUCT", "N12", "N112", "N120"}},
        {"۱۲", {"PHONE", "PRODUCT", "N12", "N112", "N120"}},
        {"١٢", {"PHONE", "PRODUCT", "N12", "N112", "N120"}},
        {"ALI", {"N7"}},
        {"URGENT", {"NOTE"}},
        {"  rezaei ", {"N7"}},
        {"   ", {"N7", "PHONE", "PRODUCT", "NOTE", "PERSIAN", "N12", "N112", "N120"}},
        {"45", {"PERSIAN"}},
        {"قند", {"PRODUCT"}},
        {"x\nB", {}},
        {"nothing like it", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        query.setSearchText(QString::fromUtf8(c.text));
        EXPECT_EQ(tagsOf(query, query.filteredSortedList(kNow)), c.shown);
    }
}

TEST(InvoiceListQueryTest, SearchTextsAreMadeAgainOnlyForANewList) {
    auto records = share(Json::array({invoice("A", 1, "old", kNow, 0, 0)}));
    InvoiceListQuery query(QStringLiteral("AccSell"));
    query.setRecords(records);
    const QString* kept = &query.searchKeyOf(0);
    const QString before = *kept;
    query.setRecords(records);
    EXPECT_EQ(&query.searchKeyOf(0), kept);
    EXPECT_EQ(query.searchKeyOf(0), before);
    query.setRecords(share(Json::array({invoice("A", 1, "new", kNow, 0, 0)})));
    query.setSearchText(QStringLiteral("new"));
    EXPECT_EQ(query.filteredSortedList(kNow).size(), 1u);
}

TEST(InvoiceListQueryTest, SummaryUnitsTable) {
    InvoiceListQuery query(QStringLiteral("AccSell"));
    query.setRecords(share(Json::array({invoice("A", 1, "", kNow, 100, 10, ""), invoice("B", 2, "", kNow, 200, 0, "Toman"),
                                        invoice("C", 3, "", kNow, 50, 5, "Rial"), invoice("D", 4, "", kNow, 1000, 1000, "USD"),
                                        invoice("E", 5, "", kNow, 0.1, 0, "IRT"), invoice("F", 6, "", kNow, 0.2, 0, "IRT")})));
    const std::vector<UnitTotal> totals = query.summary(query.filteredSortedList(kNow));
    ASSERT_EQ(totals.size(), 3u);
    EXPECT_EQ(totals[0].moneyUnit, "USD");
    EXPECT_EQ(totals[1].moneyUnit, "IRT");
    EXPECT_EQ(totals[1].count, 4);
    EXPECT_EQ(totals[1].finalValue, *Decimal::parse("300.3"));
    EXPECT_EQ(totals[1].paidValue, *Decimal::parse("290.3"));
    EXPECT_EQ(totals[1].remainingValue, Decimal::fromInt(10));
    EXPECT_EQ(totals[2].moneyUnit, "IRR");
    EXPECT_EQ(totals[2].finalValue, Decimal::fromInt(50));
    // The paid side reads "PayValue".
    InvoiceListQuery buys(QStringLiteral("AccBuy"));
    Json bought = invoice("X", 1, "", kNow, 100, 40);
    bought["PayValue"] = 60;
    buys.setRecords(share(Json::array({bought})));
    EXPECT_FALSE(buys.isReceiveSide());
    EXPECT_EQ(buys.summary(buys.filteredSortedList(kNow))[0].paidValue, Decimal::fromInt(60));
}

TEST(InvoiceListQueryTest, ALongListIsReadWholeInParts) {
    // Long enough to be read in parts side by side: every record's keys must
    // be there, whichever part read it.
    Json list = Json::array();
    const char* units[] = {"", "Toman", "USD"};
    constexpr int kCount = 9001;
    for (int i = 0; i < kCount; ++i) {
        const std::string tag = "T" + std::to_string(i);
        list.push_back(invoice(tag.c_str(), i + 1, "", kNow - qint64(i) * 60'000, i + 1, 0, units[i % 3]));
    }
    InvoiceListQuery query(QStringLiteral("AccSell"));
    query.setRecords(share(std::move(list)));
    const std::vector<std::size_t> shown = query.filteredSortedList(kNow);
    ASSERT_EQ(shown.size(), std::size_t(kCount));
    for (std::size_t i = 0; i < shown.size(); ++i) ASSERT_EQ(shown[i], i); // newest first
    const std::vector<UnitTotal> totals = query.summary(shown);
    ASSERT_EQ(totals.size(), 2u);
    EXPECT_EQ(totals[0].moneyUnit, "IRT");
    EXPECT_EQ(totals[0].count, 6001);
    EXPECT_EQ(totals[1].moneyUnit, "USD");
    EXPECT_EQ(totals[1].count, 3000);
    // 3 + 6 + … + 9000 in dollars; the rest of 1 … 9001 in IRT.
    EXPECT_EQ(totals[1].finalValue, Decimal::fromInt(3LL * 3000 * 3001 / 2));
    EXPECT_EQ(totals[0].finalValue, Decimal::fromInt(9001LL * 9002 / 2 - 3LL * 3000 * 3001 / 2));
}

TEST(InvoiceListQueryTest, SummaryStaysExactForLargeAndFractionalAmounts) {
    const struct {
        const char* name;
        std::vector<double> values;
        const char* total;
    } cases[] = {
        {"fractions", {0.1, 0.2, 0.7}, "1"},
        {"whole and fractional", {1000, 0.25, -0.25, 3}, "1003"},
        {"negatives", {-500, 200, -0.5}, "-300.5"},
        // 2^52 five thousand times passes the range of a 64-bit sum.
        {"large whole amounts", std::vector<double>(5000, 4503599627370496.0), "22517998136852480000"},
        {"beyond exact integers", {1e17, 1e17, 1}, "200000000000000001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json list = Json::array();
        for (std::size_t i = 0; i < c.values.size(); ++i)
            list.push_back(invoice("T", int(i), "", kNow, c.values[i], c.values[i]));
        InvoiceListQuery query(QStringLiteral("AccSell"));
        query.setRecords(share(std::move(list)));
        const std::vector<UnitTotal> totals = query.summary(query.filteredSortedList(kNow));
        ASSERT_EQ(totals.size(), 1u);
        EXPECT_EQ(totals[0].finalValue, *Decimal::parse(c.total));
        EXPECT_EQ(totals[0].remainingValue, *Decimal::parse(c.total));
        EXPECT_EQ(totals[0].paidValue, Decimal());
    }
}

TEST(InvoiceListQueryTest, SearchTextsComeWhenNeededOrAheadFromTheEventLoop) {
    Json list = Json::array();
    for (int i = 0; i < 10'000; ++i)
        list.push_back(invoice("T", i, i == 9'999 ? "Last Buyer" : "someone", kNow, 1, 0));
    InvoiceListQuery query(QStringLiteral("AccSell"));
    const std::shared_ptr<const Json> first = share(list);
    query.setRecords(first);
    EXPECT_FALSE(query.searchKeysReady());
    // Ahead: in slices, none before the event loop runs.
    query.makeSearchKeysWhenIdle();
    EXPECT_FALSE(query.searchKeysReady());
    for (int pass = 0; pass < 20 && !query.searchKeysReady(); ++pass)
        QCoreApplication::processEvents();
    EXPECT_TRUE(query.searchKeysReady());
    EXPECT_EQ(query.searchKeyOf(9'999), query.searchKeyOf(9'999).toLower());
    // When needed: a search on a new list finds its last record at once.
    query.setRecords(first);
    EXPECT_TRUE(query.searchKeysReady()); // the same list keeps its texts
    query.setRecords(share(std::move(list)));
    EXPECT_FALSE(query.searchKeysReady());
    query.setSearchText(QStringLiteral("LAST"));
    EXPECT_EQ(query.filteredSortedList(kNow).size(), 1u);
    // A sort by name reads the names only then.
    query.setSearchText(QString());
    query.onSortFieldTap(SortField::buyerName);
    EXPECT_EQ(query.records()[query.filteredSortedList(kNow).front()]["BuyerName"], "someone");
}

TEST(InvoiceListQueryTest, TheTwoEmptyTexts) {
    InvoiceListQuery query(QStringLiteral("AccBuyReturn"));
    query.setRecords(share(Json::array()));
    EXPECT_EQ(query.emptyText(), QStringLiteral("فاکتوری ثبت نشده است"));
    EXPECT_TRUE(query.summary(query.filteredSortedList(kNow)).empty());
    query.setSearchText(QStringLiteral("x"));
    EXPECT_EQ(query.emptyText(), QStringLiteral("نتیجه‌ای یافت نشد"));
    query.setSearchText(QStringLiteral(" "));
    query.setDateFilter(DateFilter::pastWeek);
    EXPECT_EQ(query.emptyText(), QStringLiteral("نتیجه‌ای یافت نشد"));
}

} // namespace
