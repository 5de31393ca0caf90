// The summary strip: which sell invoices count as today's sales, the figures
// that come from other areas (a dash until they are there, never 0), the
// placeholder and hidden strips, the unit, the loss card and the hint for
// amounts without a rate.
#include "HomeTestSupport.h"

#include "core/ControllerRegistry.h"
#include "core/ExchangeRateController.h"
#include "home/HomeFiguresWiring.h"
#include "home/HomeStrip.h"
#include "home/HomeSummary.h"
#include "platform/testing/FakeClock.h"
#include "storage/Jalali.h"

using namespace HomeTest;

namespace {

const QDateTime kNow(QDate(2026, 3, 10), QTime(10, 30));

Json invoice(std::optional<QDateTime> created, double value, const char* unit = nullptr) {
    Json record = Json::object();
    if (created) record["CreateDate"] = created->toMSecsSinceEpoch();
    record["FinalValue"] = value;
    if (unit) record["FactorMoneyUnit"] = unit;
    return record;
}

// Converts into a chosen target with fixed rates; a unit without one is missing.
class FixedConverter final : public HomeConverter {
  public:
    explicit FixedConverter(QString target, QMap<QString, double> rates) : target_(target), rates_(rates) {}
    QString target() const override { return target_; }
    double dec(double amount, const QString& unit) override {
        if (unit == target_) return amount;
        if (!rates_.contains(unit)) {
            foreign_ = foreign_ || amount != 0;
            return 0;
        }
        foreign_ = true;
        return amount * rates_[unit];
    }
    bool hasForeignConversion() const override { return foreign_; }

  private:
    QString target_;
    QMap<QString, double> rates_;
    bool foreign_ = false;
};

QStringList titles(const HomeStrip* strip) {
    QStringList list;
    for (const HomeMetricCard* card : strip->cards())
        list << card->title();
    return list;
}

QStringList values(const HomeStrip* strip) {
    QStringList list;
    for (const HomeMetricCard* card : strip->cards())
        list << card->value();
    return list;
}

} // namespace

class HomeStripTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void init() {
        clock_ = std::make_unique<FakeClock>(kNow);
        run_ = std::make_unique<Run>();
    }
    void cleanup() {
        run_.reset();
        clock_.reset();
    }
    void todaysSales_data();
    void todaysSales();
    void isTodayFollowsTheLocalDate();
    void figuresOfLaterAreasShowADashUntilThere();
    void figuresFromTheServices_data();
    void figuresFromTheServices();
    void modesAndPermission_data();
    void modesAndPermission();
    void missingRateShowsTheHint_data();
    void missingRateShowsTheHint();
    void stripFollowsItsLists();
    void booksRatesReachTheStrip();
    void standardFiguresComeFromAccountsAndPersons();
    void monthResultFollowsProductsAndExpensesOncePerSave();

  private:
    std::unique_ptr<FakeClock> clock_;
    std::unique_ptr<Run> run_;
};

void HomeStripTest::todaysSales_data() {
    QTest::addColumn<Json>("accSell");
    QTest::addColumn<Json>("fastSell");
    QTest::addColumn<Json>("accSellReturn");
    QTest::addColumn<double>("sales");
    QTest::addColumn<bool>("foreign");

    const QDateTime today = kNow.addSecs(-3600);
    const QDateTime yesterdayLate(kNow.date().addDays(-1), QTime(23, 59));
    const QDateTime tomorrowEarly(kNow.date().addDays(1), QTime(0, 0));
    const Json none = Json::array();
    QTest::newRow("an invoice of today")
        << Json::array({invoice(today, 1200)}) << none << none << 1200.0 << false;
    QTest::newRow("yesterday at 23:59 is not today")
        << Json::array({invoice(yesterdayLate, 900), invoice(today, 100)}) << none << none << 100.0 << false;
    QTest::newRow("tomorrow at 00:00 is not today")
        << Json::array({invoice(tomorrowEarly, 900)}) << none << none << 0.0 << false;
    QTest::newRow("without a creation time never counts")
        << Json::array({invoice(std::nullopt, 700)}) << none << none << 0.0 << false;
    QTest::newRow("a fast sell of today counts")
        << Json::array({invoice(today, 100.1)}) << Json::array({invoice(today, 0.2)}) << none << 100.3
        << false;
    QTest::newRow("a return is neither counted nor subtracted")
        << Json::array({invoice(today, 500)}) << none << Json::array({invoice(today, 200)}) << 500.0 << false;
    QTest::newRow("rial is a tenth of a toman")
        << Json::array({invoice(today, 5000, "IRR"), invoice(today, 10, "Toman")}) << none << none << 510.0
        << false;
    QTest::newRow("a unit without a rate counts 0")
        << Json::array({invoice(today, 30, "USD"), invoice(today, 40)}) << none << none << 40.0 << true;
}

