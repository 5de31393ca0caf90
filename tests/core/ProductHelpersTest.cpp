#include "core/ProductHelpers.h"

#include "core/Units.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace Database;

namespace {
Json move(const char* mode, Json quantity) {
    Json e = Json::object();
    if (mode) e["mode"] = mode;
    if (!quantity.is_null()) e["quantity"] = std::move(quantity);
    return e;
}

QStringList allUnitCodes() {
    QStringList codes;
    for (auto it = theUnits().begin(); it != theUnits().end(); ++it)
        codes << QString::fromStdString(it.key());
    return codes;
}

Json price(Json currency, Json amount, bool isDefault = false) {
    Json p = Json::object();
    if (!currency.is_null()) p["Currency"] = std::move(currency);
    if (!amount.is_null()) p["Amount"] = std::move(amount);
    if (isDefault) p["IsDefault"] = true;
    return p;
}

Json product(Json unit, Json prices = nullptr) {
    Json p = {{"Tag", "PRD_1"}, {"Name", "پارچه"}};
    if (!unit.is_null()) p["Unit"] = std::move(unit);
    if (!prices.is_null()) p["PurchasePrices"] = std::move(prices);
    return p;
}

Json componentOf(const Json& p) {
    const Json list = productionComponentsFrom(Json::array({p}));
    EXPECT_EQ(list.size(), 1u);
    return list.at(0);
}
} // namespace

TEST(ProductHelpers, PairedUnitsOfferBothUnitsBothWays) {
    const Json& pairs = pairedUnits();
    ASSERT_EQ(pairs.size(), 6u);
    for (auto it = pairs.begin(); it != pairs.end(); ++it) {
        SCOPED_TRACE(it.key());
        const Json& back = pairs.at(it->at("pairUnit").get<std::string>());
        EXPECT_EQ(back["pairUnit"], it.key());
        EXPECT_EQ(back["sign"], it->at("pairSign"));
        EXPECT_EQ(back["pairSign"], it->at("sign"));
        EXPECT_TRUE(theUnits().contains(it.key()));
    }
    EXPECT_EQ(pairs["M"]["toPair"], 0.01);
    EXPECT_EQ(pairs["CM"]["toPair"], 100);
    EXPECT_EQ(pairs["M2"]["sign"], "m^2");
    EXPECT_EQ(pairs["CM2"]["toPair"], 10000);
    EXPECT_EQ(pairs["M3"]["toPair"], 0.000001);
    EXPECT_EQ(pairs["CM3"]["pairSign"], "m^3");
}

