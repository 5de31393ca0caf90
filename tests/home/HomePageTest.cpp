// The home page as each kind of signed-in user sees it, its arrangements, its
// tiles opening their pages, the day changing at midnight, the user menu and
// the quick backup.
#include "HomeTestSupport.h"

#include "accounts/ui/AccountsList.h"
#include "backup/ui/BackupPage.h"
#include "auth/AccountService.h"
#include "expenses/ui/ExpencesList.h"
#include "core/ControllerRegistry.h"

#include "home/DbSyncBox.h"
#include "home/HomeLayouts.h"
#include "home/HomePages.h"
#include "home/HomeStrip.h"
#include "home/HomeTiles.h"
#include "inventory/ui/InventoryPage.h"
#include "platform/testing/FakeClock.h"
#include "storage/Jalali.h"
#include "storage/StorageController.h"
#include "storage/StorageService.h"
#include "accounting/ui/AccBuySellFactorsList.h"
#include "accounting/ui/AccBuySellTable.h"
#include "accounting/ExportDouble.h"
#include "accounting/WorkspaceTestKit.h"
#include "fastinvoices/ui/FastBuySellFactorsList.h"
#include "fastinvoices/ui/FastBuySellTable.h"
#include "invoice/ui/PersonSearchField.h"
#include "vouchers/ui/CheckbookList.h"
#include "vouchers/ui/TransfersList.h"
#include "support/AnimationClock.h"
#include "support/ShownWords.h"
#include "widgets/ElementStyle.h"
#include "widgets/GlassToast.h"
#include "widgets/TextBlock.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QMenu>
#include <QTimer>
#include <qcoro/qcorosignal.h>

using namespace HomeTest;

namespace {

const QDateTime kNoon(QDate(2026, 3, 10), QTime(12, 0));

QStringList titlesOf(const QList<HomeSectionData>& sections) {
    QStringList titles;
    for (const HomeSectionData& section : sections)
        titles << section.title;
    return titles;
}

QStringList tileTitles(const QWidget* arrangement) {
    QStringList titles;
    for (const HomeTileCard* card : arrangement->findChildren<HomeTileCard*>())
        titles << card->tile().title;
    return titles;
}

QStringList menuTexts(const QMenu* menu) {
    QStringList texts;
    for (const QAction* action : menu->actions())
        if (!action->isSeparator()) texts << action->text();
    return texts;
}

// Opens when the test says so.
class TestGate final : public QObject {
    Q_OBJECT
  public:
    void open() { Q_EMIT opened(); }
  Q_SIGNALS:
    void opened();
};

} // namespace

class HomePageTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void init() {
        clock_ = std::make_unique<FakeClock>(kNoon);
        run_ = std::make_unique<Run>();
    }
    void cleanup() {
        if (GlassToast* toast = GlassToast::current()) delete toast;
        run_.reset();
        clock_.reset();
    }
    void signInStates_data();
    void signInStates();
    void arrangementFollowsTheSetting_data();
    void arrangementFollowsTheSetting();
    void titleAndItsFallback();
    void everyTileHasItsPageAndEscapeReturns();
    void productsTileOpensTheProductsPage();
    void theInventoryTileOpensTheStockTab();
    void headerActionsOpenTheirPages();
    void accountTilesOpenTheirLists();
    void theExpenseTileOpensTheExpensesList();
    void voucherTilesOpenTheirPages();
    void invoiceTilesOpenTheirWorkspaces();
    void everyInvoiceWorkspaceHandsItsPdfToTheFlow();
    void anInvoiceBeginsFromItsTileByTheKeyboard_data();
    void anInvoiceBeginsFromItsTileByTheKeyboard();
    void midnightRenewsTheDateAndTheStrip();
    void theDateNamesTheWeekdayAsItIsWritten();
    void signOutAsksFirst();
    void quickBackupRunsOneAtATime();
    void quickBackupFailureIsTold();
    void bannersFollowTheirState_data();
    void bannersFollowTheirState();
    void syncBoxTurnsOncePerStep();
    void narrowWindowKeepsToItsWidth();

  private:
    std::unique_ptr<FakeClock> clock_;
    std::unique_ptr<Run> run_;
};

