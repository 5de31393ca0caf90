#include "core/DecimalMath.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace {
constexpr int kCutDigits = 12;
constexpr long kMaxExponent = 10000;
// Every point where rounding to a double changes is a multiple of 2^-1075 and
// so has at most 1075 fraction digits: a value cut after 1075 digits, with a
// non-zero digit put back after them, rounds like the full value.
constexpr unsigned long kRoundingDigits = 1075;

mpz_class powerOfTen(unsigned long exponent) {
    mpz_class result;
    mpz_ui_pow_ui(result.get_mpz_t(), 10, exponent);
    return result;
}

template <typename Int>
mpz_class mpzOf(Int value) {
    // gmpxx has no long long overloads; the digits path is exact on every platform.
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)ec;
    return mpz_class(std::string(buffer, end));
}

// Value cut toward zero to a multiple of 10^-digits, as that integer multiple.
mpz_class scaledTruncated(const mpq_class& value, unsigned long digits) {
    mpz_class scaled = value.get_num() * powerOfTen(digits);
    mpz_class result;
    mpz_tdiv_q(result.get_mpz_t(), scaled.get_mpz_t(), value.get_den_mpz_t());
    return result;
}

mpq_class cutAfter(const mpq_class& value, unsigned long digits) {
    mpq_class result(scaledTruncated(value, digits), powerOfTen(digits));
    result.canonicalize();
    return result;
}

// For a terminating value: the integer N and count k with value = N / 10^k, k smallest.
std::pair<mpz_class, unsigned long> decimalDigits(const mpq_class& value) {
    mpz_class rest = value.get_den();
    unsigned long twos = mpz_remove(rest.get_mpz_t(), rest.get_mpz_t(), mpz_class(2).get_mpz_t());
    unsigned long fives = mpz_remove(rest.get_mpz_t(), rest.get_mpz_t(), mpz_class(5).get_mpz_t());
    unsigned long digits = std::max(twos, fives);
    return {value.get_num() * (powerOfTen(digits) / value.get_den()), digits};
}

double readDouble(const std::string& text, bool negative, bool atLeastOne) {
    double result = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), result);
    (void)end;
    if (ec == std::errc::result_out_of_range) {
        // from_chars leaves the result alone when the value is beyond the range.
        result = atLeastOne ? std::numeric_limits<double>::infinity() : 0.0;
        return negative ? -result : result;
    }
    return result;
}
} // namespace

Decimal::Decimal(mpq_class value) : value_(std::move(value)) { value_.canonicalize(); }

std::optional<Decimal> Decimal::parse(std::string_view text) {
    std::size_t pos = 0;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';

    std::string digits;
    std::size_t fractionDigits = 0;
    bool seenPoint = false;
    for (; pos < text.size(); ++pos) {
        char c = text[pos];
        if (c >= '0' && c <= '9') {
            digits += c;
            if (seenPoint) ++fractionDigits;
        } else if (c == '.' && !seenPoint) {
            seenPoint = true;
        } else {
            break;
        }
    }
    if (digits.empty()) return std::nullopt;

    long exponent = 0;
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        ++pos;
        bool negativeExponent = false;
        if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
            negativeExponent = text[pos++] == '-';
        std::size_t start = pos;
        for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
            exponent = exponent * 10 + (text[pos] - '0');
            if (exponent > kMaxExponent) return std::nullopt;
        }
        if (pos == start) return std::nullopt;
        if (negativeExponent) exponent = -exponent;
    }
    if (pos != text.size()) return std::nullopt;

    mpz_class mantissa(digits, 10);
    if (negative) mantissa = -mantissa;
    long scale = exponent - static_cast<long>(fractionDigits);
    if (scale >= 0) return Decimal(mpq_class(mantissa * powerOfTen(static_cast<unsigned long>(scale))));
    return Decimal(mpq_class(mantissa, powerOfTen(static_cast<unsigned long>(-scale))));
}

Decimal Decimal::fromInt(long long value) { return Decimal(mpq_class(mpzOf(value))); }

bool Decimal::isInteger() const { return value_.get_den() == 1; }

bool Decimal::isTerminating() const {
    mpz_class rest = value_.get_den();
    mpz_remove(rest.get_mpz_t(), rest.get_mpz_t(), mpz_class(2).get_mpz_t());
    mpz_remove(rest.get_mpz_t(), rest.get_mpz_t(), mpz_class(5).get_mpz_t());
    return rest == 1;
}

std::string Decimal::toString() const {
    if (!isTerminating()) return Decimal(cutAfter(value_, kCutDigits)).toString();

    auto [scaled, fractionDigits] = decimalDigits(value_);
    bool negative = sgn(scaled) < 0;
    std::string digits = mpz_class(abs(scaled)).get_str();
    if (fractionDigits > 0) {
        if (digits.size() <= fractionDigits) digits.insert(0, fractionDigits + 1 - digits.size(), '0');
        digits.insert(digits.size() - fractionDigits, 1, '.');
    }
    return negative ? "-" + digits : digits;
}