TEST(ProductHelpers, ExchangeNetSignsAndSumsExactly) {
    const struct {
        Json entries;
        double net;
    } cases[] = {
        {Json::array({move("AccSell", 3), move("AccBuy", 1.5), move("Sell", 7)}), -1.5},
        {Json::array(), 0},
        {nullptr, 0},
        {Json::array({move("AccBuy", 0.1), move("AccSellReturn", 0.2)}), 0.3},
        {Json::array({move("AccBuy", 1), move("AccBuyReturn", 0.7)}), 0.3},
        {Json::array({move("AccBuy", nullptr), move(nullptr, 4), move("accbuy", 4), move("PreBuy", 4)}), 0},
        {Json::array({{{"mode", "AccBuy"}, {"quantity", nullptr}}, {{"mode", 5}, {"quantity", 2}}}), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(exchangeNet(c.entries), c.net) << c.entries.dump();
}

TEST(ProductHelpers, ExchangeNetCountsOddDataAsZero) {
    const struct {
        Json entries;
        double net;
    } cases[] = {
        {Json::array({5, move("AccBuy", 2)}), 2},
        {Json::array({move("AccBuy", "3"), move("AccSell", 1)}), -1},
        {Json::array({move("AccSell", true)}), 0},
        {Json::array({move("AccSell", std::nan(""))}), 0},
        {Json::object(), 0},
        {"AccBuy", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(exchangeNet(c.entries), c.net) << c.entries.dump();
}

// Older records without "BaseStock" already count their entries in "Stock".
TEST(ProductHelpers, BaseOfARecord) {
    const Json entries = Json::array({move("AccSell", 2), move("AccBuy", 0.5)});
    const struct {
        Json product;
        const char* base;
    } cases[] = {
        {{{"BaseStock", 10.0}, {"Stock", 8.5}, {"Exchange", entries}}, "10"},
        {{{"BaseStock", 10.0}, {"Stock", 3.0}}, "10"},
        {{{"BaseStock", 10.0}, {"Stock", 3.0}, {"Exchange", Json::array()}}, "10"},
        {{{"Stock", 8.5}, {"Exchange", entries}}, "10"},
        {{{"Stock", 7.0}}, "7"},
        {{{"Stock", 7.0}, {"Exchange", Json::array()}}, "7"},
        {{{"Exchange", entries}}, "1.5"},
        {Json::object(), "0"},
        {{{"BaseStock", "x"}, {"Stock", 4}}, "4"},
        {{{"Stock", 0.3}, {"Exchange", Json::array({move("AccBuy", 0.1), move("AccBuy", 0.2)})}}, "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(productBase(c.product).toString(), c.base) << c.product.dump();
}

TEST(ProductHelpers, StockKeeping) {
    const struct {
        Json product;
        bool tracks;
    } cases[] = {
        {Json::object(), true},
        {{{"Type", "product"}}, true},
        {{{"TrackStock", true}}, true},
        {{{"TrackStock", false}}, false},
        {{{"TrackStock", nullptr}}, true},
        {{{"TrackStock", 1}}, false}, // only the boolean true
        {{{"TrackStock", "true"}}, false},
        {{{"Type", "service"}}, false},
        {{{"Type", "service"}, {"TrackStock", true}}, false},
        {{{"Type", "Service"}}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(productTracksStock(c.product), c.tracks) << c.product.dump();
}

TEST(ProductHelpers, UnitsOffered) {
    const QStringList all = allUnitCodes();
    ASSERT_EQ(all.size(), 27);
    const struct {
        Json product;
        QStringList units;
    } cases[] = {
        {{{"Unit", "KG"}}, {"KG"}},
        {{{"Unit", " KG "}}, {"KG"}},
        {{{"Unit", "KG"}, {"Type", "service"}}, {"KG"}},
        {{{"Unit", "XYZ"}, {"Type", "service"}}, {"NOUNIT"}},
        {{{"Type", "service"}}, {"NOUNIT"}},
        {{{"Unit", "kg"}}, all},
        {{{"Unit", ""}}, all},
        {{{"Unit", 5}}, all},
        {Json::object(), all},
        {nullptr, all},
    };
    for (const auto& c : cases)
        EXPECT_EQ(productUnitOptions(c.product), c.units) << c.product.dump();
}

TEST(ProductHelpers, ProductByTagFindsTheFirstMatchOnly) {
    const Json products = Json::array({
        {{"Tag", ""}, {"Name", "untagged"}},
        {{"Name", "no tag"}},
        {{"Tag", "PRD_A"}, {"Name", "first"}},
        {{"Tag", "PRD_A"}, {"Name", "second"}},
    });
    EXPECT_FALSE(productByTagIn(products, "").has_value());
    EXPECT_FALSE(productByTagIn(products, "PRD_B").has_value());
    EXPECT_FALSE(productByTagIn(products, "prd_a").has_value());
    const auto found = productByTagIn(products, "PRD_A");
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ((*found)["Name"], "first");
    EXPECT_FALSE(productByTagIn(Json(nullptr), "PRD_A").has_value());
}

TEST(ProductHelpers, ComponentOfAMetreProductOffersBothUnits) {
    const Json c = componentOf(product("M", Json::array({price("IRT", 250000)})));
    std::vector<std::string> keys;
    for (auto it = c.begin(); it != c.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"Name", "Price", "Prices", "Unit", "Units", "Sign", "Signs",
                                              "Currency", "Currencies", "Note", "ProductTag"}));
    EXPECT_EQ(c["Name"], "پارچه");
    EXPECT_EQ(c["Price"], 250000);
    EXPECT_EQ(c["Prices"], Json::parse(R"({"IRT": {"m": 250000, "cm": 2500}})"));
    EXPECT_EQ(c["Unit"], "متر");
    EXPECT_EQ(c["Units"], Json::array({"متر", "سانتیمتر"}));
    EXPECT_EQ(c["Sign"], "m");
    EXPECT_EQ(c["Signs"], Json::array({"m", "cm"}));
    EXPECT_EQ(c["Currency"], "IRT");
    EXPECT_EQ(c["Currencies"], Json::array({"IRT"}));
    EXPECT_EQ(c["Note"], "");
    EXPECT_EQ(c["ProductTag"], "PRD_1");
}

TEST(ProductHelpers, ComponentPricesAndCurrencies) {
    const struct {
        const char* what;
        Json product;
        Json price, prices, currency, currencies;
    } cases[] = {
        {"no purchase prices", product(nullptr), 0, Json::parse(R"({"IRT": {"": 0}})"), "IRT", {"IRT"}},
        {"no prices, paired unit",
         product("CM"),
         0,
         Json::parse(R"({"IRT": {"cm": 0, "m": 0}})"),
         "IRT",
         {"IRT"}},
        {"negative counts as positive",
         product("PCS", Json::array({price("IRT", -40)})),
         40,
         Json::parse(R"({"IRT": {"": 40}})"),
         "IRT",
         {"IRT"}},
        {"pair factors are exact",
         product("CM", Json::array({price("USD", 0.57)})),
         0.57,
         Json::parse(R"({"USD": {"cm": 0.57, "m": 57}})"),
         "USD",
         {"USD"}},
        {"tiny pair factor",
         product("M3", Json::array({price("USD", 33)})),
         33,
         Json::parse(R"({"USD": {"m^3": 33, "cm^3": 0.000033}})"),
         "USD",
         {"USD"}},
        {"first price is the default without a flag",
         product("KG", Json::array({price("USD", 5), price("IRT", 900000), price("USD", 6)})),
         5,
         Json::parse(R"({"USD": {"": 6}, "IRT": {"": 900000}})"),
         "USD",
         {"USD", "IRT"}},
        {"the last flagged price is the default",
         product("KG", Json::array({price("USD", 5, true), price("IRT", -9, true), price("EUR", 7)})),
         9,
         Json::parse(R"({"USD": {"": 5}, "IRT": {"": 9}, "EUR": {"": 7}})"),
         "IRT",
         {"USD", "IRT", "EUR"}},
        {"default without currency takes the first one",
         product("KG", Json::array({price("EUR", 2), price(nullptr, 3, true)})),
         3,
         Json::parse(R"({"EUR": {"": 2}, "IRT": {"": 3}})"),
         "EUR",
         {"EUR", "IRT"}},
        {"price without amount",
         product("KG", Json::array({price("AED", nullptr)})),
         0,
         Json::parse(R"({"AED": {"": 0}})"),
         "AED",
         {"AED"}},
        {"currency kept as stored",
         product("KG", Json::array({price("", 1)})),
         1,
         Json::parse(R"({"": {"": 1}})"),
         "",
         {""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Json component = componentOf(c.product);
        EXPECT_EQ(component["Price"], c.price);
        EXPECT_EQ(component["Prices"], c.prices) << component["Prices"].dump();
        EXPECT_EQ(component["Currency"], c.currency);
        EXPECT_EQ(component["Currencies"], c.currencies);
    }
}

TEST(ProductHelpers, ComponentUnitsNamesAndFields) {
    const struct {
        Json unit;
        const char* unitName;
        Json units, signs;
    } cases[] = {
        {nullptr, "عدد", {"عدد"}, {""}},
        {"M2", "متر مربع", {"متر مربع", "سانتی متر مربع"}, {"m^2", "cm^2"}},
        {"XYZ", "XYZ", {"XYZ"}, {""}},
        {" KG", " KG", {" KG"}, {""}}, // not trimmed here
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unit.dump());
        const Json component = componentOf(product(c.unit));
        EXPECT_EQ(component["Unit"], c.unitName);
        EXPECT_EQ(component["Units"], c.units);
        EXPECT_EQ(component["Sign"], c.signs[0]);
        EXPECT_EQ(component["Signs"], c.signs);
    }

    const Json bare = componentOf(Json::object({{"Description", "یادداشت"}}));
    EXPECT_EQ(bare["Name"], "");
    EXPECT_EQ(bare["Note"], "یادداشت");
    EXPECT_TRUE(bare["ProductTag"].is_null());

    const Json list = productionComponentsFrom(Json::array({product("KG"), product("L")}));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1]["Unit"], "لیتر");
    EXPECT_EQ(productionComponentsFrom(Json::array()), Json::array());

    EXPECT_THROW(productionComponentsFrom(Json::array({product("KG", Json::array({price("IRT", "100")}))})),
                 std::invalid_argument);
}