void HomePageTest::signInStates_data() {
    QTest::addColumn<bool>("requireLogin");
    QTest::addColumn<std::optional<Json>>("user");
    QTest::addColumn<QStringList>("sections");
    QTest::addColumn<int>("tiles");
    QTest::addColumn<bool>("tools"); // backup and settings buttons, backup banner
    QTest::addColumn<bool>("strip");
    QTest::addColumn<QStringList>("menu"); // empty: no user button

    const QStringList all = {"فروش",          "خرید",         "حواله و چک", "هزینه و مالیات",
                             "اشخاص و خزانه", "کالا و تولید", "گزارش مالی"};
    const QString manage = QStringLiteral("مدیریت کاربران");
    const QString password = QStringLiteral("تغییر گذرواژه");
    const QString leave = QStringLiteral("خروج از حساب");
    const std::optional<Json> nobody;

    QTest::newRow("signing in not required, nobody signed in")
        << false << nobody << all << 26 << true << true << QStringList();
    QTest::newRow("active administrator")
        << true << std::optional(user("boss", true, true)) << all << 26 << true << true
        << QStringList{"boss N  ·  مدیر", manage, password, leave};
    // Switched off while signed in: an administrator's flag gives nothing.
    QTest::newRow("inactive administrator")
        << true << std::optional(user("old", true, false)) << QStringList() << 0 << false << false
        << QStringList{"old N  ·  کاربر", password, leave};
    QTest::newRow("inactive user") << true
                                   << std::optional(
                                          user("gone", false, false, {"sell.factor", "tool.summary"}))
                                   << QStringList() << 0 << false << false
                                   << QStringList{"gone N  ·  کاربر", password, leave};
    QTest::newRow("user with some keys")
        << true
        << std::optional(
               user("sara", false, true, {"sell.factor", "sell.fast", "report.ledger", "tool.summary"}))
        << QStringList{"فروش", "گزارش مالی"} << 3 << false << true
        << QStringList{"sara N  ·  کاربر", password, leave};
    QTest::newRow("user with the tools but no tile")
        << true << std::optional(user("ali", false, true, {"tool.backup", "tool.settings"})) << QStringList()
        << 0 << true << false << QStringList{"ali N  ·  کاربر", password, leave};
}

void HomePageTest::signInStates() {
    QFETCH(bool, requireLogin);
    QFETCH(std::optional<Json>, user);
    QFETCH(QStringList, sections);
    QFETCH(int, tiles);
    QFETCH(bool, tools);
    QFETCH(bool, strip);
    QFETCH(QStringList, menu);

    setRequireLogin(requireLogin);
    signIn(user);
    Window w;
    HomePage* home = w.home;
    QCOMPARE(titlesOf(home->_sections()), sections);
    QCOMPARE(tileTitles(home->arrangement()).size(), tiles);
    QCOMPARE(home->backupButton() != nullptr, tools);
    QCOMPARE(home->settingsButton() != nullptr, tools);
    QCOMPARE(home->backupBanner() != nullptr, tools); // never backed up
    QCOMPARE(home->strip() != nullptr, strip);
    QCOMPARE(home->userButton() != nullptr, !menu.isEmpty());
    if (!menu.isEmpty()) {
        home->_openUserMenu();
        QVERIFY(home->userMenu());
        QCOMPARE(menuTexts(home->userMenu()), menu);
        QVERIFY(!home->userMenu()->actions().first()->isEnabled());
        home->userMenu()->close();
    }

    // The same page follows a change of who is signed in.
    signIn(std::nullopt);
    setRequireLogin(false);
    QCOMPARE(tileTitles(home->arrangement()).size(), 26);
    QVERIFY(!home->userButton());
    QVERIFY(home->strip());
}

void HomePageTest::arrangementFollowsTheSetting_data() {
    QTest::addColumn<QString>("direction");
    QTest::addColumn<QString>("arrangement");
    QTest::addColumn<Qt::LayoutDirection>("layout");

    QTest::newRow("list") << "list"
                          << "HomeTableLayout" << Qt::RightToLeft;
    QTest::newRow("ttb") << "ttb"
                         << "HomeColumnsLayout" << Qt::RightToLeft;
    QTest::newRow("btt") << "btt"
                         << "HomeDock" << Qt::RightToLeft;
    QTest::newRow("ltr mirrors the body") << "ltr"
                                          << "HomeStacked" << Qt::LeftToRight;
    QTest::newRow("rtl") << "rtl"
                         << "HomeStacked" << Qt::RightToLeft;
    QTest::newRow("RTL in capitals is another value") << "RTL"
                                                      << "HomeStacked" << Qt::RightToLeft;
    QTest::newRow("LIST in capitals is another value") << "LIST"
                                                       << "HomeStacked" << Qt::RightToLeft;
    QTest::newRow("empty") << ""
                           << "HomeStacked" << Qt::RightToLeft;
}

