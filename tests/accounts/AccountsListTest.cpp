// The accounts list over books in a temporary folder: the totals per money
// unit, the grid's columns by width, the view setting shared by both kinds,
// the last movement's date by creation, and a deletion that leaves the other
// halves of the account's transfers where they are.
#include "accounts/ui/AccountsList.h"

#include "accounts/ui/AccountLedger.h"
#include "accounts/ui/AccountMovementDialog.h"
#include "accounts/ui/NewAccount.h"
#include "core/Units.h"
#include "widgets/AppFonts.h"
#include "widgets/LedgerStat.h"
#include "widgets/TextBlock.h"

#include "AccountScreens.h"
#include "home/LayoutAudit.h"
#include "support/ShownWords.h"

#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

namespace {

QList<LedgerStat*> statsOf(const QWidget* page) {
    const QWidget* figures = page->findChild<QWidget*>(QStringLiteral("figures"));
    return figures ? figures->findChildren<LedgerStat*>() : QList<LedgerStat*>();
}

QWidget* cardOf(const QWidget* page, const QString& tag) {
    for (QWidget* card : page->findChildren<QWidget*>())
        if ((card->objectName() == QLatin1String("accountCard") || card->objectName() == QLatin1String("accountRow")) &&
            card->property("tag").toString() == tag)
            return card;
    return nullptr;
}

} // namespace

class AccountsListTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { AppFonts::load(); }
    void init() { screens = std::make_unique<AccountScreens>(); }
    void cleanup() { screens.reset(); }

    void totalsPerCurrency();
    void oneCurrencyHasOneTotal();
    void totalsPastALongLongKeepTheirDigits();
    void gridColumnsByWidth_data();
    void gridColumnsByWidth();
    void theViewIsSharedByBothKinds();
    void lastMovementFollowsCreation();
    void aHeldAccountIsRefusedAndAnEmptyOneDeleted();
    void aRefusedDeletionKeepsTheAccount();
    void ctrlNAndTapsOpenTheirPages();
    void emptyListOffersTheForm();
    void aRowKeepsAShortNameWholeAtPhoneWidth();
    void thePageFitsWhenTheWindowNarrows_data();
    void thePageFitsWhenTheWindowNarrows();

  private:
    std::unique_ptr<AccountScreens> screens;

    AccountsList* open(const AccountConfig& config) {
        auto* page = new AccountsList(config);
        screens->nav->push(page);
        QCoreApplication::processEvents();
        return page;
    }
};

void AccountsListTest::totalsPerCurrency() {
    AccountScreens::setBanks(Json::array({AccountScreens::account("B1", "ملت", 1500),
                                          AccountScreens::account("B2", "ملی", -2000),
                                          AccountScreens::account("B3", "ارزی", 10, "USD")}));
    AccountsList* page = open(AccountConfig::banks());
    const QList<LedgerStat*> stats = statsOf(page);
    QCOMPARE(stats.size(), 3);
    QCOMPARE(stats[0]->label(), QStringLiteral("موجودی کل — تومان ایران"));
    QCOMPARE(stats[0]->value(), QStringLiteral("500"));
    QCOMPARE(stats[0]->sign(), -1);
    QCOMPARE(stats[0]->colour(), QColor::fromRgba(0xFFD32F2F));
    QCOMPARE(stats[0]->unit(), Database::moneyUnitName(QStringLiteral("IRT")));
    QCOMPARE(stats[1]->label(), QStringLiteral("موجودی کل — ") + Database::moneyUnitName(QStringLiteral("USD")));
    QCOMPARE(stats[1]->value(), QStringLiteral("10"));
    QCOMPARE(stats[1]->sign(), 0);
    QCOMPARE(stats[1]->colour(), QColor::fromRgba(AccountConfig::banks().accentLight));
    QCOMPARE(stats[2]->label(), QStringLiteral("تعداد بانک"));
    QCOMPARE(stats[2]->value(), QStringLiteral("3"));
    QCOMPARE(stats[2]->sign(), 0);
    QVERIFY(stats[2]->unit().isEmpty());
}

