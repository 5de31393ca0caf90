#include "core/AmountText.h"

#include "core/DecimalMath.h"
#include "storage/Jalali.h"

#include <QRegularExpression>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <gmpxx.h>

namespace {
const QRegularExpression& thousandRegex() {
    static const QRegularExpression re(QStringLiteral("(\\d)(?=(\\d{3})+(?!\\d))"));
    return re;
}
const QRegularExpression& trailingZeroRegex() {
    static const QRegularExpression re(QStringLiteral("\\.?0+$"));
    return re;
}

constexpr char16_t persianZero = 0x06F0;
// What a shown negative figure starts with: the mark, then "-".
constexpr char16_t leftToRightMark = 0x200E;
constexpr char16_t minusSign = 0x2212;
constexpr char16_t arabicZero = 0x0660;

// A number as typed by a program or a record: integer first, else floating.
std::optional<double> parseNumber(const QString& raw, QString* integerText) {
    const QString text = raw.trimmed();
    if (text.isEmpty()) return std::nullopt;
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
    const QByteArray bytes = text.toLatin1();
    if (integer.match(text).hasMatch()) {
        bool ok = false;
        qlonglong v = text.toLongLong(&ok);
        if (ok) {
            if (integerText) *integerText = QString::number(v);
            return static_cast<double>(v);
        }
    }
    const char* first = bytes.constData();
    const char* last = first + bytes.size();
    if (first != last && *first == '+') ++first;
    double value = 0;
    auto [end, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || end != last) return std::nullopt;
    return value;
}

// Two decimals, rounded as fixed-point output rounds: on the exact binary
// value, halves away from zero.
// Rounded from the decimal the value shows (1.5 × 1.45 is 2.175, not the
// binary 2.17499…), halves away from zero.
QString fixedTwo(double value) {
    mpq_class scaled = DecimalMath::decOf(value).fraction();
    scaled *= 100;
    const bool negative = scaled < 0;
    if (negative) scaled = -scaled;
    mpz_class cents = (scaled.get_num() * 2 + scaled.get_den()) / (scaled.get_den() * 2);
    std::string digits = cents.get_str();
    while (digits.size() < 3) digits.insert(digits.begin(), '0');
    digits.insert(digits.end() - 2, '.');
    if (negative) digits.insert(digits.begin(), '-');
    return QString::fromStdString(digits);
}

QString integerText(double value) {
    mpz_class whole(value);
    return QString::fromStdString(whole.get_str());
}
} // namespace

QString AmountText::normalizeNumbers(const QString& text) { return Jalali::latinDigits(text); }

QString AmountText::searchKey(const QString& text) { return normalizeNumbers(text).toLower(); }

QString AmountText::localizeDigits(const QString& text, const QString& language) {
    if (language != QLatin1String("Persian")) return text;
    QString out = text;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9') c = QChar(char16_t(persianZero + (u - u'0')));
    }
    return out;
}

QString AmountText::localizeFigure(const QString& text, const QString& language) {
    if (language != QLatin1String("Persian")) return text;
    QString out = localizeDigits(text, language);
    const auto isDigit = [&out](qsizetype i) {
        return i >= 0 && i < out.size() && out[i].unicode() >= persianZero && out[i].unicode() <= persianZero + 9;
    };
    for (qsizetype i = 0; i < out.size(); ++i)
        if (out[i] == QLatin1Char('.') && isDigit(i - 1) && isDigit(i + 1)) out[i] = QChar(arabicDecimalSeparator);
    // A figure's minus ("-" or "−") is "-" on the figure's left, as the
    // documents print it: a left-to-right mark holds it there in a
    // right-to-left line, where it would otherwise go to the digits' right.
    for (qsizetype i = 0; i < out.size(); ++i) {
        const bool minus = out[i] == QLatin1Char('-') || out[i] == QChar(minusSign);
        if (!minus || !isDigit(i + 1) || isDigit(i - 1)) continue;
        if (i > 0 && out[i - 1] == QChar(leftToRightMark)) continue;
        out[i] = QLatin1Char('-');
        out.insert(i, QChar(leftToRightMark));
        ++i;
    }
    return out;
}

QString AmountText::percentShown(const QString& figure) {
    QString out = localizeFigure(figure);
    if (!out.startsWith(QChar(leftToRightMark))) out.prepend(QChar(leftToRightMark));
    return out + QStringLiteral("٪");
}

QString AmountText::stripCommas(const QString& text) {
    QString out = text;
    out.remove(QLatin1Char(','));
    return out;
}

QString AmountText::groupThousands(const QString& text) {
    QString out = text;
    return out.replace(thousandRegex(), QStringLiteral("\\1,"));
}

QString AmountText::formatNumber(double value) {
    if (!std::isfinite(value)) return QStringLiteral("0");
    if (value == std::trunc(value)) return groupThousands(integerText(value));
    QString fixed = fixedTwo(value);
    fixed.remove(trailingZeroRegex());
    // A value that rounds to nothing is shown as 0, never as "-0".
    if (fixed == QLatin1String("-") || fixed == QLatin1String("-0") || fixed.isEmpty()) return QStringLiteral("0");
    return groupThousands(fixed);
}

QString AmountText::formatWhole(double value) {
    return formatWhole(DecimalMath::decOf(value));
}

