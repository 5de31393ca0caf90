#include "reports/FinancialPosition.h"

#include "core/Database.h"
#include "rates/CurrencyConverter.h"
#include "reports/PersonBalances.h"
#include "support/Await.h"
#include "support/BooksFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace FinancialPositionService;

namespace positiontest {

Json person(const char* tag, const char* name, const char* family = nullptr) {
    Json p = Json::object();
    if (tag) p["Tag"] = tag;
    p["Name"] = name;
    if (family) p["Family"] = family;
    return p;
}

// A voucher as the voucher form stores it; status nullptr: no "checkStatus".
Json voucher(const char* tag, const char* kind, const char* personTag, const char* price,
             const char* status = nullptr) {
    Json v = Json::object();
    v["voucherTag"] = tag;
    v["voucherType"] = kind;
    v["price"] = price;
    v["moneyUnit"] = "IRT";
    v["personTag"] = personTag;
    if (status) v["checkStatus"] = status;
    return v;
}

// The payment that passes a received cheque on.
Json endorsement(const char* tag, const char* personTag, const char* price) {
    Json v = voucher(tag, "Check", personTag, price, "");
    v["endorsement"] = true;
    return v;
}

Json invoice(const char* buyer, double value) {
    Json i = Json::object();
    i["BuyerTag"] = buyer;
    i["FinalValue"] = value;
    i["FactorMoneyUnit"] = "IRT";
    return i;
}

Json account(const char* name, const char* currency, double opening, std::vector<double> moves,
             const char* kind = "bank") {
    Json a = Json::object();
    a["Tag"] = std::string("ACC_") + name;
    a["Name"] = name;
    a["Currency"] = currency;
    a["OpeningBalance"] = opening;
    Json list = Json::array();
    for (double amount : moves)
        list.push_back(Json::object({{"Type", "deposit"}, {"Amount", amount}}));
    a["Movements"] = std::move(list);
    a["_kind"] = kind;
    return a;
}

Json good(Json fields, double price) {
    Json p = std::move(fields);
    p["PurchasePrices"] =
        Json::array({Json::object({{"Amount", price}, {"Currency", "IRT"}, {"IsDefault", true}})});
    return p;
}

Json move(const char* mode, double quantity) {
    return Json::object({{"mode", mode}, {"quantity", quantity}});
}

QStringList namesOf(const std::vector<PartyBalance>& parties) {
    QStringList names;
    for (const PartyBalance& party : parties)
        names << party.name;
    return names;
}

const QString kPositionStockNote = QStringLiteral("ارزش موجودی انبار با «قیمت خرید پیش‌فرض» هر کالا برآورد "
                                                  "شده است.");
const QString kPositionChequeNote = QStringLiteral("چک دریافتی وصول‌نشده دارایی است و چک پرداختی "
                                                   "وصول‌نشده بدهی؛ بدهی یا طلب "
                                                   "شخص در همان لحظه ثبت چک تسویه شده است، پس دوباره شمرده "
                                                   "نمی‌شود.");

} // namespace positiontest

using namespace positiontest;