void AccountsListTest::oneCurrencyHasOneTotal() {
    // A record without "Currency" counts as "IRT".
    Json bare = AccountScreens::account("C2", "دوم", 5);
    bare.erase("Currency");
    AccountScreens::setBoxes(Json::array({AccountScreens::account("C1", "اصلی", 100), bare}));
    AccountsList* page = open(AccountConfig::sandogh());
    const QList<LedgerStat*> stats = statsOf(page);
    QCOMPARE(stats.size(), 2);
    QCOMPARE(stats[0]->label(), QStringLiteral("موجودی کل"));
    QCOMPARE(stats[0]->value(), QStringLiteral("105"));
    QCOMPARE(stats[1]->label(), QStringLiteral("تعداد صندوق"));
    QCOMPARE(cardOf(page, QStringLiteral("C1"))->findChild<TextBlock*>(QStringLiteral("subtitle"))->text(),
             QStringLiteral("صندوق نقدی"));
}

void AccountsListTest::totalsPastALongLongKeepTheirDigits() {
    AccountScreens::setBanks(Json::array(
        {AccountScreens::account("B1", "ملت", -1e19), AccountScreens::account("B2", "ملی", -5e18)}));
    const QList<LedgerStat*> stats = statsOf(open(AccountConfig::banks()));
    QCOMPARE(stats[0]->value(), QStringLiteral("15,000,000,000,000,000,000"));
    QCOMPARE(stats[0]->sign(), -1);
}

void AccountsListTest::gridColumnsByWidth_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("cardWidth");
    QTest::newRow("300") << 300 << 1 << 300;
    QTest::newRow("700") << 700 << 2 << 343;
    QTest::newRow("1100") << 1100 << 3 << 357;
    QTest::newRow("2000, never 5") << 2000 << 4 << 489;
}

void AccountsListTest::gridColumnsByWidth() {
    QFETCH(int, width);
    QFETCH(int, columns);
    QFETCH(int, cardWidth);
    Json list = Json::array();
    for (const char* tag : {"B1", "B2", "B3", "B4", "B5"}) list.push_back(AccountScreens::account(tag, tag, 0));
    AccountScreens::setBanks(list);
    AccountsList* page = open(AccountConfig::banks());
    auto* grid = page->findChild<AccountGrid*>();
    QVERIFY(grid);
    grid->resize(width, grid->heightForWidth(width));
    QCOMPARE(grid->columns(), columns);
    QCOMPARE(grid->cardWidth(), cardWidth);
    QWidget* first = cardOf(page, QStringLiteral("B1"));
    QCOMPARE(first->width(), cardWidth);
    QCOMPARE(first->height(), AccountGrid::kCardHeight);
    // Right to left: the first card stands at the right edge.
    QCOMPARE(first->geometry().right(), width - 1);
    const int rows = (5 + columns - 1) / columns;
    QCOMPARE(grid->heightForWidth(width), rows * 206 + (rows - 1) * 14);
}

void AccountsListTest::theViewIsSharedByBothKinds() {
    AccountScreens::setBanks(Json::array({AccountScreens::account("B1", "ملت", 0)}));
    AccountScreens::setBoxes(Json::array({AccountScreens::account("C1", "اصلی", 0)}));
    AccountsList* banks = open(AccountConfig::banks());
    QVERIFY(!banks->showsRows());
    QVERIFY(banks->findChild<AccountGrid*>());
    QTest::mouseClick(banks->findChild<QToolButton*>(QStringLiteral("view-list")), Qt::LeftButton);
    QTRY_COMPARE(Database::mainCTRL().accountsView(), QStringLiteral("list"));
    QTRY_VERIFY(banks->findChild<QWidget*>(QStringLiteral("accountRow")));
    AccountsList* boxes = open(AccountConfig::sandogh());
    QVERIFY(boxes->showsRows());
    QVERIFY(cardOf(boxes, QStringLiteral("C1")));
    QCOMPARE(cardOf(boxes, QStringLiteral("C1"))->objectName(), QStringLiteral("accountRow"));
    QVERIFY(!boxes->findChild<AccountGrid*>());
    // Any value but "list" shows cards.
    await(Database::mainCTRL().setAccountsView(QStringLiteral("tiles")));
    QCOMPARE(cardOf(boxes, QStringLiteral("C1"))->objectName(), QStringLiteral("accountCard"));
}

