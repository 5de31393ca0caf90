#include "core/AmountText.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

TEST(AmountText, FormatNumber) {
    const std::pair<Json, const char*> cases[] = {
        {nullptr, "0"},
        {"", "0"},
        {"abc", "0"},
        {"۱۲۳", "0"}, // Persian digits are not read here
        {1234, "1,234"},
        {1234.0, "1,234"},
        {"1,234.50", "1,234.5"},
        {0.001, "0"},
        {-0.001, "0"},
        {10.001, "10"},
        {-1234567.891, "-1,234,567.89"},
        {12.5, "12.5"},
        {3.999, "4"},
        {0.125, "0.13"}, // an exact binary half rounds away from zero
        {-0.125, "-0.13"},
        {1.5 * 1.45, "2.18"}, // 2.175 as shown, though the binary value lies just below
        {-1.5 * 1.45, "-2.18"},
        {1.005, "1.01"},
        {1234567, "1,234,567"},
        {-1234, "-1,234"},
        {"12", "12"},
        {" 12 ", "12"},
        {"1e3", "1,000"},
        {"12.0", "12"},
        {"9223372036854775807", "9,223,372,036,854,775,807"},
        {1e20, "100,000,000,000,000,000,000"},
        {true, "0"},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(AmountText::formatNumber(value), QString::fromUtf8(expected)) << value.dump();
    EXPECT_EQ(AmountText::formatNumber(std::numeric_limits<double>::infinity()), "0");
    EXPECT_EQ(AmountText::formatNumber(std::nan("")), "0");
    EXPECT_EQ(AmountText::formatNumber(1234), "1,234");
    EXPECT_EQ(AmountText::formatNumber("1,234.50"), "1,234.5");
}

TEST(AmountText, DigitsAndCommas) {
    EXPECT_EQ(AmountText::normalizeNumbers("۱۲۳٤٥"), "12345");
    EXPECT_EQ(AmountText::normalizeNumbers("ab۷cd٫"), "ab7cd٫");
    EXPECT_EQ(AmountText::localizeDigits("12 قلم"), "۱۲ قلم");
    EXPECT_EQ(AmountText::localizeDigits("12 items", "English"), "12 items");
    EXPECT_EQ(AmountText::stripCommas("1,234,567"), "1234567");
    EXPECT_EQ(AmountText::stripCommas("1٬234 567"), "1٬234 567");
    EXPECT_EQ(AmountText::parseAmount("۱,۲۳۴.۵"), 1234.5);
    EXPECT_EQ(AmountText::parseAmount("not a number"), 0);
}

TEST(AmountText, AmountFieldReformatsAsTyped) {
    // What the field holds after the whole text below was typed or pasted.
    const std::pair<const char*, const char*> cases[] = {
        {"۱۲۳۴", "1,234"},
        {"1234.5", "1,234.5"},
        {"12.", "12."},
        {".5", ".5"},
        {"007", "7"},
        {"0", "0"},
        {"0.5", "0.5"},
        {"1,234.5678", "1,234.5678"},
        {"1,2,3,4", "1,234"},
        {"٩٩٩٩٩", "99,999"},
        {"", ""},
        {"12345678901234567890123", "12,345,678,901,234,567,890,123"},
    };
    for (auto [typed, shown] : cases) {
        auto edit = AmountText::reformatAmountInput(typed);
        ASSERT_TRUE(edit.has_value()) << typed;
        EXPECT_EQ(edit->text, QString::fromUtf8(shown)) << typed;
        EXPECT_EQ(edit->caret, edit->text.size());
    }
    EXPECT_FALSE(AmountText::reformatAmountInput("1.2.3").has_value());
    EXPECT_EQ(AmountText::filterAmountCharacters("1a-2b۳٤.,x"), "12۳٤.,");
}
