// When the home strip computes its figures, counted rather than timed: not
// on the way to the login page, not while books open (only once after), and
// once for a burst of changes.
#include "HomeTestSupport.h"

#include "auth/AccountService.h"
#include "auth/ui/AuthGate.h"
#include "auth/ui/LoginPage.h"
#include "home/HomeFiguresWiring.h"
#include "home/HomeStrip.h"
#include "home/HomeSummary.h"
#include "support/TestPhone.h"

#include "auth/SignInBooks.h"

#include <QtTest>
#include <functional>

namespace {

Json todaysSale(double value) {
    return Json::array({Json{{"CreateDate", QDateTime::currentMSecsSinceEpoch()}, {"FinalValue", value}}});
}

// The route's sign-in gate over the real home page, shown.
struct FiguresGate {
    AuthGate gate;
    explicit FiguresGate(std::function<HomeServices()> services = [] { return HomeServices{}; })
        : gate([] { return new LoginPage; }, [services] { return new HomePage(services()); }) {
        gate.resize(1000, 800);
        gate.show();
        if (!QTest::qWaitForWindowActive(&gate)) qWarning("the gate's window did not become active");
    }
    HomePage* home() const { return qobject_cast<HomePage*>(gate.current()); }
    bool atLogin() const { return qobject_cast<LoginPage*>(gate.current()) != nullptr; }
};

// Longer than any wait the strip keeps before it computes.
void waitPastTheFigures() {
    QTest::qWait(HomePage::kFiguresMaxWaitMs + HomePage::kFiguresSettleMs);
}

} // namespace

class HomeFiguresTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { AppFonts::load(); }
    void cleanup() { Database::hooks() = {}; }

    void theLoginPageIsReachedWithoutComputing();
    void reopenedBooksComputeOnceAfterTheyOpen();
    void newBooksShowZeroOnEveryCard();
    void aBurstOfChangesComputesOnce_data();
    void aBurstOfChangesComputesOnce();
};

// Books opened under the login page, and opened again from a signed-in
// home page (which signs out first): nothing is computed for a page about
// to go.
void HomeFiguresTest::theLoginPageIsReachedWithoutComputing() {
    SignInBooks books;
    QVERIFY(books.valid());
    SignInBooks::start();
    const int before = HomeSummary::computations();
    await(AccountService::confirmPhone(kPhone));
    FiguresGate window;
    QVERIFY(window.atLogin());
    waitPastTheFigures();
    QCOMPARE(HomeSummary::computations(), before);

    Database::usersCTRL().setCurrentUser(Json(Database::usersCTRL().get("UsersList")[0]));
    QVERIFY(window.home());
    QCOMPARE(HomeSummary::computations(), before + 1);
    await(Database::sellCTRL().write(QStringLiteral("AccSellFactorsList"), todaysSale(500)));
    QTRY_COMPARE(HomeSummary::computations(), before + 2);
    QVERIFY(!window.home()->figuresComputedPending());
    await(AccountService::confirmPhone(kPhone));
    QTRY_VERIFY(window.atLogin());
    waitPastTheFigures();
    QCOMPARE(HomeSummary::computations(), before + 2);
}

// Reopening the books under a shown home page: every section changes and
// the books-opened work writes a list, longer than the strip ever waits;
// the strip computes once, after all of it, with the written list.
void HomeFiguresTest::reopenedBooksComputeOnceAfterTheyOpen() {
    SignInBooks books;
    QVERIFY(books.valid());
    SignInBooks::start();
    await(AccountService::confirmPhone(kPhone));
    await(Database::usersCTRL().write(QStringLiteral("RequireLogin"), false));
    FiguresGate window;
    QVERIFY(window.home());
    QTRY_VERIFY(!window.home()->figuresComputedPending());
    const int before = HomeSummary::computations();
    int whileOpening = -1;
    bool stored = false;
    Database::hooks().booksOpened = [&]() -> QCoro::Task<void> {
        const WriteOutcome written =
            co_await Database::sellCTRL().write(QStringLiteral("AccSellFactorsList"), todaysSale(700));
        stored = written.isStored();
        waitPastTheFigures();
        whileOpening = HomeSummary::computations();
    };
    await(AccountService::reopenBooks());
    QVERIFY(stored);
    QCOMPARE(whileOpening, before);
    QTRY_COMPARE(HomeSummary::computations(), before + 1);
    waitPastTheFigures();
    QCOMPARE(HomeSummary::computations(), before + 1);
    QCOMPARE(window.home()->strip()->cards()[0]->value(), QStringLiteral("۷۰۰"));
}

