#include "storage/Jalali.h"

#include "platform/Clock.h"

#include <algorithm>
#include <array>
#include <ostream>

std::ostream& operator<<(std::ostream& out, const JalaliDate& date) {
    return out << date.year << '-' << date.month << '-' << date.day;
}

namespace Jalali {
namespace {

// Years where the 33-year leap pattern restarts (Borkowski); the last entry is
// one past the final year the table covers.
constexpr std::array<int, 20> breakYears{-61,  9,    38,   199,  426,  686,  756,  818,  1111, 1181,
                                         1210, 1635, 2060, 2097, 2192, 2262, 2324, 2394, 2456, 3178};
static_assert(breakYears.front() == firstYear && breakYears.back() == lastYear + 1);

struct YearStart {
    bool leap = false;
    qint64 nowruz = 0; // Julian day number of 1 Farvardin
};

// Precondition: isValidYear(year). Divisions truncate toward zero, as the
// algorithm expects; only the cycle position step can see a negative value.
YearStart yearStart(int year) {
    // Leap years since the table's first year, offset so the March day of
    // Nowruz comes out of it directly.
    int leaps = -14;
    int spanStart = breakYears[0];
    int span = 0;
    for (std::size_t i = 1; i < breakYears.size(); ++i) {
        span = breakYears[i] - spanStart;
        if (year < breakYears[i]) break;
        leaps += span / 33 * 8 + span % 33 / 4;
        spanStart = breakYears[i];
    }
    int intoSpan = year - spanStart;
    leaps += intoSpan / 33 * 8 + (intoSpan % 33 + 3) / 4;
    if (span % 33 == 4 && span - intoSpan == 4) ++leaps;

    const int gregorianYear = year + 621;
    const int gregorianLeaps = gregorianYear / 4 - (gregorianYear / 100 + 1) * 3 / 4 - 150;
    const int marchDay = 20 + leaps - gregorianLeaps;

    // The last few years of a span belong to the cycle of the next one.
    if (span - intoSpan < 6) intoSpan = intoSpan - span + (span + 4) / 33 * 33;
    const int cyclePosition = ((intoSpan + 1) % 33 - 1) % 4;

    return {cyclePosition == 0, QDate(gregorianYear, 3, marchDay).toJulianDay()};
}

int yearLength(int year) {
    return isLeapYear(year) ? 366 : 365;
}

// Days from 1 Farvardin to the first of the month.
int daysBeforeMonth(int month) {
    return month <= 7 ? (month - 1) * 31 : 186 + (month - 7) * 30;
}

} // namespace

bool isValidYear(int year) {
    return year >= firstYear && year <= lastYear;
}

bool isLeapYear(int year) {
    return isValidYear(year) && yearStart(year).leap;
}

int monthLength(int year, int month) {
    if (!isValidYear(year) || month < 1 || month > 12) return 0;
    if (month <= 6) return 31;
    if (month <= 11) return 30;
    return isLeapYear(year) ? 30 : 29;
}

std::optional<JalaliDate> make(int year, int month, int day) {
    if (day < 1 || day > monthLength(year, month)) return std::nullopt;
    return JalaliDate{year, month, day};
}

JalaliDate fromGregorian(const QDate& date) {
    if (!date.isValid()) return {};
    const qint64 julianDay = date.toJulianDay();
    // Nowruz falls in March, so the Jalali year is gy - 621 or the one before;
    // clamping keeps the look-up inside the table at both ends.
    int year = std::clamp(date.year() - 621, firstYear, lastYear);
    if (julianDay < yearStart(year).nowruz) --year;
    if (!isValidYear(year)) return {};
    const qint64 dayOfYear = julianDay - yearStart(year).nowruz;
    if (dayOfYear < 0 || dayOfYear >= yearLength(year)) return {};

    const int days = static_cast<int>(dayOfYear);
    const int month = days < 186 ? days / 31 + 1 : (days - 186) / 30 + 7;
    return {year, month, days - daysBeforeMonth(month) + 1};
}

QDate toGregorian(const JalaliDate& date) {
    if (!make(date.year, date.month, date.day)) return {};
    return QDate::fromJulianDay(yearStart(date.year).nowruz + daysBeforeMonth(date.month) + date.day - 1);
}

int weekday(const JalaliDate& date) {
    const QDate gregorian = toGregorian(date);
    if (!gregorian.isValid()) return 0;
    // Qt counts Monday = 1 … Sunday = 7; the Iranian week starts on Saturday.
    return (gregorian.dayOfWeek() + 1) % 7 + 1;
}

QString latinDigits(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if (u >= 0x06F0 && u <= 0x06F9)
            c = QChar(char16_t(u'0' + (u - 0x06F0)));
        else if (u >= 0x0660 && u <= 0x0669)
            c = QChar(char16_t(u'0' + (u - 0x0660)));
    }
    return out;
}

JalaliDate today() {
    return fromGregorian(Clock::current().nowLocal().date());
}

QDateTime startOfDay(const JalaliDate& date) {
    const QDate gregorian = toGregorian(date);
    if (!gregorian.isValid()) return {};
    return gregorian.startOfDay();
}

} // namespace Jalali