QString AmountText::formatWhole(const Decimal& value) {
    const Decimal rounded = DecimalMath::decRoundTo(value, Decimal::fromInt(1));
    return groupThousands(QString::fromStdString(rounded.fraction().get_num().get_str()));
}

QString AmountText::formatNumber(const QString& text) {
    if (text.isEmpty()) return QStringLiteral("0");
    QString exact;
    std::optional<double> value = parseNumber(stripCommas(text), &exact);
    if (!value) return QStringLiteral("0");
    if (!exact.isEmpty()) return groupThousands(exact);
    return formatNumber(*value);
}

QString AmountText::formatNumber(const Json& value) {
    if (value.is_null()) return QStringLiteral("0");
    if (value.is_number_integer()) {
        return groupThousands(value.is_number_unsigned() ? QString::number(value.get<std::uint64_t>())
                                                         : QString::number(value.get<std::int64_t>()));
    }
    if (value.is_number_float()) return formatNumber(value.get<double>());
    if (value.is_string()) return formatNumber(QString::fromStdString(value.get<std::string>()));
    return QStringLiteral("0");
}

double AmountText::parseAmount(const QString& text) {
    QString plain = stripCommas(normalizeNumbers(text));
    plain.replace(QChar(arabicDecimalSeparator), QLatin1Char('.'));
    plain.remove(QChar(leftToRightMark));
    plain.replace(QChar(minusSign), QLatin1Char('-'));
    return parseNumber(plain, nullptr).value_or(0.0);
}

QString AmountText::filterAmountCharacters(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        const bool digit = (u >= u'0' && u <= u'9') || (u >= persianZero && u <= persianZero + 9) ||
                           (u >= arabicZero && u <= arabicZero + 9);
        if (digit || u == u'.' || u == u',' || u == arabicDecimalSeparator) out += c;
    }
    return out;
}

bool AmountText::exceedsAmountDigits(const QString& text) {
    int digits = 0;
    bool leading = true;
    for (QChar c : normalizeNumbers(text)) {
        if (c == QLatin1Char('.')) leading = false;
        if (!c.isDigit()) continue;
        if (leading && c == QLatin1Char('0')) continue;
        leading = false;
        ++digits;
    }
    return digits > maxAmountDigits;
}

QString AmountText::amountDigitsHint() {
    return QStringLiteral("بیش از ۱۵ رقم پذیرفته نمی‌شود");
}

std::optional<AmountText::Edit> AmountText::reformatAmountInput(const QString& newText) {
    QString cleaned = stripCommas(normalizeNumbers(newText));
    cleaned.replace(QChar(arabicDecimalSeparator), QLatin1Char('.'));
    if (cleaned.isEmpty()) return Edit{};
    if (exceedsAmountDigits(cleaned)) return std::nullopt;
    const QStringList pieces = cleaned.split(QLatin1Char('.'));
    if (pieces.size() > 2) return std::nullopt;
    QString integerPart = pieces[0];
    const QString fraction = pieces.size() > 1 ? pieces[1] : QString();
    QString text;
    if (!integerPart.isEmpty()) {
        // Grouped as text so that long digit runs stay exactly as typed.
        qsizetype firstNonZero = 0;
        while (firstNonZero < integerPart.size() - 1 && integerPart[firstNonZero] == QLatin1Char('0'))
            ++firstNonZero;
        text = groupThousands(integerPart.mid(firstNonZero));
    }
    if (!fraction.isEmpty()) text += QLatin1Char('.') + fraction;
    if (cleaned.endsWith(QLatin1Char('.')) && !text.contains(QLatin1Char('.'))) text += QLatin1Char('.');
    return Edit{text, static_cast<int>(text.size())};
}

std::optional<AmountText::Edit> AmountText::reformatAmountInput(const QString& newText, int caret) {
    std::optional<Edit> edit = reformatAmountInput(newText);
    if (!edit) return edit;
    // Digits and points before the caret, less the leading zeros the
    // grouping drops; the caret lands after as many in the shown text.
    const QString typed = normalizeNumbers(newText.left(std::clamp(caret, 0, int(newText.size()))));
    int before = 0;
    int leadingZeros = 0;
    bool leading = true;
    for (QChar c : typed) {
        const bool point = c == QLatin1Char('.') || c == QChar(arabicDecimalSeparator);
        if (!point && !(c >= QLatin1Char('0') && c <= QLatin1Char('9'))) continue;
        if (leading && c == QLatin1Char('0')) ++leadingZeros;
        else leading = false;
        ++before;
    }
    // A whole part of zeros only keeps its last zero.
    QString rest = stripCommas(normalizeNumbers(newText)).mid(0);
    rest.replace(QChar(arabicDecimalSeparator), QLatin1Char('.'));
    qsizetype zerosInText = 0;
    while (zerosInText < rest.size() && rest[zerosInText] == QLatin1Char('0')) ++zerosInText;
    const bool wholeIsZeros = zerosInText > 0 && (zerosInText == rest.size() || rest[zerosInText] == QLatin1Char('.'));
    const int dropped = int(wholeIsZeros ? zerosInText - 1 : zerosInText);
    before -= std::min(leadingZeros, dropped);
    int shown = 0;
    int position = 0;
    while (position < edit->text.size() && shown < before) {
        if (edit->text[position] != QLatin1Char(',')) ++shown;
        ++position;
    }
    edit->caret = position;
    return edit;
}
