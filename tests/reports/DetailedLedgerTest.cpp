#include "reports/DetailedLedger.h"

#include "accounts/AccountConfig.h"
#include "core/Database.h"
#include "platform/testing/FakeClock.h"
#include "rates/CurrencyConverter.h"
#include "reports/FinancialPosition.h"
#include "support/Await.h"
#include "support/BooksFixture.h"
#include "support/LocalZone.h"
#include "vouchers/CheckEngine.h"
#include "vouchers/VoucherRecords.h"

#include <gtest/gtest.h>

using namespace FinancialPositionService;

namespace ledgertest {

qint64 dayStart(const char* date) {
    return *JalaliDates::dayStartMs(QString::fromUtf8(date));
}

Json invoiceAt(qint64 at, int id, const char* buyerKey, const char* buyer, double value) {
    Json i = Json::object();
    i["ID"] = id;
    i["CreateDate"] = at;
    if (buyerKey) i[buyerKey] = buyer;
    i["FinalValue"] = value;
    i["FactorMoneyUnit"] = "IRT";
    return i;
}

Json voucherOn(const char* date, int id, const char* tag, const char* kind, const char* person,
               const char* price, const char* status = nullptr) {
    Json v = Json::object();
    v["ID"] = id;
    v["voucherTag"] = tag;
    v["voucherType"] = kind;
    v["date"] = date;
    v["price"] = price;
    v["moneyUnit"] = "IRT";
    v["personName"] = person;
    v["bank"] = "ملت";
    if (status) v["checkStatus"] = status;
    return v;
}

Json expenseOn(const char* date, int id, const char* tag, double amount) {
    Json e = Json::object();
    e["Tag"] = tag;
    e["ID"] = id;
    e["Date"] = date;
    e["CategoryName"] = "اجاره";
    e["ItemName"] = "دفتر";
    e["Note"] = "خرداد";
    e["SourceName"] = "صندوق";
    e["Amount"] = amount;
    e["Currency"] = "IRT";
    return e;
}

Json bankWith(Json moves) {
    Json a = Json::object();
    a["Tag"] = "BNK_1";
    a["Currency"] = "IRT";
    a["OpeningBalance"] = 0;
    a["Movements"] = std::move(moves);
    return a;
}

Json moneyMove(double amount, const char* ref) {
    return Json::object({{"Type", "receipt"}, {"Amount", amount}, {"RefTag", ref}});
}

// One of every kind in the third month of 1403, a few outside it.
struct SampleLedger {
    Json sell = Json::array({invoiceAt(dayStart("1403/03/10") + 3600000, 12, "BuyerName", "علی", 1000)});
    Json sellReturns = Json::array({invoiceAt(dayStart("1403/03/10") + 3600000, 3, "Buyer", "رضا", 400)});
    Json buy = Json::array({invoiceAt(dayStart("1403/03/11"), 7, "BuyerName", "فروشگاه ۱۲", 5000),
                            invoiceAt(0, 8, "BuyerName", "بی‌تاریخ", 1)});
    Json buyReturns = Json::array({invoiceAt(dayStart("1403/02/31"), 9, "BuyerName", "پیش‌تر", 70)});
    Json receipts = Json::array({voucherOn("1403/03/10", 5, "RCV_5", "Cash", "مینا", "2,500"),
                                 voucherOn("1403/03/15", 6, "CHK_6", "Check", "سارا", "۳,۰۰۰", "pending"),
                                 voucherOn("1403/04/01", 10, "RCV_10", "POS", "بعدی", "1")});
    Json payments = Json::array({voucherOn("1403/03/20", 9, "CHK_9", "Check", "نادر", "4000", "cleared")});
    Json expenses = Json::array({expenseOn("1403/03/10", 2, "EXP_2", 800)});
    Json accounts = Json::array({bankWith(Json::array({moneyMove(2500, "RCV_5"), moneyMove(-4000, "CHK_9"),
                                                       moneyMove(-800, "EXP_2"), moneyMove(99, "")}))});