TEST(FinancialPositionFigures, SmallBooks) {
    struct Expect {
        double receivables = 0, payables = 0, chequesReceivable = 0, chequesPayable = 0, inventory = 0,
               vatBalance = 0, cash = 0, totalAssets = 0, totalLiabilities = 0;
        QStringList debtors{}, creditors{};
    };
    struct Case {
        const char* name;
        const char* target = "IRT";
        Json persons = Json::array();
        std::map<std::string, double> balances{}; // by tag
        Json receipts = Json::array();
        Json payments = Json::array();
        Json accounts = Json::array();
        Json products = Json::array();
        double vat = 0;
        Expect expect{};
    };
    const Case cases[] = {
        {.name = "no records"},
        {.name = "half a toman either way is settled",
         .persons = Json::array({person("A", "الف"), person("B", "ب"), person("C", "ج")}),
         .balances = {{"A", 0.5}, {"B", -0.5}, {"C", 1}},
         .expect = {.receivables = 1, .totalAssets = 1, .debtors = {"ج"}}},
        {.name = "a cent is the step of the dollar",
         .target = "USD",
         .persons = Json::array({person("A", "الف"), person("B", "ب"), person("C", "ج")}),
         .balances = {{"A", 0.005}, {"B", 0.01}, {"C", -0.01}},
         .expect = {.receivables = 0.01,
                    .payables = 0.01,
                    .totalAssets = 0.01,
                    .totalLiabilities = 0.01,
                    .debtors = {"ب"},
                    .creditors = {"ج"}}},
        {.name = "largest first, ties in list order, names trimmed",
         .persons = Json::array({person("A", "علی", "رضایی"), person("B", "", "کریمی"), person("C", "سارا"),
                                 person("D", "د"), person("E", "ه"), person("F", "و")}),
         .balances = {{"A", 100}, {"B", 300}, {"C", 100}, {"D", -50}, {"E", -500}, {"F", -50}},
         .expect = {.receivables = 500,
                    .payables = 600,
                    .totalAssets = 500,
                    .totalLiabilities = 600,
                    .debtors = {"کریمی", "علی رضایی", "سارا"},
                    .creditors = {"ه", "د", "و"}}},
        {.name = "only cheques still pending, never an endorsement payment",
         .receipts = Json::array(
             {voucher("R1", "Check", "A", "۳,۰۰۰", "pending"), voucher("R2", "Check", "A", "1,000"),
              voucher("R3", "Check", "A", "5000", "cleared"), voucher("R4", "Check", "A", "700", "bounced"),
              voucher("R5", "Check", "A", "800", "void"), voucher("R6", "Check", "A", "900", "endorsed"),
              voucher("R7", "Cash", "A", "10000")}),
         .payments = Json::array({voucher("P1", "Check", "B", "2000", "pending"),
                                  endorsement("P2", "B", "900"), voucher("P3", "Transfer", "B", "400")}),
         .expect = {.chequesReceivable = 4000,
                    .chequesPayable = 2000,
                    .totalAssets = 4000,
                    .totalLiabilities = 2000}},
        {.name = "VAT owed is a liability",
         .vat = 500,
         .expect = {.vatBalance = 500, .totalLiabilities = 500}},
        {.name = "a VAT credit is an asset", .vat = -500, .expect = {.vatBalance = -500, .totalAssets = 500}},
        {.name = "VAT below a toman is none", .vat = 0.4},
        {.name = "stock above zero at its default price",
         .products = Json::array(
             {good(Json::object({{"BaseStock", 2}, {"Exchange", Json::array({move("AccBuy", 3)})}}), 100),
              good(Json::object({{"BaseStock", 1}, {"Exchange", Json::array({move("AccSell", 4)})}}), 100),
              good(Json::object({{"Type", "service"}, {"BaseStock", 5}}), 100),
              good(Json::object({{"TrackStock", false}, {"BaseStock", 5}}), 100),
              Json::object({{"BaseStock", 5}, {"PurchasePrices", Json::array()}})}),
         .expect = {.inventory = 500, .totalAssets = 500}},
        {.name = "accounts in their currencies",
         .accounts =
             Json::array({account("ملت", "IRT", 1000, {500, -200}), account("صندوق", "USD", 2, {}, "cash")}),
         .expect = {.cash = 101300, .totalAssets = 101300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CurrencyConverter converter(QString::fromLatin1(c.target), TomanRates{{"USD", 50000}});
        const PersonBalanceOf balanceOf = [&c](JsonView p, CurrencyConverter&) {
            const auto found = c.balances.find(std::string(p["Tag"].text()));
            return found == c.balances.end() ? 0.0 : found->second;
        };
        const PositionBooks books{c.persons, c.receipts, c.payments, c.accounts, c.products};
        const FinancialPosition got =
            computeFinancialPosition(books, balanceOf, DecimalMath::decOf(c.vat), converter);
        const Expect& e = c.expect;
        EXPECT_DOUBLE_EQ(got.receivables(), e.receivables);
        EXPECT_DOUBLE_EQ(got.payables(), e.payables);
        EXPECT_EQ(got.chequesReceivable(), e.chequesReceivable);
        EXPECT_EQ(got.chequesPayable(), e.chequesPayable);
        EXPECT_EQ(got.inventory(), e.inventory);
        EXPECT_EQ(got.vatBalance(), e.vatBalance);
        EXPECT_EQ(got.cash(), e.cash);
        EXPECT_DOUBLE_EQ(got.totalAssets(), e.totalAssets);
        EXPECT_DOUBLE_EQ(got.totalLiabilities(), e.totalLiabilities);
        EXPECT_DOUBLE_EQ(got.equity(), e.totalAssets - e.totalLiabilities);
        EXPECT_EQ(namesOf(got.debtors()), e.debtors);
        EXPECT_EQ(namesOf(got.creditors()), e.creditors);
        EXPECT_EQ(got.currency(), QString::fromLatin1(c.target));
        ASSERT_GE(got.notes().size(), 2);
        EXPECT_EQ(got.notes().mid(got.notes().size() - 2),
                  QStringList({kPositionStockNote, kPositionChequeNote}));
    }
}

TEST(FinancialPositionFigures, TheConvertersNotesComeFirst) {
    CurrencyConverter converter(QStringLiteral("IRT"), TomanRates{{"USD", 50000}});
    const Json accounts = Json::array({account("a", "USD", 1, {}), account("b", "EUR", 5, {})});
    const FinancialPosition got =
        computeFinancialPosition(PositionBooks{.accounts = accounts}, {}, Decimal(), converter);
    EXPECT_EQ(got.notes(), converter.notes() + QStringList({kPositionStockNote, kPositionChequeNote}));
    EXPECT_EQ(got.notes().size(), 4); // the rate used, the euro left out, the two fixed
    EXPECT_EQ(got.cash(), 50000);
}

TEST(FinancialPositionFigures, AccountsKeepTheirFieldsButNotTheirMovements) {
    CurrencyConverter converter(QStringLiteral("IRT"), TomanRates{{"USD", 50000}});
    const Json accounts =
        Json::array({account("ملت", "IRT", 10, {5}), account("صندوق", "USD", 1.5, {0.25}, "cash")});
    const Json got = accountsWithBalances(accounts, converter);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0]["Name"], "ملت");
    EXPECT_EQ(got[0]["_balance"], 15.0);
    EXPECT_EQ(got[0]["_balanceOriginal"], 15.0);
    EXPECT_EQ(got[1]["_kind"], "cash");
    EXPECT_EQ(got[1]["_balance"], 87500.0);
    EXPECT_EQ(got[1]["_balanceOriginal"], 1.75);
    EXPECT_FALSE(got[0].contains("Movements"));
}