double Decimal::toDouble() const {
    bool negative = sgn(value_) < 0;
    bool atLeastOne = abs(value_) >= 1;
    if (isTerminating()) {
        auto [scaled, fractionDigits] = decimalDigits(value_);
        return readDouble(scaled.get_str() + "e-" + std::to_string(fractionDigits), negative, atLeastOne);
    }
    // The trailing 1 stands for the non-zero tail that was cut off.
    mpz_class scaled = scaledTruncated(value_, kRoundingDigits);
    std::string text = (negative && scaled == 0 ? "-" : "") + scaled.get_str() + "1e-" +
                       std::to_string(kRoundingDigits + 1);
    return readDouble(text, negative, atLeastOne);
}

Decimal DecimalMath::decOf(double x) {
    if (!std::isfinite(x)) return Decimal();
    // Whole amounts, most of what the books hold: exact without a text.
    constexpr double kExactWhole = 9007199254740992.0; // 2^53
    if (x == std::trunc(x) && std::fabs(x) <= kExactWhole) return Decimal::fromInt(static_cast<long long>(x));
    // Scientific form: the plain form prints large integers with all their
    // binary digits (123456789012345683968), not the shortest ones (...680000).
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::scientific);
    (void)ec;
    return *Decimal::parse(std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
}

Decimal DecimalMath::decOf(long long x) { return Decimal::fromInt(x); }

Decimal DecimalMath::decOf(const Json& x) {
    if (x.is_number_unsigned()) return Decimal(mpq_class(mpzOf(x.get<std::uint64_t>())));
    if (x.is_number_integer()) return Decimal(mpq_class(mpzOf(x.get<std::int64_t>())));
    if (x.is_number_float()) return decOf(x.get<double>());
    throw std::invalid_argument(std::string("expected a number, got ") + x.type_name());
}

Decimal DecimalMath::decOf(JsonView x) {
    if (const Json* tree = x.tree()) return decOf(*tree);
    if (x.is_number_unsigned()) return Decimal(mpq_class(mpzOf(x.get<std::uint64_t>())));
    if (x.is_number_integer()) return Decimal(mpq_class(mpzOf(x.get<std::int64_t>())));
    if (x.is_number_float()) return decOf(x.get<double>());
    return decOf(x.toJson());
}

double DecimalMath::decAdd(double a, double b) { return (decOf(a) + decOf(b)).toDouble(); }

double DecimalMath::decSubtract(double a, double b) { return (decOf(a) - decOf(b)).toDouble(); }

double DecimalMath::decMul(double a, double b) { return (decOf(a) * decOf(b)).toDouble(); }

Decimal DecimalMath::decDiv(const Decimal& a, const Decimal& b) {
    if (sgn(b.fraction()) == 0) return Decimal();
    Decimal quotient(a.fraction() / b.fraction());
    if (quotient.isTerminating()) return quotient;
    return Decimal(cutAfter(quotient.fraction(), kCutDigits));
}

double DecimalMath::decQuotient(double a, double b) { return decDiv(decOf(a), decOf(b)).toDouble(); }

std::optional<double> DecimalMath::decRatio(double a, double b) {
    Decimal divisor = decOf(b);
    if (divisor == Decimal()) return std::nullopt;
    return decDiv(decOf(a), divisor).toDouble();
}

Decimal DecimalMath::decSum(std::span<const double> values) {
    Decimal sum;
    for (double value : values) sum = sum + decOf(value);
    return sum;
}

Decimal DecimalMath::decSum(const std::vector<double>& values) {
    return decSum(std::span<const double>(values));
}

Decimal DecimalMath::decSum(const Json& values) {
    if (!values.is_array())
        throw std::invalid_argument(std::string("expected an array, got ") + values.type_name());
    Decimal sum;
    for (const Json& value : values) sum = sum + decOf(value);
    return sum;
}

double DecimalMath::decTotal(std::span<const double> values) { return decSum(values).toDouble(); }

double DecimalMath::decTotal(const std::vector<double>& values) { return decSum(values).toDouble(); }

double DecimalMath::decTotal(const Json& values) { return decSum(values).toDouble(); }

double DecimalMath::decWhole(double value) {
    // Adding 0 turns a -0 into 0.
    return decRoundTo(decOf(value), Decimal::fromInt(1)).toDouble() + 0.0;
}

Decimal DecimalMath::decRoundTo(const Decimal& value, const Decimal& step) {
    if (sgn(step.fraction()) <= 0) return value;
    mpq_class quotient = value.fraction() / step.fraction();
    // floor(|q| + 1/2) rounds halves away from zero once the sign is put back.
    mpz_class twiceNumerator = 2 * abs(quotient.get_num()) + quotient.get_den();
    mpz_class twiceDenominator = 2 * quotient.get_den();
    mpz_class steps;
    mpz_fdiv_q(steps.get_mpz_t(), twiceNumerator.get_mpz_t(), twiceDenominator.get_mpz_t());
    if (sgn(quotient) < 0) steps = -steps;
    return Decimal(mpq_class(steps) * step.fraction());
}

Decimal DecimalMath::moneyStep(const QString& code) {
    if (code == QLatin1String("IRT") || code == QLatin1String("IRR")) return Decimal::fromInt(1);
    return Decimal(mpq_class(1, 100));
}

bool DecimalMath::isSettledAmount(const QString& code, double amount) {
    return Decimal(abs(decOf(amount).fraction())) < moneyStep(code);
}
