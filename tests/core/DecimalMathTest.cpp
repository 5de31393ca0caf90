#include "core/DecimalMath.h"

#include <gtest/gtest.h>

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

Decimal dec(std::string_view text) { return Decimal::parse(text).value(); }

mpq_class powerOfTwo(int exponent) {
    mpz_class power = 1;
    power <<= static_cast<unsigned long>(std::abs(exponent));
    return exponent >= 0 ? mpq_class(power) : mpq_class(1, power);
}

// A value just off an exact number by a non-terminating third of 10^-places.
mpq_class thirdOfTenTo(unsigned long places) {
    mpz_class power;
    mpz_ui_pow_ui(power.get_mpz_t(), 10, places);
    return mpq_class(1, 3 * power);
}

// Cents as plain decimal text, built without the code under test.
std::string centsText(long long cents) {
    unsigned long long magnitude = cents < 0 ? 0ULL - static_cast<unsigned long long>(cents) : cents;
    std::string fraction = std::to_string(magnitude % 100);
    if (fraction.size() < 2) fraction.insert(0, "0");
    return (cents < 0 ? "-" : "") + std::to_string(magnitude / 100) + "." + fraction;
}

double readDouble(const std::string& text) {
    double value = 0;
    auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    EXPECT_EQ(result.ec, std::errc()) << text;
    return value;
}

