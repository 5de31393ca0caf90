#include "expenses/ExpencesQuery.h"

#include <gtest/gtest.h>

namespace {

using namespace ExpencesQuery;

std::vector<QString> tagsOf(const std::vector<Json>& list) {
    std::vector<QString> tags;
    for (const Json& record : list) tags.push_back(QString::fromStdString(record.value("Tag", std::string())));
    return tags;
}

const Json kList = Json::parse(R"([
    {"Tag": "a", "CategoryTag": "G1", "CategoryName": "حمل", "ItemName": "Taxi", "SourceName": "ملت",
     "Note": "", "Date": "1405/01/12", "CreatedAt": 10, "Amount": 1000.5, "Currency": "IRT"},
    {"Tag": "b", "CategoryTag": "G2", "CategoryName": "اجاره", "ItemName": "دفتر", "SourceName": "صندوق",
     "Note": "ماه دوم", "Date": "1405/01/12", "CreatedAt": 30, "Amount": 2000, "Currency": "USD"},
    {"Tag": "c", "CategoryTag": "G1", "CategoryName": "حمل", "ItemName": "اتوبوس", "Date": "1405/02/01",
     "CreatedAt": 5, "Amount": 2000},
    {"Tag": "d", "CategoryTag": "GONE", "CategoryName": "اجاره", "ItemName": "انبار", "Date": "1405/01/12",
     "CreatedAt": 20, "Amount": 7},
    "not a record"
])");

TEST(ExpencesListQueryTest, FilterSearchAndOrders) {
    struct Case {
        const char* filter;
        const char* search;
        const char* sort;
        std::vector<QString> tags;
    };
    const Case cases[] = {
        // Same date: the later "CreatedAt" first.
        {"All", "", "date", {"c", "b", "d", "a"}},
        {"All", "", "anything", {"c", "b", "d", "a"}},
        {"All", "", "amount", {"b", "c", "a", "d"}},
        // Same name: newest first.
        {"All", "", "category", {"b", "d", "c", "a"}},
        {"G1", "", "date", {"c", "a"}},
        {"G2", "", "date", {"b"}},
        // Persian digits find Latin dates; case does not matter.
        {"All", "۱۴۰۵/۰۲", "date", {"c"}},
        {"All", "  TAXI ", "date", {"a"}},
        {"All", "ماه", "date", {"b"}},
        {"All", "صندوق", "date", {"b"}},
        {"G2", "حمل", "date", {}},
    };
    const std::vector<Json> all = records(kList);
    ASSERT_EQ(all.size(), 4u);
    for (const Case& c : cases)
        EXPECT_EQ(tagsOf(filtered(all, c.filter, c.search, c.sort)), c.tags) << c.filter << " " << c.search;
}

TEST(ExpencesListQueryTest, PillsCountEveryRecordAndTheFilterFollowsTheCatalogue) {
    const Json groups = Json::parse(R"({"G2": {"Name": "اجاره"}, "G1": {"Name": "حمل"}, "G3": {}})");
    const auto counts = pillCounts(records(kList), groups);
    const std::vector<std::pair<QString, int>> expected{{"All", 4}, {"G2", 1}, {"G1", 2}, {"G3", 0}};
    EXPECT_EQ(counts, expected);
    struct Case {
        const char* filter;
        const char* groups;
        const char* after;
        const char* suffix;
    };
    const Case cases[] = {
        {"All", R"({})", "All", ""},
        {"G1", R"({"G1": {"Name": "حمل"}})", "G1", " — حمل"},
        {"G1", R"({"G2": {"Name": "اجاره"}})", "All", " — "},
        {"G1", R"({"G1": {}})", "G1", " — "},
    };
    for (const Case& c : cases) {
        const Json g = Json::parse(c.groups);
        EXPECT_EQ(filterAfterCatalogue(c.filter, g), c.after) << c.filter << c.groups;
        EXPECT_EQ(summarySuffix(c.filter, g), QString::fromUtf8(c.suffix)) << c.filter << c.groups;
    }
}

