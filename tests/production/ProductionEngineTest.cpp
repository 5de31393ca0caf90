// The production rules composed over small literal product lists: what a
// run's steps do to stock, the log and the cost price, how recipe rows find
// their product, and what a reversal gives back.
#include "production/ProductionEngine.h"

#include "products/ProductRecord.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

Json product(const char* tag, const char* name, Json extra = Json::object()) {
    Json p = Json::object();
    p["Tag"] = tag;
    p["Name"] = name;
    p["Type"] = "product";
    p["BaseStock"] = 10.0;
    p["Stock"] = 10.0;
    p["Exchange"] = Json::array();
    for (const auto& [key, value] : extra.items()) p[key] = value;
    return p;
}

Json price(const char* name, double amount, const char* currency, bool isDefault) {
    return Json::object({{"Name", name}, {"Amount", amount}, {"Currency", currency}, {"IsDefault", isDefault}});
}

ProductionEngine::StockStep step(const char* tag, double delta, const char* warehouse = "WHS_CENTRAL") {
    ProductionEngine::StockStep s;
    s.productTag = QString::fromLatin1(tag);
    s.delta = DecimalMath::decOf(delta);
    s.reason = QString::fromLatin1(delta < 0 ? ProductionEngine::kConsume : ProductionEngine::kOutput);
    s.warehouse = QString::fromLatin1(warehouse);
    return s;
}

ProductionEngine::RunSteps run(std::vector<ProductionEngine::StockStep> stock, const char* output = "OUT") {
    ProductionEngine::RunSteps r;
    r.runTag = QStringLiteral("PRO_RUN");
    r.date = QStringLiteral("1404/02/10");
    r.now = 42;
    r.stock = std::move(stock);
    r.priceProductTag = QString::fromLatin1(output);
    r.currency = QStringLiteral("IRT");
    r.unitCost = 1250;
    return r;
}

const Json& byTag(const Json& products, const char* tag) {
    for (const Json& p : products)
        if (p["Tag"] == tag) return p;
    static const Json none;
    return none;
}

void expectStockFollowsBase(const Json& products) {
    for (const Json& p : products)
        EXPECT_EQ(p["Stock"].get<double>(),
                  ProductionEngine::productLiveStock(p)) << p["Tag"];
}

TEST(ProductionEngineTest, StockStepsWriteTheLogAndKeepStockOnItsBase) {
    struct Case {
        const char* what;
        Json material;
        double delta;
        const char* warehouse;
        double base;
        double stock;
        Json warehouseField; // null: the key is left out
    };
    const Json sale = Json::array({Json::object({{"mode", "AccSell"}, {"quantity", 1.5}})});
    const std::vector<Case> cases = {
        {"stock without base", Json::object({{"Tag", "M"}, {"Name", "m"}, {"Stock", 7}}), -2, "", 5, 5, Json()},
        {"central by tag", product("M", "m"), -2.5, "WHS_CENTRAL", 7.5, 7.5, Json()},
        {"other warehouse trimmed", product("M", "m"), -1, "  WH2 ", 9, 9, "WH2"},
        {"with a sale", product("M", "m", Json::object({{"Exchange", sale}, {"Stock", 8.5}})), -0.1, "", 9.9, 8.4,
         Json()},
    };
    for (const Case& c : cases) {
        Json products = Json::array({c.material, product("OUT", "out")});
        ASSERT_TRUE(ProductionEngine::applyRun(products, run({step("M", c.delta, c.warehouse)}))) << c.what;
        const Json& m = byTag(products, "M");
        EXPECT_EQ(m["BaseStock"], c.base) << c.what;
        EXPECT_EQ(m["Stock"], c.stock) << c.what;
        ASSERT_EQ(m["ProductionLog"].size(), 1u) << c.what;
        const Json& entry = m["ProductionLog"][0];
        std::vector<std::string> keys;
        for (const auto& [key, value] : entry.items()) keys.push_back(key);
        std::vector<std::string> expected = {"Delta", "Reason", "RefTag", "Date", "At"};
        if (!c.warehouseField.is_null()) expected.push_back("Warehouse");
        EXPECT_EQ(keys, expected) << c.what;
        EXPECT_EQ(entry["Delta"], c.delta) << c.what;
        EXPECT_EQ(entry["Reason"], "production-consume");
        EXPECT_EQ(entry["RefTag"], "PRO_RUN");
        EXPECT_EQ(entry["Date"], "1404/02/10");
        if (!c.warehouseField.is_null()) {
            EXPECT_EQ(entry["Warehouse"], c.warehouseField) << c.what;
        }
        expectStockFollowsBase(products);
    }
}

