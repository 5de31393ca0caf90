// The cost method as the editor drives it: typed values, row totals, unit
// and currency switches, the three kinds of totals, saving into the list,
// and amounts in words.
#include "production/CostMethodModel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A metre product in toman and dollars, as the component choices give it.
Json metreComponent() {
    Json prices = Json::object();
    prices["IRT"] = Json::object({{"m", 2000.0}, {"cm", 20.0}});
    prices["USD"] = Json::object({{"m", 4.0}});
    Json c = Json::object();
    c["Name"] = "پارچه";
    c["Price"] = 2000.0;
    c["Prices"] = prices;
    c["Unit"] = "متر";
    c["Units"] = Json::array({"متر", "سانتیمتر"});
    c["Sign"] = "m";
    c["Signs"] = Json::array({"m", "cm"});
    c["Currency"] = "IRT";
    c["Currencies"] = Json::array({"IRT", "USD"});
    c["Note"] = "";
    c["ProductTag"] = "PRD_1";
    return c;
}

Json row(const char* currency, double total, bool enabled = true) {
    Json r = Json::object();
    r["Enable"] = enabled;
    r["Currency"] = currency;
    r["Total"] = total;
    return r;
}

std::vector<std::string> keysOf(const Json& record) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : record.items()) keys.push_back(key);
    return keys;
}

TEST(CostMethodModelTest, TypedQuantitiesKeepTheirFractionAndTheMinusStopsAtZero) {
    struct Case {
        const char* typed;
        Json quantity;
    };
    const std::vector<Case> cases = {
        {"3", 3}, {"2.5", 2.5}, {"۴", 4}, {"-3", -3}, {"abc", 0}, {"", 0}, {"1,200", 1200},
    };
    CostMethodModel model;
    model._addItem();
    for (const Case& c : cases) {
        model.setQuantityText(0, QString::fromUtf8(c.typed));
        EXPECT_EQ(model.rows()[0]["Quantity"], c.quantity) << c.typed;
        EXPECT_EQ(model.rows()[0]["Quantity"].is_number_integer(), c.quantity.is_number_integer()) << c.typed;
    }
    model.setQuantityText(0, QStringLiteral("0.5"));
    model.decreaseQuantity(0);
    EXPECT_EQ(model.rows()[0]["Quantity"], 0);
    model.decreaseQuantity(0);
    EXPECT_EQ(model.rows()[0]["Quantity"], 0);
    model.increaseQuantity(0);
    model.increaseQuantity(0);
    EXPECT_EQ(model.rows()[0]["Quantity"], 2);
}

TEST(CostMethodModelTest, ANewRowHasItsKeysInOrderAndTakingAProductAppendsTheRest) {
    CostMethodModel model;
    EXPECT_EQ(model.name(), CostMethodModel::defaultName());
    EXPECT_EQ(model.tag().left(4), QStringLiteral("PRO_"));
    model._addItem();
    EXPECT_EQ(keysOf(model.rows()[0]), (std::vector<std::string>{"Tag", "Name", "Enable", "Quantity", "Price", "Total",
                                                                 "Unit", "Sign", "Currency", "Ref"}));
    EXPECT_TRUE(model._totalsPerCurrency().empty());
    model.setNote(0, QStringLiteral("قطعه ۲"));
    model.takeProduct(0, metreComponent());
    EXPECT_EQ(keysOf(model.rows()[0]),
              (std::vector<std::string>{"Tag", "Name", "Enable", "Quantity", "Price", "Total", "Unit", "Sign",
                                        "Currency", "Ref", "Note", "Prices", "Units", "Signs", "Currencies",
                                        "ProductTag", "Length"}));
    EXPECT_EQ(model.rows()[0]["Length"], 1.0);
    EXPECT_EQ(model.rows()[0]["Total"], 0.0); // quantity 0
    model.setQuantityText(0, QStringLiteral("2.5"));
    EXPECT_EQ(model.rows()[0]["Total"], 5000.0);
}

