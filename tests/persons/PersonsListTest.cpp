// The persons list, its cards, groups and detail dialog driven through their
// widgets over books in a temporary folder (or the fake server).
#include "persons/ui/PersonsList.h"

#include "persons/PersonGroups.h"
#include "persons/ui/PersonCard.h"
#include "persons/ui/PersonGroupsUi.h"
#include "widgets/AppFonts.h"
#include "widgets/EmptyStateCard.h"
#include "widgets/LedgerBadge.h"
#include "widgets/LedgerStat.h"
#include "widgets/LedgerTones.h"
#include "widgets/TextBlock.h"

#include "PersonsPages.h"
#include "support/TextFits.h"
#include "support/TypeText.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace PersonsUi;

namespace {

Json withBalance(Json person, double opening) {
    person["StartBalance"] = opening;
    return person;
}

void settleList() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

QStringList shownTags(const PersonsList* page) {
    QStringList tags;
    for (const Json& p : page->_filteredPersons()) tags << QString::fromStdString(p.value("Tag", std::string()));
    return tags;
}

// The texts of the dialog's paragraphs.
QStringList paragraphsOf(const QWidget* dialog) {
    QStringList texts;
    if (dialog)
        for (const TextBlock* block : dialog->findChildren<TextBlock*>()) texts << block->text();
    return texts;
}

// Answers the confirm dialog now open with its confirm button.
void confirm(QWidget* dialog, const QString& label) {
    QVERIFY(dialog);
    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
        if (button->text() == label) return QTest::mouseClick(button, Qt::LeftButton);
    QFAIL("no confirm button");
}

} // namespace

class PersonsListTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { AppFonts::load(); }
    void init() { books.start(); }
    void cleanup() { books.stop(); }

    void anEmptyListShowsOnlyTheEmptyState();
    void noMatchKeepsTheSummaryAndShowsTheBlock();
    void theSummaryCountsOnlyUnsettledBalances();
    void sortOrders_data();
    void sortOrders();
    void gridColumns_data();
    void gridColumns();
    void cardsShowTheirLinesWhole_data();
    void cardsShowTheirLinesWhole();
    void aLongNameReadsWholeOnAWideWindow_data();
    void aLongNameReadsWholeOnAWideWindow();
    void searchNormalisesDigitsAndLeavesTheBalancesAlone();
    void selectionSurvivesAChipChangeAndIsDeleted();
    void onlyASelectedCardsCircleHoldsAMark();
    void moveToNoGroup();
    void theGroupManager();
    void aHeldChipMovesItsGroup();
    void aRefusedDeleteClaimsNoSuccess();
    void aHeldPersonIsRefusedAndAnEmployeeAsked();
    void aRefusedChipMoveSaysWhyAndKeepsTheOrder();
    void balanceFigures_data();
    void balanceFigures();
    void aDetailDialogWithOnlyABankAccount();

  private:
    PersonsList* openList() {
        auto* page = books.open(new PersonsList);
        settleList();
        return page;
    }
    static QWidget* card(PersonsList* page, const char* tag) {
        return page->findChild<QWidget*>(QStringLiteral("person-card-") + QString::fromLatin1(tag));
    }
    static void longPress(QWidget* target) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, target->rect().center(), target->mapToGlobal(target->rect().center()));
        QApplication::sendEvent(target, &event);
        settleList();
    }

    PersonsPages books;
};

void PersonsListTest::anEmptyListShowsOnlyTheEmptyState() {
    PersonsList* page = openList();
    QVERIFY(page->findChild<EmptyStateCard*>());
    page->enterSearch();
    typeText(page->findChild<QLineEdit*>("search"), QStringLiteral("x"));
    page->selectGroup(QStringLiteral("G1"));
    settleList();
    QVERIFY(page->findChild<EmptyStateCard*>());
    QVERIFY(!page->findChild<QWidget*>("summary"));
    QVERIFY(!page->findChild<QWidget*>("groupChips"));
    QVERIFY(!page->findChild<QWidget*>("noMatch"));
}

void PersonsListTest::noMatchKeepsTheSummaryAndShowsTheBlock() {
    PersonsPages::setPersons(Json::array({PersonsPages::person("P1", 1, "Ali")}));
    PersonsList* page = openList();
    QVERIFY(card(page, "P1"));
    page->enterSearch();
    typeText(page->findChild<QLineEdit*>("search"), QStringLiteral("zz"));
    settleList();
    QVERIFY(page->findChild<QWidget*>("noMatch"));
    QVERIFY(page->findChild<QWidget*>("summary"));
    QVERIFY(page->findChild<QWidget*>("groupChips"));
    QVERIFY(!card(page, "P1"));
}