void HomeStripTest::todaysSales() {
    QFETCH(Json, accSell);
    QFETCH(Json, fastSell);
    QFETCH(Json, accSellReturn);
    QFETCH(double, sales);
    QFETCH(bool, foreign);
    setList(Database::sellCTRL(), "AccSellFactorsList", accSell);
    setList(Database::sellCTRL(), "FastSellFactorsList", fastSell);
    setList(Database::sellCTRL(), "AccSellReturnFactorsList", accSellReturn);
    ReportConverter converter;
    QCOMPARE(HomeSummary::todaySales(converter, kNow.date()), sales);
    QCOMPARE(converter.hasForeignConversion(), foreign);
}

void HomeStripTest::isTodayFollowsTheLocalDate() {
    const QDate today = kNow.date();
    QVERIFY(!HomeSummary::isToday(0, today));
    QVERIFY(!HomeSummary::isToday(-5, today));
    QVERIFY(HomeSummary::isToday(today.startOfDay().toMSecsSinceEpoch(), today));
    QVERIFY(!HomeSummary::isToday(today.startOfDay().toMSecsSinceEpoch() - 1, today));
    QVERIFY(!HomeSummary::isToday(today.addDays(1).startOfDay().toMSecsSinceEpoch(), today));
}

void HomeStripTest::figuresOfLaterAreasShowADashUntilThere() {
    setList(Database::sellCTRL(), "AccSellFactorsList", Json::array({invoice(kNow, 2500)}));
    Window w;
    HomeStrip* strip = w.home->strip();
    QVERIFY(strip);
    QCOMPARE(titles(strip),
             (QStringList{"فروش امروز", "موجودی نقد", "بدهکاران", "بستانکاران", "سود این ماه"}));
    QCOMPARE(values(strip), (QStringList{"۲,۵۰۰", "---", "---", "---", "---"}));
    QCOMPARE(strip->cards()[0]->unit(), QStringLiteral("تومان"));
    QVERIFY(!strip->hint());
}

void HomeStripTest::figuresFromTheServices_data() {
    QTest::addColumn<double>("profit");
    QTest::addColumn<QString>("profitTitle");
    QTest::addColumn<QString>("profitValue");
    QTest::addColumn<QColor>("profitColour");
    QTest::newRow("a loss") << -1250000.0 << "زیان این ماه"
                            << "۱,۲۵۰,۰۰۰" << QColor::fromRgba(0xFFCA7558);
    QTest::newRow("exactly 0") << 0.0 << "سود این ماه"
                               << "۰" << QColor::fromRgba(0xFF74A854);
    QTest::newRow("minus zero is no loss") << -0.0 << "سود این ماه"
                                           << "۰" << QColor::fromRgba(0xFF74A854);
    QTest::newRow("a profit") << 1234.5 << "سود این ماه"
                              << "۱,۲۳۵" << QColor::fromRgba(0xFF74A854);
}