TEST(CostMethodModelTest, SwitchingMetreAndCentimetreKeepsTheRowTotal) {
    CostMethodModel model;
    model._addItem();
    model.takeProduct(0, metreComponent());
    model.setQuantityText(0, QStringLiteral("2"));
    model.setDimensionText(0, "Length", QStringLiteral("2.5"));
    EXPECT_EQ(model.rows()[0]["Total"], 10000.0);

    model.changeUnit(0, QStringLiteral("سانتیمتر"));
    EXPECT_EQ(model.rows()[0]["Sign"], "cm");
    EXPECT_EQ(model.rows()[0]["Length"], 250.0);
    EXPECT_EQ(model.rows()[0]["Price"], 20.0);
    EXPECT_EQ(model.rows()[0]["Total"], 10000.0);

    model.changeUnit(0, QStringLiteral("متر"));
    EXPECT_EQ(model.rows()[0]["Length"], 2.5);
    EXPECT_EQ(model.rows()[0]["Price"], 2000.0);
    model.changeUnit(0, QStringLiteral("متر"));
    EXPECT_EQ(model.rows()[0]["Length"], 1.0);

    // No price for the sign in that currency.
    model.changeUnit(0, QStringLiteral("سانتیمتر"));
    model.changeCurrency(0, QStringLiteral("USD"));
    EXPECT_EQ(model.rows()[0]["Price"], 0.0);
    // A typed price is remembered for the currency and sign.
    model.setPriceText(0, QStringLiteral("۰٫۰۴"));
    model.setPriceText(0, QStringLiteral("0.04"));
    EXPECT_EQ(model.rows()[0]["Prices"]["USD"]["cm"], 0.04);
    // Dimensions keep their commas: "1,5" does not read.
    model.setDimensionText(0, "Length", QStringLiteral("1,5"));
    EXPECT_EQ(model.rows()[0]["Length"], 0.0);
}

TEST(CostMethodModelTest, TotalsPerCurrencyAdjustedAndFinal) {
    const Json rows = Json::array({row("IRT", 1000), row("USD", 10), row("IRT", 2500), row("IRT", 999, false),
                                   row("", 5)});
    const CurrencyTotals totals = CostMethodModel::totalsPerCurrency(rows);
    EXPECT_EQ(totals, (CurrencyTotals{{"IRT", 3500}, {"USD", 10}}));

    struct Case {
        double percent;
        CurrencyTotals adjusted;
    };
    for (const Case& c : std::vector<Case>{{10, {{"IRT", 3850}, {"USD", 11}}},
                                           {-100, {{"IRT", 0}, {"USD", 0}}},
                                           {0, totals}})
        EXPECT_EQ(CostMethodModel::adjustedTotals(totals, c.percent), c.adjusted) << c.percent;

    const CurrencyTotals adjusted = CostMethodModel::adjustedTotals(totals, 10);
    struct Final {
        const char* currency;
        Json rates;
        double amount;
        bool complete;
    };
    const std::vector<Final> finals = {
        {"USD", Json::object({{"IRT", 50000}}), 11.077, true},
        {"USD", Json::object(), 11, false},
        {"USD", Json::object({{"IRT", 0}}), 11, false},
        // A quotient that does not end is cut after 12 decimals.
        {"EUR", Json::object({{"IRT", 60000}, {"USD", 0.5}}), 22.064166666666, true},
    };
    for (const Final& f : finals) {
        const CostMethodModel::FinalTotal total =
            CostMethodModel::finalTotal(adjusted, QString::fromLatin1(f.currency), f.rates);
        EXPECT_DOUBLE_EQ(total.amount, f.amount) << f.currency << f.rates.dump();
        EXPECT_EQ(total.complete, f.complete) << f.currency << f.rates.dump();
    }
    const CurrencyTotals one = {{"IRT", 3850}};
    EXPECT_EQ(CostMethodModel::finalTotal(one, QStringLiteral("IRT"), Json::object()).amount, 3850);
}