TEST(ExpencesListQueryTest, TotalsPerCurrencyInFirstAppearanceOrder) {
    struct Case {
        const char* list;
        std::vector<std::pair<QString, QString>> totals; // currency, summary figure
    };
    const Case cases[] = {
        {R"([{"Amount": 1000.5}, {"Amount": 2000, "Currency": "IRT"}])", {{"IRT", "3,001"}}},
        {R"([{"Amount": 5, "Currency": "USD"}, {"Amount": 1}, {"Amount": 2, "Currency": "USD"}])",
         {{"USD", "7"}, {"IRT", "1"}}},
        {R"([{"Amount": 0.5, "Currency": ""}, {"Currency": "IRT"}])", {{"", "1"}, {"IRT", "0"}}},
        {R"([{"Amount": -2.5}])", {{"IRT", "-3"}}},
        {R"([{"Amount": 0.1}, {"Amount": 0.2}, {"Amount": 1.2}])", {{"IRT", "2"}}},
        {R"([])", {}},
    };
    for (const Case& c : cases) {
        const Totals totals = totalsByCurrency(records(Json::parse(c.list)));
        std::vector<std::pair<QString, QString>> shown;
        for (const auto& [code, total] : totals) shown.emplace_back(code, summaryFigure(total));
        EXPECT_EQ(shown, c.totals) << c.list;
    }
    // Exact: 0.1 + 0.2 is 0.3, not 0.30000000000000004.
    const Totals exact = totalsByCurrency(records(Json::parse(R"([{"Amount": 0.1}, {"Amount": 0.2}])")));
    EXPECT_EQ(exact[0].second.toString(), "0.3");
}

TEST(ExpenceReportTest, CategoriesAndItemsBySumAcrossCurrencies) {
    const Json list = Json::parse(R"([
        {"CategoryTag": "small", "CategoryName": "کم", "ItemTag": "i", "ItemName": "یک", "Amount": 1004},
        {"CategoryTag": "mixed", "CategoryName": "ترکیبی", "ItemTag": "x", "ItemName": "ریال", "Amount": 1000},
        {"CategoryTag": "mixed", "CategoryName": "نام دیگر", "ItemTag": "y", "ItemName": "دلار", "Amount": 5,
         "Currency": "USD", "ProductionTag": "P"},
        {"ItemTag": "i", "Amount": 0.25},
        {"CategoryName": "", "ItemTag": "i", "ItemName": "", "Amount": 0.5},
        {"CategoryTag": "mixed", "ItemTag": "y", "Amount": 2000, "Currency": "USD"}
    ])");
    const Report report = aggregate(list);
    ASSERT_EQ(report.grand.size(), 2u);
    EXPECT_EQ(report.grand[0].first, "IRT");
    EXPECT_EQ(report.grand[0].second.toString(), "2004.75");
    EXPECT_EQ(report.grand[1].first, "USD");
    EXPECT_EQ(report.grand[1].second.toString(), "2005");
    ASSERT_EQ(report.categories.size(), 3u);
    const auto& [mixedKey, mixed] = report.categories[0];
    EXPECT_EQ(mixedKey, "mixed");
    // The first record names the category.
    EXPECT_EQ(mixed.name, "ترکیبی");
    EXPECT_EQ(mixed.count, 3);
    EXPECT_EQ(mixed.grandSum().toString(), "3005");
    ASSERT_EQ(mixed.items.size(), 2u);
    EXPECT_EQ(mixed.items[0].first, "y");
    EXPECT_EQ(mixed.items[0].second.count, 2);
    EXPECT_EQ(report.categories[1].first, "small");
    // Records without a category key: one category named after the first.
    const auto& [bareKey, bare] = report.categories[2];
    EXPECT_EQ(bareKey, "");
    EXPECT_EQ(bare.name, "—");
    EXPECT_EQ(bare.items[0].second.name, "—");
    EXPECT_EQ(bare.grandSum().toString(), "0.75");
    EXPECT_EQ(fmtByCur(bare.totals), "0.75 تومان ایران");
    EXPECT_TRUE(aggregate(Json::array()).categories.empty());
}

TEST(ExpenceReportTest, OneThousandTomanAndFiveDollarsAboveOneThousandFour) {
    const Json list = Json::parse(R"([
        {"CategoryTag": "b", "CategoryName": "ب", "Amount": 1004},
        {"CategoryTag": "a", "CategoryName": "الف", "Amount": 1000},
        {"CategoryTag": "a", "CategoryName": "الف", "Amount": 5, "Currency": "USD"}
    ])");
    const Report report = aggregate(list);
    EXPECT_EQ(report.categories[0].first, "a");
    EXPECT_EQ(report.categories[0].second.grandSum().toString(), "1005");
    EXPECT_EQ(fmtByCur(report.categories[0].second.totals), "1,000 تومان ایران  •  5 دلار آمریکا");
    EXPECT_EQ(fmtByCur({}), "۰");
}

} // namespace
