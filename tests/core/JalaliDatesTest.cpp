#include "core/JalaliDates.h"
#include "support/LocalZone.h"

#include <gtest/gtest.h>

namespace {

QString text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

TEST(JalaliDates, ParsesTheFormsPeopleType) {
    const char* cases[] = {
        "1403/5/9",       "1403/05/09",  "1403-05-09", "1403.5.9",   "1403-5.9",   "  1403 / 5 / 9  ",
        "\t1403/05/09\n", "+1403/05/09", "۱۴۰۳/۰۵/۰۹", "١٤٠٣/٠٥/٠٩", "1403/۰۵/٠٩", "01403/005/9",
    };
    for (const char* c : cases) {
        SCOPED_TRACE(c);
        EXPECT_EQ(JalaliDates::parseJalali(text(c)), (JalaliDate{1403, 5, 9}));
    }
}

TEST(JalaliDates, RejectsMalformedText) {
    const char* cases[] = {
        "",
        "   ",
        "1403/5",
        "1403/5/9/1",
        "1403/05/09.5",
        "1403//9",
        "/5/9",
        "1403/5/",
        "1403 5 9",
        "1403/5 5/9",
        "1403/+/9",
        "1403/-5/9",
        "14O3/05/09",
        "1403/05/09x",
        "1403/0x5/09",
        "१४०३/05/09",     // Devanagari digits
        "１４０３/05/09", // full-width digits
        "1403/13/01",
        "1403/00/09",
        "1403/07/31",
        "1403/05/00",
        "1403/05/32",
        "99999999999/01/01",
        "1403/4294967301/09", // 2^32 + 5
        "1403/99999999999999999999999/09",
        "1403/05/2147483648",
    };
    for (const char* c : cases) {
        SCOPED_TRACE(c);
        EXPECT_EQ(JalaliDates::parseJalali(text(c)), std::nullopt);
    }
}

TEST(JalaliDates, LeapDayAndTableLimitsFollowTheCalendar) {
    const struct {
        const char* text;
        std::optional<JalaliDate> date;
    } cases[] = {
        {"1403/12/30", JalaliDate{1403, 12, 30}},
        {"1436/12/30", JalaliDate{1436, 12, 30}},
        {"1437/12/30", std::nullopt},
        {"1404/12/30", std::nullopt},
        {"1404/12/29", JalaliDate{1404, 12, 29}},
        {"3177/01/01", JalaliDate{3177, 1, 1}},
        {"3178/01/01", std::nullopt},
        {"4000/01/01", std::nullopt},
        {"0001/01/01", JalaliDate{1, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(JalaliDates::parseJalali(text(c.text)), c.date);
    }
}

TEST(JalaliDates, FormatsWithPaddedLatinDigits) {
    const struct {
        JalaliDate date;
        const char* text;
    } cases[] = {
        {{1403, 5, 9}, "1403/05/09"}, {{1403, 12, 30}, "1403/12/30"}, {{1300, 10, 1}, "1300/10/01"},
        {{9, 1, 1}, "0009/01/01"},    {{312, 7, 15}, "0312/07/15"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(JalaliDates::formatJalali(c.date), text(c.text));
    }
}

TEST(JalaliDates, LatinDigitsChangesOnlyDigits) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"۰۱۲۳۴۵۶۷۸۹", "0123456789"},
        {"٠١٢٣٤٥٦٧٨٩", "0123456789"},
        {"0123456789", "0123456789"},
        {"سال ۱۴۰۳-۰۵.۰۹ / abc", "سال 1403-05.09 / abc"},
        // Neighbours of both digit ranges are not digits.
        {"\u06EF\u06FA\u065F\u066A", "\u06EF\u06FA\u065F\u066A"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        EXPECT_EQ(JalaliDates::latinDigits(text(c.in)), text(c.out));
    }
}

TEST(JalaliDates, EveryDayOf1300To1600SurvivesTextRoundTrip) {
    for (int year = 1300; year <= 1600; ++year) {
        for (int month = 1; month <= 12; ++month) {
            for (int day = 1; day <= Jalali::monthLength(year, month); ++day) {
                const auto date = Jalali::make(year, month, day);
                ASSERT_TRUE(date) << year << '/' << month << '/' << day;
                const QString formatted = JalaliDates::formatJalali(*date);
                ASSERT_EQ(formatted.size(), 10) << formatted.toStdString();
                ASSERT_EQ(JalaliDates::parseJalali(formatted), date) << formatted.toStdString();
            }
        }
    }
}

} // namespace

// The remembered days follow the zone: the same text read in Tehran and then
// in UTC gives each zone's moment, and a moment's day holds to its last
// millisecond, the night whose midnight was skipped included.
TEST(JalaliDates, LocalDaysFollowTheZone) {
    std::optional<qint64> tehran;
    {
        LocalZone zone("Asia/Tehran");
        tehran = JalaliDates::dayStartMs(QStringLiteral("1399/01/02"));
        ASSERT_TRUE(tehran);
        EXPECT_EQ(JalaliDates::dayStartMs(QStringLiteral(" ۱۳۹۹/۰۱/۰۲ ")), tehran);
        // 1399/01/02 began at 01:00, as midnight was skipped.
        EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(*tehran).time(), QTime(1, 0));
        const std::optional<qint64> next = JalaliDates::dayStartMs(QStringLiteral("1399/01/03"));
        ASSERT_TRUE(next);
        for (int round = 0; round < 2; ++round) { // the second round is remembered
            EXPECT_EQ(JalaliDates::localDayOf(*tehran), (JalaliDate{1399, 1, 2}));
            EXPECT_EQ(JalaliDates::localDayOf(*next - 1), (JalaliDate{1399, 1, 2}));
            EXPECT_EQ(JalaliDates::localDayOf(*next), (JalaliDate{1399, 1, 3}));
            EXPECT_EQ(JalaliDates::localDayOf(*tehran - 1), (JalaliDate{1399, 1, 1}));
        }
    }
    LocalZone utc("UTC");
    const std::optional<qint64> inUtc = JalaliDates::dayStartMs(QStringLiteral("1399/01/02"));
    ASSERT_TRUE(inUtc);
    EXPECT_NE(inUtc, tehran);
    EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(*inUtc).time(), QTime(0, 0));
    EXPECT_EQ(JalaliDates::localDayOf(*inUtc - 1), (JalaliDate{1399, 1, 1}));
    EXPECT_FALSE(JalaliDates::dayStartMs(QStringLiteral("1399/07/31")));
}
