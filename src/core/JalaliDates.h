// The stored and displayed text of a Jalali date, 1403/05/09. Every place that
// reads or writes a date as text goes through here so they all agree.
#pragma once

#include "storage/Jalali.h"

#include <QString>
#include <optional>

class JalaliDates {
  public:
    // Accepts "/", "-" or "." between year, month and day, Persian or
    // Arabic-Indic digits and blanks around the numbers. Never throws.
    static std::optional<JalaliDate> parseJalali(const QString& text);
    // Year padded to 4 digits, month and day to 2, Latin digits.
    static QString formatJalali(const JalaliDate& date);
    // Persian and Arabic-Indic digits become Latin digits; all else is kept.
    static QString latinDigits(const QString& text);
};