void HomeStripTest::figuresFromTheServices() {
    QFETCH(double, profit);
    QFETCH(QString, profitTitle);
    QFETCH(QString, profitValue);
    QFETCH(QColor, profitColour);

    setList(Database::bankCTRL(), "BanksList",
            Json::array({Json{{"Balance", 1000}, {"Currency", "IRT"}},
                         Json{{"Balance", 20000}, {"Currency", "IRR"}}}));
    setList(Database::sandoghCTRL(), "SandoghList", Json::array({Json{{"Balance", 300}}}));
    setList(Database::personCTRL(), "PersonsList",
            Json::array({Json{{"Tag", "P1"}, {"B", 500}}, Json{{"Tag", "P2"}, {"B", -200}},
                         Json{{"Tag", "P3"}, {"B", 0}}, Json{{"Tag", "P4"}, {"B", 0.1}}}));
    std::pair<qint64, qint64> period;
    HomeServices services;
    services.figures.accountBalance = [](JsonView account) { return account.value("Balance", 0.0); };
    services.figures.personBalance = [](JsonView person, HomeConverter&) {
        return person.value("B", 0.0);
    };
    services.figures.netProfit = [&](qint64 from, qint64 to, HomeConverter&) {
        period = {from, to};
        return profit;
    };
    Window w(services);
    HomeStrip* strip = w.home->strip();
    QCOMPARE(values(strip).mid(1, 3), (QStringList{"۳,۳۰۰", "۵۰۰", "۲۰۰"}));
    QCOMPARE(strip->cards()[4]->title(), profitTitle);
    QCOMPARE(strip->cards()[4]->value(), profitValue);
    QCOMPARE(strip->cards()[4]->colour(), profitColour);
    // This month: from the first of the Jalali month, local midnight, to now.
    const JalaliDate today = Jalali::fromGregorian(kNow.date());
    QCOMPARE(period.first, Jalali::startOfDay({today.year, today.month, 1}).toMSecsSinceEpoch());
    QCOMPARE(period.second, kNow.toMSecsSinceEpoch());
}

void HomeStripTest::modesAndPermission_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<std::optional<Json>>("user");
    QTest::addColumn<QStringList>("values"); // empty: no strip
    const std::optional<Json> nobody;
    const QStringList dashes = {"---", "---", "---", "---", "---"};
    QTest::newRow("off: no strip") << "off" << nobody << QStringList();
    QTest::newRow("static: dashes") << "static" << nobody << dashes;
    QTest::newRow("another value: dashes") << "Live" << nobody << dashes;
    QTest::newRow("live") << "live" << nobody << QStringList{"۴۲", "---", "---", "---", "---"};
    QTest::newRow("a user without tool.summary")
        << "live" << std::optional(user("sara", false, true, {"sell.factor"})) << QStringList();
    QTest::newRow("a user with tool.summary")
        << "live" << std::optional(user("sara", false, true, {"tool.summary"}))
        << QStringList{"۴۲", "---", "---", "---", "---"};
}

void HomeStripTest::modesAndPermission() {
    QFETCH(QString, mode);
    QFETCH(std::optional<Json>, user);
    QFETCH(QStringList, values);
    setList(Database::sellCTRL(), "FastSellFactorsList", Json::array({invoice(kNow, 42)}));
    if (user) {
        setRequireLogin(true);
        signIn(user);
    }
    setSetting("homeSummaryMode", mode.toStdString());
    Window w;
    HomeStrip* strip = w.home->strip();
    QCOMPARE(strip != nullptr, !values.isEmpty());
    if (!strip) {
        // No empty gap either.
        QVERIFY(!w.home->body()->findChild<HomeStrip*>());
        return;
    }
    QCOMPARE(::values(strip), values);
    const bool live = values.first() != QLatin1String("---");
    QCOMPARE(strip->cards()[0]->unit(), live ? QStringLiteral("تومان") : QString());
    QCOMPARE(strip->cards()[4]->title(), QStringLiteral("سود این ماه"));
    QCOMPARE(strip->cards()[4]->colour(), QColor::fromRgba(0xFF74A854));
    QVERIFY(!strip->hint());
}

void HomeStripTest::missingRateShowsTheHint_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("sales");
    QTest::addColumn<bool>("narrow");
    QTest::newRow("toman strip, a dollar sale without a rate") << "IRT"
                                                               << "تومان"
                                                               << "۱۰" << false;
    QTest::newRow("the same on a narrow window") << "IRT"
                                                 << "تومان"
                                                 << "۱۰" << true;
    QTest::newRow("a dollar strip names its unit") << "USD"
                                                   << "دلار آمریکا"
                                                   << "۳۰" << false;
}

