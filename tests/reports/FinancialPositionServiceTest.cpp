#include "reports/FinancialPositionService.h"

#include <gtest/gtest.h>

using namespace FinancialPositionService;

namespace {
Json price(Json amount, Json currency, bool isDefault = false) {
    Json p = Json::object();
    if (!amount.is_null()) p["Amount"] = std::move(amount);
    if (!currency.is_null()) p["Currency"] = std::move(currency);
    if (isDefault) p["IsDefault"] = true;
    return p;
}
Json product(Json prices) {
    Json p = Json::object();
    if (!prices.is_null()) p["PurchasePrices"] = std::move(prices);
    return p;
}
} // namespace

TEST(FinancialPosition, TheCostOfAGoodIsItsDefaultPurchasePrice) {
    const struct {
        const char* name;
        Json product;
        double price;
        std::optional<QString> currency;
    } cases[] = {
        {"no list", product(nullptr), 0, std::nullopt},
        {"empty list", product(Json::array()), 0, std::nullopt},
        {"first without a default", product(Json::array({price(120.5, "USD"), price(7, "IRT")})), 120.5,
         "USD"},
        {"the default one", product(Json::array({price(120.5, "USD"), price(7, "IRT", true)})), 7, "IRT"},
        {"negative taken positive", product(Json::array({price(-40, "EUR", true)})), 40, "EUR"},
        {"no amount", product(Json::array({price(nullptr, "IRT")})), 0, "IRT"},
        {"amount as text", product(Json::array({price("12", "IRT")})), 0, "IRT"},
        {"no currency", product(Json::array({price(3, nullptr)})), 3, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(defaultPurchasePrice(c.product), c.price);
        EXPECT_EQ(defaultPurchaseCurrency(c.product), c.currency);
    }
}