// New books with nothing recorded, under the program's own figures: every
// card shows its figure, 0, once the books stand open.
void HomeFiguresTest::newBooksShowZeroOnEveryCard() {
    SignInBooks books;
    QVERIFY(books.valid());
    SignInBooks::start();
    await(AccountService::confirmPhone(kPhone));
    await(Database::usersCTRL().write(QStringLiteral("RequireLogin"), false));
    FiguresGate window(standardHomeServices);
    QVERIFY(window.home());
    QTRY_VERIFY(!window.home()->figuresComputedPending());
    QStringList shown;
    for (const HomeMetricCard* card : window.home()->strip()->cards())
        shown << card->value();
    QCOMPARE(shown, QStringList(5, QStringLiteral("۰")));
}

void HomeFiguresTest::aBurstOfChangesComputesOnce_data() {
    using Write = std::function<void()>;
    const auto list = [](DataController& (*controller)(), const char* key) -> Write {
        return [controller, key] { HomeTest::setList(controller(), key, Json::array({Json{{"Tag", "X"}}})); };
    };
    QTest::addColumn<QList<Write>>("writes");
    QTest::newRow("one list") << QList<Write>{list([]() -> DataController& { return Database::sellCTRL(); },
                                                   "AccSellFactorsList")};
    QTest::newRow("one save's lists") << QList<Write>{
        list([]() -> DataController& { return Database::sellCTRL(); }, "AccSellFactorsList"),
        list([]() -> DataController& { return Database::productCTRL(); }, "ProductsList"),
        list([]() -> DataController& { return Database::personCTRL(); }, "PersonsList")};
    QTest::newRow("every section the strip follows") << QList<Write>{
        list([]() -> DataController& { return Database::sellCTRL(); }, "FastSellFactorsList"),
        list([]() -> DataController& { return Database::buyCTRL(); }, "AccBuyFactorsList"),
        list([]() -> DataController& { return Database::bankCTRL(); }, "BanksList"),
        list([]() -> DataController& { return Database::sandoghCTRL(); }, "SandoghList"),
        list([]() -> DataController& { return Database::personCTRL(); }, "PersonsList"),
        list([]() -> DataController& { return Database::transferCTRL(); }, "ReceiptList"),
        list([]() -> DataController& { return Database::productCTRL(); }, "ProductsList"),
        list([]() -> DataController& { return Database::expenceCTRL(); }, "ExpencesList")};
}

// Changes a turn of the event loop apart, as one save writes its lists.
void HomeFiguresTest::aBurstOfChangesComputesOnce() {
    using Write = std::function<void()>;
    QFETCH(QList<Write>, writes);
    HomeTest::Run run;
    HomeTest::Window w;
    QTRY_VERIFY(!w.home->figuresComputedPending());
    const int before = w.home->figuresComputed();
    for (const Write& write : writes) {
        write();
        QCoreApplication::processEvents();
    }
    QCOMPARE(w.home->figuresComputed(), before);
    QTRY_COMPARE(w.home->figuresComputed(), before + 1);
    waitPastTheFigures();
    QCOMPARE(w.home->figuresComputed(), before + 1);
}

QTEST_MAIN(HomeFiguresTest)
#include "HomeFiguresTest.moc"
