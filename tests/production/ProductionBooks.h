// Books for the production tests: four products (fabric by the metre,
// screws, a service and the table they make), two warehouses, a toman bank,
// a dollar bank and a cash box, and one cost method.
#pragma once

#include "persons/PersonsBooks.h"

#include "accounts/AccountConfig.h"
#include "core/MainController.h"
#include "core/ProductHelpers.h"
#include "production/ProductionEngine.h"
#include "production/ProductionReversal.h"
#include "production/ProductionRunner.h"
#include "products/ProductRecord.h"
#include "rates/ExchangeRates.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class ProductionBooks : public PersonsBooks {
  protected:
    struct Answer : ShortageQuestion {
        bool yes = true;
        int asked = 0;
        QCoro::Task<bool> confirmShortage() override {
            ++asked;
            co_return yes;
        }
    };
    Answer answer;

    void SetUp() override {
        PersonsBooks::SetUp();
        seed();
    }
    void TearDown() override {
        AccountConfig::outflowPrompt() = nullptr;
        PersonsBooks::TearDown();
    }

    static Json product(const char* tag, const char* name, const char* unit, double base, Json extra = Json::object()) {
        Json p = Json::object();
        p["Tag"] = tag;
        p["Name"] = name;
        p["Type"] = "product";
        p["Unit"] = unit;
        p["BaseStock"] = base;
        p["Stock"] = base;
        p["Exchange"] = Json::array();
        for (const auto& [key, value] : extra.items()) p[key] = value;
        return p;
    }
    static Json account(const char* tag, const char* name, double opening, const char* currency) {
        return Json::object({{"Tag", tag}, {"ID", 1}, {"Name", name}, {"Currency", currency},
                             {"OpeningBalance", opening}, {"Movements", Json::array()}});
    }
    static Json recipeRow(const char* productTag, const char* name, Json fields) {
        Json r = Json::object({{"Tag", std::string("ROW_") + productTag}, {"Name", name}, {"Enable", true}});
        for (const auto& [key, value] : fields.items()) r[key] = value;
        r["ProductTag"] = productTag;
        return r;
    }
    // Two pieces of 1.5 m of fabric at 1,000 a metre, four screws at 50, 10 % on top.
    static Json method() {
        return Json::object(
            {{"Name", "میز"}, {"Tag", "PRO_M"}, {"Lock", false},
             {"Items", Json::array({recipeRow("FAB", "پارچه", Json::object({{"Quantity", 2}, {"Price", 1000.0},
                                                                            {"Currency", "IRT"}, {"Unit", "متر"},
                                                                            {"Sign", "m"}, {"Length", 1.5},
                                                                            {"Ref", 1.0}})),
                                    recipeRow("SCR", "پیچ", Json::object({{"Quantity", 4}, {"Price", 50.0},
                                                                          {"Currency", "IRT"}, {"Unit", "عدد"},
                                                                          {"Ref", 1.0}}))})},
             {"FinalCurrency", nullptr}, {"FinalRates", Json::object()}, {"AdjustPercent", 10.0}});
    }
    static Json pending(const char* source, const char* sourceName, double amount, const char* currency,
                        const char* kind = "bank") {
        return Json::object({{"CategoryTag", "GRP_1"}, {"CategoryName", "سربار"}, {"ItemTag", "IT_1"},
                             {"ItemName", "برق"}, {"Amount", amount}, {"Currency", currency},
                             {"SourceTag", source}, {"SourceName", sourceName}, {"SourceKind", kind}});
    }
    static Json outputPrice() {
        return Json::array({Json::object({{"Name", "خرید"}, {"Amount", 0.0}, {"Currency", "IRT"}, {"IsDefault", true}})});
    }
    static void seed() {
        const Json products = Json::array(
            {product("FAB", "پارچه", "M", 100), product("SCR", "پیچ", "PCS", 50),
             product("SRV", "برش", "PCS", 0, Json::object({{"Type", "service"}})),
             product("OUT", "میز", "PCS", 0, Json::object({{"PurchasePrices", outputPrice()}}))});
        ASSERT_TRUE(await(Database::productCTRL().write(QStringLiteral("ProductsList"), products)).isStored());
        ASSERT_TRUE(await(Database::productCTRL().write(
                              QStringLiteral("Warehouses"),
                              Json::array({Json::object({{"Tag", "WH2"}, {"Name", "انبار دوم"}, {"ID", 2},
                                                         {"IsActive", true}})})))
                        .isStored());
        ASSERT_TRUE(await(AccountConfig::banks().persist(Json::array(
                              {account("B1", "ملت", 10'000'000, "IRT"), account("B2", "ارزی", 5'000, "USD")})))
                        .isStored());
        ASSERT_TRUE(await(AccountConfig::sandogh().persist(Json::array({account("C1", "صندوق", 1'000'000, "IRT")})))
                        .isStored());
        ASSERT_TRUE(await(Database::productionCTRL().write(QStringLiteral("MasterList"), Json::array({method()})))
                        .isStored());
    }

    ProductionRunner runner(const char* multiplier = "2") {
        ProductionRunner r;
        r.costMethodTag = QStringLiteral("PRO_M");
        r.outputProductTag = QStringLiteral("OUT");
        r.multiplierText = QString::fromUtf8(multiplier);
        r.date = QStringLiteral(" 1404/02/10 ");
        r.materialsWarehouse = QString();
        r.shortageQuestion = &answer;
        return r;
    }

    static const Json& products() { return Database::productCTRL().get(QStringLiteral("ProductsList")); }
    static Json productOf(const char* tag) {
        return Database::productByTagIn(products(), QString::fromLatin1(tag)).value_or(Json());
    }
    static const Json& runs() { return Database::productionCTRL().get(QStringLiteral("ProductionsList")); }
    static const Json& expences() { return Database::expenceCTRL().get(QStringLiteral("ExpencesList")); }
    static const Json& banks() { return Database::bankCTRL().get(QStringLiteral("BanksList")); }
    static const Json& boxes() { return Database::sandoghCTRL().get(QStringLiteral("SandoghList")); }
    static Json movesOf(const char* tag) {
        const std::optional<Json> a = AccountConfig::findAccountByTag(QString::fromLatin1(tag));
        return a ? a->value("Movements", Json::array()) : Json::array();
    }
    static Json stored(DataController& controller, const char* key) {
        const Json* value = controller.store()->read(QString::fromLatin1(key));
        return value ? *value : Json::array();
    }
    // What every list the run writes holds, in memory and in the books.
    struct Lists {
        Json products, runs, expences, banks, boxes;
        bool operator==(const Lists&) const = default;
    };
    static Lists memory() { return {products(), runs(), expences(), banks(), boxes()}; }
    static Lists books() {
        return {stored(Database::productCTRL(), "ProductsList"), stored(Database::productionCTRL(), "ProductionsList"),
                stored(Database::expenceCTRL(), "ExpencesList"), stored(Database::bankCTRL(), "BanksList"),
                stored(Database::sandoghCTRL(), "SandoghList")};
    }
    static std::vector<std::string> keysOf(const Json& record) {
        std::vector<std::string> keys;
        for (const auto& [key, value] : record.items()) keys.push_back(key);
        return keys;
    }
    static ProduceResult produce(ProductionRunner& r) { return await(r._produce()); }
    static void allowNegativeStock(bool on) {
        ASSERT_TRUE(await(Database::mainCTRL().writeSetting(QStringLiteral("allowNegativeStock"), on)).isStored());
    }
};
