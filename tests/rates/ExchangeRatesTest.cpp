// Reading rate services' answers, and the rate store and report converters
// over real books in a temporary folder.
#include "rates/ExchangeRates.h"

#include "core/Database.h"
#include "platform/testing/FakeClock.h"
#include "support/Await.h"
#include "support/BooksFixture.h"
#include "support/TestPhone.h"

#include <gtest/gtest.h>

namespace {

const QString kOpen = QStringLiteral("open-er");
const QString kCustom = QStringLiteral("custom");

struct ParseCase {
    const char* name;
    QString provider;
    const char* body;
    TomanRates expected;
    const char* failure; // the Persian message, or nullptr
};

QString rateFailureOf(const std::function<void()>& run) {
    try {
        run();
    } catch (const UserFailure& e) {
        return e.message();
    }
    return {};
}

} // namespace

TEST(ParseRatesResponseTest, ReadsBothKindsOfAnswer) {
    const std::vector<ParseCase> cases = {
        {"rates per dollar become toman through the rial rate",
         kOpen,
         R"({"result": "success", "rates": {"USD": 1, "EUR": 0.5, "IRR": 420000}})",
         {{"USD", 42000}, {"EUR", 84000}},
         nullptr},
        {"dollar rates: IRT, IRR, unreadable and non-positive members are skipped; texts with commas read",
         kOpen,
         R"({"rates": {"IRT": 5, "AED": "3.6725", "GBP": "x", "JPY": 0, "CNY": -1, "IRR": "420,000", "Toman": 2}})",
         {{"AED", (420000.0 / 10) / 3.6725}},
         nullptr},
        {"dollar rates without a rial rate",
         kOpen,
         R"({"rates": {"USD": 1}})",
         {},
         "نرخ ریال در پاسخ سرویس نیست."},
        {"dollar rates with a zero rial rate",
         kOpen,
         R"({"rates": {"IRR": 0, "USD": 1}})",
         {},
         "نرخ ریال در پاسخ سرویس نیست."},
        {"dollar answer without a rates object",
         kOpen,
         R"({"rates": [1, 2]})",
         {},
         "فهرست نرخ‌ها در پاسخ سرویس نیست."},
        {"dollar answer with only the rial", kOpen, R"({"rates": {"IRR": 420000}})", {}, nullptr},
        {"custom toman rates: names upper-cased, commas removed, blanks allowed",
         kCustom,
         R"({"usd": "1,050,000", "aed": " 286000 ", "eur": 1200000.5})",
         {{"USD", 1050000}, {"AED", 286000}, {"EUR", 1200000.5}},
         nullptr},
        {"custom answer: a rates object wins over the top level",
         kCustom,
         R"({"USD": 1050000, "rates": {"AED": 286000}})",
         {{"AED", 286000}},
         nullptr},
        {"custom answer: a rates member that is not an object is a unit like any other",
         kCustom,
         R"({"rates": 7, "USD": 1050000})",
         {{"RATES", 7}, {"USD", 1050000}},
         nullptr},
        {"custom answer with only Iranian units",
         kCustom,
         R"({"IRT": 1, "irr": 10})",
         {},
         "هیچ نرخ معتبری در پاسخ سرویس پیدا نشد."},
        {"custom answer with nothing usable",
         kCustom,
         R"({"USD": "n/a", "EUR": 0, "AED": null})",
         {},
         "هیچ نرخ معتبری در پاسخ سرویس پیدا نشد."},
        {"an answer that is JSON but not an object",
         kCustom,
         R"([{"USD": 1}])",
         {},
         "پاسخ سرویس ساختار JSON مورد انتظار را ندارد."},
        {"a dollar answer that is JSON but not an object",
         kOpen,
         R"("rates")",
         {},
         "پاسخ سرویس ساختار JSON مورد انتظار را ندارد."},
        {"an answer that is not JSON", kCustom, "<html>", {}, "پاسخ سرویس JSON خوانا نیست."},
        {"a number beyond doubles", kCustom, R"({"USD": 1e999})", {}, "پاسخ سرویس JSON خوانا نیست."},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        TomanRates parsed;
        const QString failure = rateFailureOf(
            [&] { parsed = ExchangeRates::parseRatesResponse(c.provider, QString::fromUtf8(c.body)); });
        EXPECT_EQ(failure, c.failure ? QString::fromUtf8(c.failure) : QString());
        EXPECT_EQ(parsed, c.expected);
    }
}