    SampleLedger() {
        // Passed on to another person: the received cheque is the document.
        Json endorsement = voucherOn("1403/03/21", 11, "PAY_11", "Check", "کاوه", "3000", "");
        endorsement["endorsement"] = true;
        payments.push_back(endorsement);
        // A date that does not read: its creation moment counts.
        Json undated = voucherOn("1403/3/xx", 13, "RCV_13", "Transfer", "بی‌تاریخ", "60");
        undated["CreatedAt"] = dayStart("1403/03/25") + 1;
        receipts.push_back(undated);
    }
    LedgerBooks view() const {
        return {sell, sellReturns, buy, buyReturns, receipts, payments, expenses, accounts};
    }
};

QStringList idsOf(const std::vector<LedgerEntry>& entries) {
    QStringList ids;
    for (const LedgerEntry& entry : entries)
        ids << entry.id;
    return ids;
}

} // namespace ledgertest

using namespace ledgertest;

TEST(DetailedLedger, SearchAndKinds) {
    const LocalZone tehran("Asia/Tehran");
    const SampleLedger books;
    const ReportPeriod khordad = *ReportPeriod::ofDays({1403, 3, 1}, {1403, 3, 31});
    struct Case {
        const char* name;
        const char* search;
        LedgerKinds kinds;
        QStringList ids;
    };
    const Case cases[] = {
        {"everything of the period, newest first", "", {}, {"13", "9", "6", "7", "12", "3", "5", "2"}},
        {"blanks around the text", "  مینا  ", {}, {"5"}},
        {"Latin digits find Persian ones", "12", {}, {"7", "12"}},
        {"Persian digits find Latin ones", "۱۲", {}, {"7", "12"}},
        {"the title", "چک", {}, {"9", "6"}},
        {"the cheque's status", "در جریان", {}, {"6"}},
        {"the source", "صندوق", {}, {"2"}},
        {"an amount is not searched", "2,500", {}, {}},
        {"a date is not searched", "1403/03", {}, {}},
        {"only expenses", "", {LedgerKind::expense}, {"2"}},
        {"kinds and text together", "ملت", {LedgerKind::receipt, LedgerKind::checkIssued}, {"13", "9", "5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CurrencyConverter converter;
        EXPECT_EQ(idsOf(buildDetailedLedger(books.view(), khordad, QString::fromUtf8(c.search), c.kinds,
                                            converter)),
                  c.ids);
    }
}

TEST(DetailedLedger, WhatEachEntryHolds) {
    const LocalZone tehran("Asia/Tehran");
    const SampleLedger books;
    const ReportPeriod khordad = *ReportPeriod::ofDays({1403, 3, 1}, {1403, 3, 31});
    CurrencyConverter converter;
    const std::vector<LedgerEntry> got = buildDetailedLedger(books.view(), khordad, QString(), {}, converter);
    ASSERT_EQ(got.size(), 8u);
    const auto entry = [&got](const char* id) {
        for (const LedgerEntry& e : got)
            if (e.id == QLatin1String(id)) return e;
        return LedgerEntry{};
    };
    const LedgerEntry sell = entry("12");
    EXPECT_EQ(sell.kind, LedgerKind::sellInvoice);
    EXPECT_EQ(sell.title, "فاکتور فروش");
    EXPECT_EQ(sell.party, "علی");
    EXPECT_EQ(sell.date, "1403/03/10");
    EXPECT_EQ(sell.amount, 1000);
    EXPECT_EQ(sell.cash, 0);
    EXPECT_EQ(entry("3").party, "رضا"); // an older record's "Buyer"
    const LedgerEntry cash = entry("5");
    EXPECT_EQ(cash.title, "دریافت");
    EXPECT_EQ(cash.source, "ملت");
    EXPECT_EQ(cash.amount, 2500);
    EXPECT_EQ(cash.cash, 2500);
    const LedgerEntry pending = entry("6");
    EXPECT_EQ(pending.kind, LedgerKind::checkReceived);
    EXPECT_EQ(pending.title, "چک دریافتی — در جریان");
    EXPECT_EQ(pending.amount, 3000);
    EXPECT_EQ(pending.cash, 0);
    const LedgerEntry issued = entry("9");
    EXPECT_EQ(issued.title, "چک پرداختی — وصول شده");
    EXPECT_EQ(issued.cash, -4000);
    const LedgerEntry expense = entry("2");
    EXPECT_EQ(expense.title, "اجاره — دفتر");
    EXPECT_EQ(expense.party, "خرداد");
    EXPECT_EQ(expense.source, "صندوق");
    EXPECT_EQ(expense.cash, -800);
    EXPECT_EQ(entry("13").date, "1403/03/25");
}

TEST(DetailedLedger, DocumentsOfOneMomentKeepTheirKindsOrder) {
    const LocalZone tehran("Asia/Tehran");
    const qint64 at = dayStart("1403/03/10");
    const Json one = Json::array({invoiceAt(at, 1, "BuyerName", "x", 1)});
    const Json expenses = Json::array({expenseOn("1403/03/10", 7, "EXP_7", 1)});
    const Json receipts = Json::array({voucherOn("1403/03/10", 5, "R", "Cash", "x", "1")});
    const Json payments = Json::array({voucherOn("1403/03/10", 6, "P", "Cash", "x", "1")});
    Json sellReturns = one, buy = one, buyReturns = one;
    sellReturns[0]["ID"] = 2;
    buy[0]["ID"] = 3;
    buyReturns[0]["ID"] = 4;
    const Json noAccounts = Json::array();
    const LedgerBooks books{one, sellReturns, buy, buyReturns, receipts, payments, expenses, noAccounts};
    CurrencyConverter converter;
    const std::vector<LedgerEntry> got =
        buildDetailedLedger(books, ReportPeriod{at, at}, QString(), {}, converter);
    EXPECT_EQ(idsOf(got), (QStringList{"1", "2", "3", "4", "5", "6", "7"}));
}

TEST(DetailedLedger, ACheckClearedThenReturnedMovedNoCash) {
    const LocalZone tehran("Asia/Tehran");
    SampleLedger books;
    books.accounts =
        Json::array({bankWith(Json::array({moneyMove(3000, "CHK_6"), moneyMove(-3000, "CHK_6#return")}))});
    books.receipts[1]["checkStatus"] = "bounced";
    CurrencyConverter converter;
    const std::vector<LedgerEntry> got =
        buildDetailedLedger(books.view(), *ReportPeriod::ofDays({1403, 3, 1}, {1403, 3, 31}), QString(),
                            {LedgerKind::checkReceived}, converter);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].title, "چک دریافتی — برگشت خورده");
    EXPECT_EQ(got[0].cash, 0);
}

