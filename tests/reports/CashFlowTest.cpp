#include "reports/CashFlow.h"

#include "core/Database.h"
#include "rates/CurrencyConverter.h"
#include "support/Await.h"
#include "support/BooksFixture.h"
#include "support/LocalZone.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

using namespace FinancialPositionService;

namespace cashflowtest {

Json movement(const char* type, double amount, const char* date, const char* ref = "") {
    Json m = Json::object();
    m["Type"] = type;
    m["Amount"] = amount;
    if (date) m["Date"] = date;
    m["RefTag"] = ref;
    return m;
}

Json moneyAccount(const char* currency, double opening, Json moves) {
    Json a = Json::object();
    a["Tag"] = "BNK_1";
    a["Currency"] = currency;
    a["OpeningBalance"] = opening;
    a["Movements"] = std::move(moves);
    return a;
}

ReportPeriod days(JalaliDate first, JalaliDate last) {
    return *ReportPeriod::ofDays(first, last);
}

using Flows = CashFlowSummary::Flows;

} // namespace cashflowtest

using namespace cashflowtest;

TEST(CashFlow, SmallBooks) {
    const LocalZone tehran("Asia/Tehran");
    const ReportPeriod khordad = days({1403, 3, 1}, {1403, 3, 31});
    struct Case {
        const char* name;
        Json accounts;
        double opening, closing;
        Flows inflows, outflows;
    };
    const Case cases[] = {
        {"no accounts", Json::array(), 0, 0, {}, {}},
        {"before, inside and after the period",
         Json::array({moneyAccount(
             "IRT", 1000,
             Json::array({movement("receipt", 500, "1403/02/10"), movement("payment", -200, "1403/03/05"),
                          movement("deposit", 300, "1403/04/01")}))}),
         1500,
         1300,
         {},
         {{"پرداخت", 200}}},
        {"the first and the last day are inside",
         Json::array({moneyAccount(
             "IRT", 0,
             Json::array({movement("receipt", 1, "1403/03/01"), movement("receipt", 2, "1403/03/31"),
                          movement("receipt", 4, "1403/02/31")}))}),
         4,
         7,
         {{"دریافت", 3}},
         {}},
        {"labels by type, first met first",
         Json::array({moneyAccount(
             "IRT", 0,
             Json::array({movement("check-return", -50, "1403/03/02"),
                          movement("something-new", 7, "1403/03/02"), movement("", 8, "1403/03/02"),
                          movement("deposit", 0, "1403/03/02"), movement("check-bounce", -5, "1403/03/02"),
                          movement("vat-payment", -9, "1403/03/02")}))}),
         0,
         -49,
         {{"something-new", 7}, {"سایر", 8}, {"واریز", 0}},
         {{"برگشت چک", 55}, {"پرداخت مالیات", 9}}},
        {"undated movements raise the closing only",
         Json::array({moneyAccount(
             "IRT", 10,
             Json::array({movement("deposit", 5, nullptr), movement("deposit", 6, "1403/13/01")}))}),
         10,
         21,
         {},
         {}},
        {"accounts in other currencies and transfers between them",
         Json::array({moneyAccount("USD", 1, Json::array({movement("transfer-out", -0.5, "1403/03/10")})),
                      moneyAccount("IRT", 0, Json::array({movement("transfer-in", 30000, "1403/03/10")}))}),
         60000,
         60000,
         {{"انتقال ورودی", 30000}},
         {{"انتقال خروجی", 30000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CurrencyConverter converter(QStringLiteral("IRT"), TomanRates{{"USD", 60000}});
        const CashFlowSummary got = computeCashFlow(c.accounts, khordad, converter);
        EXPECT_EQ(got.opening(), c.opening);
        EXPECT_EQ(got.closing(), c.closing);
        EXPECT_EQ(got.inflows(), c.inflows);
        EXPECT_EQ(got.outflows(), c.outflows);
    }
}

TEST(CashFlow, AMovementWithoutADateTakesItsCreationMoment) {
    Json undated = movement("receipt", 40, "not a date");
    undated["CreatedAt"] = std::int64_t(1000);
    CurrencyConverter converter;
    const CashFlowSummary got = computeCashFlow(Json::array({moneyAccount("IRT", 0, Json::array({undated}))}),
                                                ReportPeriod{1000, 1000}, converter);
    EXPECT_EQ(got.inflows(), (Flows{{"دریافت", 40}}));
    EXPECT_EQ(got.totalIn(), 40);
    EXPECT_EQ(got.netChange(), 40);
}

// Books of a few accounts with many movements over three years, every one
// dated: whatever the period, the money at its start plus what came in less
// what went out is the money at its end, exactly.
TEST(CashFlow, OpeningPlusInLessOutIsTheClosing) {
    const LocalZone tehran("Asia/Tehran");
    std::mt19937_64 draw(45);
    const char* types[] = {"deposit", "withdraw",    "receipt",     "payment",
                           "expense", "transfer-in", "check-clear", ""};
    Json accounts = Json::array();
    for (const char* currency : {"IRT", "IRR", "USD", "IRT"}) {
        Json moves = Json::array();
        for (int i = 0; i < 400; ++i) {
            const double amount = double(std::int64_t(draw() % 2000000) - 1000000) / 100.0;
            const QString date = QStringLiteral("%1/%2/%3")
                                     .arg(1402 + int(draw() % 3))
                                     .arg(1 + int(draw() % 12), 2, 10, QLatin1Char('0'))
                                     .arg(1 + int(draw() % 29), 2, 10, QLatin1Char('0'));
            moves.push_back(movement(types[draw() % 8], amount, date.toUtf8().constData()));
        }
        accounts.push_back(moneyAccount(currency, double(draw() % 100000), std::move(moves)));
    }
    const std::pair<JalaliDate, JalaliDate> periods[] = {
        {{1403, 1, 1}, {1403, 12, 30}}, {{1402, 6, 15}, {1402, 6, 15}}, {{1400, 1, 1}, {1401, 12, 29}},
        {{1404, 7, 1}, {1405, 1, 1}},   {{1402, 1, 1}, {1404, 12, 29}},
    };
    for (const auto& [first, last] : periods) {
        SCOPED_TRACE(testing::Message() << first << " - " << last);
        CurrencyConverter converter(QStringLiteral("IRT"), TomanRates{{"USD", 61000}});
        const CashFlowSummary got = computeCashFlow(accounts, days(first, last), converter);
        const Decimal expected = DecimalMath::decOf(got.opening()) + DecimalMath::decOf(got.totalIn()) -
                                 DecimalMath::decOf(got.totalOut());
        EXPECT_EQ(expected, DecimalMath::decOf(got.closing()));
    }
}

TEST(CashFlow, CashMovedByEachDocument) {
    const Json accounts = Json::array({
        moneyAccount("IRT", 100,
                     Json::array({movement("receipt", 500, "1403/01/05", "RCV_1"),
                                  movement("deposit", 90, "1403/01/05"),
                                  movement("check-clear", 3000, "1403/01/06", "CHK_1"),
                                  movement("check-return", -3000, "1403/01/09", "CHK_1#return"),
                                  movement("check-clear", 700, "1403/01/06", "CHK_2"),
                                  movement("expense", -40, "1403/01/07", "EXP_1")})),
        moneyAccount("USD", 0, Json::array({movement("receipt", 0.5, "1403/01/05", "RCV_1")})),
    });
    CurrencyConverter converter(QStringLiteral("IRT"), TomanRates{{"USD", 60000}});
    const CashEffects got = _cashEffectsByRef(accounts, converter);
    // A cheque cleared and then returned moved nothing; hand entries are no document.
    const CashEffects expected = {{"RCV_1", 30500}, {"CHK_1", 0}, {"CHK_2", 700}, {"EXP_1", -40}};
    EXPECT_EQ(got, expected);
}

class CashFlowBooks : public BooksFixture {};

TEST_F(CashFlowBooks, ReadsTheBankAccountsAndTheCashBoxes) {
    const LocalZone tehran("Asia/Tehran");
    Json box = moneyAccount("IRT", 1, Json::array({movement("payment", -2, "1403/01/05", "PAY_1")}));
    box["Tag"] = "CSH_1";
    await(Database::bankCTRL().write(
        QStringLiteral("BanksList"),
        Json::array(
            {moneyAccount("IRT", 10, Json::array({movement("receipt", 5, "1403/01/05", "RCV_1")}))})));
    await(Database::sandoghCTRL().write(QStringLiteral("SandoghList"), Json::array({box})));
    const ReportPeriod farvardin = days({1403, 1, 1}, {1403, 1, 31});
    CurrencyConverter converter;
    const CashFlowSummary got = computeCashFlow(converter, farvardin.from, farvardin.to);
    EXPECT_EQ(got.opening(), 11);
    EXPECT_EQ(got.closing(), 14);
    EXPECT_EQ(got.inflows(), (Flows{{"دریافت", 5}}));
    EXPECT_EQ(got.outflows(), (Flows{{"پرداخت", 2}}));
    EXPECT_EQ(_cashEffectsByRef(converter), (CashEffects{{"RCV_1", 5}, {"PAY_1", -2}}));
}
