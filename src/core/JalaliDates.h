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
    // "فروردین" … "اسفند" for 1 to 12; an empty text for any other number.
    static QString monthName(int month);

    // The moment a stored date text ("1403/05/09": year, month and day
    // between "/", blanks and Persian digits allowed) starts: local midnight,
    // or the first valid moment of a day whose midnight was skipped, in epoch
    // milliseconds. Nothing for a text that is not such a date.
    static std::optional<qint64> dayStartMs(const QString& text);
    // The local Jalali day of a moment (all zero when it has none). Reports
    // ask these two for every record: both remember the days they met for a
    // few seconds, as the C library asks the system's zone file each time.
    static JalaliDate localDayOf(qint64 millis);
};

// A report's period: both ends inclusive, in epoch milliseconds, from the
// first moment of the first day to the last millisecond of the last.
struct ReportPeriod {
    qint64 from = 0;
    qint64 to = 0;
    bool contains(qint64 moment) const { return from <= moment && moment <= to; }
    // Nothing when a day is not a date; the end is the next day's start less 1 ms.
    static std::optional<ReportPeriod> ofDays(const JalaliDate& first, const JalaliDate& last);
};
