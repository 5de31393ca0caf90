#include "InvoiceFixture.h"
#include "invoice/InvoiceController.h"

#include <gtest/gtest.h>

namespace {

Json entry(const char* mode, double price, std::int64_t at, const char* person = "PRS_1",
           const char* invoice = "SEL_OLD") {
    return Json::object({{"linkedTag", "R"},
                         {"invoiceTag", invoice},
                         {"personTag", person},
                         {"mode", mode},
                         {"price", price},
                         {"currency", "IRT"},
                         {"updatedAt", at}});
}

Json product(Json exchange) {
    return Json::object({{"Tag", "PRD_1"},
                         {"SalePrices", Json::array({Json::object({{"Name", "عمده"}, {"Amount", 90}, {"Currency", "IRT"},
                                                                   {"IsDefault", true}}),
                                                     Json::object({{"Name", "خرده"}, {"Amount", 100}, {"Currency", "IRT"},
                                                                   {"IsDefault", false}})})},
                         {"PurchasePrices", Json::array({Json::object({{"Name", "خرید"}, {"Amount", 70}})})},
                         {"Exchange", std::move(exchange)}});
}

std::vector<std::string> names(const Json& suggestions) {
    std::vector<std::string> out;
    for (const Json& s : suggestions)
        out.push_back(s["Name"].get<std::string>() + "=" + s["Amount"].dump());
    return out;
}

TEST(PriceSuggestions, NamedPricesAloneWithoutBuyerOrOnReturns) {
    const Json p = product(Json::array({entry("AccSell", 95, 10)}));
    EXPECT_EQ(names(InvoiceController::productPriceSuggestions(p, "SEL_NEW", "AccSell", "")),
              (std::vector<std::string>{"عمده=90", "خرده=100"}));
    EXPECT_EQ(names(InvoiceController::productPriceSuggestions(p, "SRT_NEW", "AccSellReturn", "PRS_1")),
              (std::vector<std::string>{"عمده=90", "خرده=100"}));
    EXPECT_EQ(names(InvoiceController::productPriceSuggestions(p, "BUY_NEW", "AccBuy", "")),
              (std::vector<std::string>{"خرید=70"}));
}

TEST(PriceSuggestions, LastPricesOfThePersonComeFirst) {
    const Json p = product(Json::array({entry("AccSell", 95, 10), entry("AccBuy", 60, 15), entry("Sell", 97, 20),
                                        entry("AccSell", 99, 30, "PRS_2"), entry("AccSellReturn", 1, 40)}));
    const Json s = InvoiceController::productPriceSuggestions(p, "SEL_NEW", "AccSell", "PRS_1");
    EXPECT_EQ(names(s), (std::vector<std::string>{"آخرین فروش=97.0", "آخرین خرید=60.0", "عمده=90", "خرده=100"}));
    EXPECT_EQ(keysOf(s[0]), (std::vector<std::string>{"Name", "Amount", "Currency", "IsDefault", "IsLastPrice", "Date"}));
    EXPECT_EQ(s[0]["IsLastPrice"], true);
    EXPECT_EQ(s[1]["IsLastPrice"], false);
    EXPECT_EQ(s[0]["Date"], 20);
    EXPECT_FALSE(s[2].contains("IsLastPrice"));
}

TEST(PriceSuggestions, TheLastQualifyingEntryWins) {
    const std::set<QString> sells{"Sell", "AccSell"};
    struct Case {
        const char* name;
        Json entries;
        const char* invoiceTag;
        std::optional<double> price;
    };
    const std::vector<Case> cases = {
        {"equal moments: later in the list", Json::array({entry("AccSell", 10, 5), entry("AccSell", 20, 5)}), "",
         20},
        {"price 0 passed over", Json::array({entry("AccSell", 10, 5), entry("AccSell", 0, 9)}), "", 10},
        {"own invoice never suggests itself",
         Json::array({entry("AccSell", 10, 5), entry("AccSell", 30, 9, "PRS_1", "SEL_NEW")}), "SEL_NEW", 10},
        {"nothing for another person", Json::array({entry("AccSell", 10, 5, "PRS_2")}), "", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<Json> found =
            InvoiceController::lastPersonExchange(c.entries, QString::fromLatin1(c.invoiceTag), sells, "PRS_1");
        ASSERT_EQ(found.has_value(), c.price.has_value()) << c.name;
        if (found) {
            EXPECT_EQ((*found)["price"].get<double>(), *c.price) << c.name;
        }
    }
    EXPECT_FALSE(InvoiceController::lastPersonExchange(cases[0].entries, "", sells, "").has_value());
}

TEST(PriceSuggestions, NothingForAProductWithoutPricesOrTrade) {
    const Json bare = Json::object({{"Tag", "PRD_2"}});
    EXPECT_TRUE(InvoiceController::productPriceSuggestions(bare, "SEL_NEW", "AccSell", "PRS_1").empty());
}

} // namespace
