#include "accounting/AccountBalances.h"

#include "rates/CurrencyConverter.h"
#include "storage/Jalali.h"
#include "vouchers/VoucherBooksFixture.h"

#include <functional>

using Accounting::Balances;
using Accounting::OpenInvoice;

namespace {

Json voucher(const char* tag, const char* price, const char* date = "1404/12/01", const char* unit = "IRT") {
    return Json::object({{"voucherTag", tag}, {"personTag", "PRS_1"}, {"price", price}, {"date", date},
                         {"moneyUnit", unit}, {"voucherType", "Cash"}});
}
Json cheque(const char* tag, const char* price, const char* status) {
    Json record = voucher(tag, price);
    record["voucherType"] = "Check";
    if (status) record["checkStatus"] = status;
    return record;
}
Json invoice(const char* tag, double value, qint64 createDate, const char* unit = "IRT") {
    return Json::object({{"Tag", tag}, {"BuyerTag", "PRS_1"}, {"FinalValue", value}, {"CreateDate", createDate},
                         {"FactorMoneyUnit", unit}});
}

class AccountBalancesTest : public VoucherBooks {
  public:
    qint64 now() const { return clock.nowMillis(); }
    void persons(Json list) { setList(Database::personCTRL(), "PersonsList", std::move(list)); }
    static Json person(double opening = 0, const char* currency = "IRT") {
        return Json::object({{"Tag", "PRS_1"}, {"Name", "رضا"}, {"StartBalance", opening},
                             {"StartBalanceCurrency", currency}});
    }
    OpenInvoice sell(double finalAmount = 0, double vouchers = 0) const {
        OpenInvoice open;
        open.mode = QStringLiteral("AccSell");
        open.recordTag = QStringLiteral("SELL_OPEN");
        open.personTag = QStringLiteral("PRS_1");
        open.moneyUnit = QStringLiteral("IRT");
        open.createDate = clock.nowMillis();
        open.finalAmount = DecimalMath::decOf(finalAmount);
        open.vouchersSum = DecimalMath::decOf(vouchers);
        return open;
    }
    Balances compute(const OpenInvoice& open, TomanRates rates = {}) {
        CurrencyConverter converter(open.moneyUnit, std::move(rates));
        return Accounting::_computeAccountBalances(open, converter, now());
    }
};

TEST_F(AccountBalancesTest, BalancesTable) {
    const qint64 day = 24LL * 3600 * 1000;
    struct Case {
        const char* name;
        std::function<void(AccountBalancesTest&)> books;
        std::function<void(OpenInvoice&)> open;
        double before;
        double after;
    };
    const qint64 t = clock.nowMillis();
    const std::vector<Case> cases = {
        {"sell 1,000,000 with 400,000 received", [](AccountBalancesTest&) {},
         [](OpenInvoice& o) { o.finalAmount = Decimal::fromInt(1000000), o.vouchersSum = Decimal::fromInt(400000); },
         0, 600000},
        {"buy 1,000,000 with 400,000 paid", [](AccountBalancesTest&) {},
         [](OpenInvoice& o) {
             o.mode = QStringLiteral("AccBuy");
             o.finalAmount = Decimal::fromInt(1000000), o.vouchersSum = Decimal::fromInt(400000);
         },
         0, -600000},
        {"opening, earlier invoices of all four lists, receipt and payment",
         [t](AccountBalancesTest& f) {
             f.persons(Json::array({person(500000)}));
             setList(Database::sellCTRL(), "AccSellFactorsList", Json::array({invoice("S1", 200000, t - day)}));
             setList(Database::buyCTRL(), "AccBuyFactorsList", Json::array({invoice("B1", 50000, t - day)}));
             setList(Database::sellCTRL(), "AccSellReturnFactorsList", Json::array({invoice("SR1", 10000, t - day)}));
             setList(Database::buyCTRL(), "AccBuyReturnFactorsList", Json::array({invoice("BR1", 3000, t - day)}));
             setList(Database::transferCTRL(), "ReceiptList", Json::array({voucher("R1", "۱۰۰,۰۰۰")}));
             setList(Database::transferCTRL(), "PaymentList", Json::array({voucher("P1", "7,000")}));
         },
         [](OpenInvoice&) {}, 500000 + 200000 - 50000 - 10000 + 3000 - 100000 + 7000,
         500000 + 200000 - 50000 - 10000 + 3000 - 100000 + 7000},
        {"a later invoice and one at the same millisecond count in neither",
         [t](AccountBalancesTest& f) {
             f.persons(Json::array({person()}));
             setList(Database::sellCTRL(), "AccSellFactorsList",
                     Json::array({invoice("S1", 200000, t), invoice("S2", 300000, t + 1), invoice("S3", 1, t - 1)}));
         },
         [](OpenInvoice&) {}, 1, 1},
        {"the invoice's own saved copy and own vouchers stay out of before",
         [t](AccountBalancesTest& f) {
             f.persons(Json::array({person()}));
             setList(Database::sellCTRL(), "AccSellFactorsList", Json::array({invoice("SELL_OPEN", 900, t - 5)}));
             Json own = voucher("R1", "400");
             own["invoiceTag"] = "SELL_OPEN";
             setList(Database::transferCTRL(), "ReceiptList", Json::array({own}));
         },
         [](OpenInvoice& o) { o.finalAmount = Decimal::fromInt(1000), o.vouchersSum = Decimal::fromInt(400); }, 0,
         600},
        {"a voucher dated on the invoice's day counts, one dated after it does not",
         [](AccountBalancesTest& f) {
             f.persons(Json::array({person()}));
             setList(Database::transferCTRL(), "ReceiptList",
                     Json::array({voucher("R1", "100", "1404/12/10"), voucher("R2", "30", "1404/12/11"),
                                  voucher("R3", "5", "not a date")}));
         },
         [](OpenInvoice&) {}, -105, -105},
        {"a unit without rate adds nothing; rial and toman convert",
         [](AccountBalancesTest& f) {
             f.persons(Json::array({person(1000000, "Rial")}));
             setList(Database::transferCTRL(), "ReceiptList",
                     Json::array({voucher("R1", "100", "1404/12/01", "USD"), voucher("R2", "50", "1404/12/01", "")}));
         },
         [](OpenInvoice&) {}, 100000 - 50, 100000 - 50},
        {"void and bounced cheques do not count; pending, cleared and endorsed do",
         [](AccountBalancesTest& f) {
             f.persons(Json::array({person()}));
             setList(Database::transferCTRL(), "ReceiptList",
                     Json::array({cheque("C1", "1000", "void"), cheque("C2", "2000", "bounced"),
                                  cheque("C3", "300", "endorsed"), cheque("C4", "40", "cleared"),
                                  cheque("C5", "5", nullptr), cheque("C6", "1", "pending")}));
         },
         [](OpenInvoice&) {}, -346, -346},
        {"person no longer in the books", [](AccountBalancesTest& f) { f.persons(Json::array()); },
         [](OpenInvoice& o) { o.finalAmount = Decimal::fromInt(1000); }, 0, 0},
        {"no person on the invoice", [](AccountBalancesTest& f) { f.persons(Json::array({person(10)})); },
         [](OpenInvoice& o) {
             o.personTag.clear();
             o.finalAmount = Decimal::fromInt(1000);
         },
         0, 0},
        {"sell return is paid out: its own effect is negated",
         [](AccountBalancesTest& f) { f.persons(Json::array({person(100)})); },
         [](OpenInvoice& o) {
             o.mode = QStringLiteral("AccSellReturn");
             o.finalAmount = Decimal::fromInt(70);
         },
         100, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        persons(Json::array({person()}));
        for (const char* key : {"AccSellFactorsList", "AccSellReturnFactorsList"})
            setList(Database::sellCTRL(), key, Json::array());
        for (const char* key : {"AccBuyFactorsList", "AccBuyReturnFactorsList"})
            setList(Database::buyCTRL(), key, Json::array());
        for (const char* key : {"ReceiptList", "PaymentList"}) setList(Database::transferCTRL(), key, Json::array());
        c.books(*this);
        OpenInvoice open = sell();
        c.open(open);
        const Balances got = compute(open);
        EXPECT_EQ(got.before, c.before);
        EXPECT_EQ(got.after, c.after);
    }
}

TEST_F(AccountBalancesTest, AnOpenInvoiceWithoutDateIsCutAtNow) {
    persons(Json::array({person()}));
    setList(Database::sellCTRL(), "AccSellFactorsList",
            Json::array({invoice("S1", 10, clock.nowMillis() - 1), invoice("S2", 20, clock.nowMillis() + 1)}));
    OpenInvoice open = sell();
    open.createDate.reset();
    EXPECT_EQ(compute(open), (Balances{10, 10}));
}

TEST_F(AccountBalancesTest, VoucherDatesAreReadStrictly) {
    const qint64 midnight = Jalali::startOfDay(*Jalali::make(1404, 12, 10)).toMSecsSinceEpoch();
    const struct {
        const char* text;
        qint64 expected;
    } cases[] = {
        {"1404/12/10", midnight}, {"۱۴۰۴/۱۲/۱۰", midnight}, {"1404/12", 0}, {"1404/12/10/1", 0},
        {"1404/xx/10", 0},        {"1404/13/01", 0},         {"", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(Accounting::_parseVoucherDateStatic(QString::fromUtf8(c.text)), c.expected) << c.text;
}

} // namespace