void HomePageTest::arrangementFollowsTheSetting() {
    QFETCH(QString, direction);
    QFETCH(QString, arrangement);
    QFETCH(Qt::LayoutDirection, layout);

    Window w;
    setSetting("homeDirection", direction.toStdString());
    HomePage* home = w.home;
    QVERIFY(home->arrangement());
    QCOMPARE(home->arrangement()->objectName(), arrangement);
    QCOMPARE(home->body()->layoutDirection(), layout);
    const bool docked = arrangement == QLatin1String("HomeDock");
    QCOMPARE(home->dock() != nullptr, docked);
    if (docked) {
        QCOMPARE(home->dock()->sectionCount(), 7);
        QCOMPARE(home->dock()->geometry(), home->rect());
    } else {
        QCOMPARE(tileTitles(home->arrangement()).size() +
                     home->arrangement()->findChildren<HomeTableRow*>().size(),
                 26);
    }
}

void HomePageTest::titleAndItsFallback() {
    Window w;
    QCOMPARE(w.home->titleText(), QStringLiteral("عنوان فروشگاه"));
    setSetting("jobSpec", Json{{"Title", "نان سحر"}});
    QCOMPARE(w.home->titleText(), QStringLiteral("نان سحر"));
    setSetting("jobSpec", Json{{"Address", "تهران"}});
    QCOMPARE(w.home->titleText(), QStringLiteral("توینل"));
}

void HomePageTest::everyTileHasItsPageAndEscapeReturns() {
    Window w;
    // Every tile and header key opens a page of its own.
    for (const HomeTiles::TileEntry& tile : HomeTiles::tileTable())
        QVERIFY2(HomePages::factoryFor(QString::fromLatin1(tile.permissionKey)), tile.permissionKey);
    for (const char* key : {HomePages::backupPage, HomePages::storagePage, HomePages::settingsPage, HomePages::ratesPage})
        QVERIFY2(HomePages::factoryFor(QString::fromLatin1(key)), key);
    // A key no page has opens nothing.
    HomePages::open(w.home, QStringLiteral("test.noPage"));
    QCOMPARE(w.nav->count(), 1);
    HomePages::open(w.home, QStringLiteral("people.persons"));
    QCOMPARE(w.nav->count(), 2);
    QList<HomeTileCard*> cards;
    QCoreApplication::processEvents();
    // Escape left unhandled by the page closes it.
    QTest::keyClick(w.nav->top(), Qt::Key_Escape);
    QCOMPARE(w.nav->count(), 1);
    QCOMPARE(w.nav->top(), w.home);

    // From the keyboard: Enter on a focused tile.
    cards = w.home->arrangement()->findChildren<HomeTileCard*>();
    cards.first()->setFocus();
    QTest::keyClick(cards.first(), Qt::Key_Return);
    QCOMPARE(w.nav->count(), 2);
    auto* sells = qobject_cast<_BuySellFactorsListState*>(w.nav->top());
    QVERIFY(sells);
    QCOMPARE(sells->mode(), QStringLiteral("AccSell"));
    w.nav->pop();

    // The persons tile opens the persons list itself.
    cards = w.home->arrangement()->findChildren<HomeTileCard*>();
    auto persons = std::find_if(cards.begin(), cards.end(), [](HomeTileCard* card) {
        return card->tile().permissionKey == QStringLiteral("people.persons");
    });
    QVERIFY(persons != cards.end());
    QTest::mouseClick(*persons, Qt::LeftButton);
    QCOMPARE(w.nav->top()->objectName(), QStringLiteral("PersonsList"));
}

void HomePageTest::productsTileOpensTheProductsPage() {
    Window w;
    const QList<HomeTileCard*> cards = w.home->arrangement()->findChildren<HomeTileCard*>();
    auto found = std::find_if(cards.begin(), cards.end(), [](HomeTileCard* card) {
        return card->tile().title == QStringLiteral("کالا و خدمات");
    });
    QVERIFY(found != cards.end());
    QTest::mouseClick(*found, Qt::LeftButton);
    QCOMPARE(w.nav->count(), 2);
    QCOMPARE(w.nav->top()->objectName(), QStringLiteral("ProductsList"));
}

