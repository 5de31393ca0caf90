// Account phone numbers: the table of telephone countries and the conversions
// between typed text, E.164 form ("+", dial code, national number) and the
// grouped display form. Pure functions of their arguments and the table.
#pragma once

#include <QString>
#include <QStringView>
#include <optional>
#include <span>

// One row of the country table.
struct PhoneCountry {
    QStringView iso;      // ISO 3166-1 two-letter code, upper case: "IR"
    QStringView dialCode; // country calling code without "+": "98"
    int minLength;        // shortest national number, in digits
    int maxLength;        // longest national number, in digits
    QStringView nameEn;
    QStringView nameFa;
    // The country a number of a shared dial code ("1", "7", "44", …) is
    // shown as when nothing tells them apart.
    bool mainOfDialCode;
    // National numbers begin with a 0 that stays after the dial code
    // ("+225 07…"), unlike a trunk prefix.
    bool leadingZero;
};

namespace PhoneNumbers {

// The world's telephone countries in order of their English names.
std::span<const PhoneCountry> countries();
// The home country, Iran: the phone page starts with it.
const PhoneCountry& iranCountry();
const PhoneCountry* countryByIso(QStringView iso);

// The digits of text as ASCII digits (Persian and Arabic-Indic digits
// converted); everything else dropped.
QString asciiDigits(QStringView text);
// The national number that typed text denotes for the country: an
// international prefix ("00" or the dial code) and leading zeros removed
// (one kept where the country's numbers begin with it).
QString nationalNumber(QStringView text, const PhoneCountry& country);
// "+", dial code and national number; none when the national number's length
// does not fit the country.
std::optional<QString> toE164(QStringView text, const PhoneCountry& country);
// The country whose dial code, the longest that matches, begins an E.164
// text; among rows of that code the main one, else the first. None without
// a leading "+" or a match.
const PhoneCountry* countryOfPhone(QStringView e164, std::span<const PhoneCountry> table = countries());
// "+98 912 345 6789": the dial code, then the national number in groups (3, 3,
// 4 for ten digits, else threes). Text of no known country comes back as it is.
QString prettyPhone(const QString& e164);
// The Persian name, else the English one.
QString countryNameFa(const PhoneCountry& country);
// ASCII digits turned into Persian digits; everything else unchanged.
QString faDigits(QStringView text);

} // namespace PhoneNumbers
