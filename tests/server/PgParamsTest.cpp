#include "server/PgParams.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

TEST(PgParams, NamedParametersBecomePositionalOutsideQuotesAndComments) {
    struct Case {
        const char* sql;
        const char* expected;
        std::vector<QString> names;
    } cases[] = {
        {"SELECT @a, @b, @a", "SELECT $1, $2, $1", {"a", "b"}},
        {"WHERE phone = @phone AND k = ANY(@k::_text)",
         "WHERE phone = $1 AND k = ANY($2::_text)",
         {"phone", "k"}},
        {"SELECT '@x', 'it''s @y', @z", "SELECT '@x', 'it''s @y', $1", {"z"}},
        {"SELECT E'\\'@x', @z", "SELECT E'\\'@x', $1", {"z"}},
        {"SELECT \"col@x\" FROM t WHERE a = @v", "SELECT \"col@x\" FROM t WHERE a = $1", {"v"}},
        {"SELECT $$ @x $$, $tag$ '@y' $$ $tag$, @v", "SELECT $$ @x $$, $tag$ '@y' $$ $tag$, $1", {"v"}},
        {"SELECT @v -- @c\n, 1 /* @d /* @e */ @f */", "SELECT $1 -- @c\n, 1 /* @d /* @e */ @f */", {"v"}},
        {"SELECT @ -5, a$b, @é", "SELECT @ -5, a$b, $1", {"é"}},
        {"SELECT 'unterminated @x", "SELECT 'unterminated @x", {}},
    };
    for (const Case& c : cases) {
        const PgPositional p = pgPositional(QString::fromUtf8(c.sql));
        EXPECT_EQ(p.sql, QByteArray(c.expected)) << c.sql;
        EXPECT_EQ(p.names, c.names) << c.sql;
    }
}

TEST(PgParams, ArraysQuoteEveryElementAndLeaveNullBare) {
    EXPECT_EQ(*pgValueText(PgTextArray{QStringLiteral("a\"b"), QStringLiteral("c\\d"), std::nullopt,
                                       QStringLiteral("NULL"), QString()}),
              QByteArray(R"({"a\"b","c\\d",NULL,"NULL",""})"));
    EXPECT_EQ(*pgValueText(std::vector<int>{1, -2}), QByteArray(R"({"1","-2"})"));
    EXPECT_EQ(*pgValueText(std::vector<bool>{true, false}), QByteArray(R"({"true","false"})"));
    EXPECT_EQ(*pgValueText(std::vector<double>{}), QByteArray("{}"));
    EXPECT_FALSE(pgValueText(std::monostate{}).has_value());
}

TEST(PgParams, DoublesTakeTheirShortestExactForm) {
    for (double d : {0.1, 1.0 / 3, 1024 + 1024.0 / 3, 1e300, 5e-324, -0.0, 2048.0}) {
        const QByteArray text = pgDoubleText(d);
        EXPECT_EQ(std::strtod(text.constData(), nullptr), d) << text.constData();
        EXPECT_LE(text.size(), 24);
    }
    EXPECT_EQ(pgDoubleText(0.1), "0.1");
    EXPECT_EQ(pgDoubleText(2048), "2048");
    EXPECT_EQ(pgDoubleText(std::numeric_limits<double>::infinity()), "Infinity");
    EXPECT_EQ(pgDoubleText(std::nan("")), "NaN");
}

TEST(PgParams, MomentsReadEveryOffsetToTheMicrosecond) {
    struct Case {
        const char* text;
        qint64 micros;
    } cases[] = {
        {"1970-01-01 00:00:00+00", 0},
        {"1970-01-01 00:00:00.000001+00", 1},
        {"1969-12-31 23:59:59.999999+00", -1},
        {"2026-12-14 22:53:28.123456+00", 1797288808123456},
        {"2026-12-15 02:23:28.123456+03:30", 1797288808123456},
        {"2026-12-15 02:23:28.1+03:30", 1797288808100000},
        {"1900-01-01 03:25:44+03:25:44", -2208988800000000},
        {"2026-12-14T22:53:28.123456Z", 1797288808123456},
        {"2000-02-29 12:00:00-05", 951843600000000},
    };
    for (const Case& c : cases) {
        const std::optional<PgMoment> m = PgMoment::parse(c.text);
        ASSERT_TRUE(m) << c.text;
        EXPECT_EQ(m->micros, c.micros) << c.text;
        EXPECT_EQ(PgMoment::parse(m->text())->micros, c.micros) << c.text;
    }
    for (const char* bad : {"", "2026-12-14", "2026-13-01 00:00:00+00", "2026-12-14 22:53:28", "infinity"})
        EXPECT_FALSE(PgMoment::parse(bad)) << bad;
    EXPECT_EQ(PgMoment{1797288808123456}.isoText(), "2026-12-14T22:53:28.123456Z");
    EXPECT_EQ(PgMoment{1797288808123000}.isoText(), "2026-12-14T22:53:28.123Z");
    EXPECT_EQ(PgMoment{1797288808000000}.isoText(), "2026-12-14T22:53:28.000Z");
}