void HomePageTest::theInventoryTileOpensTheStockTab() {
    Window w;
    const QList<HomeTileCard*> cards = w.home->arrangement()->findChildren<HomeTileCard*>();
    auto found = std::find_if(cards.begin(), cards.end(), [](HomeTileCard* card) {
        return card->tile().title == QStringLiteral("انبارداری");
    });
    QVERIFY(found != cards.end());
    QTest::mouseClick(*found, Qt::LeftButton);
    auto* page = qobject_cast<InventoryPage*>(w.nav->top());
    QVERIFY(page);
    QCOMPARE(page->currentTab(), int(InventoryPage::stockTab));
}

void HomePageTest::headerActionsOpenTheirPages() {
    // The settings page hosts the phone account panel.
    ControllerRegistry::make<AccountController>();
    Window w;
    QTest::mouseClick(w.home->settingsButton(), Qt::LeftButton);
    QCOMPARE(w.nav->top()->objectName(), QStringLiteral("Setting"));
    w.nav->pop();
    QTest::mouseClick(w.home->backupButton(), Qt::LeftButton);
    QVERIFY(qobject_cast<BackupPage*>(w.nav->top()));
    w.nav->pop();
    // Without the backup service the quick backup opens the backup page.
    QVERIFY(w.home->quickBackupButton());
    QTest::mouseClick(w.home->quickBackupButton(), Qt::LeftButton);
    QVERIFY(qobject_cast<BackupPage*>(w.nav->top()));
}

void HomePageTest::accountTilesOpenTheirLists() {
    Window w;
    for (const bool bank : {true, false}) {
        const QString key = bank ? QStringLiteral("people.banks") : QStringLiteral("people.sandogh");
        const QList<HomeTileCard*> cards = w.home->arrangement()->findChildren<HomeTileCard*>();
        auto found = std::find_if(cards.begin(), cards.end(),
                                  [&](HomeTileCard* card) { return card->tile().permissionKey == key; });
        QVERIFY(found != cards.end());
        QTest::mouseClick(*found, Qt::LeftButton);
        auto* list = qobject_cast<AccountsList*>(w.nav->top());
        QVERIFY(list);
        QCOMPARE(list->config().isBank, bank);
        w.nav->pop();
    }
}

void HomePageTest::theExpenseTileOpensTheExpensesList() {
    Window w;
    const QList<HomeTileCard*> cards = w.home->arrangement()->findChildren<HomeTileCard*>();
    auto found = std::find_if(cards.begin(), cards.end(), [](HomeTileCard* card) {
        return card->tile().permissionKey == QLatin1String("finance.expense");
    });
    QVERIFY(found != cards.end());
    QTest::mouseClick(*found, Qt::LeftButton);
    QVERIFY(qobject_cast<ExpencesList*>(w.nav->top()));
}

void HomePageTest::voucherTilesOpenTheirPages() {
    Window w;
    for (const char* key : {"finance.receipt", "finance.payment", "finance.checkbook"}) {
        const QList<HomeTileCard*> cards = w.home->arrangement()->findChildren<HomeTileCard*>();
        auto found = std::find_if(cards.begin(), cards.end(), [&](HomeTileCard* card) {
            return card->tile().permissionKey == QLatin1String(key);
        });
        QVERIFY(found != cards.end());
        QTest::mouseClick(*found, Qt::LeftButton);
        if (key == std::string("finance.checkbook")) {
            QVERIFY(qobject_cast<CheckbookList*>(w.nav->top()));
        } else {
            auto* list = qobject_cast<TransfersList*>(w.nav->top());
            QVERIFY(list);
            QCOMPARE(list->isReceipt(), key == std::string("finance.receipt"));
        }
        w.nav->pop();
    }
}

