#include "core/Units.h"

#include <gtest/gtest.h>

using namespace Database;

TEST(Units, TablesKeepTheirOrderAndSize) {
    ASSERT_EQ(theUnits().size(), 27u);
    ASSERT_EQ(theMoniesUnit().size(), 21u);
    EXPECT_EQ(theUnits().begin().key(), "NOUNIT");
    EXPECT_EQ((--theUnits().end()).key(), "PAGE");
    EXPECT_EQ(theMoniesUnit().begin().key(), "IRT");
    EXPECT_EQ((--theMoniesUnit().end()).key(), "BHD");
    EXPECT_EQ(theUnits()["YEAR"]["Ratios"].size(), 2u);
    EXPECT_EQ(theMoniesUnit()["CNY"]["Ratios"].size(), 2u);
    EXPECT_TRUE(theMoniesUnit()["USD"]["Ratios"].is_array());
    EXPECT_EQ(theUnits()["ML"]["NamePr"], "میلی\u200Cلیتر");
    EXPECT_EQ(theUnits()["G"]["Ratios"][0]["value"], 0.001);
    // A unit with one ratio still keeps a list of ratios.
    for (const Json* table : {&theUnits(), &theMoniesUnit()})
        for (const auto& [code, entry] : table->items())
            if (entry.contains("Ratios")) {
                EXPECT_TRUE(entry["Ratios"].is_array()) << code;
            }
}

TEST(Units, NormalizeMoneyUnit) {
    const std::pair<Json, const char*> cases[] = {
        {nullptr, "IRT"}, {"", "IRT"},       {"   ", "IRT"},    {"Toman", "IRT"}, {"Rial", "IRR"},
        {" USD ", "USD"}, {"toman", "toman"}, {"XYZ", "XYZ"},    {5, "5"},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(normalizeMoneyUnit(value), QString::fromUtf8(expected)) << value.dump();
}

TEST(Units, LabelsLookUpExactCodes) {
    EXPECT_EQ(moneyUnitName("IRR"), "ریال ایران");
    EXPECT_EQ(moneyUnitName("XYZ"), "XYZ");
    EXPECT_EQ(factorMoneyUnitLabel(""), "تومان ایران");
    EXPECT_EQ(factorMoneyUnitLabel("Rial"), "ریال ایران");
    EXPECT_EQ(factorMoneyUnitLabel(nullptr), "تومان ایران");
    EXPECT_EQ(unitLabel("KG"), "کیلوگرم");
    EXPECT_EQ(unitLabel("NOUNIT"), " - ");
    EXPECT_EQ(unitLabel("kg"), "kg");
    EXPECT_EQ(unitLabel(" KG"), " KG");
}
