// The official Iranian (Solar Hijri) calendar. Leap years follow the
// astronomical break-year table, not a fixed arithmetic rule, so this does not
// go through QCalendar's Jalali system, which differs from it in some years.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <compare>
#include <iosfwd>
#include <optional>

struct JalaliDate {
    int year = 0;
    int month = 0;
    int day = 0;

    auto operator<=>(const JalaliDate&) const = default;
};

// Prints 1403-5-9; for logs and test failure messages.
std::ostream& operator<<(std::ostream& out, const JalaliDate& date);

namespace Jalali {

// The years the break table covers: [firstYear, lastYear].
inline constexpr int firstYear = -61;
inline constexpr int lastYear = 3177;

bool isValidYear(int year);
// Precondition: isValidYear(year); false otherwise.
bool isLeapYear(int year);
// 1..6 have 31 days, 7..11 have 30, 12 has 30 in a leap year else 29; 0 for a bad year or month.
int monthLength(int year, int month);
// nullopt for a date the calendar cannot represent.
std::optional<JalaliDate> make(int year, int month, int day = 1);

// A default JalaliDate (all zero) for an invalid date or one outside the table.
JalaliDate fromGregorian(const QDate& date);
// An invalid QDate for a date make() would reject.
QDate toGregorian(const JalaliDate& date);
// 1 = Saturday … 7 = Friday, the Iranian week; 0 for an invalid date.
int weekday(const JalaliDate& date);

// Persian (U+06F0..) and Arabic-Indic (U+0660..) digits to Latin ones; every
// other character as it is. The one digit rule of the program: dates and
// amounts read typed digits alike.
QString latinDigits(const QString& text);

// Today in local time, from the installed Clock.
JalaliDate today();
// 00:00 local time of that day (the first valid moment if midnight is skipped);
// invalid for an invalid date.
QDateTime startOfDay(const JalaliDate& date);

} // namespace Jalali