void AccountsListTest::lastMovementFollowsCreation() {
    Json bank = AccountScreens::account("B1", "ملت", 0);
    bank["AccountNumber"] = "1234";
    bank["BankName"] = "";
    bank["Movements"].push_back(AccountScreens::movement("A", "deposit", 5, 2000, "1403/01/05"));
    bank["Movements"].push_back(AccountScreens::movement("B", "deposit", 5, 1000, "1403/02/01"));
    AccountScreens::setBanks(Json::array({bank, AccountScreens::account("B2", "ملی", 0)}));
    QCOMPARE(AccountsList::lastMovementDate(AccountScreens::banks()[0]), QStringLiteral("1403/01/05"));
    AccountsList* page = open(AccountConfig::banks());
    QWidget* card = cardOf(page, QStringLiteral("B1"));
    QCOMPARE(card->findChild<TextBlock*>(QStringLiteral("lastMovement"))->text(), QStringLiteral("آخرین: 1403/01/05"));
    QCOMPARE(card->findChild<TextBlock*>(QStringLiteral("subtitle"))->text(), QStringLiteral("حساب بانکی"));
    QCOMPARE(card->findChild<TextBlock*>(QStringLiteral("number"))->text(), QStringLiteral("1234"));
    QCOMPARE(cardOf(page, QStringLiteral("B2"))->findChild<TextBlock*>(QStringLiteral("lastMovement"))->text(),
             QStringLiteral("بدون تراکنش"));
    await(Database::mainCTRL().setAccountsView(QStringLiteral("list")));
    QCOMPARE(cardOf(page, QStringLiteral("B1"))->findChild<TextBlock*>(QStringLiteral("subtitle"))->text(),
             QStringLiteral("حساب بانکی  •  1234"));
}

void AccountsListTest::aHeldAccountIsRefusedAndAnEmptyOneDeleted() {
    Json held = AccountScreens::account("B1", "ملت", 1000);
    held["Movements"].push_back(AccountScreens::movement("D", "deposit", 5, 1));
    AccountScreens::setBanks(Json::array({held, AccountScreens::account("B2", "ملی", 0)}));
    AccountScreens::setBoxes(Json::array({AccountScreens::account("C1", "اصلی", 0)}));
    const std::optional<QString> ref = await(AccountConfig::postAccountTransfer(
        QStringLiteral("1404/12/10"), QStringLiteral("B1"), QString(), QStringLiteral("C1"), 300));
    QVERIFY(ref);
    const Json banks = AccountScreens::storedBanks();
    AccountsList* page = open(AccountConfig::banks());
    const auto paragraphsOf = [](const AppDialogWindow* dialog) {
        QStringList paragraphs;
        for (const TextBlock* block : dialog->findChildren<TextBlock*>()) paragraphs << block->text();
        return paragraphs;
    };

    // Its movements and its money hold the account: the refusal names them
    // and what to do first, and nothing changes.
    QCoro::Task<void> refused = page->deleteAccount(AccountScreens::banks()[0]);
    QList<AppDialogWindow*> open = AccountScreens::dialogs();
    QCOMPARE(open.size(), qsizetype(1));
    QStringList paragraphs = paragraphsOf(open[0]);
    QVERIFY2(paragraphs.contains(QStringLiteral("این حساب در ۲ گردش به کار رفته است. مانده آن ۷۰۵ تومان ایران است.")) &&
                 paragraphs.contains(
                     QStringLiteral("برای حذف، ابتدا آن گردش‌ها را حذف کنید و مانده اول دوره را صفر کنید.")),
             qPrintable(paragraphs.join(QLatin1Char('|'))));
    QTest::mouseClick(open[0]->findChild<QPushButton*>(QStringLiteral("refusal-ok")), Qt::LeftButton);
    await(std::move(refused));
    QCOMPARE(AccountScreens::storedBanks(), banks);
    QCOMPARE(AccountScreens::boxes()[0]["Movements"].size(), std::size_t(1));
    QCOMPARE(AccountScreens::boxes()[0]["Movements"][0]["RefTag"], Json(ref->toStdString()));

    // An account nothing uses goes after the question.
    QCoro::Task<void> deleting = page->deleteAccount(AccountScreens::banks()[1]);
    open = AccountScreens::dialogs();
    QCOMPARE(open.size(), qsizetype(1));
    paragraphs = paragraphsOf(open[0]);
    QVERIFY2(paragraphs.contains(QStringLiteral("«ملی» حذف شود؟ این کار قابل بازگشت نیست.")),
             qPrintable(paragraphs.join(QLatin1Char('|'))));
    QTest::mouseClick(open[0]->findChild<QPushButton*>(QStringLiteral("confirm")), Qt::LeftButton);
    await(std::move(deleting));
    QCOMPARE(AccountScreens::banks().size(), std::size_t(1));
    QCOMPARE(AccountScreens::banks()[0]["Tag"], Json("B1"));
    QCOMPARE(AccountScreens::storedBanks(), AccountScreens::banks());
    QTRY_VERIFY(!cardOf(page, QStringLiteral("B2")));
    QCOMPARE(statsOf(page).last()->value(), QStringLiteral("1"));
}

