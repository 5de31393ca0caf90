#include "storage/Jalali.h"

#include "platform/testing/FakeClock.h"

#include <gtest/gtest.h>

namespace {

int yearLengthFromMonths(int year) {
    int days = 0;
    for (int month = 1; month <= 12; ++month)
        days += Jalali::monthLength(year, month);
    return days;
}

// The day after, from month lengths alone.
JalaliDate nextDay(JalaliDate date) {
    if (date.day < Jalali::monthLength(date.year, date.month)) return {date.year, date.month, date.day + 1};
    if (date.month < 12) return {date.year, date.month + 1, 1};
    return {date.year + 1, 1, 1};
}

TEST(Jalali, LeapYearsFollowTheOfficialCalendar) {
    const struct {
        int year;
        bool leap;
    } cases[] = {
        {1370, true},  {1375, true},  {1379, true},  {1395, true},  {1399, true},  {1403, true},
        {1408, true},  {1412, true},  {1436, true},  {1374, false}, {1400, false}, {1402, false},
        {1404, false}, {1407, false}, {1411, false}, {1437, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.year);
        EXPECT_EQ(Jalali::isLeapYear(c.year), c.leap);
        EXPECT_EQ(Jalali::monthLength(c.year, 12), c.leap ? 30 : 29);
    }
}

TEST(Jalali, KnownDatesMatchGregorianBothWays) {
    const struct {
        JalaliDate jalali;
        QDate gregorian;
    } cases[] = {
        {{1403, 1, 1}, QDate(2024, 3, 20)},   {{1404, 1, 1}, QDate(2025, 3, 21)},
        {{1403, 12, 30}, QDate(2025, 3, 20)}, {{1399, 1, 1}, QDate(2020, 3, 20)},
        {{1400, 1, 1}, QDate(2021, 3, 21)},   {{1300, 1, 1}, QDate(1921, 3, 21)},
        {{1396, 12, 29}, QDate(2018, 3, 20)}, {{1357, 11, 22}, QDate(1979, 2, 11)},
        {{1348, 10, 11}, QDate(1970, 1, 1)},  {{1403, 6, 31}, QDate(2024, 9, 21)},
        {{1403, 7, 1}, QDate(2024, 9, 22)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.jalali);
        EXPECT_EQ(Jalali::toGregorian(c.jalali), c.gregorian);
        EXPECT_EQ(Jalali::fromGregorian(c.gregorian), c.jalali);
    }
}

TEST(Jalali, MakeAcceptsOnlyDaysTheCalendarHas) {
    const struct {
        int year, month, day;
        bool valid;
    } cases[] = {
        {1403, 1, 1, true},
        {1403, 6, 31, true},
        {1403, 7, 30, true},
        {1403, 12, 30, true},
        {1404, 12, 29, true},
        {Jalali::firstYear, 1, 1, true},
        {Jalali::lastYear, 12, 29, true},
        {1403, 0, 1, false},
        {1403, 13, 1, false},
        {1403, 1, 0, false},
        {1403, 1, 32, false},
        {1403, 7, 31, false},
        {1403, 11, 31, false},
        {1404, 12, 30, false},
        {1437, 12, 30, false},
        {1403, -1, 1, false},
        {Jalali::firstYear - 1, 1, 1, false},
        {Jalali::lastYear + 1, 1, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << '/' << c.month << '/' << c.day);
        const auto made = Jalali::make(c.year, c.month, c.day);
        ASSERT_EQ(made.has_value(), c.valid);
        if (made) {
            EXPECT_EQ(*made, (JalaliDate{c.year, c.month, c.day}));
        }
        EXPECT_EQ(Jalali::toGregorian({c.year, c.month, c.day}).isValid(), c.valid);
    }
}

TEST(Jalali, EveryDayOf1300To1600IsConsistent) {
    QDate expected = Jalali::toGregorian({1300, 1, 1});
    for (int year = 1300; year <= 1600; ++year) {
        SCOPED_TRACE(year);
        const int days = yearLengthFromMonths(year);
        const qint64 nowruzGap =
            Jalali::toGregorian({year, 1, 1}).daysTo(Jalali::toGregorian({year + 1, 1, 1}));
        ASSERT_EQ(days, nowruzGap);
        ASSERT_EQ(Jalali::isLeapYear(year), days == 366);

        for (int month = 1; month <= 12; ++month) {
            for (int day = 1; day <= Jalali::monthLength(year, month); ++day) {
                const auto date = Jalali::make(year, month, day);
                ASSERT_TRUE(date) << month << '/' << day;
                const QDate gregorian = Jalali::toGregorian(*date);
                ASSERT_EQ(gregorian, expected) << *date;
                ASSERT_EQ(Jalali::fromGregorian(gregorian), *date);
                expected = expected.addDays(1);
            }
        }
    }
}

// Walks every Gregorian day the table covers: each maps to the next Jalali
// day and back, Nowruz stays near the March equinox, and both ends are closed.
TEST(Jalali, WholeTableRangeRoundTripsDayByDay) {
    const QDate first = Jalali::toGregorian({Jalali::firstYear, 1, 1});
    const QDate last = Jalali::toGregorian({Jalali::lastYear, 12, Jalali::monthLength(Jalali::lastYear, 12)});
    ASSERT_TRUE(first.isValid());
    ASSERT_TRUE(last.isValid());

    JalaliDate expected{Jalali::firstYear, 1, 1};
    for (QDate gregorian = first; gregorian <= last; gregorian = gregorian.addDays(1)) {
        const JalaliDate jalali = Jalali::fromGregorian(gregorian);
        ASSERT_EQ(jalali, expected) << gregorian.toString(Qt::ISODate).toStdString();
        ASSERT_EQ(Jalali::toGregorian(jalali), gregorian) << jalali;
        if (jalali.month == 1 && jalali.day == 1) {
            ASSERT_EQ(gregorian.month(), 3) << jalali;
            ASSERT_GE(gregorian.day(), 19) << jalali;
            ASSERT_LE(gregorian.day(), 22) << jalali;
        }
        expected = nextDay(expected);
    }
    EXPECT_EQ(expected, (JalaliDate{Jalali::lastYear + 1, 1, 1}));

    EXPECT_EQ(Jalali::fromGregorian(first.addDays(-1)), JalaliDate{});
    EXPECT_EQ(Jalali::fromGregorian(last.addDays(1)), JalaliDate{});
    EXPECT_EQ(Jalali::fromGregorian(QDate(9000, 1, 1)), JalaliDate{});
    EXPECT_EQ(Jalali::fromGregorian(QDate()), JalaliDate{});
}

TEST(Jalali, WeekdayStartsOnSaturday) {
    const struct {
        JalaliDate date;
        int weekday;
    } cases[] = {
        {{1403, 1, 1}, 5},   // Wednesday, 2024-03-20
        {{1403, 1, 2}, 6},   // Thursday
        {{1403, 1, 3}, 7},   // Friday
        {{1403, 1, 4}, 1},   // Saturday
        {{1403, 1, 5}, 2},   // Sunday
        {{1403, 1, 6}, 3},   // Monday
        {{1403, 1, 7}, 4},   // Tuesday
        {{1357, 11, 22}, 2}, // Sunday, 1979-02-11
        {{1404, 12, 30}, 0}, // no such day
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date);
        EXPECT_EQ(Jalali::weekday(c.date), c.weekday);
    }
}

TEST(Jalali, TodayFollowsTheInstalledClock) {
    const struct {
        QDateTime now;
        JalaliDate today;
    } cases[] = {
        {QDateTime(QDate(2024, 3, 20), QTime(0, 0, 1)), {1403, 1, 1}},
        {QDateTime(QDate(2024, 3, 19), QTime(23, 59, 59)), {1402, 12, 29}},
        {QDateTime(QDate(2025, 3, 20), QTime(12, 0)), {1403, 12, 30}},
    };
    FakeClock clock;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.today);
        clock.set(c.now);
        EXPECT_EQ(Jalali::today(), c.today);
    }
}

TEST(Jalali, StartOfDayIsLocalMidnight) {
    const QDateTime start = Jalali::startOfDay({1403, 1, 1});
    EXPECT_EQ(start, QDateTime(QDate(2024, 3, 20), QTime(0, 0)));
    EXPECT_EQ(start.timeSpec(), Qt::LocalTime);
    EXPECT_FALSE(Jalali::startOfDay({1404, 12, 30}).isValid());
}

} // namespace