void HomePageTest::invoiceTilesOpenTheirWorkspaces() {
    Window w;
    const struct {
        const char* key;
        const char* mode;
    } tiles[] = {{"sell.factor", "AccSell"}, {"sell.return", "AccSellReturn"}, {"buy.factor", "AccBuy"},
                 {"buy.return", "AccBuyReturn"}};
    for (const auto& t : tiles) {
        const QList<HomeTileCard*> cards = w.home->arrangement()->findChildren<HomeTileCard*>();
        auto found = std::find_if(cards.begin(), cards.end(), [&](HomeTileCard* card) {
            return card->tile().permissionKey == QLatin1String(t.key);
        });
        QVERIFY2(found != cards.end(), t.key);
        QTest::mouseClick(*found, Qt::LeftButton);
        auto* page = qobject_cast<_BuySellFactorsListState*>(w.nav->top());
        QVERIFY2(page, t.key);
        QCOMPARE(page->mode(), QString::fromLatin1(t.mode));
        w.nav->pop();
    }
}

// From each invoice tile, as a user goes: the editor's PDF button, Ctrl+P
// and the narrow layout's PDF action each hand one request of the tile's
// mode to the flow, with the editor as the asking page.
void HomePageTest::everyInvoiceWorkspaceHandsItsPdfToTheFlow() {
    ExportDouble flow;
    _BuySellFactorsListState::setExportFlow(&flow);
    Window w;
    const struct {
        const char* key;
        const char* mode;
    } tiles[] = {{"sell.factor", "AccSell"}, {"buy.return", "AccBuyReturn"}, {"sell.fast", "Sell"},
                 {"buy.fast", "Buy"},        {"sell.pre", "PreSell"},         {"buy.pre", "PreBuy"}};
    for (const auto& t : tiles) {
        const QList<HomeTileCard*> cards = w.home->arrangement()->findChildren<HomeTileCard*>();
        auto found = std::find_if(cards.begin(), cards.end(),
                                  [&](HomeTileCard* card) { return card->tile().permissionKey == QLatin1String(t.key); });
        QVERIFY2(found != cards.end(), t.key);
        QTest::mouseClick(*found, Qt::LeftButton);
        flow.requests.clear();
        flow.contexts.clear();
        QWidget* editor = nullptr;
        const InvoiceController* controller = nullptr;
        auto pressAll = [&](auto* e, QWidget* keyTarget) {
            QTest::mouseClick(e->template findChild<QPushButton*>(QStringLiteral("pdf")), Qt::LeftButton);
            QTest::keyClick(keyTarget, Qt::Key_P, Qt::ControlModifier);
            e->phoneExportPdf();
        };
        if (auto* fast = qobject_cast<_FastBuySellFactorsListState*>(w.nav->top())) {
            fast->_openNewFactorTab();
            FastBuySellTableState* e = WorkspaceTestKit::ready(fast, 0);
            editor = e;
            controller = e->controller();
            pressAll(e, e->nameField());
        } else if (auto* acc = qobject_cast<_BuySellFactorsListState*>(w.nav->top())) {
            acc->_openNewFactorTab();
            AccBuySellTableState* e = WorkspaceTestKit::ready(acc, 0);
            editor = e;
            controller = e->controller();
            pressAll(e, e->addButton());
        } else {
            QFAIL(t.key);
        }
        QCOMPARE(flow.requests.size(), 3u);
        for (std::size_t i = 0; i < flow.requests.size(); ++i) {
            QCOMPARE(flow.requests[i].mode, QString::fromLatin1(t.mode));
            QCOMPARE(flow.requests[i].controller, controller);
            QCOMPARE(flow.contexts[i], editor);
        }
        w.nav->popToFirst();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    _BuySellFactorsListState::setExportFlow(nullptr);
}

void HomePageTest::anInvoiceBeginsFromItsTileByTheKeyboard_data() {
    QTest::addColumn<QString>("key");
    QTest::newRow("sales invoice") << "sell.factor";
    QTest::newRow("fast sale") << "sell.fast";
}

void HomePageTest::anInvoiceBeginsFromItsTileByTheKeyboard() {
    QFETCH(QString, key);
    Window w;
    auto focusedTile = [] { return qobject_cast<HomeTileCard*>(QApplication::focusWidget()); };
    // Tab along the tiles to the wanted one, with no mouse at all.
    for (int tabs = 0; tabs < 80 && !(focusedTile() && focusedTile()->tile().permissionKey == key); ++tabs)
        WorkspaceTestKit::press(Qt::Key_Tab);
    QVERIFY2(focusedTile() && focusedTile()->tile().permissionKey == key, qPrintable(key));
    WorkspaceTestKit::press(Qt::Key_Return);
    QVERIFY(w.nav->top() != w.home);
    WorkspaceTestKit::press(Qt::Key_N, Qt::ControlModifier);
    // The new invoice waits for its counterpart's name.
    if (auto* fast = qobject_cast<_FastBuySellFactorsListState*>(w.nav->top())) {
        FastBuySellTableState* editor = WorkspaceTestKit::ready(fast, 0);
        QCoreApplication::processEvents();
        QCOMPARE(QApplication::focusWidget(), editor->nameField());
    } else if (auto* acc = qobject_cast<_BuySellFactorsListState*>(w.nav->top())) {
        AccBuySellTableState* editor = WorkspaceTestKit::ready(acc, 0);
        QCoreApplication::processEvents();
        QCOMPARE(QApplication::focusWidget(), editor->personField()->input());
    } else {
        QFAIL("no invoice workspace");
    }
    WorkspaceTestKit::typeHere(QStringLiteral("مینا"));
    QCOMPARE(qobject_cast<QLineEdit*>(QApplication::focusWidget())->text(), QStringLiteral("مینا"));
}

void HomePageTest::midnightRenewsTheDateAndTheStrip() {
    // The last minute of 1404 and the first day of 1405.
    const QDateTime evening(QDate(2026, 3, 20), QTime(23, 59, 0));
    clock_->set(evening);
    setList(
        Database::sellCTRL(), "AccSellFactorsList",
        Json::array({Json{{"CreateDate", evening.addSecs(-600).toMSecsSinceEpoch()}, {"FinalValue", 1500}}}));
    std::vector<qint64> profitFrom;
    HomeServices services;
    services.figures.netProfit = [&](qint64 from, qint64, HomeConverter&) {
        profitFrom.push_back(from);
        return 0.0;
    };
    Window w(services);
    HomePage* home = w.home;
    QCOMPARE(home->dateText(), HomePage::todayJalali(QDate(2026, 3, 20)));
    QCOMPARE(home->strip()->cards()[0]->value(), QStringLiteral("۱,۵۰۰"));
    QCOMPARE(profitFrom.back(), Jalali::startOfDay({1404, 12, 1}).toMSecsSinceEpoch());
    QVERIFY(home->midnightTimer()->isActive());
    QCOMPARE(home->midnightTimer()->interval(), 60 * 1000);

    // A timer that fires early changes nothing and waits for the rest.
    clock_->advanceMillis(30 * 1000);
    QMetaObject::invokeMethod(home->midnightTimer(), "timeout");
    QCOMPARE(home->dateText(), HomePage::todayJalali(QDate(2026, 3, 20)));
    QCOMPARE(home->midnightTimer()->interval(), 30 * 1000);

    clock_->advanceMillis(31 * 1000);
    QMetaObject::invokeMethod(home->midnightTimer(), "timeout");
    QCOMPARE(Jalali::fromGregorian(QDate(2026, 3, 21)), (JalaliDate{1405, 1, 1}));
    QCOMPARE(home->dateText(), HomePage::todayJalali(QDate(2026, 3, 21)));
    QVERIFY(home->dateText().contains(QStringLiteral("فروردین ۱۴۰۵")));
    QCOMPARE(home->strip()->cards()[0]->value(), QStringLiteral("۰"));
    QCOMPARE(profitFrom.back(), Jalali::startOfDay({1405, 1, 1}).toMSecsSinceEpoch());
    QVERIFY(home->midnightTimer()->isActive());
    QCOMPARE(home->midnightTimer()->interval(),
             int(QDateTime(QDate(2026, 3, 21), QTime(0, 0, 1)).msecsTo(QDate(2026, 3, 22).startOfDay())));
}

void HomePageTest::theDateNamesTheWeekdayAsItIsWritten() {
    // 1 Farvardin 1405 is a Saturday.
    const char* const names[] = {"شنبه", "یکشنبه", "دوشنبه", "سه‌شنبه", "چهارشنبه", "پنج‌شنبه", "جمعه"};
    for (int day = 0; day < 7; ++day) {
        const QString text = HomePage::todayJalali(QDate(2026, 3, 21).addDays(day));
        QVERIFY2(text.startsWith(QString::fromUtf8(names[day]) + QStringLiteral("  ")), qPrintable(text));
        QCOMPARE(ShownWords::misspellingsIn(text), QStringList());
    }
}

void HomePageTest::signOutAsksFirst() {
    setRequireLogin(true);
    signIn(user("boss", true, true));
    Window w;
    w.nav->push(new QWidget);
    // Cancelled: still signed in.
    QTimer::singleShot(0, [] {
        if (QWidget* dialog = QApplication::activeModalWidget()) QTest::keyClick(dialog, Qt::Key_Escape);
    });
    await(w.home->_confirmLogout());
    QVERIFY(Database::usersCTRL().currentUser());
    QCOMPARE(w.nav->count(), 2);
    // Confirmed: signed out and back on the first page.
    QTimer::singleShot(0, [] {
        QWidget* dialog = QApplication::activeModalWidget();
        QVERIFY(dialog);
        for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
            if (button->text() == QStringLiteral("خروج")) button->click();
    });
    await(w.home->_confirmLogout());
    QVERIFY(!Database::usersCTRL().currentUser());
    QCOMPARE(w.nav->count(), 1);
}

void HomePageTest::quickBackupRunsOneAtATime() {
    TestGate gate;
    int started = 0;
    HomeServices services;
    services.createBackup = [&]() -> QCoro::Task<QString> {
        ++started;
        co_await qCoro(&gate, &TestGate::opened);
        co_return QStringLiteral("/home/u/Documents/Accounting/Backups/backup-1404.zip");
    };
    Window w(services);
    QAbstractButton* button = w.home->quickBackupButton();
    QVERIFY(button && button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(started, 1);
    QVERIFY(w.home->backupRunning());
    QVERIFY(!button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    w.home->_runQuickBackup();
    QCOMPARE(started, 1);
    // A banner rebuilt meanwhile keeps its button disabled.
    StorageService::storageCTRL().setSaveError(QStringLiteral("دیسک پر است"));
    QVERIFY(w.home->storageBanner());
    button = w.home->quickBackupButton();
    QVERIFY(button && !button->isEnabled());

    gate.open();
    QCoreApplication::processEvents();
    QVERIFY(!w.home->backupRunning());
    QVERIFY(w.home->quickBackupButton()->isEnabled());
    GlassToast* toast = GlassToast::current();
    QVERIFY(toast);
    QCOMPARE(toast->caption(), QStringLiteral("پشتیبان ساخته شد"));
    // The file's name as it is: a left-to-right run with its Latin digits.
    QCOMPARE(toast->message(), ElementStyle::isolatedLtr(QStringLiteral("backup-1404.zip")));
    QTest::mouseClick(w.home->quickBackupButton(), Qt::LeftButton);
    QCOMPARE(started, 2);
    gate.open();
    QCoreApplication::processEvents();
    StorageService::storageCTRL().setSaveError(QString());
}

void HomePageTest::quickBackupFailureIsTold() {
    HomeServices services;
    services.createBackup = []() -> QCoro::Task<QString> {
        throw std::runtime_error("disk full");
        co_return QString();
    };
    Window w(services);
    QTest::mouseClick(w.home->quickBackupButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    QVERIFY(!w.home->backupRunning());
    QVERIFY(w.home->quickBackupButton()->isEnabled());
    QVERIFY(w.home->backupBanner());
    GlassToast* toast = GlassToast::current();
    QVERIFY(toast);
    QCOMPARE(toast->caption(), QStringLiteral("خطا در ساخت پشتیبان"));
    QCOMPARE(toast->icon(), GlassToast::kindIcon(GlassToastKind::error));
    QVERIFY(!toast->message().isEmpty());
}

void HomePageTest::bannersFollowTheirState_data() {
    QTest::addColumn<qint64>("hoursAgo"); // -1: never backed up
    QTest::addColumn<QString>("saveError");
    QTest::addColumn<QString>("backupText"); // empty: no backup banner
    QTest::addColumn<bool>("storage");

    QTest::newRow("never backed up") << qint64(-1) << ""
                                     << "هنوز از اطلاعات شما پشتیبان گرفته نشده است" << false;
    QTest::newRow("three days ago") << qint64(3 * 24 + 5) << ""
                                    << "آخرین پشتیبان 3 روز پیش گرفته شده است" << false;
    QTest::newRow("exactly a day ago") << qint64(24) << ""
                                       << "آخرین پشتیبان 1 روز پیش گرفته شده است" << false;
    QTest::newRow("23 hours ago") << qint64(23) << ""
                                  << "" << false;
    QTest::newRow("a failed save") << qint64(2) << "اتصال قطع شد"
                                   << "" << true;
}

void HomePageTest::bannersFollowTheirState() {
    QFETCH(qint64, hoursAgo);
    QFETCH(QString, saveError);
    QFETCH(QString, backupText);
    QFETCH(bool, storage);

    Window w;
    setSetting("lastBackupAt", hoursAgo < 0 ? 0 : clock_->nowMillis() - hoursAgo * 3600 * 1000);
    StorageService::storageCTRL().setSaveError(saveError);
    QCOMPARE(w.home->storageBanner() != nullptr, storage);
    if (storage) {
        const QString text =
            w.home->storageBanner()->findChild<TextBlock*>(QStringLiteral("bannerText"))->text();
        // The failure stands on a line of its own.
        QVERIFY(text.endsWith(QChar(QChar::LineSeparator) + saveError));
        QTest::mouseClick(
            w.home->storageBanner()->findChild<QAbstractButton*>(QStringLiteral("storageBanner")),
            Qt::LeftButton);
        QCOMPARE(w.nav->count(), 2);
    }
    QCOMPARE(w.home->backupBanner() != nullptr, !backupText.isEmpty());
    if (!backupText.isEmpty())
        QCOMPARE(w.home->backupBanner()->findChild<TextBlock*>(QStringLiteral("bannerText"))->text(),
                 backupText);
    // A recorded backup takes the banner away at once.
    setSetting("lastBackupAt", clock_->nowMillis());
    QVERIFY(!w.home->backupBanner());
    StorageService::storageCTRL().setSaveError(QString());
    QVERIFY(!w.home->storageBanner());
}

void HomePageTest::syncBoxTurnsOncePerStep() {
    AnimationClock animations;
    StorageController& storage = StorageService::storageCTRL();
    Window w;
    DbSyncBox* box = w.home->syncBox();
    QVERIFY(box);
    QVERIFY(!box->isVisible()); // books in local files
    storage.setKind(StorageKind::postgres);
    QVERIFY(box->isVisible());
    QVERIFY(box->healthy());
    QCOMPARE(box->statusColour(), QColor::fromRgba(0xFF43A047));
    QVERIFY(box->button()->toolTip().startsWith(QStringLiteral("متصل به PostgreSQL — ")));

    // Two steps at once: two whole turns, one after the other.
    storage.setRevision(storage.revision() + 2);
    QCOMPARE(box->turn()->state(), QAbstractAnimation::Running);
    QCOMPARE(box->turnsOwed(), 1);
    animations.advance(DbSyncBox::kTurnMs + 16);
    QCOMPARE(box->turn()->state(), QAbstractAnimation::Running);
    QCOMPARE(box->turnsOwed(), 0);
    animations.advance(DbSyncBox::kTurnMs + 16);
    QCOMPARE(box->turn()->state(), QAbstractAnimation::Stopped);

    // A conflict turns it red with the problem in its tooltip.
    storage.setConflict(QStringLiteral("دفاتر روی رایانه دیگری تغییر کرده است"));
    QVERIFY(!box->healthy());
    QCOMPARE(box->statusColour(), QColor::fromRgba(0xFFE53935));
    QCOMPARE(box->button()->toolTip(), storage.connectionProblem());
    // Clicking it opens the storage page.
    QTest::mouseClick(box->button(), Qt::LeftButton);
    QCOMPARE(w.nav->count(), 2);
    storage.setConflict(QString());
    storage.setKind(StorageKind::files);
}

// Below 600 wide: compact strip cards, the name off the user button, and
// nothing (a banner's text, a button row) widens the body past the window.
void HomePageTest::narrowWindowKeepsToItsWidth() {
    setRequireLogin(true);
    signIn(user("boss", true, true));
    Window w({}, QSize(420, 800));
    QCoreApplication::processEvents();
    QVERIFY(w.home->body()->width() <= w.home->width());
    QCOMPARE(w.home->strip()->cards()[0]->height(), 54);
    QVERIFY(!w.home->userButton()->findChild<QLabel*>(QStringLiteral("userName")));
    w.window->resize(1000, 800);
    QCoreApplication::processEvents();
    QCOMPARE(w.home->strip()->cards()[0]->height(), 78);
    QVERIFY(w.home->userButton()->findChild<QLabel*>(QStringLiteral("userName")));
}

QTEST_MAIN(HomePageTest)
#include "HomePageTest.moc"