TEST(DetailedLedger, SummaryPerKind) {
    EXPECT_TRUE(summariseLedger({}).empty());
    LedgerEntry receipt;
    receipt.kind = LedgerKind::receipt;
    receipt.amount = 0.1;
    receipt.cash = 0.1;
    LedgerEntry other = receipt;
    other.amount = 0.2;
    other.cash = 0;
    const auto onlyReceipts = summariseLedger({receipt, other});
    ASSERT_EQ(onlyReceipts.size(), 1u);
    EXPECT_EQ(onlyReceipts.begin()->first, LedgerKind::receipt);
    EXPECT_EQ(onlyReceipts.begin()->second.count, 2);
    EXPECT_EQ(onlyReceipts.begin()->second.amount, 0.3);
    EXPECT_EQ(onlyReceipts.begin()->second.cash, 0.1);

    LedgerEntry expense;
    expense.kind = LedgerKind::expense;
    LedgerEntry sell;
    sell.kind = LedgerKind::sellInvoice;
    const auto mixed = summariseLedger({expense, receipt, sell});
    std::vector<LedgerKind> kinds;
    for (const auto& [kind, summary] : mixed)
        kinds.push_back(kind);
    EXPECT_EQ(kinds,
              (std::vector<LedgerKind>{LedgerKind::sellInvoice, LedgerKind::receipt, LedgerKind::expense}));
}