class RateBooksTest : public BooksFixture {
  protected:
    FakeClock clock{QDateTime(QDate(2026, 3, 1), QTime(10, 0))};

    void SetUp() override {
        BooksFixture::SetUp();
        await(Database::databaseInit(kPhone));
    }
    ExchangeRateController& rates() { return ControllerRegistry::get<ExchangeRateController>(); }
    static Json records(const char* field, std::vector<Json> values) {
        Json list = Json::array();
        int n = 0;
        for (Json& value : values) {
            Json record = Json::object();
            record["Tag"] = "R" + std::to_string(++n);
            if (!value.is_discarded()) record[field] = std::move(value);
            list.push_back(std::move(record));
        }
        return list;
    }
    static Json absent() { return Json(Json::value_t::discarded); }
    const Json* stored() { return Database::mainCTRL().store()->read(QStringLiteral("ExchangeRates")); }
};

TEST_F(RateBooksTest, ForeignUnitsInUseFollowTheListsInTheirOrder) {
    EXPECT_TRUE(ExchangeRates::foreignCurrenciesInUse().isEmpty());
    // Written in another order than the one they are scanned in.
    await(Database::sandoghCTRL().write("SandoghList", records("Currency", {"CNY", "USD"})));
    await(Database::bankCTRL().write("BanksList", records("Currency", {"usd"})));
    await(Database::personCTRL().write("PersonsList", records("StartBalanceCurrency", {"GBP", "", Json()})));
    await(Database::expenceCTRL().write("ExpencesList", records("Currency", {"USD", absent()})));
    await(Database::transferCTRL().write("PaymentList", records("moneyUnit", {"TRY"})));
    await(Database::transferCTRL().write("ReceiptList", records("moneyUnit", {" AED ", "Toman"})));
    await(Database::buyCTRL().write("AccBuyReturnFactorsList", records("FactorMoneyUnit", {"CHF"})));
    await(Database::buyCTRL().write("AccBuyFactorsList", records("FactorMoneyUnit", {"Rial", "IRR", "IRT"})));
    await(Database::sellCTRL().write("AccSellReturnFactorsList", records("FactorMoneyUnit", {"EUR"})));
    await(Database::sellCTRL().write("AccSellFactorsList", records("FactorMoneyUnit", {"USD", "EUR"})));
    // Not scanned: pre-invoices and products.
    await(Database::productCTRL().write("ProductsList", records("Currency", {"SEK"})));
    const QStringList expected = {"USD", "EUR", "CHF", "AED", "TRY", "GBP", "usd", "CNY"};
    EXPECT_EQ(ExchangeRates::foreignCurrenciesInUse(), expected);

    // The rates page's units: those in use, then those with a rate, then the
    // main currency.
    ASSERT_TRUE(await(rates().setRate("JPY", 300)).isStored());
    ASSERT_TRUE(await(rates().setRate("EUR", 60000)).isStored());
    ASSERT_TRUE(await(rates().setMainCurrency("KWD")).isStored());
    EXPECT_EQ(ExchangeRates::relevantCurrencies(rates()), expected + QStringList({"JPY", "KWD"}));
}