void PersonsListTest::theSummaryCountsOnlyUnsettledBalances() {
    PersonsPages::setPersons(Json::array({withBalance(PersonsPages::person("P1", 1, "Ali"), 0.4),
                                          withBalance(PersonsPages::person("P2", 2, "Sara"), 1500),
                                          withBalance(PersonsPages::person("P3", 3, "Reza"), 2500),
                                          withBalance(PersonsPages::person("P4", 4, "Mina"), -250.5)}));
    PersonsList* page = openList();
    auto stat = [page](const char* name) {
        auto* s = page->findChild<LedgerStat*>(name);
        return s ? s->accessibleName() + QLatin1Char('|') + s->accessibleDescription() : QString();
    };
    QCOMPARE(stat("statPersons"), QStringLiteral("اشخاص|4"));
    QCOMPARE(stat("statDebtors"), QStringLiteral("2|4,000"));
    QCOMPARE(stat("statCreditors"), QStringLiteral("1|251"));
}

void PersonsListTest::sortOrders_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("order");
    QTest::newRow("name: Latin before Persian") << "name" << QStringList{"PB", "PA", "PC", "PD"};
    QTest::newRow("id") << "id" << QStringList{"PD", "PA", "PB", "PC"};
    QTest::newRow("recent: an edit counts, none goes last") << "recent" << QStringList{"PA", "PC", "PB", "PD"};
}

void PersonsListTest::sortOrders() {
    QFETCH(QString, key);
    QFETCH(QStringList, order);
    Json a = PersonsPages::person("PA", 2, "zed");
    a["CreatedAt"] = 10;
    a["UpdatedAt"] = 500;
    Json b = PersonsPages::person("PB", 3, "Bob");
    b["CreatedAt"] = 100;
    Json c = PersonsPages::person("PC", 4, "علی");
    c["CreatedAt"] = 200;
    Json d = PersonsPages::person("PD", 0, "یاسر");
    d.erase("CreatedAt");
    d.erase("ID");
    PersonsPages::setPersons(Json::array({a, b, c, d}));
    PersonsList* page = openList();
    auto* item = page->findChild<QAction*>(QStringLiteral("sort-") + key);
    QVERIFY(item);
    item->trigger();
    settleList();
    QCOMPARE(page->sortKey(), key);
    QCOMPARE(shownTags(page), order);
    QVERIFY(page->findChild<QAction*>(QStringLiteral("sort-") + key)->isChecked());
}

void PersonsListTest::gridColumns_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("compact");
    QTest::addColumn<bool>("phone");
    QTest::addColumn<int>("columns");
    QTest::newRow("1000 normal") << 1000 << false << false << 3;
    QTest::newRow("1000 compact") << 1000 << true << false << 4;
    QTest::newRow("narrow compact") << 400 << true << true << 2;
    QTest::newRow("very wide normal clamps") << 4000 << false << false << 5;
    QTest::newRow("very narrow") << 100 << false << false << 1;
}

void PersonsListTest::gridColumns() {
    QFETCH(int, width);
    QFETCH(bool, compact);
    QFETCH(bool, phone);
    QFETCH(int, columns);
    QCOMPARE(PersonsList::columnsFor(width, compact, phone), columns);
}

void PersonsListTest::cardsShowTheirLinesWhole_data() {
    QTest::addColumn<int>("width");
    for (const int width : {1280, 1024, 420}) QTest::addRow("%d", width) << width;
}

// Every card size, the phone's smallest too, gives its lines their height.
void PersonsListTest::cardsShowTheirLinesWhole() {
    QFETCH(int, width);
    PersonsPages::setPersons(Json::array({withBalance(PersonsPages::person("PA", 1, "علی"), 1500),
                                          PersonsPages::person("PB", 2, "مریم")}));
    books.window->resize(width, 800);
    PersonsList* page = openList();
    QWidget* shown = card(page, "PA");
    QVERIFY(shown && shown->isVisible());
    QCOMPARE(TextFits::cutTexts(shown), QStringList());
    for (TextBlock* block : shown->findChildren<TextBlock*>())
        if (block->isVisibleTo(shown))
            QVERIFY2(block->height() + 1 >= block->minimumSizeHint().height(), qPrintable(TextFits::pathOf(block)));
}