TEST(DetailedLedger, KindLabelsAndJalaliDates) {
    QStringList labels;
    for (LedgerKind kind : ledgerKinds)
        labels << label(kind);
    EXPECT_EQ(labels, (QStringList{"فاکتور فروش", "برگشت از فروش", "فاکتور خرید", "برگشت از خرید", "دریافت",
                                   "پرداخت", "هزینه", "چک دریافتی", "چک پرداختی"}));
    const LocalZone tehran("Asia/Tehran");
    EXPECT_EQ(_jalaliLabel(dayStart("1403/05/09")), "1403/05/09");
    EXPECT_EQ(_jalaliLabel(dayStart("1403/05/10") - 1), "1403/05/09");
    // The day whose midnight the clock skipped.
    EXPECT_EQ(_jalaliLabel(dayStart("1399/01/02")), "1399/01/02");
    EXPECT_EQ(_jalaliLabel(dayStart("1403/12/30")), "1403/12/30");
}

// Real books: a received cheque cleared into the bank and then returned by
// the cheque book, against a sale to the same person.
class DetailedLedgerBooks : public BooksFixture {
  protected:
    FakeClock clock{QDateTime(QDate(2026, 3, 1), QTime(10, 0))};
};

TEST_F(DetailedLedgerBooks, AReturnedChequeMovedNoCashAndKeepsTheDebt) {
    await(Database::databaseInit(QStringLiteral("+989121234567")));
    Json bank = bankWith(Json::array());
    bank["Name"] = "ملت";
    bank["ID"] = 1;
    ASSERT_TRUE(await(AccountConfig::banks().persist(Json::array({bank}))).isStored());
    Json person = Json::object({{"Tag", "PRS_1"}, {"Name", "رضا"}});
    ASSERT_TRUE(
        await(Database::personCTRL().write(QStringLiteral("PersonsList"), Json::array({person}))).isStored());
    Json sale = invoiceAt(dayStart("1404/12/05"), 1, "BuyerName", "رضا", 5000);
    sale["BuyerTag"] = "PRS_1";
    ASSERT_TRUE(await(Database::sellCTRL().write(QStringLiteral("AccSellFactorsList"), Json::array({sale})))
                    .isStored());

    Vouchers::VoucherFields fields;
    fields.voucherType = QStringLiteral("Check");
    fields.date = QStringLiteral("1404/12/20");
    fields.price = QStringLiteral("5,000");
    fields.personName = QStringLiteral("رضا");
    fields.personTag = QStringLiteral("PRS_1");
    const Json cheque = Vouchers::newFormVoucher(1, QStringLiteral("CHK_1"), QStringLiteral("Receipt"),
                                                 fields, clock.nowMillis());
    ASSERT_TRUE(await(Database::transferCTRL().write(QStringLiteral("ReceiptList"), Json::array({cheque})))
                    .isStored());

    const ReportPeriod esfand = *ReportPeriod::ofDays({1404, 12, 1}, {1404, 12, 29});
    const auto chequeEntry = [&] {
        CurrencyConverter converter;
        const std::vector<LedgerEntry> got =
            buildDetailedLedger(converter, esfand.from, esfand.to, QString(), {LedgerKind::checkReceived});
        return got.size() == 1 ? got[0] : LedgerEntry{};
    };
    const auto position = [] {
        CurrencyConverter converter;
        return computeFinancialPosition(converter);
    };
    EXPECT_EQ(chequeEntry().cash, 0);
    EXPECT_EQ(position().chequesReceivable(), 5000);
    EXPECT_TRUE(position().debtors().empty());

    ASSERT_TRUE(
        await(CheckEngine::clearCheck(QStringLiteral("BNK_1"), cheque, QStringLiteral("1404/12/20"))).ok);
    EXPECT_EQ(chequeEntry().cash, 5000);
    EXPECT_EQ(position().cash(), 5000);
    EXPECT_EQ(position().chequesReceivable(), 0);

    ASSERT_TRUE(await(CheckEngine::returnCheck(Database::transferCTRL().get("ReceiptList")[0],
                                               QStringLiteral("1404/12/22")))
                    .ok);
    const LedgerEntry returned = chequeEntry();
    EXPECT_EQ(returned.title, "چک دریافتی — برگشت خورده");
    EXPECT_EQ(returned.cash, 0);
    const FinancialPosition after = position();
    EXPECT_EQ(after.cash(), 0);
    EXPECT_EQ(after.chequesReceivable(), 0);
    ASSERT_EQ(after.debtors().size(), 1u);
    EXPECT_EQ(after.debtors()[0].balance, 5000);
}
