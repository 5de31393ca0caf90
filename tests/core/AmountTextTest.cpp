#include "core/AmountText.h"

#include "core/DecimalMath.h"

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

// Figures on screens: Persian digits and the Persian decimal separator; what
// is read back from them is the same number.
TEST(AmountText, ShownFiguresUseTheDecimalSeparator) {
    const std::pair<double, const char*> cases[] = {
        {5.88, "۵٫۸۸"}, {-24.8, "\u200E-۲۴٫۸"}, {683333.33, "۶۸۳,۳۳۳٫۳۳"}, {1200, "۱,۲۰۰"}, {0.5, "۰٫۵"}};
    for (const auto& [value, shown] : cases) {
        EXPECT_EQ(AmountText::formatShown(value), QString::fromUtf8(shown)) << value;
        EXPECT_EQ(AmountText::parseAmount(AmountText::formatShown(value)), value) << value;
    }
    EXPECT_EQ(AmountText::localizeFigure("24.8٪"), "۲۴٫۸٪");
    // Only a point between digits is a decimal point.
    EXPECT_EQ(AmountText::localizeFigure("نسخه 2. و .5"), "نسخه ۲. و .۵");
    EXPECT_EQ(AmountText::localizeFigure("24.8", "English"), "24.8");
}

// A negative figure's minus is "-" on the figure's left, on every page: the
// mark before it keeps it there in a right-to-left line.
TEST(AmountText, ShownMinusStandsOnTheFiguresLeft) {
    const std::pair<const char*, const char*> cases[] = {
        {"-500", "\u200E-۵۰۰"},
        {"\u2212500", "\u200E-۵۰۰"},
        {"-1,234.5", "\u200E-۱,۲۳۴٫۵"},
        {"مانده -12 تومان", "مانده \u200E-۱۲ تومان"},
        {"\u200E-7", "\u200E-۷"},     // already marked: one mark
        {"1404-09-26", "۱۴۰۴-۰۹-۲۶"},  // a dash between figures is no minus
        {"- 5", "- ۵"},                // nor one before a space
        {"-", "-"},
    };
    for (const auto& [text, shown] : cases)
        EXPECT_EQ(AmountText::localizeFigure(QString::fromUtf8(text)), QString::fromUtf8(shown)) << text;
    for (const double value : {-500.0, -0.5, -1234567.25})
        EXPECT_EQ(AmountText::parseAmount(AmountText::formatShown(value)), value) << value;
    EXPECT_EQ(AmountText::parseAmount(QString::fromUtf8("\u2212۱۲")), -12);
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
        {"000999999999999999", "999,999,999,999,999"},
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

TEST(AmountText, AmountFieldTakesTheDigitsThatStayExact) {
    // Fifteen digits, whole part and fraction together, read back from a
    // double as typed; one more is refused, whatever digits it is typed in.
    const std::pair<const char*, bool> cases[] = {
        {"999999999999999", true},
        {"۹۹۹۹۹۹۹۹۹۹۹۹۹۹۹", true},
        {"٩٩٩,٩٩٩,٩٩٩,٩٩٩,٩٩٩", true},
        {"0000999999999999999", true},
        {"9999999999999.99", true},
        {"0.000000000000001", true},
        {"999999999999999.", true},
        {"9999999999999999", false},
        {"۹۹۹۹۹۹۹۹۹۹۹۹۹۹۹۹", false},
        {"٩٩٩٩٩٩٩٩٩٩٩٩٩٩٩٩", false},
        {"999,999,999,999,999.5", false},
        {"99999999999999.99", false},
        {"1234567890123456789012345", false},
        {"0.0000000000000001", false},
    };
    for (auto [typed, accepted] : cases) {
        const QString text = QString::fromUtf8(typed);
        EXPECT_EQ(AmountText::reformatAmountInput(text).has_value(), accepted) << typed;
        EXPECT_EQ(AmountText::exceedsAmountDigits(text), !accepted) << typed;
    }
    // What is accepted at the top size reads back with its own digits.
    for (const char* typed : {"999,999,999,999,999", "9,999,999,999,999.99", "123,456,789,012,345"})
        EXPECT_EQ(AmountText::formatNumber(AmountText::parseAmount(QString::fromUtf8(typed))),
                  QString::fromUtf8(typed));
}

TEST(AmountText, WholeFiguresFromTheExactDecimal) {
    const std::pair<double, const char*> cases[] = {
        {0, "0"},
        {-0.4, "0"},
        {2.5, "3"},
        {-2.5, "-3"},
        {1234567.49, "1,234,567"},
        {999'999'999'999'999, "999,999,999,999,999"},
        {-999'999'999'999'999, "-999,999,999,999,999"},
        {1e24, "1,000,000,000,000,000,000,000,000"},
        {-1e24, "-1,000,000,000,000,000,000,000,000"},
        {std::numeric_limits<double>::infinity(), "0"},
    };
    for (auto [value, shown] : cases)
        EXPECT_EQ(AmountText::formatWhole(value), QString::fromUtf8(shown)) << value;
    // Sums beyond a double's exact integers keep every digit.
    const Decimal sum = DecimalMath::decOf(999'999'999'999'999.0) * Decimal::fromInt(11);
    EXPECT_EQ(AmountText::formatWhole(sum), "10,999,999,999,999,989");
}
