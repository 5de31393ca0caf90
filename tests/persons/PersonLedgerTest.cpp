#include "persons/PersonLedger.h"

#include "rates/CurrencyConverter.h"
#include "storage/Jalali.h"
#include "reports/PersonBalances.h"
#include "support/Await.h"
#include "support/BooksFixture.h"

#include <gtest/gtest.h>

namespace {

std::int64_t at(int y, int m, int d, int hour = 12) {
    return Jalali::startOfDay(*Jalali::make(y, m, d)).toMSecsSinceEpoch() + hour * 3600000LL;
}

Json voucher(const char* tag, const char* personTag, Json price, const char* date, const char* unit = nullptr) {
    Json v = Json::object();
    v["voucherTag"] = tag;
    v["voucherType"] = "Cash";
    v["date"] = date;
    if (!price.is_null()) v["price"] = price;
    v["personTag"] = personTag;
    if (unit) v["moneyUnit"] = unit;
    return v;
}

Json invoice(const char* tag, const char* buyer, double value, std::int64_t created, const char* unit = nullptr) {
    Json v = Json::object();
    v["Tag"] = tag;
    v["ID"] = 3;
    v["BuyerTag"] = buyer;
    v["CreateDate"] = created;
    v["FinalValue"] = value;
    if (unit) v["FactorMoneyUnit"] = unit;
    v["Items"] = Json::array({Json::object({{"Product", "P"}, {"Quantity", 2}})});
    return v;
}

Json ledgerPerson(const char* tag, double opening, const char* unit = "IRT") {
    Json p = Json::object();
    p["Tag"] = tag;
    p["StartBalance"] = opening;
    p["StartBalanceCurrency"] = unit;
    return p;
}

class PersonLedgerTest : public BooksFixture {
  protected:
    // No books are open: the controllers hold what is set.
    void set(DataController& controller, const char* key, Json list) {
        await(controller.write(QString::fromLatin1(key), std::move(list)));
    }
    static std::vector<std::string> column(const PersonLedger::Ledger& ledger, const char* key) {
        std::vector<std::string> out;
        for (const Json& entry : ledger.entries) out.push_back(entry.contains(key) ? entry[key].dump() : "-");
        return out;
    }
    // The ledger's closing balance is what the persons list shows.
    static void agreesWithBalance(const Json& p, const PersonLedger::Ledger& ledger) {
        CurrencyConverter converter;
        EXPECT_EQ(FinancialPositionService::personBalance(p, converter), ledger.closing);
    }
};

TEST_F(PersonLedgerTest, WorkedCases) {
    set(Database::transferCTRL(), "ReceiptList", Json::array({voucher("R1", "A", "400", "1402/01/10")}));
    set(Database::sellCTRL(), "AccSellFactorsList", Json::array({invoice("S1", "A", 250, at(1402, 1, 15))}));
    set(Database::buyCTRL(), "AccBuyReturnFactorsList", Json::array({invoice("BR1", "B", 200, at(1402, 2, 1))}));
    struct Case {
        Json person;
        std::vector<std::string> kinds;
        std::vector<std::string> after;
        double closing;
        double debit;
        double credit;
    };
    const Case cases[] = {
        {ledgerPerson("A", 1000), {"\"receipt\"", "\"sell_invoice\""}, {"600.0", "850.0"}, 850, 1250, 400},
        {ledgerPerson("B", -500), {"\"buy_return\""}, {"-300.0"}, -300, 200, 500},
        {ledgerPerson("C", 0), {}, {}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        CurrencyConverter converter;
        const PersonLedger::Ledger ledger = PersonLedger::_buildLedger(c.person, converter);
        EXPECT_EQ(column(ledger, "type"), c.kinds);
        EXPECT_EQ(column(ledger, "balanceAfter"), c.after);
        EXPECT_EQ(ledger.closing, c.closing);
        const PersonLedger::Figures figures = PersonLedger::figuresOf(ledger);
        EXPECT_EQ(figures.debitTotal, c.debit);
        EXPECT_EQ(figures.creditTotal, c.credit);
        EXPECT_EQ(figures.debitTotal - figures.creditTotal, ledger.closing);
        EXPECT_EQ(figures.count, int(c.kinds.size()));
        agreesWithBalance(c.person, ledger);
    }
    CurrencyConverter converter;
    const auto a = PersonLedger::figuresOf(PersonLedger::_buildLedger(ledgerPerson("A", 1000), converter));
    EXPECT_EQ(a.received, 400);
    EXPECT_EQ(a.netSales, 250);
    EXPECT_EQ(a.paid, 0);
    EXPECT_EQ(PersonLedger::_invoiceItems("sell_invoice", "S1").size(), 1u);
    EXPECT_TRUE(PersonLedger::_invoiceItems("receipt", "R1").empty());
    EXPECT_TRUE(PersonLedger::_invoiceItems("sell_invoice", "").empty());
    EXPECT_TRUE(PersonLedger::_invoiceItems("sell_invoice", "GONE").empty());
}

TEST_F(PersonLedgerTest, PricesDatesAndUnits) {
    set(Database::transferCTRL(), "ReceiptList",
        Json::array({voucher("R1", "A", "1,250,000", "1402/03/01"), voucher("R2", "A", "۴۰۰", "1402/03/02"),
                     voucher("R3", "A", Json(), "1402/03/03"), voucher("R4", "A", "چهل", "1402/03/04"),
                     voucher("R5", "A", "10", "1402/13/01"), voucher("R6", "A", "20", "1402-01-01"),
                     voucher("R7", "A", "30", ""), voucher("R8", "A", "100", "1402/03/05", "IRR"),
                     voucher("R9", "A", "100", "1402/03/05", "Toman")}));
    set(Database::sellCTRL(), "AccSellFactorsList",
        Json::array({invoice("S1", "A", 99.5, at(1402, 3, 5, 0) + 1, "USD")}));
    // Never listed: invoices without accounting effect and pre-invoices.
    set(Database::sellCTRL(), "FastSellFactorsList", Json::array({invoice("F1", "A", 7, at(1402, 3, 1))}));
    set(Database::sellCTRL(), "PreSellFactorsList", Json::array({invoice("P1", "A", 7, at(1402, 3, 1))}));
    set(Database::buyCTRL(), "FastBuyFactorsList", Json::array({invoice("F2", "A", 7, at(1402, 3, 1))}));
    set(Database::buyCTRL(), "PreBuyFactorsList", Json::array({invoice("P2", "A", 7, at(1402, 3, 1))}));

    CurrencyConverter converter;
    const Json a = ledgerPerson("A", 0);
    const PersonLedger::Ledger ledger = PersonLedger::_buildLedger(a, converter);
    // Bad dates first, in the order gathered; then by date; equal days keep their order.
    EXPECT_EQ(column(ledger, "tag"), (std::vector<std::string>{"\"R5\"", "\"R6\"", "\"R7\"", "\"R1\"", "\"R2\"",
                                                               "\"R3\"", "\"R4\"", "\"R8\"", "\"R9\"", "\"S1\""}));
    EXPECT_EQ(column(ledger, "amount"), (std::vector<std::string>{"10.0", "20.0", "30.0", "1250000.0", "400.0", "0.0",
                                                                  "0.0", "10.0", "100.0", "0.0"}));
    EXPECT_EQ(column(ledger, "originalAmount"),
              (std::vector<std::string>{"-", "-", "-", "-", "-", "-", "-", "100.0", "-", "99.5"}));
    EXPECT_EQ(column(ledger, "originalUnit"),
              (std::vector<std::string>{"-", "-", "-", "-", "-", "-", "-", "\"IRR\"", "-", "\"USD\""}));
    for (int i : {0, 1, 2}) {
        EXPECT_EQ(ledger.entries[i]["date"], 0);
        EXPECT_EQ(PersonLedger::_jalali(0), "—");
    }
    EXPECT_EQ(PersonLedger::_jalali(ledger.entries[3]["date"].get<std::int64_t>()), "1402/03/01");
    // The dollar invoice has no rate: it moves nothing and is reported missing.
    EXPECT_EQ(ledger.entries[9]["balanceAfter"], ledger.entries[8]["balanceAfter"]);
    EXPECT_EQ(ledger.closing, -(1250000 + 400 + 10 + 100 + 60));
    EXPECT_EQ(converter.missingCounts(), (UnitCounts{{"USD", 1}}));
    agreesWithBalance(a, ledger);

    // With a rate the dollar invoice counts.
    CurrencyConverter withRate(QStringLiteral("IRT"), TomanRates{{"USD", 60000}});
    EXPECT_EQ(PersonLedger::_buildLedger(a, withRate).closing, -(1250000 + 400 + 10 + 100 + 60) + 99.5 * 60000);
}

TEST(PersonLedgerHelpersTest, KindsAndDates) {
    for (const char* kind : {"sell_invoice", "payment", "buy_return"}) EXPECT_TRUE(PersonLedger::_isDebit(kind));
    for (const char* kind : {"receipt", "buy_invoice", "sell_return", "", "Sell"})
        EXPECT_FALSE(PersonLedger::_isDebit(kind)) << kind;
    for (const char* text : {"1402/13/01", "1402-01-01", "", "1402/12/30", "1402/01", "a/b/c"})
        EXPECT_EQ(PersonLedger::_parseVoucherDate(text), 0) << text;
    EXPECT_EQ(PersonLedger::_parseVoucherDate("1403/12/30"), at(1403, 12, 30, 0)); // a leap year
    EXPECT_EQ(PersonLedger::_parseVoucherDate("۱۴۰۲/۰۷/۰۵"), at(1402, 7, 5, 0));
    EXPECT_EQ(PersonLedger::_jalali(at(1402, 7, 5)), "1402/07/05");
}


// An invoice's rows are converted as its total was, with the ledger's rates;
// the ledger tells its currency and whether anything was converted.
TEST_F(PersonLedgerTest, InvoiceRowsInTheLedgersCurrency) {
    struct Case {
        const char* unit;
        TomanRates rates;
        double price;
        bool converted;
    };
    const Case cases[] = {
        {"IRT", {}, 10, false},
        {"USD", {{"USD", 61000}}, 610000, true},
        {"IRR", {}, 1, false}, // rial into toman is no foreign conversion
        {"USD", {}, 0, true},  // no rate: left out, and said
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        Json sell = invoice("S1", "A", 10, at(1402, 1, 15), c.unit);
        sell["Items"] = Json::array({Json::object({{"Product", "P"}, {"Final Price", 10}}),
                                     Json::object({{"Product", "Q"}, {"finalPrice", 10}})});
        set(Database::sellCTRL(), "AccSellFactorsList", Json::array({sell}));
        set(Database::transferCTRL(), "ReceiptList", Json::array({voucher("R1", "A", "400", "1402/01/10")}));
        CurrencyConverter converter(QStringLiteral("IRT"), c.rates);
        const PersonLedger::Ledger ledger = PersonLedger::_buildLedger(ledgerPerson("A", 0), converter);
        EXPECT_EQ(ledger.target, QStringLiteral("IRT"));
        EXPECT_EQ(ledger.converted, c.converted);
        ASSERT_EQ(ledger.entries.size(), 2u);
        EXPECT_TRUE(PersonLedger::_itemLines(ledger, ledger.entries[0]).empty()); // the receipt
        const std::vector<PersonLedger::ItemLine> lines = PersonLedger::_itemLines(ledger, ledger.entries[1]);
        ASSERT_EQ(lines.size(), 2u);
        for (const PersonLedger::ItemLine& line : lines) EXPECT_EQ(line.price, c.price);
        EXPECT_EQ(lines[1].row["Product"], "Q");
        // Rows read later do not change what the ledger says it converted.
        EXPECT_EQ(ledger.rates->convertedCounts(), converter.convertedCounts());
    }
}

} // namespace

namespace {

// A voided or bounced cheque moved no money: it is in neither the ledger nor
// the balance; an endorsed one passed the money on and counts.
TEST_F(PersonLedgerTest, ChequesThatMovedNoMoneyChangeNothing) {
    const struct {
        const char* status; // nullptr: never set (pending)
        bool counts;
    } cases[] = {{nullptr, true}, {"pending", true}, {"cleared", true}, {"endorsed", true},
                 {"void", false}, {"bounced", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status ? c.status : "(none)");
        Json cheque = voucher("C1", "A", "300", "1402/01/10");
        cheque["voucherType"] = "Check";
        if (c.status) cheque["checkStatus"] = c.status;
        set(Database::transferCTRL(), "ReceiptList", Json::array({cheque, voucher("R2", "A", "5", "1402/01/11")}));
        set(Database::transferCTRL(), "PaymentList", Json::array());
        CurrencyConverter converter;
        const Json p = ledgerPerson("A", 1000);
        const PersonLedger::Ledger ledger = PersonLedger::_buildLedger(p, converter);
        // Listed either way; only a cheque that moved money changes the balance.
        ASSERT_EQ(ledger.entries.size(), 2u);
        EXPECT_EQ(PersonLedger::movesMoney(ledger.entries[0]), c.counts);
        EXPECT_EQ(ledger.entries[0]["balanceAfter"].get<double>(), c.counts ? 700 : 1000);
        EXPECT_EQ(PersonLedger::statusLabel(ledger.entries[0]).isEmpty(), c.counts);
        EXPECT_EQ(ledger.closing, c.counts ? 695 : 995);
        const PersonLedger::Figures figures = PersonLedger::figuresOf(ledger);
        EXPECT_EQ(figures.count, c.counts ? 2 : 1);
        EXPECT_EQ(figures.received, c.counts ? 305 : 5);
        agreesWithBalance(p, ledger);
    }
}

} // namespace