// A row taken from a product deleted since is gone; a row never linked, or
// one whose name still names a product, is not. Each total names the gone
// rows it counts.
TEST(CostMethodModelTest, RowsWhoseProductIsGoneAndTheTotalsThatCountThem) {
    const Json products = Json::array({Json::object({{"Tag", "FAB"}, {"Name", "پارچه"}}),
                                       Json::object({{"Tag", "NUT"}, {"Name", "Nut"}})});
    const auto linked = [](const char* currency, const char* name, const char* tag, bool enabled = true) {
        Json r = row(currency, 10, enabled);
        r["Name"] = name;
        r["ProductTag"] = tag;
        return r;
    };
    const Json rows = Json::array({
        linked("IRT", "پارچه", "FAB"),       // its product is there
        linked("USD", "پیچ", "SCR"),         // deleted
        linked("IRT", " اجرت ", ""),         // a cost line of its own
        linked("IRT", " nut ", "OLD_NUT"),   // deleted, but its name still names one
        linked("IRT", "  چسب ", "GLU"),      // deleted
        linked("IRT", "رنگ", "PNT", false),  // deleted, switched off
        linked("", "پیچ", "SCR"),            // deleted, in no currency
    });
    const std::vector<std::size_t> gone = CostMethodModel::goneRows(products, rows);
    EXPECT_EQ(gone, (std::vector<std::size_t>{1, 4, 5, 6}));

    struct Case {
        const char* currency;
        QStringList names;
    };
    for (const Case& c : std::vector<Case>{{"USD", {"پیچ"}}, {"IRT", {"چسب"}}, {"EUR", {}}, {"", {"پیچ", "چسب"}}})
        EXPECT_EQ(CostMethodModel::goneNames(rows, gone, QString::fromUtf8(c.currency)), c.names) << c.currency;
    EXPECT_EQ(CostMethodModel::goneTotalText({QStringLiteral("پیچ")}),
              QStringLiteral("ناقص: «پیچ» از کالاها حذف شده است؛ تولید با این الگو ثبت نمی‌شود."));
    EXPECT_EQ(CostMethodModel::goneTotalText({QStringLiteral("پیچ"), QStringLiteral("چسب")}),
              QStringLiteral("ناقص: «پیچ»، «چسب» از کالاها حذف شده‌اند؛ تولید با این الگو ثبت نمی‌شود."));
}

TEST(CostMethodModelTest, OpeningCopiesAndSavingKeepsPlaceAndFirstCreateDate) {
    Json stored = Json::object();
    stored["Name"] = "میز";
    stored["Tag"] = "PRO_A";
    stored["Lock"] = false;
    stored["CreateDate"] = 100;
    stored["EditDate"] = 100;
    stored["Items"] = Json::array({row("IRT", 70)});
    stored["FinalCurrency"] = "USD";
    stored["FinalRates"] = Json::object({{"IRT", 50000}, {"EUR", 0}, {"AED", -2}, {"GBP", "x"}});
    Json other = stored;
    other["Tag"] = "PRO_B";
    const Json list = Json::array({other, stored});

    CostMethodModel model = CostMethodModel::opened(stored);
    EXPECT_EQ(model.finalRates(), Json::object({{"IRT", 50000.0}}));
    EXPECT_EQ(model.adjustPercent(), 0);
    model.setQuantityText(0, QStringLiteral("3"));
    // The stored record is left alone until a save.
    EXPECT_EQ(list[1]["Items"][0].contains("Quantity"), false);
    EXPECT_FALSE(model.setName(QStringLiteral("  ab ")));
    EXPECT_TRUE(model.setName(QStringLiteral("  میز تحریر ")));

    const Json record = model._buildSaveMap(list, 500);
    EXPECT_EQ(keysOf(record), (std::vector<std::string>{"Name", "Tag", "Lock", "CreateDate", "EditDate", "Items",
                                                        "FinalCurrency", "FinalRates", "AdjustPercent"}));
    EXPECT_EQ(record["Name"], "میز تحریر");
    EXPECT_EQ(record["CreateDate"], 100);
    EXPECT_EQ(record["EditDate"], 500);
    // The stored rates are carried over as they were opened.
    EXPECT_EQ(record["FinalRates"], Json::object({{"IRT", 50000.0}}));
    const Json saved = CostMethodModel::withRecord(list, record);
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[1], record);
    EXPECT_EQ(saved[0], other);

    // A new method is appended with the moment of its first save.
    CostMethodModel fresh;
    const Json first = fresh._buildSaveMap(saved, 700);
    EXPECT_EQ(first["CreateDate"], 700);
    EXPECT_TRUE(first["FinalCurrency"].is_null());
    EXPECT_EQ(CostMethodModel::withRecord(saved, first).size(), 3u);
}

TEST(CostMethodModelTest, AmountsInWords) {
    struct Case {
        double amount;
        const char* currency;
        const char* words;
    };
    const std::vector<Case> cases = {
        {0, "IRT", "صفر تومان ایران"},
        {1500.75, "IRT", "یک هزار و پانصد تومان ایران"},
        {-1500, "USD", "منفی یک هزار و پانصد دلار آمریکا"},
        {0.5, "IRR", " ریال ایران"},
        {21, "AED", "بیست و یک AED"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(_numberInWords(c.amount, QString::fromLatin1(c.currency)), QString::fromUtf8(c.words)) << c.amount;
}

} // namespace
