// Fetching rates from a service on a loopback server into real books.
#include "rates/ExchangeRates.h"

#include "core/Database.h"
#include "platform/DevLog.h"
#include "platform/testing/FakeClock.h"
#include "support/Await.h"
#include "support/BooksFixture.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestPhone.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Secrets a custom address may carry; never in a message or the log.
const QString kSecret = QStringLiteral("s3cret-key");
const QString kUser = QStringLiteral("rateuser");

QString fetchFailureOf(const std::function<void()>& run) {
    try {
        run();
    } catch (const RatesHttpError& e) {
        return e.message() + QStringLiteral(", uri = ") + e.address();
    } catch (const UserFailure& e) {
        return e.message();
    }
    return {};
}

} // namespace

class RateFetchTest : public BooksFixture {
  protected:
    FakeClock clock{QDateTime(QDate(2026, 3, 1), QTime(10, 0))};
    LoopbackHttpServer server;
    QStringList lines;
    DevLog::Sink previousSink;

    void SetUp() override {
        BooksFixture::SetUp();
        ASSERT_TRUE(server.listening());
        previousSink = DevLog::installSink([this](const QString& line) { lines << line; });
        ExchangeRates::install(server.url(QStringLiteral("/v6/latest/USD")));
        await(Database::databaseInit(kPhone));
    }
    void TearDown() override {
        ExchangeRates::stepLimit = 15s;
        DevLog::installSink(previousSink);
        for (const QString& line : lines) {
            EXPECT_FALSE(line.contains(kSecret)) << line.toStdString();
            EXPECT_FALSE(line.contains(kUser)) << line.toStdString();
        }
        BooksFixture::TearDown();
    }
    ExchangeRateController& rates() { return ControllerRegistry::get<ExchangeRateController>(); }
    // A custom service whose address carries user info and a query.
    void useCustom() {
        await(rates().setApiProvider(QStringLiteral("custom")));
        await(rates().setApiUrl(QStringLiteral("http://%1:pw@127.0.0.1:%2/rates.json?key=%3")
                                    .arg(kUser)
                                    .arg(server.port())
                                    .arg(kSecret)));
    }
    const Json& storedRates() {
        return Database::mainCTRL().store()->read(QStringLiteral("ExchangeRates"))->at("Rates");
    }
};

TEST_F(RateFetchTest, AFetchStoresWhatTheServiceHadAndNamesWhatItLacked) {
    // Nothing foreign anywhere: the fixed three are asked for.
    server.answer(200, R"({"result": "success", "rates": {"USD": 1, "EUR": 0.5, "IRR": 420000}})");
    RateFetchResult result = await(ExchangeRates::fetchRates());
    EXPECT_EQ(result.updated, TomanRates({{"USD", 42000}, {"EUR", 84000}}));
    EXPECT_EQ(result.missing, QStringList{"AED"});
    EXPECT_TRUE(result.outcome.isStored());
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].method, "GET");
    EXPECT_EQ(server.requests()[0].path, "/v6/latest/USD");
    EXPECT_EQ(rates().lastFetchAt(), clock.nowMillis());
    EXPECT_FALSE(rates().fetching());

    // A hand rate is overwritten by a fetch; a unit the service lacks keeps
    // its rate; the units asked are those of the books.
    await(rates().setRate("GBP", 55000));
    await(rates().setRate("USD", 99));
    clock.advanceMillis(60000);
    useCustom();
    server.answer(200, R"({"rates": {"usd": "1,050,000", "AED": 286000}})");
    result = await(ExchangeRates::fetchRates());
    EXPECT_EQ(result.updated, TomanRates({{"USD", 1050000}}));
    EXPECT_EQ(result.missing, QStringList({"EUR", "GBP"}));
    EXPECT_EQ(server.requests().back().path, "/rates.json?key=" + kSecret.toUtf8());
    const Json& stored = storedRates();
    EXPECT_EQ(stored.at("USD").dump(), R"({"Rate":1050000.0,"UpdatedAt":)" +
                                           std::to_string(clock.nowMillis()) + R"(,"Source":"api"})");
    EXPECT_EQ(stored.at("GBP").at("Rate"), 55000.0);
    EXPECT_EQ(stored.at("GBP").at("Source"), "manual");

    // A service lacking everything still tells when it was asked.
    clock.advanceMillis(60000);
    server.answer(200, R"({"CHF": 5})");
    result = await(ExchangeRates::fetchRates());
    EXPECT_TRUE(result.updated.empty());
    EXPECT_EQ(result.missing, QStringList({"USD", "EUR", "GBP"}));
    EXPECT_EQ(rates().lastFetchAt(), clock.nowMillis());
    EXPECT_EQ(Database::mainCTRL().store()->read(QStringLiteral("ExchangeRates"))->at("LastFetchAt"),
              clock.nowMillis());
}