TEST(DecimalMathTest, DoubleArithmeticIsExactOnTheShownDecimals) {
    using Op = double (*)(double, double);
    struct Case {
        const char* name;
        Op op;
        double a, b, expected;
    };
    const Case cases[] = {
        {"0.1 + 0.2", &DecimalMath::decAdd, 0.1, 0.2, 0.3},
        {"-0.1 + 0.1", &DecimalMath::decAdd, -0.1, 0.1, 0.0},
        {"1e-7 + 0.2", &DecimalMath::decAdd, 1e-7, 0.2, 0.2000001},
        {"0.3 - 0.1", &DecimalMath::decSubtract, 0.3, 0.1, 0.2},
        {"1 - 0.9", &DecimalMath::decSubtract, 1.0, 0.9, 0.1},
        {"-0.0 - 0", &DecimalMath::decSubtract, -0.0, 0.0, 0.0},
        {"1.1 * 3", &DecimalMath::decMul, 1.1, 3.0, 3.3},
        {"0.1 * 0.1", &DecimalMath::decMul, 0.1, 0.1, 0.01},
        {"1.15 * 100", &DecimalMath::decMul, 1.15, 100.0, 115.0},
        {"-0.07 * 100", &DecimalMath::decMul, -0.07, 100.0, -7.0},
        {"NaN * 5", &DecimalMath::decMul, kNaN, 5.0, 0.0},
        {"inf + 2", &DecimalMath::decAdd, kInf, 2.0, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double result = c.op(c.a, c.b);
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(std::signbit(result), std::signbit(c.expected));
    }
}

TEST(DecimalMathTest, QuotientAndRatio) {
    struct Case {
        double a, b, quotient;
        std::optional<double> ratio;
    };
    const Case cases[] = {
        {10, 4, 2.5, 2.5},
        {1, 3, 0.333333333333, 0.333333333333},
        {-2, 3, -0.666666666666, -0.666666666666},
        {0.3, 0.1, 3, 3},
        // Terminating quotients stay exact past 12 digits.
        {1, 1048576, 9.5367431640625e-07, 9.5367431640625e-07},
        {0, 5, 0, 0},
        {5, 0, 0, std::nullopt},
        {5, -0.0, 0, std::nullopt},
        // NaN reads as 0, so it divides like 0.
        {5, kNaN, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " / " << c.b);
        EXPECT_EQ(DecimalMath::decQuotient(c.a, c.b), c.quotient);
        EXPECT_EQ(DecimalMath::decRatio(c.a, c.b), c.ratio);
    }
}

TEST(DecimalMathTest, DivisionCutsNonTerminatingQuotientsTowardZero) {
    struct Case {
        const char *a, *b, *expected;
    };
    const Case cases[] = {
        {"-2", "3", "-0.666666666666"},
        {"2", "-3", "-0.666666666666"},
        {"-1", "6", "-0.166666666666"},
        {"1", "7", "0.142857142857"},
        {"301", "3000", "0.100333333333"},
        {"1", "1048576", "0.00000095367431640625"},
        {"1", "3e12", "0"},
        {"-1", "3e12", "0"},
        {"10", "4", "2.5"},
        {"7", "0", "0"},
        {"7", "-0", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " / " << c.b);
        Decimal quotient = DecimalMath::decDiv(dec(c.a), dec(c.b));
        EXPECT_EQ(quotient.toString(), c.expected);
        // The cut value itself is the result, not just its text.
        EXPECT_TRUE(quotient == dec(c.expected));
    }
}

TEST(DecimalMathTest, RoundToStepRoundsHalvesAwayFromZero) {
    struct Case {
        const char *value, *step, *expected;
    };
    const Case cases[] = {
        {"2.5", "1", "3"},           {"-2.5", "1", "-3"},       {"2.4999", "1", "2"},
        {"-2.4999", "1", "-2"},      {"1.23456", "0.001", "1.235"}, {"0.125", "0.01", "0.13"},
        {"-0.125", "0.01", "-0.13"}, {"17", "5", "15"},          {"17.5", "5", "20"},
        {"-17.5", "5", "-20"},       {"0.7", "0.25", "0.75"},    {"7.3", "0", "7.3"},
        {"7.3", "-1", "7.3"},        {"-7.3", "-0.5", "-7.3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " to " << c.step);
        EXPECT_EQ(DecimalMath::decRoundTo(dec(c.value), dec(c.step)).toString(), c.expected);
    }
}

// The whole number an amount shows as: from the decimal the double shows,
// halves away from zero, and a negative that rounds to nothing is 0, not -0.
TEST(DecimalMathTest, WholeOfAnAmountRoundsItsDecimal) {
    struct Case {
        double value, whole;
    };
    const Case cases[] = {
        {2.5, 3},   {-2.5, -3},        {2.4999, 2},         {1234.5, 1235}, {0.3, 0},
        {-0.3, 0},  {-0.5, -1},        {1.005 * 1000, 1005}, {0, 0},        {-1e15, -1e15},
        {0.1 + 0.2 + 0.2, 1}, {999'999'999'999.5, 1'000'000'000'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value);
        const double whole = DecimalMath::decWhole(c.value);
        EXPECT_EQ(whole, c.whole);
        EXPECT_FALSE(std::signbit(whole) && whole == 0);
    }
}

TEST(DecimalMathTest, MoneyStepIsOneOnlyForIranianUnits) {
    struct Case {
        const char *code, *step;
    };
    const Case cases[] = {
        {"IRT", "1"},     {"IRR", "1"},     {"USD", "0.01"}, {"XYZ", "0.01"},
        {"irt", "0.01"}, {"IRT ", "0.01"}, {"", "0.01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(DecimalMath::moneyStep(QString::fromUtf8(c.code)).toString(), c.step);
    }
}

TEST(DecimalMathTest, SettledAmountIsBelowOneMoneyStep) {
    struct Case {
        const char* code;
        double amount;
        bool settled;
    };
    const Case cases[] = {
        {"IRT", 0.99, true},    {"IRT", 1, false},      {"IRT", -1, false},   {"IRR", -0.5, true},
        {"USD", 0.009, true},   {"USD", 0.01, false},   {"USD", -0.0, true},  {"EUR", -0.015, false},
        {"irt", 0.5, false},    {"USD", 0.0099999, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << " " << c.amount);
        EXPECT_EQ(DecimalMath::isSettledAmount(QString::fromUtf8(c.code), c.amount), c.settled);
    }
}

TEST(DecimalMathTest, DecOfDoubleReadsTheShortestText) {
    struct Case {
        double x;
        std::string expected;
    };
    const Case cases[] = {
        {kNaN, "0"},
        {kInf, "0"},
        {-kInf, "0"},
        {-0.0, "0"},
        {0.1, "0.1"},
        {-2.5, "-2.5"},
        {1e21, "1000000000000000000000"},
        {1e-7, "0.0000001"},
        {1.2345678901234568e20, "123456789012345680000"},
        {std::numeric_limits<double>::max(), "17976931348623157" + std::string(292, '0')},
        {std::numeric_limits<double>::denorm_min(), "0." + std::string(323, '0') + "5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(DecimalMath::decOf(c.x).toString(), c.expected);
    }
}

TEST(DecimalMathTest, DecOfIntegersIsExact) {
    struct Case {
        long long x;
        const char* expected;
    };
    const Case cases[] = {
        {0, "0"},
        {-7, "-7"},
        {9007199254740993LL, "9007199254740993"},
        {LLONG_MAX, "9223372036854775807"},
        {LLONG_MIN, "-9223372036854775808"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(DecimalMath::decOf(c.x).toString(), c.expected);
        EXPECT_EQ(Decimal::fromInt(c.x).toString(), c.expected);
    }
}

TEST(DecimalMathTest, DecOfJsonKeepsIntegersExactAndRejectsNonNumbers) {
    struct Case {
        Json value;
        const char* expected;
    };
    const Case cases[] = {
        {Json::parse("9007199254740993"), "9007199254740993"},
        {Json::parse("-9007199254740993"), "-9007199254740993"},
        {Json::parse("18446744073709551615"), "18446744073709551615"},
        {Json(-3), "-3"},
        {Json::parse("0.1"), "0.1"},
        {Json::parse("1e-7"), "0.0000001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.dump());
        EXPECT_EQ(DecimalMath::decOf(c.value).toString(), c.expected);
    }

    const Json notNumbers[] = {Json(), Json("1"), Json(true), Json::array({1}), Json::object()};
    for (const Json& value : notNumbers) {
        SCOPED_TRACE(value.dump());
        EXPECT_THROW(DecimalMath::decOf(value), std::invalid_argument);
    }
}

TEST(DecimalMathTest, SumOfJsonArray) {
    struct Case {
        const char* json;
        const char* expected;
    };
    const Case cases[] = {
        {"[]", "0"},
        {"[0.1, 0.2, 3]", "3.3"},
        {"[9007199254740993, 1]", "9007199254740994"},
        {"[0.1, 0.2, -0.3]", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(DecimalMath::decSum(Json::parse(c.json)).toString(), c.expected);
    }

    const char* invalid[] = {R"([1, "2"])", "[1, null]", "[true]", "[[1]]", R"({"a": 1})", "5", R"("1,2")"};
    for (const char* json : invalid) {
        SCOPED_TRACE(json);
        EXPECT_THROW(DecimalMath::decSum(Json::parse(json)), std::invalid_argument);
        EXPECT_THROW(DecimalMath::decTotal(Json::parse(json)), std::invalid_argument);
    }
}

TEST(DecimalMathTest, TotalOfDoubles) {
    struct Case {
        std::vector<double> values;
        double expected;
    };
    const Case cases[] = {
        {{}, 0.0},
        {std::vector<double>(10, 0.1), 1.0},
        {{0.1, 0.2, -0.3}, 0.0},
        {{19.99, 19.99, 19.99, -0.01}, 59.96},
        {{kNaN, 2.5}, 2.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.values.size() << " values, expected " << c.expected);
        EXPECT_EQ(DecimalMath::decTotal(c.values), c.expected);
        EXPECT_EQ(DecimalMath::decTotal(std::span<const double>(c.values)), c.expected);
        EXPECT_EQ(DecimalMath::decTotal(Json(c.values)), c.expected);
    }
}

TEST(DecimalMathTest, ParseReadsDecimalText) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case valid[] = {
        {"3", "3"},       {"-1.5e-7", "-0.00000015"}, {".5", "0.5"},     {"5.", "5"},
        {"+2.50", "2.5"}, {"1E+3", "1000"},           {"12.5e-1", "1.25"}, {"-0", "0"},
        {"007.10", "7.1"}, {"1e21", "1000000000000000000000"},
    };
    for (const Case& c : valid) {
        SCOPED_TRACE(c.text);
        std::optional<Decimal> parsed = Decimal::parse(c.text);
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(parsed->toString(), c.expected);
    }

    const char* invalid[] = {"",   "-",   ".",   "e5",  "1e",  "1e+", "1.2.3", " 1",
                             "1 ", "inf", "nan", "0x10", "1,5", "--1", "1e10001"};
    for (const char* text : invalid) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(Decimal::parse(text).has_value());
    }
}

TEST(DecimalMathTest, ToStringCutsNonTerminatingValues) {
    struct Case {
        const char* name;
        mpq_class value;
        const char* expected;
    };
    const Case cases[] = {
        {"1/3", mpq_class(1, 3), "0.333333333333"},
        {"-1/3", mpq_class(-1, 3), "-0.333333333333"},
        {"10/3", mpq_class(10, 3), "3.333333333333"},
        {"tiny positive", thirdOfTenTo(13), "0"},
        {"tiny negative", -thirdOfTenTo(13), "0"},
        {"0.1 plus tiny", mpq_class(1, 10) + thirdOfTenTo(13), "0.1"},
        {"uncanonical 10/4", mpq_class(10, 4), "2.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Decimal(c.value).toString(), c.expected);
    }
}

TEST(DecimalMathTest, ToDoubleRoundsToNearestEven) {
    const mpq_class halfUlpOfOne = powerOfTwo(-53);
    const mpq_class halfOfSmallest = powerOfTwo(-1075);
    const double aboveOne = std::nextafter(1.0, 2.0);
    const double smallest = std::numeric_limits<double>::denorm_min();
    struct Case {
        const char* name;
        mpq_class value;
        double expected;
    };
    const Case cases[] = {
        {"0.3", dec("0.3").fraction(), 0.3},
        {"1/3", mpq_class(1, 3), 1.0 / 3.0},
        {"-2/3", mpq_class(-2, 3), -2.0 / 3.0},
        {"2^53 + 1", dec("9007199254740993").fraction(), 9007199254740992.0},
        {"midpoint above 1", 1 + halfUlpOfOne, 1.0},
        {"just over midpoint above 1", 1 + halfUlpOfOne + thirdOfTenTo(1000), aboveOne},
        {"just under midpoint above 1", 1 + halfUlpOfOne - thirdOfTenTo(1000), 1.0},
        {"midpoint above an odd mantissa", 1 + 3 * halfUlpOfOne, std::nextafter(aboveOne, 2.0)},
        {"half of smallest", halfOfSmallest, 0.0},
        {"just over half of smallest", halfOfSmallest + thirdOfTenTo(2000), smallest},
        {"just under half of smallest", halfOfSmallest - thirdOfTenTo(2000), 0.0},
        {"decimal over half of smallest", dec("2.4703282292062328e-324").fraction(), smallest},
        {"1e400", dec("1e400").fraction(), kInf},
        {"-1e400", dec("-1e400").fraction(), -kInf},
        {"-1e-400", dec("-1e-400").fraction(), -0.0},
        {"-1/3e400", -thirdOfTenTo(400), -0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double result = Decimal(c.value).toDouble();
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(std::signbit(result), std::signbit(c.expected));
    }
}

TEST(DecimalMathTest, DecimalOperatorsAndOrdering) {
    const Decimal a = dec("0.1"), b = dec("0.2");
    EXPECT_EQ((a + b).toString(), "0.3");
    EXPECT_EQ((a - b).toString(), "-0.1");
    EXPECT_EQ((a * b).toString(), "0.02");
    EXPECT_EQ((-a).toString(), "-0.1");
    EXPECT_TRUE(a < b && b > a && a <= a && a >= a);
    EXPECT_TRUE(a == dec("0.10") && a != b);
    EXPECT_TRUE(Decimal() == Decimal::fromInt(0));

    struct Case {
        const char* text;
        bool integer;
    };
    const Case cases[] = {{"3", true}, {"-0", true}, {"1e21", true}, {"2.5", false}, {"1e-7", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(dec(c.text).isInteger(), c.integer);
    }
}

TEST(DecimalMathTest, AddingTwoDecimalAmountsMatchesTheExactSum) {
    std::mt19937_64 random(20240321);
    std::uniform_int_distribution<long long> cents(-100'000'000'000LL, 100'000'000'000LL);
    for (int i = 0; i < 500; ++i) {
        long long x = cents(random), y = cents(random);
        double a = readDouble(centsText(x)), b = readDouble(centsText(y));
        SCOPED_TRACE(centsText(x) + " and " + centsText(y));
        EXPECT_EQ(DecimalMath::decAdd(a, b), readDouble(centsText(x + y)));
        EXPECT_EQ(DecimalMath::decSubtract(a, b), readDouble(centsText(x - y)));
    }
}

TEST(DecimalMathTest, EveryFiniteDoubleSurvivesTheRoundTrip) {
    std::mt19937_64 random(7);
    int checked = 0;
    while (checked < 2000) {
        std::uint64_t bits = random();
        // Half the draws get a tiny exponent so subnormals are covered too.
        if (checked % 2 == 0) bits &= 0x800F'FFFF'FFFF'FFFFULL;
        double x;
        std::memcpy(&x, &bits, sizeof x);
        if (!std::isfinite(x)) continue;
        ++checked;
        SCOPED_TRACE(testing::Message() << std::hex << bits);
        EXPECT_EQ(DecimalMath::decOf(x).toDouble(), x);
    }
}

} // namespace
