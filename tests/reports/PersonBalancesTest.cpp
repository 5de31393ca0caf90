#include "reports/PersonBalances.h"

#include "PersonBalanceBooks.h"
#include "rates/CurrencyConverter.h"
#include "support/Await.h"
#include "support/BooksFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class PersonBalancesTest : public BooksFixture {
  protected:
    PersonBalanceBooks::Books books = PersonBalanceBooks::make(150, 2500, 1500);

    void SetUp() override {
        BooksFixture::SetUp();
        // No books are open: the controllers hold what is set.
        set(Database::sellCTRL(), "AccSellFactorsList", books.sell);
        set(Database::buyCTRL(), "AccBuyFactorsList", books.buy);
        set(Database::sellCTRL(), "AccSellReturnFactorsList", books.sellReturn);
        set(Database::buyCTRL(), "AccBuyReturnFactorsList", books.buyReturn);
        set(Database::transferCTRL(), "ReceiptList", books.receipts);
        set(Database::transferCTRL(), "PaymentList", books.payments);
    }
    static void set(DataController& controller, const char* key, Json list) {
        await(controller.write(QString::fromLatin1(key), std::move(list)));
    }
    static Json list(DataController& controller, const char* key) { return controller.get(key); }

    // Every person, in toman (exact), in rial (exact) and in dollars.
    void agree(PersonBalanceIndex& index, const char* when) {
        const TomanRates rates{{"USD", 61234.5}};
        for (const char* target : {"IRT", "IRR", "USD"}) {
            for (const Json& person : books.persons) {
                CurrencyConverter scratch(QString::fromLatin1(target), rates);
                CurrencyConverter indexed(QString::fromLatin1(target), rates);
                const double expected = FinancialPositionService::personBalance(person, scratch);
                const double got = index.balance(person, indexed);
                if (std::string(target) == "USD")
                    ASSERT_NEAR(got, expected, 1e-9) << when << " " << person["Tag"];
                else
                    ASSERT_EQ(got, expected) << when << " " << target << " " << person["Tag"];
            }
        }
    }
};

TEST_F(PersonBalancesTest, TheIndexAnswersAsTheBooksDo) {
    PersonBalanceIndex index;
    agree(index, "built");

    // A buyer changed, through the writer's announcement.
    Json sell = list(Database::sellCTRL(), "AccSellFactorsList");
    const Json before = sell[3];
    sell[3]["BuyerTag"] = PersonBalanceBooks::personTag(1);
    set(Database::sellCTRL(), "AccSellFactorsList", sell);
    index.update("AccSellFactorsList", &before, &sell[3]);
    agree(index, "buyer changed");

    // An amount changed.
    Json receipts = list(Database::transferCTRL(), "ReceiptList");
    const Json oldReceipt = receipts[5];
    receipts[5]["price"] = "۱۲,۳۴۵.۵";
    receipts[5]["personTag"] = PersonBalanceBooks::personTag(2);
    set(Database::transferCTRL(), "ReceiptList", receipts);
    index.update("ReceiptList", &oldReceipt, &receipts[5]);
    agree(index, "amount changed");

    // A voucher removed.
    Json payments = list(Database::transferCTRL(), "PaymentList");
    const Json removed = payments[0];
    payments.erase(payments.begin());
    set(Database::transferCTRL(), "PaymentList", payments);
    index.update("PaymentList", &removed, nullptr);
    agree(index, "voucher removed");

    // A list reloaded whole, without any announcement.
    Json buy = list(Database::buyCTRL(), "AccBuyFactorsList");
    for (Json& invoice : buy) invoice["FinalValue"] = invoice["FinalValue"].get<double>() + 1;
    buy.erase(buy.begin() + 1);
    set(Database::buyCTRL(), "AccBuyFactorsList", buy);
    agree(index, "reloaded");
}

TEST_F(PersonBalancesTest, AnAnnouncementThatDoesNotMatchTheListIsNotTrusted) {
    PersonBalanceIndex index;
    // Two changes, one announced: the list is read again.
    Json sell = list(Database::sellCTRL(), "AccSellFactorsList");
    const Json before = sell[0];
    sell[0]["FinalValue"] = 1.0;
    sell[1]["FinalValue"] = 2.0;
    set(Database::sellCTRL(), "AccSellFactorsList", sell);
    Json partly = sell;
    partly[1]["FinalValue"] = 3.0;
    set(Database::sellCTRL(), "AccSellFactorsList", partly);
    index.update("AccSellFactorsList", &before, &sell[0]);
    agree(index, "two changes");
    // An announcement without a change (a refused write) is ignored.
    Json fake = partly[2];
    fake["FinalValue"] = 99999999.0;
    index.update("AccSellFactorsList", &partly[2], &fake);
    agree(index, "no change");
}

TEST_F(PersonBalancesTest, ThePersonWithoutATagAndTheHomeTotals) {
    PersonBalanceIndex index;
    CurrencyConverter converter;
    EXPECT_EQ(index.balance(Json::object(), converter), 0);
    EXPECT_EQ(FinancialPositionService::personBalance(Json::object(), converter), 0);

    Json persons = books.persons;
    const auto totals = index.totals(persons, converter);
    Decimal debtors;
    Decimal creditors;
    int settled = 0;
    for (const Json& person : persons) {
        CurrencyConverter scratch;
        const double value = FinancialPositionService::personBalance(person, scratch);
        if (std::fabs(value) < 1) ++settled;
        else if (value > 0) debtors = debtors + DecimalMath::decOf(value);
        else creditors = creditors - DecimalMath::decOf(value);
    }
    EXPECT_EQ(totals.debtors, debtors.toDouble());
    EXPECT_EQ(totals.creditors, creditors.toDouble());
    EXPECT_EQ(totals.debtorCount + totals.creditorCount + settled, int(persons.size()));
}

} // namespace