TEST_F(RateFetchTest, AFailedFetchKeepsTheRatesAndShowsTheAddressWithoutSecrets) {
    await(rates().setRate("USD", 42000));
    const Json before = storedRates();
    useCustom();
    const QString shown = QStringLiteral("http://127.0.0.1:%1/rates.json").arg(server.port());
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString failure;
    };
    const std::vector<Case> cases = {
        {"status 500", [&] { server.answer(500, R"({"USD": 1})"); },
         QStringLiteral("سرویس نرخ ارز پاسخ نداد (کد 500), uri = ") + shown},
        {"status 404", [&] { server.answer(404, ""); },
         QStringLiteral("سرویس نرخ ارز پاسخ نداد (کد 404), uri = ") + shown},
        {"body not UTF-8", [&] { server.answer(200, QByteArray("{\"USD\": 1, \"x\": \"\xff\xfe\"}")); },
         QStringLiteral("پاسخ سرویس نرخ ارز متن UTF-8 معتبر نیست.")},
        {"answer without a usable rate", [&] { server.answer(200, R"({"IRT": 1})"); },
         QStringLiteral("هیچ نرخ معتبری در پاسخ سرویس پیدا نشد.")},
        // Only the silent server meets the time limit, so only it gets a short one.
        {"silent server",
         [&] {
             server.stayMute();
             ExchangeRates::stepLimit = 50ms;
         },
         QStringLiteral("سرویس نرخ ارز در زمان مقرر پاسخ نداد.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExchangeRates::stepLimit = 15s;
        c.arrange();
        const qint64 lastFetch = rates().lastFetchAt();
        EXPECT_EQ(fetchFailureOf([&] { await(ExchangeRates::fetchRates()); }), c.failure);
        EXPECT_FALSE(rates().fetching());
        EXPECT_EQ(rates().lastFetchAt(), lastFetch);
        EXPECT_EQ(storedRates(), before);
    }
}

TEST_F(RateFetchTest, OnlyWebAddressesAreAsked) {
    await(rates().setApiProvider(QStringLiteral("custom")));
    const std::vector<std::pair<QString, QString>> cases = {
        {"", QStringLiteral("آدرس سرویس نرخ ارز وارد نشده است.")},
        {"   ", QStringLiteral("آدرس سرویس نرخ ارز وارد نشده است.")},
        {"file:///etc/passwd", QStringLiteral("آدرس سرویس نرخ ارز باید با http یا https شروع شود.")},
        {"ftp://127.0.0.1/rates.json", QStringLiteral("آدرس سرویس نرخ ارز باید با http یا https شروع شود.")},
        {"qrc:/rates.json", QStringLiteral("آدرس سرویس نرخ ارز باید با http یا https شروع شود.")},
        {"http://", QStringLiteral("آدرس سرویس نرخ ارز معتبر نیست.")},
    };
    for (const auto& [address, failure] : cases) {
        SCOPED_TRACE(address.toStdString());
        await(rates().setApiUrl(address));
        EXPECT_EQ(fetchFailureOf([&] { await(ExchangeRates::fetchRates()); }), failure);
        EXPECT_FALSE(rates().fetching());
    }
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(rates().lastFetchAt(), 0);
}

TEST_F(RateFetchTest, ASecondFetchDuringTheFirstSendsNothing) {
    server.answer(200, R"({"rates": {"USD": 1, "IRR": 420000}})");
    QCoro::Task<RateFetchResult> first = ExchangeRates::fetchRates();
    EXPECT_TRUE(rates().fetching());
    const RateFetchResult second = await(ExchangeRates::fetchRates());
    EXPECT_TRUE(second.updated.empty() && second.missing.isEmpty());
    const RateFetchResult done = await(std::move(first));
    EXPECT_EQ(done.updated, TomanRates({{"USD", 42000}}));
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_FALSE(rates().fetching());
}