TEST_F(RateBooksTest, TheRecordIsWrittenWholeInItsMemberOrder) {
    // A fresh book.
    EXPECT_EQ(rates().mainCurrency(), "IRT");
    EXPECT_EQ(rates().rates(), Json::object());
    EXPECT_FALSE(rates().apiEnabled());
    EXPECT_EQ(rates().apiProvider(), "open-er");
    EXPECT_EQ(rates().apiUrl(), "");
    EXPECT_EQ(rates().lastFetchAt(), 0);

    // Nothing to store: an Iranian unit, or a rate not above zero.
    for (const auto& [unit, rate] :
         std::vector<std::pair<QString, double>>{{"IRR", 5}, {"Toman", 5}, {"USD", 0}, {"USD", -1}}) {
        const WriteOutcome outcome = await(rates().setRate(unit, rate));
        EXPECT_FALSE(outcome.isStored());
        EXPECT_EQ(stored(), nullptr);
        EXPECT_EQ(rates().rates(), Json::object());
    }

    ASSERT_TRUE(await(rates().setRate(" usd ", 1050000)).isStored());
    ASSERT_TRUE(await(rates().setApiUrl("  https://rates.example/t.json  ")).isStored());
    ASSERT_TRUE(await(rates().setApiProvider("custom")).isStored());
    ASSERT_TRUE(await(rates().setApiEnabled(true)).isStored());
    ASSERT_TRUE(await(rates().setMainCurrency("Rial")).isStored());
    const qint64 now = clock.nowMillis();
    EXPECT_EQ(stored()->dump(), R"({"Main":"IRR","Rates":{"usd":{"Rate":1050000.0,"UpdatedAt":)" +
                                    std::to_string(now) +
                                    R"(,"Source":"manual"}},"ApiEnabled":true,"ApiProvider":"custom",)"
                                    R"("ApiUrl":"https://rates.example/t.json","LastFetchAt":0})");
    EXPECT_EQ(rates().rateOf("usd"), 1050000.0);
    EXPECT_EQ(rates().rateOf("USD"), std::nullopt);
    ASSERT_TRUE(await(rates().removeRate("usd")).isStored());
    EXPECT_EQ(stored()->at("Rates"), Json::object());
}

TEST_F(RateBooksTest, OddStoredMembersAreDroppedAtLoad) {
    Json record = Json::parse(
        R"({"Main": "Toman", "Rates": {"USD": 42000, "EUR": {"Rate": 60000, "UpdatedAt": 1, "Source": "api"},)"
        R"( "AED": {"Rate": 0}}, "ApiEnabled": "yes", "LastFetchAt": 1700000000123.9})");
    ASSERT_TRUE(await(Database::mainCTRL().writeSetting("ExchangeRates", record)).isStored());
    rates().load();
    EXPECT_EQ(rates().mainCurrency(), "IRT");
    EXPECT_FALSE(rates().apiEnabled());
    EXPECT_EQ(rates().lastFetchAt(), 1700000000123);
    EXPECT_EQ(rates().tomanRates(), (TomanRates{{"EUR", 60000}}));
    ASSERT_TRUE(await(rates().setApiEnabled(false)).isStored());
    EXPECT_EQ(stored()->at("Rates").dump(),
              R"({"EUR":{"Rate":60000,"UpdatedAt":1,"Source":"api"},"AED":{"Rate":0}})");
}

// A member another version wrote stays, in its place, when the rates are stored.
TEST_F(RateBooksTest, UnknownMembersSurviveAWrite) {
    const Json record = Json::parse(R"({"Main": "USD", "Provider2": {"k": 1}, "Rates": {}})");
    ASSERT_TRUE(await(Database::mainCTRL().writeSetting("ExchangeRates", record)).isStored());
    rates().load();
    ASSERT_TRUE(await(rates().setApiEnabled(true)).isStored());
    EXPECT_EQ(stored()->at("Provider2"), Json::parse(R"({"k": 1})"));
    EXPECT_EQ(stored()->begin().key(), "Main");
    EXPECT_EQ(std::next(stored()->begin()).key(), "Provider2");
    EXPECT_EQ(stored()->at("ApiEnabled"), true);
}

TEST_F(RateBooksTest, TheReportConverterFallsBackToTomanWithoutAMainRate) {
    struct Case {
        const char* name;
        const char* main;
        TomanRates rates;
        bool foreignInUse;
        const char* target;
        std::optional<QString> givenUp;
    };
    const std::vector<Case> cases = {
        {"nothing foreign in use: toman whatever the main currency", "USD", {}, false, "IRT", std::nullopt},
        {"main currency without a rate", "USD", {{"EUR", 60000}}, true, "IRT", QStringLiteral("USD")},
        {"main currency with a rate", "USD", {{"USD", 42000}}, true, "USD", std::nullopt},
        {"rial main currency", "Rial", {}, true, "IRR", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json emptied = Json::object();
        await(Database::mainCTRL().writeSetting("ExchangeRates", emptied));
        rates().load();
        await(Database::expenceCTRL().write("ExpencesList",
                                            c.foreignInUse ? records("Currency", {"EUR"}) : Json::array()));
        for (const auto& [unit, rate] : c.rates)
            await(rates().setRate(unit, rate));
        await(rates().setMainCurrency(c.main));
        CurrencyConverter converter = ExchangeRates::reportConverter();
        EXPECT_EQ(converter.target(), c.target);
        EXPECT_EQ(converter.unavailableMain(), c.givenUp);
        EXPECT_EQ(converter.tomanPerUnit(), c.rates);
    }
    // Main currency "USD" without a rate, "EUR" in use and left out: the
    // first note names the given-up dollar.
    CurrencyConverter report = ExchangeRates::reportConverter();
    await(rates().setMainCurrency("USD"));
    report = ExchangeRates::reportConverter();
    EXPECT_EQ(report.convert(5, "EUR"), 0.0);
    EXPECT_TRUE(report.notes().value(0).contains(QStringLiteral("«دلار آمریکا»")));

    // Into a unit without a rate: every other amount is missing under its own unit.
    CurrencyConverter intoPounds = ExchangeRates::converterTo(" GBP ");
    EXPECT_EQ(intoPounds.target(), "GBP");
    EXPECT_EQ(intoPounds.convert(100, "IRT"), 0.0);
    EXPECT_EQ(intoPounds.convert(1, "USD"), 0.0);
    EXPECT_EQ(intoPounds.missingCounts(), (UnitCounts{{"IRT", 1}, {"USD", 1}}));
    EXPECT_EQ(intoPounds.unavailableMain(), std::nullopt);
}

// A fetch takes the units asked in their order; what the service lacked is
// named, what it gave unasked is left.
TEST(RateFetchAnswerTest, TakesTheAskedUnitsInTheirOrder) {
    const TomanRates answered = {{"EUR", 84000}, {"USD", 42000}, {"CHF", 50000}};
    const struct {
        const char* name;
        QStringList asked;
        TomanRates updated;
        QStringList missing;
    } cases[] = {
        {"all given", {"USD", "EUR"}, {{"USD", 42000}, {"EUR", 84000}}, {}},
        {"one lacking", {"AED", "EUR"}, {{"EUR", 84000}}, {"AED"}},
        {"codes as asked, not folded", {"usd"}, {}, {"usd"}},
        {"nothing asked", {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ExchangeRates::Answered taken = ExchangeRates::takeAnswered(c.asked, answered);
        EXPECT_EQ(taken.updated, c.updated);
        EXPECT_EQ(taken.missing, c.missing);
    }
}

TEST(ReportConverterTest, WithoutTheControllerTomanAndNoRates) {
    ASSERT_EQ(ExchangeRates::_rateCtrl(), nullptr);
    CurrencyConverter converter = ExchangeRates::reportConverter();
    EXPECT_EQ(converter.target(), "IRT");
    EXPECT_TRUE(converter.tomanPerUnit().empty());
    EXPECT_TRUE(ExchangeRates::converterTo("USD").tomanPerUnit().empty());
}

// Removing a rate: refused while posted documents or balances in the currency
// need it (the reports convert them with it), or while the reports are shown
// in it; otherwise asked, naming what only shows figures in it.
TEST_F(RateBooksTest, ARateTheFiguresNeedIsNotRemoved) {
    const auto shown = [](const std::optional<QString>& refusal) {
        return refusal ? refusal->toStdString() : std::string("(none)");
    };
    await(Database::sellCTRL().write("AccSellFactorsList", records("FactorMoneyUnit", {"USD", "USD", "EUR"})));
    await(Database::sellCTRL().write("FastSellFactorsList", records("FactorMoneyUnit", {"USD"})));
    await(Database::sellCTRL().write("PreSellFactorsList", records("FactorMoneyUnit", {"AED", "AED"})));
    await(Database::transferCTRL().write("ReceiptList", records("moneyUnit", {"USD"})));
    await(Database::expenceCTRL().write("ExpencesList", records("Currency", {"USD"})));
    await(Database::productionCTRL().write("ProductionsList", records("CostCurrency", {"USD"})));
    await(Database::payrollCTRL().write("PayrollRuns", records("Currency", {"USD"})));
    await(Database::personCTRL().write("PersonsList", records("StartBalanceCurrency", {"USD"})));
    await(Database::bankCTRL().write("BanksList", records("Currency", {"USD"})));
    await(Database::productCTRL().write(
        "ProductsList", Json::array({Json::object({{"Tag", "G"},
                                                   {"PurchasePrices", Json::array({Json::object({{"Currency", "USD"}})})},
                                                   {"SalePrices", Json::array({Json::object({{"Currency", "AED"}})})}})})));
    await(Database::productionCTRL().write(
        "MasterList", Json::array({Json::object({{"Tag", "M1"}, {"FinalCurrency", "AED"}}),
                                   Json::object({{"Tag", "M2"}, {"Items", Json::array({Json::object({{"Currency", "AED"}})})}})})));
    for (const char* unit : {"USD", "EUR", "AED", "GBP"}) ASSERT_TRUE(await(rates().setRate(unit, 50000)).isStored());
    ASSERT_TRUE(await(rates().setMainCurrency("GBP")).isStored());

    EXPECT_EQ(shown(ExchangeRates::rateRemovalRefusal("USD")),
              shown(QStringLiteral("این ارز در ۲ فاکتور، ۱ فاکتور سریع، ۱ سند دریافت و پرداخت، ۱ هزینه، ۱ تولید، "
                                   "۱ دوره حقوق، ۱ مانده اول دوره شخص، ۱ حساب و ۱ قیمت خرید کالا به کار رفته است. "
                                   "گزارش‌ها مبالغ آن‌ها را با این نرخ حساب می‌کنند.\n"
                                   "برای حذف نرخ، ابتدا آن‌ها را حذف کنید یا به ارز دیگری ببرید.")));
    EXPECT_EQ(shown(ExchangeRates::rateRemovalRefusal("GBP")),
              shown(QStringLiteral("گزارش‌ها به این ارز نشان داده می‌شوند و بی‌نرخ آن به تومان برمی‌گردند.\n"
                                   "برای حذف نرخ، ابتدا ارز اصلی را تغییر دهید.")));
    EXPECT_EQ(shown(ExchangeRates::rateRemovalRefusal("AED")), shown(std::nullopt));
    EXPECT_EQ(ExchangeRates::rateRemovalQuestion("AED"),
              QStringLiteral("نرخ «درهم امارات» حذف شود؟ این ارز در ۲ الگوی محاسبه تولید، ۲ پیش‌فاکتور و "
                             "۱ قیمت فروش کالا به کار رفته است. بی‌نرخ، مبالغ آن‌ها «ثبت نشده» نشان داده می‌شوند."));

    // The service refuses with the same words and keeps the rate.
    const WriteOutcome refused = await(ExchangeRates::removeRate("USD"));
    EXPECT_EQ(refused.status, WriteOutcome::Status::refused);
    EXPECT_EQ(refused.reason, ExchangeRates::rateRemovalRefusal("USD"));
    EXPECT_EQ(rates().rateOf("USD"), 50000.0);
    EXPECT_TRUE(await(ExchangeRates::removeRate("AED")).isStored());
    EXPECT_EQ(rates().rateOf("AED"), std::nullopt);
}