void PersonsListTest::aLongNameReadsWholeOnAWideWindow_data() {
    QTest::addColumn<QString>("size");
    QTest::newRow("normal") << QStringLiteral("normal");
    QTest::newRow("compact") << QStringLiteral("compact");
}

// A long name with a family keeps its one line whole in the card at the
// desktop's width, a balance and its badge below it.
void PersonsListTest::aLongNameReadsWholeOnAWideWindow() {
    QFETCH(QString, size);
    await(Database::mainCTRL().setPersonsCardSize(size));
    PersonsPages::setPersons(Json::array(
        {withBalance(PersonsPages::person("PA", 1, "محمدحسین عبدالرحیم‌زاده اصفهانی", "احمدی"), -1'250'000),
         PersonsPages::person("PB", 2, "مریم")}));
    books.window->resize(1280, 800);
    PersonsList* page = openList();
    QWidget* shown = card(page, "PA");
    QVERIFY(shown && shown->isVisible());
    auto* name = shown->findChild<TextBlock*>(QStringLiteral("name"));
    QVERIFY(name);
    const QStringList cut = TextFits::cutTexts(shown);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
}

void PersonsListTest::searchNormalisesDigitsAndLeavesTheBalancesAlone() {
    Json ali = PersonsPages::person("P1", 1, "Ali");
    ali["Mobiles"] = Json::array({"09121234567"});
    Json sara = PersonsPages::person("P2", 2, "Sara");
    sara["Phones"] = Json::array({"0213333"});
    PersonsPages::setPersons(Json::array({ali, sara}));
    PersonsList* page = openList();
    const int gathered = page->balanceGatherings();
    page->enterSearch();
    typeText(page->findChild<QLineEdit*>("search"), QStringLiteral("۰۹۱۲"));
    settleList();
    QCOMPARE(shownTags(page), QStringList{"P1"});
    QVERIFY(card(page, "P1"));
    QVERIFY(!card(page, "P2"));
    QCOMPARE(page->balanceGatherings(), gathered);
    QVERIFY(page->findChild<QLineEdit*>("search")->property("viewerAllowed").toBool());
}

void PersonsListTest::selectionSurvivesAChipChangeAndIsDeleted() {
    PersonsPages::setGroups(Json::object({{"G1", {{"Name", "Friends"}, {"Key", "G1"}, {"Order", 0}}}}));
    Json a = PersonsPages::person("P1", 1, "Ali");
    a["GroupTag"] = "G1";
    PersonsPages::setPersons(Json::array({a, PersonsPages::person("P2", 2, "Sara"), PersonsPages::person("P3", 3, "Reza")}));
    PersonsList* page = openList();
    longPress(card(page, "P1"));
    QVERIFY(page->selectionMode());
    QCOMPARE(page->selection(), QSet<QString>{"P1"});
    // Pressing it again deselects it and ends selection mode.
    QTest::mouseClick(card(page, "P1"), Qt::LeftButton);
    settleList();
    QVERIFY(!page->selectionMode());
    longPress(card(page, "P1"));
    PersonsPages::click(page, "chip-G1");
    settleList();
    QCOMPARE(page->selectedGroup(), QStringLiteral("G1"));
    PersonsPages::click(page, "chip-All");
    settleList();
    PersonsPages::click(page, "selectAll");
    settleList();
    QCOMPARE(page->selection().size(), 3);
    PersonsPages::click(page, "chip-G1");
    settleList();
    QCoro::Task<void> deleting = page->_deleteSelected();
    settleList();
    confirm(books.dialog(), QStringLiteral("حذف"));
    await(std::move(deleting));
    QCOMPARE(PersonsPages::persons(), Json::array());
    QCOMPARE(PersonsPages::toastText(), QStringLiteral("3 نفر حذف شد"));
    QVERIFY(!page->selectionMode());
}