TEST(ProductionEngineTest, ServicesAndUntrackedProductsAreNeverChanged) {
    Json products = Json::array({product("S", "service", Json::object({{"Type", "service"}})),
                                 product("U", "untracked", Json::object({{"TrackStock", false}})),
                                 product("OUT", "out")});
    const Json before = products;
    ASSERT_TRUE(ProductionEngine::applyRun(products, run({step("S", -1), step("U", -1), step("OUT", 2)})));
    EXPECT_EQ(products[0], before[0]);
    EXPECT_EQ(products[1], before[1]);
    EXPECT_EQ(products[2]["BaseStock"], 12.0);
    // Without its output product nothing of the run is applied.
    Json noOutput = Json::array({product("M", "m")});
    EXPECT_FALSE(ProductionEngine::applyRun(noOutput, run({step("M", -1)}, "GONE")));
    EXPECT_FALSE(noOutput[0].contains("ProductionLog"));
}

TEST(ProductionEngineTest, TheUnitCostGoesIntoTheDefaultPriceElseTheFirst) {
    struct Case {
        const char* what;
        Json prices;
        Json expected;
    };
    const std::vector<Case> cases = {
        {"no prices", Json(), Json::array({price("بهای تمامشده", 1250, "IRT", true)})},
        {"second is default",
         Json::array({price("a", 1, "USD", false), price("b", 2, "EUR", true)}),
         Json::array({price("a", 1, "USD", false), price("b", 1250, "IRT", true)})},
        {"no default",
         Json::array({price("a", 1, "USD", false), price("b", 2, "EUR", false)}),
         Json::array({price("a", 1250, "IRT", false), price("b", 2, "EUR", false)})},
    };
    for (const Case& c : cases) {
        Json out = product("OUT", "out");
        if (!c.prices.is_null()) out["PurchasePrices"] = c.prices;
        Json products = Json::array({out});
        ASSERT_TRUE(ProductionEngine::applyRun(products, run({step("OUT", 1)}))) << c.what;
        EXPECT_EQ(products[0]["PurchasePrices"], c.expected) << c.what;
    }
}

TEST(ProductionEngineTest, RecipeRowsFindTheirProduct) {
    const Json products = Json::array({product("A", "Walnut Board"), product("B", "walnut board"),
                                        Json::object({{"Name", "نام بی‌برچسب"}})});
    struct Case {
        Json row;
        std::optional<QString> tag;
    };
    const std::vector<Case> cases = {
        {Json::object({{"ProductTag", "B"}, {"Name", "x"}}), QStringLiteral("B")},
        {Json::object({{"ProductTag", "DELETED"}, {"Name", "  WALNUT board "}}), QStringLiteral("A")},
        {Json::object({{"Name", "نام بی‌برچسب"}}), std::nullopt},
        {Json::object({{"Name", "  "}}), std::nullopt},
        {Json::object({{"ProductTag", "DELETED"}}), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProductionEngine::resolveComponentProductTag(products, c.row), c.tag) << c.row.dump();
}

TEST(ProductionEngineTest, AReversalTakesEveryEntryOfTheRunBack) {
    Json products = Json::array({product("M", "m"), product("OUT", "out")});
    ASSERT_TRUE(ProductionEngine::applyRun(products, run({step("M", -4), step("M", -3, "WH2"), step("OUT", 2.5)})));
    ProductionEngine::RunSteps other = run({step("M", -1)});
    other.runTag = QStringLiteral("PRO_OTHER");
    ASSERT_TRUE(ProductionEngine::applyRun(products, other));
    EXPECT_EQ(byTag(products, "M")["BaseStock"], 2.0);
    EXPECT_EQ(byTag(products, "M")["ProductionLog"].size(), 3u);

    const Json pricesAfter = byTag(products, "OUT")["PurchasePrices"];
    ASSERT_TRUE(ProductRecord::reverseProductionStock(products, QStringLiteral("PRO_RUN"), 43));
    EXPECT_EQ(byTag(products, "M")["BaseStock"], 9.0);
    EXPECT_EQ(byTag(products, "M")["ProductionLog"].size(), 1u);
    EXPECT_EQ(byTag(products, "OUT")["BaseStock"], 10.0);
    EXPECT_EQ(byTag(products, "OUT")["PurchasePrices"], pricesAfter);
    expectStockFollowsBase(products);
    EXPECT_FALSE(ProductRecord::reverseProductionStock(products, QStringLiteral("PRO_RUN"), 43));
}

} // namespace