// Older records keep no "BaseStock": their "Stock" already counts every
// "Exchange" entry, which must not be added a second time.
TEST(FinancialPositionFigures, AProductWithoutABaseCountsAsTheSameProductWithIt) {
    const Json entries = Json::array({move("AccBuy", 5), move("AccSell", 3), move("AccSellReturn", 1.5),
                                      move("AccBuyReturn", 0.5), move("Transfer", 100)});
    const Json withBase = good(Json::object({{"BaseStock", 10}, {"Stock", 13}, {"Exchange", entries}}), 40);
    const Json withoutBase = good(Json::object({{"Stock", 13}, {"Exchange", entries}}), 40);
    EXPECT_EQ(currentStockOf(withBase), 13);
    EXPECT_EQ(currentStockOf(withoutBase), 13);
    CurrencyConverter a;
    CurrencyConverter b;
    EXPECT_EQ(inventoryValue(Json::array({withBase}), a), 520);
    EXPECT_EQ(inventoryValue(Json::array({withoutBase}), b), 520);
    EXPECT_EQ(
        currentStockOf(Json::object({{"BaseStock", 0.1}, {"Exchange", Json::array({move("AccBuy", 0.2)})}})),
        0.3);
}

// The open books, with balances from the balance index.
class FinancialPositionBooks : public BooksFixture {
  protected:
    static void set(DataController& controller, const char* key, Json list) {
        await(controller.write(QString::fromLatin1(key), std::move(list)));
    }
};