void PersonsListTest::onlyASelectedCardsCircleHoldsAMark() {
    PersonsPages::setPersons(Json::array({PersonsPages::person("P1", 1, "Ali"), PersonsPages::person("P2", 2, "Sara")}));
    PersonsList* page = openList();
    longPress(card(page, "P1"));
    QVERIFY(page->selectionMode());
    const struct {
        const char* tag;
        bool marked;
    } cases[] = {{"P1", true}, {"P2", false}};
    for (const auto& c : cases) {
        auto* circle = card(page, c.tag)->findChild<QWidget*>(QStringLiteral("check"));
        QVERIFY2(circle, c.tag);
        // The middle of the circle, where its mark is drawn: one flat fill
        // when there is none (no missing-glyph box either).
        const QImage shot = circle->grab().toImage();
        const int side = circle->width() * 16 / 30;
        const QRect middle((circle->width() - side) / 2, (circle->height() - side) / 2, side, side);
        QSet<QRgb> colours;
        for (int y = middle.top(); y <= middle.bottom(); ++y)
            for (int x = middle.left(); x <= middle.right(); ++x) colours.insert(shot.pixel(x, y));
        QVERIFY2((colours.size() > 1) == c.marked, c.tag);
    }
}

void PersonsListTest::moveToNoGroup() {
    PersonsPages::setGroups(Json::object({{"G1", {{"Name", "Friends"}, {"Key", "G1"}, {"Order", 0}}}}));
    Json a = PersonsPages::person("P1", 1, "Ali");
    a["GroupTag"] = "G1";
    Json b = PersonsPages::person("P2", 2, "Sara");
    b["GroupTag"] = "G1";
    PersonsPages::setPersons(Json::array({a, b, PersonsPages::person("P3", 3, "Reza")}));
    PersonsList* page = openList();
    longPress(card(page, "P1"));
    QTest::mouseClick(card(page, "P2"), Qt::LeftButton);
    settleList();
    QCoro::Task<void> moving = page->_showMoveGroupDialog();
    settleList();
    PersonsPages::click(books.dialog(), "move-none");
    PersonsPages::click(books.dialog(), "moveApply");
    await(std::move(moving));
    QCOMPARE(PersonsPages::byTag("P1").at("GroupTag"), Json(""));
    QCOMPARE(PersonsPages::byTag("P2").at("GroupTag"), Json(""));
    QVERIFY(!page->selectionMode());
}

void PersonsListTest::theGroupManager() {
    PersonsPages::setGroups(Json::object({{"G1", {{"Name", "Friends"}, {"Key", "G1"}, {"Order", 0}}},
                                          {"G2", {{"Name", "Shops"}, {"Key", "G2"}, {"Order", 1}}}}));
    Json a = PersonsPages::person("P1", 1, "Ali");
    a["GroupTag"] = "G2";
    PersonsPages::setPersons(Json::array({a}));
    PersonsList* page = openList();
    PersonsPages::click(page, "chip-G2");
    settleList();
    QCoro::Task<void> managing = page->openGroupManager();
    settleList();
    QWidget* dialog = books.dialog();
    QVERIFY(dialog);
    auto* field = dialog->findChild<QLineEdit*>("newGroup");
    typeText(field, QStringLiteral("Friends"));
    PersonsPages::click(dialog, "createGroup");
    settleList();
    QCOMPARE(PersonsPages::toastCaption(), QStringLiteral("تکراری"));
    QCOMPARE(PersonGroups::listedGroups(PersonsPages::groups()).size(), std::size_t(2));
    QCOMPARE(field->text(), QStringLiteral("Friends"));
    // Deleting the group of the chosen chip brings back "All".
    PersonsPages::click(dialog, "deleteGroup-G2");
    settleList();
    QWidget* question = nullptr;
    for (AppDialogWindow* open : books.window->findChildren<AppDialogWindow*>())
        if (open != dialog) question = open;
    confirm(question, QStringLiteral("حذف گروه"));
    settleList();
    // The manager reports the deletion once both writes are done.
    for (int i = 0; i < 50 && page->selectedGroup() != QStringLiteral("All"); ++i) settleList();
    QVERIFY(!PersonsPages::groups().contains("G2"));
    QCOMPARE(PersonsPages::byTag("P1").at("GroupTag"), Json(""));
    QCOMPARE(page->selectedGroup(), QStringLiteral("All"));
    PersonsPages::click(dialog, "managerClose");
    await(std::move(managing));
}

