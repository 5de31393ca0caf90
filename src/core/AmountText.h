// How amounts are typed and shown everywhere: Persian and Arabic-Indic digits
// are read as ASCII, amounts are shown with thousands separators and at most two
// decimals. None of these functions fails: what is not a number shows as "0".
#pragma once

#include "container/Json.h"

#include <QString>
#include <optional>
#include <type_traits>

class Decimal;

class AmountText {
public:
    // Persian (U+06F0..) and Arabic-Indic (U+0660..) digits to ASCII.
    static QString normalizeNumbers(const QString& text);
    // What every search compares, on both sides: Persian and Arabic digits as
    // ASCII, lower case.
    static QString searchKey(const QString& text);
    // ASCII digits to Persian ones when the interface language is "Persian".
    static QString localizeDigits(const QString& text, const QString& language = QStringLiteral("Persian"));
    static QString stripCommas(const QString& text);
    // A figure's text as the screens show it in Persian: Persian digits, and
    // "٫" for a point between digits (a decimal point, never a separator of
    // an identifier, which is not a figure and is never localised).
    static QString localizeFigure(const QString& text, const QString& language = QStringLiteral("Persian"));

    // A percentage as every screen and document shows it: the figure
    // (localizeFigure) followed by "٪", held together left to right by a
    // left-to-right mark, so that a sentence before it cannot move the sign
    // to the digits' other side.
    static QString percentShown(const QString& figure);

    // Display form: integers as they are, other numbers with two decimals less
    // their trailing zeros, thousands separated by commas.
    static QString formatNumber(const Json& value);
    static QString formatNumber(const QString& text);
    static QString formatNumber(const char* text) { return formatNumber(QString::fromUtf8(text)); }
    static QString formatNumber(double value);
    template <typename T>
        requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
    static QString formatNumber(T value) {
        return groupThousands(QString::number(value));
    }

    // The display form in Persian digits, as the screens show figures.
    template <typename T> static QString formatShown(const T& value) { return localizeFigure(formatNumber(value)); }

    // Rounded to a whole number, halves away from zero, from the exact decimal
    // (a double as the decimal its shortest text shows); separated, never "-0".
    static QString formatWhole(double value);
    static QString formatWhole(const Decimal& value);

    // What a typed amount counts as: normalised, commas removed, the Arabic
    // decimal separator "٫" read as a point, parsed; 0 when it does not parse.
    static double parseAmount(const QString& text);

    // The characters an amount field lets through: digits of the three sets,
    // the point (also as "٫") and the comma.
    static QString filterAmountCharacters(const QString& text);

    struct Edit {
        QString text;
        int caret = 0;
        bool operator==(const Edit&) const = default;
    };
    // The field's text after an edit; nullopt when the edit is refused and the
    // previous text stays (a second point, more digits than maxAmountDigits).
    static std::optional<Edit> reformatAmountInput(const QString& newText);
    // The same, with the caret kept after the digit or point it followed in
    // the typed text (`caret` counts in newText), rather than at the end.
    static std::optional<Edit> reformatAmountInput(const QString& newText, int caret);
    // The Arabic decimal separator, which amount fields read as a point.
    static constexpr char16_t arabicDecimalSeparator = u'\u066B';

    // The most digits an amount or quantity field takes, whole part and
    // fraction together. Records keep amounts as doubles, and a decimal of up
    // to 15 significant digits reads back from a double exactly as typed.
    static constexpr int maxAmountDigits = 15;
    // Whether a typed text holds more digits than that; leading zeros of the
    // whole part are not counted.
    static bool exceedsAmountDigits(const QString& text);
    // What a field says when it refuses a digit beyond them.
    static QString amountDigitsHint();

    // Commas after every digit followed by whole groups of three digits.
    static QString groupThousands(const QString& text);
};