TEST_F(FinancialPositionBooks, BouncedAndVoidChequesKeepTheDebtAndAnEndorsedOneCounts) {
    set(Database::personCTRL(), "PersonsList",
        Json::array({person(nullptr, "بی‌برچسب"), person("P1", "یک"), person("P2", "دو"),
                     person("P3", "سه"), person("P4", "چهار"), person("P5", "پنج"), person("P6", "شش")}));
    Json persons = Database::personCTRL().get("PersonsList");
    persons[0]["StartBalance"] = 9999;
    persons[1]["StartBalance"] = 1000;
    set(Database::personCTRL(), "PersonsList", persons);
    // P1's sale carries 250 of VAT, within its total.
    Json taxed = invoice("P1", 5000);
    taxed["TaxValue"] = 250;
    taxed["CreateDate"] = 1000;
    set(Database::sellCTRL(), "AccSellFactorsList",
        Json::array({taxed, invoice("P2", 5000), invoice("P3", 3000), invoice("P4", 2000), invoice("P6", 1000)}));
    set(Database::buyCTRL(), "AccBuyFactorsList", Json::array({invoice("P5", 2000)}));
    set(Database::transferCTRL(), "ReceiptList",
        Json::array({voucher("R1", "Cash", "P1", "2,000"), voucher("R2", "Check", "P2", "5000", "bounced"),
                     voucher("R3", "Check", "P3", "3000", "void"),
                     voucher("R4", "Check", "P4", "2000", "endorsed"),
                     voucher("R6", "Check", "P6", "1000", "pending")}));
    set(Database::transferCTRL(), "PaymentList", Json::array({endorsement("E1", "P5", "2000")}));
    set(Database::bankCTRL(), "BanksList", Json::array({account("ملت", "IRT", 700, {300})}));

    PersonBalanceIndex index;
    CurrencyConverter converter;
    const FinancialPosition got = computeFinancialPosition(converter, &index);

    // P1: 1,000 + 5,000 − 2,000. P2 and P3 still owe all; P4 and P5 are settled
    // by the endorsed cheque and its payment; P6's pending cheque settled him.
    ASSERT_EQ(got.debtors().size(), 3u);
    EXPECT_EQ(namesOf(got.debtors()), (QStringList{"دو", "یک", "سه"}));
    EXPECT_EQ(got.debtors()[0].balance, 5000);
    EXPECT_EQ(got.debtors()[1].balance, 4000);
    EXPECT_EQ(got.debtors()[2].balance, 3000);
    EXPECT_TRUE(got.creditors().empty());
    EXPECT_EQ(got.receivables(), 12000);
    EXPECT_EQ(got.chequesReceivable(), 1000);
    EXPECT_EQ(got.chequesPayable(), 0);
    EXPECT_EQ(got.cash(), 1000);
    EXPECT_EQ(got.vatBalance(), 250);
    EXPECT_EQ(got.totalAssets(), 14000);
    EXPECT_EQ(got.totalLiabilities(), 250);
    EXPECT_EQ(got.equity(), 13750);

    // The balances are the ones every other reader of a person's balance gives.
    for (const Json& p : Database::personCTRL().get("PersonsList")) {
        CurrencyConverter a;
        CurrencyConverter b;
        EXPECT_EQ(index.balance(p, a), personBalance(p, b)) << p.dump();
    }
    // Without an index: one of its own, the same figures.
    CurrencyConverter again;
    const FinancialPosition plain = computeFinancialPosition(again);
    EXPECT_EQ(namesOf(plain.debtors()), namesOf(got.debtors()));
    EXPECT_EQ(plain.vatBalance(), 250);
    EXPECT_EQ(plain.totalAssets(), 14000);
}

TEST_F(FinancialPositionBooks, StockOfTheOpenBooks) {
    set(Database::productCTRL(), "ProductsList",
        Json::array(
            {good(Json::object({{"Stock", 4}, {"Exchange", Json::array({move("AccBuy", 4)})}}), 25),
             good(Json::object(
                      {{"BaseStock", 1}, {"Stock", 5}, {"Exchange", Json::array({move("AccBuy", 4)})}}),
                  25)}));
    CurrencyConverter converter;
    EXPECT_EQ(inventoryValue(converter), 225);
}
