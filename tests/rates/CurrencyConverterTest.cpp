// The report converter: exact conversion, what it counts, what it tells.
#include "rates/CurrencyConverter.h"

#include <gtest/gtest.h>

namespace {

struct Amount {
    double value;
    const char* unit; // nullptr: no unit given
    const char* expected;
};

struct Case {
    const char* name;
    const char* target;
    TomanRates rates;
    std::vector<Amount> amounts;
    UnitCounts converted;
    UnitCounts missing;
    bool foreign;
    QStringList used;
    QStringList notes;
};

QString unitOf(const Amount& a) {
    return a.unit ? QString::fromUtf8(a.unit) : QString();
}

} // namespace

TEST(CurrencyConverterTest, ConvertsCountsAndTells) {
    const QString rialNote = QStringLiteral("مبالغ ریالی با نرخ ثابت ۱ تومان = ۱۰ ریال تبدیل شده‌اند.");
    const std::vector<Case> cases = {
        {"toman report of toman and rial amounts",
         "IRT",
         {{"USD", 50000}},
         {{1000, "IRR", "100"}, {5, nullptr, "5"}, {6, "", "6"}, {7, "Toman", "7"}, {25, " Rial ", "2.5"}},
         {{"IRR", 2}},
         {},
         false,
         {},
         {rialNote}},
        {"dollar report",
         "USD",
         {{"USD", 50000}, {"EUR", 0.5}},
         {{100000, "IRT", "2"}, {0, "EUR", "0"}, {0, "GBP", "0"}, {3, "USD", "3"}, {100000, "EUR", "1"}},
         {{"IRT", 1}, {"EUR", 1}},
         {},
         true,
         {"USD", "EUR"},
         {QStringLiteral(
             "مبالغ به «دلار آمریکا» و با نرخ فعلی تبدیل شده‌اند (۱ دلار آمریکا = 50000 تومان، ۱ یورو = "
             "0.5 تومان).")}},
        {"a quotient that does not end is cut after 12 decimals, not rounded",
         "XAU",
         {{"XAU", 3}},
         {{100, "IRT", "33.333333333333"}, {-200, "IRT", "-66.666666666666"}},
         {{"IRT", 2}},
         {},
         true,
         {"XAU"},
         {QStringLiteral("مبالغ به «XAU» و با نرخ فعلی تبدیل شده‌اند (۱ XAU = 3 تومان).")}},
        {"a unit without a rate is left out and told",
         "IRT",
         {{"USD", 42000}},
         {{5, "EUR", "0"}, {2, "USD", "84000"}, {1, "EUR", "0"}, {0.1, "USD", "4200"}},
         {{"USD", 2}},
         {{"EUR", 2}},
         true,
         {"USD"},
         {QStringLiteral("مبالغ به «تومان ایران» و با نرخ فعلی تبدیل شده‌اند (۱ دلار آمریکا = 42000 تومان)."),
          QStringLiteral("نرخ «یورو» ثبت نشده؛ 2 مبلغ به این واحد در جمع‌ها نیامده است.")}},
        {"a target without a rate counts every amount under its own unit",
         "GBP",
         {{"USD", 42000}},
         {{10, "USD", "0"}, {1000, "IRT", "0"}, {3, "IRR", "0"}, {4, "GBP", "4"}},
         {},
         {{"USD", 1}, {"IRT", 1}, {"IRR", 1}},
         true,
         {"GBP"},
         {QStringLiteral("مبالغ به «پوند» و با نرخ فعلی تبدیل شده‌اند (۱ پوند = 0 تومان)."),
          QStringLiteral("نرخ «دلار آمریکا» ثبت نشده؛ 1 مبلغ به این واحد در جمع‌ها نیامده است."),
          QStringLiteral("نرخ «تومان ایران» ثبت نشده؛ 1 مبلغ به این واحد در جمع‌ها نیامده است."),
          QStringLiteral("نرخ «ریال ایران» ثبت نشده؛ 1 مبلغ به این واحد در جمع‌ها نیامده است.")}},
        {"rial report: toman at 10 rial each is a foreign conversion",
         "IRR",
         {},
         {{15, "IRT", "150"}, {7, "IRR", "7"}},
         {{"IRT", 1}},
         {},
         true,
         {},
         {QStringLiteral("مبالغ به «ریال ایران» و با نرخ فعلی تبدیل شده‌اند."), rialNote}},
        {"rates of zero or less count as missing",
         "IRT",
         {{"USD", 0}, {"EUR", -3}},
         {{1, "USD", "0"}, {1, "EUR", "0"}},
         {},
         {{"USD", 1}, {"EUR", 1}},
         true,
         {},
         {QStringLiteral("مبالغ به «تومان ایران» و با نرخ فعلی تبدیل شده‌اند."),
          QStringLiteral("نرخ «دلار آمریکا» ثبت نشده؛ 1 مبلغ به این واحد در جمع‌ها نیامده است."),
          QStringLiteral("نرخ «یورو» ثبت نشده؛ 1 مبلغ به این واحد در جمع‌ها نیامده است.")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CurrencyConverter converter(QString::fromUtf8(c.target), c.rates);
        for (const Amount& a : c.amounts) {
            SCOPED_TRACE(a.value);
            EXPECT_EQ(converter.dec(a.value, unitOf(a)).toString(), a.expected);
        }
        EXPECT_EQ(converter.convertedCounts(), c.converted);
        EXPECT_EQ(converter.missingCounts(), c.missing);
        EXPECT_EQ(converter.hasForeignConversion(), c.foreign);
        EXPECT_EQ(converter.ratesUsed(), c.used);
        EXPECT_EQ(converter.notes(), c.notes);
    }
}

TEST(CurrencyConverterTest, AGivenUpMainCurrencyIsToldOnlyWithAForeignConversion) {
    CurrencyConverter converter(QStringLiteral("IRT"), {{"EUR", 60000}}, QStringLiteral("USD"));
    EXPECT_EQ(converter.convert(10, QStringLiteral("IRR")), 1.0);
    EXPECT_TRUE(converter.notes().size() == 1 && !converter.hasForeignConversion());
    EXPECT_EQ(converter.convert(0.5, QStringLiteral("EUR")), 30000.0);
    const QStringList notes = converter.notes();
    ASSERT_EQ(notes.size(), 3);
    EXPECT_EQ(notes[0],
              QStringLiteral("واحد اصلی گزارش‌ها «دلار آمریکا» است ولی نرخی برایش ثبت نشده؛ گزارش به تومان "
                             "نمایش داده شد."));
}

TEST(CurrencyConverterTest, PlainRates) {
    const std::vector<std::pair<double, const char*>> cases = {
        {42000, "42000"}, {0.5, "0.5"}, {1050000, "1050000"}, {0.1, "0.1"}, {1e21, "1000000000000000000000"}};
    for (const auto& [value, text] : cases)
        EXPECT_EQ(CurrencyConverter::_plain(value), text);
}