void HomeStripTest::missingRateShowsTheHint() {
    QFETCH(QString, target);
    QFETCH(QString, unit);
    QFETCH(QString, sales);
    QFETCH(bool, narrow);
    setList(Database::sellCTRL(), "AccSellFactorsList",
            Json::array({invoice(kNow, 30, "USD"), invoice(kNow, 10, "IRT"), invoice(kNow, 5, "EUR")}));
    HomeServices services;
    services.figures.converter = [target] {
        return std::make_unique<FixedConverter>(target, QMap<QString, double>{});
    };
    Window w(services, narrow ? QSize(420, 800) : QSize(1000, 800));
    HomeStrip* strip = w.home->strip();
    QVERIFY(strip);
    QCOMPARE(strip->cards()[0]->value(), sales);
    QCOMPARE(strip->cards()[0]->unit(), unit);
    QVERIFY(strip->hint());
    QCOMPARE(strip->hint()->size(), narrow ? QSize(40, 54) : QSize(48, 78));
    QCOMPARE(strip->cards()[0]->height(), narrow ? 54 : 78);
    QTest::mouseClick(strip->hint(), Qt::LeftButton);
    QCOMPARE(w.nav->count(), 2);
}

void HomeStripTest::stripFollowsItsLists() {
    Window w;
    QCOMPARE(w.home->strip()->cards()[0]->value(), QStringLiteral("۰"));
    setList(Database::sellCTRL(), "AccSellFactorsList", Json::array({invoice(kNow, 75)}));
    QTRY_COMPARE(w.home->strip()->cards()[0]->value(), QStringLiteral("۷۵"));
    setSetting("homeSummaryMode", "off");
    QVERIFY(!w.home->strip());
    setSetting("homeSummaryMode", "live");
    QVERIFY(w.home->strip());
}

// The program's own figures: cash from the accounts' movements, debtors and
// creditors from the persons' balance index, which follows a later invoice.
void HomeStripTest::standardFiguresComeFromAccountsAndPersons() {
    setList(Database::bankCTRL(), "BanksList",
            Json::array({Json{{"Tag", "B1"}, {"OpeningBalance", 1000.0},
                              {"Movements", Json::array({Json{{"Amount", -200.0}}})}}}));
    setList(Database::sandoghCTRL(), "SandoghList", Json::array({Json{{"Tag", "S1"}, {"OpeningBalance", 300.0}}}));
    setList(Database::personCTRL(), "PersonsList",
            Json::array({Json{{"Tag", "P1"}, {"StartBalance", 0.0}}, Json{{"Tag", "P2"}, {"StartBalance", 0.0}},
                         Json{{"Tag", "P3"}, {"StartBalance", 50.0}}}));
    Json sale = invoice(kNow, 700);
    sale["BuyerTag"] = "P1";
    setList(Database::sellCTRL(), "AccSellFactorsList", Json::array({sale}));
    setList(Database::transferCTRL(), "ReceiptList",
            Json::array({Json{{"personTag", "P2"}, {"price", "۴۰۰"}, {"moneyUnit", "IRT"}}}));
    Window w(standardHomeServices());
    QCOMPARE(values(w.home->strip()).mid(1, 3), (QStringList{"۱,۱۰۰", "۷۵۰", "۴۰۰"}));
    Json later = invoice(kNow, 100);
    later["BuyerTag"] = "P1";
    setList(Database::sellCTRL(), "AccSellFactorsList", Json::array({sale, later}));
    QTRY_COMPARE(values(w.home->strip()).mid(0, 4), (QStringList{"۸۰۰", "۱,۱۰۰", "۸۵۰", "۴۰۰"}));
}