void AccountsListTest::aRefusedDeletionKeepsTheAccount() {
    screens->useServer();
    AccountScreens::setBanks(Json::array({AccountScreens::account("B1", "ملت", 0)}));
    const Json before = AccountScreens::storedBanks();
    AccountScreens::refuseMoneyWrites();
    AccountsList* page = open(AccountConfig::banks());
    QCoro::Task<void> deleting = page->deleteAccount(AccountScreens::banks()[0]);
    QList<AppDialogWindow*> open = AccountScreens::dialogs();
    QCOMPARE(open.size(), qsizetype(1));
    QTest::mouseClick(open[0]->findChild<QPushButton*>(QStringLiteral("confirm")), Qt::LeftButton);
    await(std::move(deleting));
    QCOMPARE(AccountScreens::errorToast(), WriteOutcome::readOnlyText());
    QCOMPARE(AccountScreens::banks(), before);
    QCOMPARE(AccountScreens::storedBanks(), before);
    QTRY_VERIFY(cardOf(page, QStringLiteral("B1")));
}

void AccountsListTest::ctrlNAndTapsOpenTheirPages() {
    AccountScreens::setBoxes(Json::array({AccountScreens::account("C1", "اصلی", 0)}));
    AccountsList* page = open(AccountConfig::sandogh());
    QTest::keyClick(page, Qt::Key_N, Qt::ControlModifier);
    QVERIFY(qobject_cast<NewAccount*>(screens->nav->top()));
    screens->nav->pop();
    QTest::mouseClick(cardOf(page, QStringLiteral("C1")), Qt::LeftButton, Qt::NoModifier, QPoint(40, 120));
    QVERIFY(qobject_cast<AccountLedger*>(screens->nav->top()));
    screens->nav->pop();

    // The account's menu: a withdrawal from this account, and its form.
    auto* menu = cardOf(page, QStringLiteral("C1"))->findChild<QToolButton*>(QStringLiteral("accountMenu"));
    QCOMPARE(menu->toolTip(), QStringLiteral("عملیات"));
    QStringList entries;
    for (QAction* action : menu->menu()->actions())
        if (!action->isSeparator()) entries << action->objectName();
    QCOMPARE(entries, (QStringList{"deposit", "withdraw", "transfer", "edit", "delete"}));
    menu->menu()->findChild<QAction*>(QStringLiteral("withdraw"))->trigger();
    QList<AppDialogWindow*> open = AccountScreens::dialogs();
    QCOMPARE(open.size(), qsizetype(1));
    auto* dialog = open[0]->findChild<AccountMovementDialog*>();
    QCOMPARE(dialog->kind(), QStringLiteral("withdraw"));
    QCOMPARE(dialog->accountTag(), QStringLiteral("C1"));
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    menu->menu()->findChild<QAction*>(QStringLiteral("edit"))->trigger();
    auto* form = qobject_cast<NewAccount*>(screens->nav->top());
    QVERIFY(form);
    QCOMPARE(form->field(QStringLiteral("Name"))->text(), QStringLiteral("اصلی"));
}

