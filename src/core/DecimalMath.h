// Exact decimal arithmetic on money and quantity amounts. Records keep amounts
// as doubles; every operation reads each double as the decimal its shortest
// text shows, computes on exact rationals and rounds once at the end, so
// 0.1 + 0.2 is the double 0.3 and totals never drift.
#pragma once

#include "container/Json.h"
#include "container/JsonTape.h"

#include <QString>
#include <compare>
#include <gmpxx.h>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// An exact rational, printed and read as decimal text.
class Decimal {
public:
    Decimal() = default;
    explicit Decimal(mpq_class value);

    // Optional sign, digits with an optional point (".5" and "5." are accepted),
    // optional exponent ("-1.5e-7", "1E+21"). No spaces, no "inf"/"nan".
    // Exponents beyond +-10000 are refused so a stray "1e999999999" cannot
    // build a number of a billion digits.
    static std::optional<Decimal> parse(std::string_view text);
    static Decimal fromInt(long long value);

    const mpq_class& fraction() const { return value_; }
    bool isInteger() const;
    // Whether the value has a finite decimal expansion (denominator 2^a 5^b).
    bool isTerminating() const;

    // Exact text for a terminating value ("0.3", "-2.5", "3"); otherwise the
    // value cut toward zero after 12 fraction digits. Never an exponent, never "-0".
    std::string toString() const;
    // The nearest double (ties to even), +-inf beyond the double range.
    double toDouble() const;

    friend Decimal operator+(const Decimal& a, const Decimal& b) { return Decimal(a.value_ + b.value_); }
    friend Decimal operator-(const Decimal& a, const Decimal& b) { return Decimal(a.value_ - b.value_); }
    friend Decimal operator*(const Decimal& a, const Decimal& b) { return Decimal(a.value_ * b.value_); }
    friend Decimal operator-(const Decimal& a) { return Decimal(-a.value_); }
    friend bool operator==(const Decimal& a, const Decimal& b) { return a.value_ == b.value_; }
    friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) {
        return cmp(a.value_, b.value_) <=> 0;
    }

private:
    mpq_class value_;
};

class DecimalMath {
public:
    DecimalMath() = delete;

    // The decimal a double's shortest round-trip text shows; 0 for NaN and +-inf.
    static Decimal decOf(double x);
    static Decimal decOf(long long x);
    // Json integers exactly (also beyond 2^53), Json floats as doubles.
    // Throws std::invalid_argument for anything that is not a number.
    static Decimal decOf(const Json& x);
    static Decimal decOf(JsonView x);

    static double decAdd(double a, double b);
    static double decSubtract(double a, double b);
    static double decMul(double a, double b);

    // a / b; 0 when b is 0. Exact when the quotient terminates, otherwise cut
    // toward zero after 12 fraction digits (1/3 -> 0.333333333333).
    static Decimal decDiv(const Decimal& a, const Decimal& b);
    // decDiv on doubles; 0 when b is 0.
    static double decQuotient(double a, double b);
    // Like decQuotient, but nothing when the divisor reads as 0 (either zero,
    // and NaN/inf, which decOf reads as 0).
    static std::optional<double> decRatio(double a, double b);

    // Sum from 0 in element order; 0 for none. The Json form takes an array of
    // numbers and throws std::invalid_argument for anything else.
    static Decimal decSum(std::span<const double> values);
    // A vector would convert to both the span and the Json; this picks one.
    static Decimal decSum(const std::vector<double>& values);
    static Decimal decSum(const Json& values);
    static double decTotal(std::span<const double> values);
    static double decTotal(const std::vector<double>& values);
    static double decTotal(const Json& values);

    // value rounded to a multiple of step, halves away from zero; value itself
    // when step <= 0.
    static Decimal decRoundTo(const Decimal& value, const Decimal& step);
    // The whole number an amount shows as: rounded from its decimal, halves
    // away from zero, never -0.
    static double decWhole(double value);

    // Smallest amount a money unit shows: 1 for "IRT" and "IRR", 0.01 otherwise.
    static Decimal moneyStep(const QString& code);
    // Whether |amount| is below one step of the money unit, i.e. nothing is owed.
    static bool isSettledAmount(const QString& code, double amount);
};