void PersonsListTest::aHeldChipMovesItsGroup() {
    PersonsPages::setGroups(Json::object({{"G1", {{"Name", "One"}, {"Key", "G1"}, {"Order", 0}}},
                                          {"G2", {{"Name", "Two"}, {"Key", "G2"}, {"Order", 1}}},
                                          {"G3", {{"Name", "Three"}, {"Key", "G3"}, {"Order", 2}}}}));
    PersonsPages::setPersons(Json::array({PersonsPages::person("P1", 1, "Ali")}));
    PersonsList* page = openList();
    auto keys = [] {
        QStringList order;
        for (const auto& [key, group] : PersonGroups::listedGroups(PersonsPages::groups()))
            order << QString::fromStdString(key) + QLatin1Char('=') + QString::number(group.value("Order", -1));
        return order;
    };
    // Held, then let go over another chip.
    auto drop = [page](const char* from, const char* onto) {
        auto* source = page->findChild<QWidget*>(QString::fromLatin1(from));
        auto* target = page->findChild<QWidget*>(QString::fromLatin1(onto));
        QVERIFY(source && target);
        longPress(source);
        const QPoint at = target->mapToGlobal(target->rect().center());
        QMouseEvent release(QEvent::MouseButtonRelease, source->mapFromGlobal(at), at, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(source, &release);
    };
    const QStringList before = keys();
    drop("chip-G3", "chip-G1");
    for (int i = 0; i < 50 && keys() == before; ++i) settleList();
    QCOMPARE(keys(), (QStringList{"G3=0", "G1=1", "G2=2"}));
    // Dropped on "All": nothing moves, and "All" stays first.
    settleList();
    const QStringList moved = keys();
    drop("chip-G1", "chip-All");
    settleList();
    QCOMPARE(keys(), moved);
    QCOMPARE(page->selectedGroup(), QStringLiteral("All"));
}

void PersonsListTest::aHeldPersonIsRefusedAndAnEmployeeAsked() {
    Json ali = PersonsPages::person("P1", 1, "Ali");
    ali["Payroll"] = Json::object({{"PersonTag", "P1"}});
    Json reza = PersonsPages::person("P3", 3, "Reza");
    reza["Payroll"] = Json::object({{"PersonTag", "P3"}});
    PersonsPages::setPersons(Json::array({ali, PersonsPages::person("P2", 2, "Sara"), reza}));
    const Json sale = Json::object({{"Tag", "S1"}, {"BuyerTag", "P1"}, {"Items", Json::array()}});
    QVERIFY(await(Database::sellCTRL().write(QStringLiteral("AccSellFactorsList"), Json::array({sale, sale}))).isStored());
    PersonsList* page = openList();
    const QString firstStep = QStringLiteral("برای حذف، ابتدا آن اسناد را حذف کنید.");

    // Invoices hold Ali: the refusal names them and what to do, and nothing goes.
    QCoro::Task<void> refused = page->_deletePerson(PersonsPages::byTag("P1"));
    settleList();
    QVERIFY(paragraphsOf(books.dialog()).contains(QStringLiteral("این شخص حذف نمی‌شود")));
    QVERIFY(paragraphsOf(books.dialog()).contains(QStringLiteral("این شخص در ۲ فاکتور به کار رفته است.")));
    QVERIFY(paragraphsOf(books.dialog()).contains(firstStep));
    confirm(books.dialog(), QStringLiteral("متوجه شدم"));
    await(std::move(refused));
    QCOMPARE(PersonsPages::persons().size(), std::size_t(3));

    // Reza's payroll profile alone is named in the question. Declined: nothing went.
    QCoro::Task<void> asking = page->_deletePerson(PersonsPages::byTag("P3"));
    settleList();
    QVERIFY(paragraphsOf(books.dialog()).contains(
        QStringLiteral("«Reza» حذف شود؟ این شخص در ۱ کارمند به کار رفته است. این کار قابل بازگشت نیست.")));
    confirm(books.dialog(), QStringLiteral("انصراف"));
    await(std::move(asking));
    QCOMPARE(PersonsPages::persons().size(), std::size_t(3));

    // A person nothing refers to is asked about plainly.
    QCoro::Task<void> plain = page->_deletePerson(PersonsPages::byTag("P2"));
    settleList();
    QVERIFY(paragraphsOf(books.dialog()).contains(QStringLiteral("«Sara» حذف شود؟ این کار قابل بازگشت نیست.")));
    confirm(books.dialog(), QStringLiteral("حذف"));
    await(std::move(plain));
    QCOMPARE(PersonsPages::persons().size(), std::size_t(2));

    // The bulk delete is refused as a whole while one of the selection is held.
    longPress(card(page, "P1"));
    QCOMPARE(page->selection(), QSet<QString>{"P1"});
    QTest::mouseClick(card(page, "P3"), Qt::LeftButton);
    settleList();
    QCOMPARE(page->selection(), (QSet<QString>{"P1", "P3"}));
    QCoro::Task<void> bulk = page->_deleteSelected();
    settleList();
    QVERIFY(paragraphsOf(books.dialog()).contains(QStringLiteral("این اشخاص حذف نمی‌شوند")));
    QVERIFY(paragraphsOf(books.dialog()).contains(QStringLiteral("«Ali» در ۲ فاکتور به کار رفته است.")));
    QVERIFY(paragraphsOf(books.dialog()).contains(firstStep));
    confirm(books.dialog(), QStringLiteral("متوجه شدم"));
    await(std::move(bulk));
    QCOMPARE(PersonsPages::persons().size(), std::size_t(2));
}

void PersonsListTest::aRefusedDeleteClaimsNoSuccess() {
    books.useServer();
    PersonsPages::setPersons(Json::array({PersonsPages::person("P1", 1, "Ali")}));
    books.makeReadOnly();
    PersonsList* page = openList();
    QCoro::Task<void> deleting = page->_deletePerson(PersonsPages::byTag("P1"));
    settleList();
    confirm(books.dialog(), QStringLiteral("حذف"));
    await(std::move(deleting));
    QCOMPARE(int(PersonsPages::persons().size()), 1);
    QVERIFY(PersonsPages::toastCaption() != QStringLiteral("حذف شد"));
    QVERIFY(PersonsPages::toastText() != QStringLiteral("حذف شد"));
}

void PersonsListTest::aRefusedChipMoveSaysWhyAndKeepsTheOrder() {
    books.useServer();
    PersonsPages::setGroups(Json::object({{"G1", {{"Name", "One"}, {"Key", "G1"}, {"Order", 0}}},
                                          {"G2", {{"Name", "Two"}, {"Key", "G2"}, {"Order", 1}}}}));
    const Json before = PersonsPages::groups();
    books.makeReadOnly();
    PersonsList* page = openList();
    await(page->_reorderGroupChips(2, 1));
    QCOMPARE(PersonsPages::groups(), before);
    const GlassToast* toast = GlassToast::current();
    QVERIFY(toast);
    QCOMPARE(toast->icon(), GlassToast::kindIcon(GlassToastKind::error));
    QCOMPARE(toast->message(), WriteOutcome::readOnlyText());
}

void PersonsListTest::balanceFigures_data() {
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("figure");
    QTest::addColumn<QString>("badge");
    QTest::newRow("0.6 toman is settled") << 0.6 << "IRT" << "تسویه" << "بی‌حساب";
    QTest::newRow("0.6 dollars is owed") << 0.6 << "USD" << "0.6" << "بدهکار";
    QTest::newRow("creditor") << -12500.0 << "IRT" << "12,500" << "بستانکار";
    QTest::newRow("rounded to the step") << 1234.567 << "USD" << "1,234.57" << "بدهکار";
}

void PersonsListTest::balanceFigures() {
    QFETCH(double, amount);
    QFETCH(QString, code);
    QFETCH(QString, figure);
    QFETCH(QString, badge);
    _BalanceFigure shown(amount, code, 21);
    QCOMPARE(shown.findChild<TextBlock*>("figure")->text(), figure);
    QCOMPARE(shown.findChild<LedgerBadge*>("badge")->shownText(), badge);
    if (amount < -1) QCOMPARE(shown.tone(), LedgerTones::of().inflow());
}

void PersonsListTest::aDetailDialogWithOnlyABankAccount() {
    Json only = PersonsPages::person("P1", 1, "Ali");
    only["BankAccounts"] = Json::array({{{"BankName", "Melli"}, {"AccountNumber", ""}, {"CardNumber", "6037"}, {"Sheba", ""}}});
    PersonsPages::setPersons(Json::array({only}));
    PersonsList* page = openList();
    QTest::mouseClick(card(page, "P1"), Qt::LeftButton);
    settleList();
    QWidget* dialog = books.dialog();
    QVERIFY(dialog);
    QVERIFY(dialog->findChild<QWidget*>("banksHeading"));
    QVERIFY(!dialog->findChild<QWidget*>("noContacts"));
    QStringList values;
    for (TextBlock* info : dialog->findChildren<TextBlock*>("info")) values << info->text();
    QCOMPARE(values, (QStringList{"Melli", "6037"}));
    QTest::keyClick(dialog, Qt::Key_Escape);
    settleList();
}

QTEST_MAIN(PersonsListTest)
#include "PersonsListTest.moc"