void AccountsListTest::emptyListOffersTheForm() {
    AccountsList* page = open(AccountConfig::banks());
    QWidget* empty = page->findChild<QWidget*>(QStringLiteral("emptyState"));
    QVERIFY(empty);
    QVERIFY(!page->findChild<QWidget*>(QStringLiteral("figures")));
    QCOMPARE(ShownWords::misspellingsShownBy(empty), QStringList());
    QTest::mouseClick(empty->findChild<QPushButton*>(), Qt::LeftButton);
    auto* form = qobject_cast<NewAccount*>(screens->nav->top());
    QVERIFY(form);
    QCOMPARE(ShownWords::misspellingsShownBy(form), QStringList());
}

QTEST_MAIN(AccountsListTest)
// A row leaves the name the room its balance column does not take: at
// phone width a short name takes a second line rather than being cut.
void AccountsListTest::aRowKeepsAShortNameWholeAtPhoneWidth() {
    AccountScreens::setBoxes(Json::array({AccountScreens::account("C1", "صندوق اصلی", 300000)}));
    await(Database::mainCTRL().setAccountsView(QStringLiteral("list")));
    screens->window->resize(420, 800);
    AccountsList* page = open(AccountConfig::sandogh());
    QCoreApplication::processEvents();
    QWidget* row = cardOf(page, QStringLiteral("C1"));
    QVERIFY(row);
    QCOMPARE(row->objectName(), QStringLiteral("accountRow"));
    auto* name = row->findChild<TextBlock*>(QStringLiteral("name"));
    QVERIFY(name);
    const QStringList lines = name->lines(name->width());
    QVERIFY2(!lines.join(QString()).contains(QChar(0x2026)), qPrintable(lines.join(u'|')));
    QVERIFY2(name->height() >= name->heightForWidth(name->width()),
             qPrintable(QStringLiteral("%1 of %2").arg(name->height()).arg(name->heightForWidth(name->width()))));
}

void AccountsListTest::thePageFitsWhenTheWindowNarrows_data() {
    QTest::addColumn<QString>("view");
    QTest::newRow("grid") << QStringLiteral("grid");
    QTest::newRow("list") << QStringLiteral("list");
}

// Opened on a wide window that then narrows to a phone's: the heading, the
// cards and the new-box button follow, and nothing stands out of the view.
void AccountsListTest::thePageFitsWhenTheWindowNarrows() {
    QFETCH(QString, view);
    AccountScreens::setBoxes(Json::array({AccountScreens::account("C1", "صندوق اصلی", 300000)}));
    await(Database::mainCTRL().setAccountsView(view));
    screens->window->resize(1280, 800);
    AccountsList* page = open(AccountConfig::sandogh());
    QCoreApplication::processEvents();
    screens->window->resize(420, 800);
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
    QStringList faults;
    // What fits is asked here; colours are read against the real window's page.
    for (const LayoutAuditing::Fault& fault : LayoutAuditing::faultsOf(page, true))
        if (fault.rule != QLatin1String("text hard to read"))
            faults << fault.control + QStringLiteral(" | ") + fault.rule + QStringLiteral(" | ") + fault.detail;
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

#include "AccountsListTest.moc"