// With the books' own rates: a rate converts and the hint says so; the
// strip follows a changed rate.
void HomeStripTest::booksRatesReachTheStrip() {
    auto* rates = ControllerRegistry::find<ExchangeRateController>();
    QVERIFY(rates);
    setList(Database::sellCTRL(), "AccSellFactorsList",
            Json::array({invoice(kNow, 2, "USD"), invoice(kNow, 100)}));
    Window w;
    HomeStrip* strip = w.home->strip();
    QCOMPARE(strip->cards()[0]->value(), QStringLiteral("۱۰۰"));
    QVERIFY(strip->hint());
    QVERIFY(strip->hint()->property("incomplete").toBool());
    await(rates->setRate(QStringLiteral("USD"), 60000));
    QTRY_COMPARE(w.home->strip()->cards()[0]->value(), QStringLiteral("۱۲۰,۱۰۰"));
    strip = w.home->strip();
    QVERIFY(strip->hint());
    QVERIFY(!strip->hint()->property("incomplete").toBool());
    QVERIFY(
        strip->hint()->toolTip().startsWith(QStringLiteral("در محاسبه این ارقام تبدیل ارز انجام شده است.")));
}

// The month's result is the profit and loss report's: it follows a changed
// purchase price and a new expense, and the lists one save writes one after
// another are counted once.
void HomeStripTest::monthResultFollowsProductsAndExpensesOncePerSave() {
    const qint64 now = kNow.toMSecsSinceEpoch();
    const auto product = [now](double price) {
        return Json::array({Json{{"Tag", "G1"}, {"Name", "پیچ"}, {"BaseStock", 10},
                                 {"PurchasePrices", Json::array({Json{{"Amount", price}, {"IsDefault", true}}})},
                                 {"Exchange", Json::array({Json{{"mode", "AccSell"}, {"quantity", 5},
                                                                {"finalPrice", 1500}, {"updatedAt", now}}})}}});
    };
    Json sale = invoice(kNow, 1500);
    setList(Database::sellCTRL(), "AccSellFactorsList", Json::array({sale}));
    setList(Database::productCTRL(), "ProductsList", product(100));
    Window w(standardHomeServices());
    QCOMPARE(values(w.home->strip())[4], QStringLiteral("۱,۰۰۰"));

    setList(Database::productCTRL(), "ProductsList", product(200));
    QTRY_COMPARE(values(w.home->strip())[4], QStringLiteral("۵۰۰"));
    setList(Database::expenceCTRL(), "ExpencesList",
            Json::array({Json{{"Date", "1404/12/05"}, {"CreatedAt", now}, {"Amount", 300}}}));
    QTRY_COMPARE(values(w.home->strip())[4], QStringLiteral("۲۰۰"));

    // One save: the invoice, then the stock, then the person, a moment apart.
    QTRY_VERIFY(!w.home->figuresComputedPending());
    const int before = w.home->figuresComputed();
    Json second = invoice(kNow, 800);
    setList(Database::sellCTRL(), "AccSellFactorsList", Json::array({sale, second}));
    QTest::qWait(40);
    Json sold = product(200);
    sold[0]["Exchange"].push_back(Json{{"mode", "AccSell"}, {"quantity", 2}, {"finalPrice", 800}, {"updatedAt", now}});
    setList(Database::productCTRL(), "ProductsList", sold);
    QTest::qWait(40);
    setList(Database::personCTRL(), "PersonsList", Json::array({Json{{"Tag", "P1"}}}));
    QTRY_COMPARE(values(w.home->strip())[4], QStringLiteral("۶۰۰"));
    QTest::qWait(HomePage::kFiguresMaxWaitMs);
    QCOMPARE(w.home->figuresComputed(), before + 1);
    // A narrower window redraws the same figures without computing them.
    w.window->resize(QSize(420, 800));
    QTRY_VERIFY(w.home->strip()->cards()[0]->height() == 54);
    QCOMPARE(w.home->figuresComputed(), before + 1);
    // Covered by another page, the home page computes nothing until it shows.
    w.nav->push(new QWidget);
    setList(Database::expenceCTRL(), "ExpencesList", Json::array());
    QTest::qWait(HomePage::kFiguresMaxWaitMs);
    QCOMPARE(w.home->figuresComputed(), before + 1);
    w.nav->pop();
    QTRY_COMPARE(values(w.home->strip())[4], QStringLiteral("۹۰۰"));
    QCOMPARE(w.home->figuresComputed(), before + 2);
}

QTEST_MAIN(HomeStripTest)
#include "HomeStripTest.moc"
