// The invoice workspace through its real widgets over books in a temporary
// folder: one tab per invoice, the tab index after a close, the close and
// leave questions and every way out of the page.
#include "accounting/ExportDouble.h"
#include "AccEditorPages.h"
#include "WorkspaceTestKit.h"
#include "accounting/ui/AccBuySellFactorsList.h"
#include "accounting/ui/AccInvoiceList.h"
#include "accounting/ui/AccountStatusCard.h"
#include "invoice/ui/FactorDialogs.h"
#include "invoice/ui/PersonSearchField.h"
#include "core/InvoiceModes.h"
#include "widgets/SwitchToggle.h"
#include "widgets/PageSlider.h"
#include "auth/UserService.h"
#include "core/AmountText.h"
#include "support/AnimationClock.h"
#include "support/Gallery.h"

#include <QDir>
#include <QAbstractItemModel>
#include <QLabel>
#include <QListView>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QToolButton>
#include "widgets/ElementStyle.h"
#include "widgets/LedgerTones.h"
#include "widgets/AppTheme.h"
#include <QtTest>

using namespace AccEditor;

using WorkspaceTestKit::makeUnsavable;
using WorkspaceTestKit::press;
using WorkspaceTestKit::ready;
using WorkspaceTestKit::typeHere;

namespace {


} // namespace

class AccBuySellFactorsListTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { AppFonts::load(); }
    void init() {
        QVERIFY(WorkspaceBooks::start(books));
        setProducts(Json::array({good("P1", "پیچ")}));
        WorkspaceBooks::letEveryoneIn();
    }
    void cleanup() { WorkspaceBooks::stop(books); }

    void anInvoiceOpenedTwiceGivesOneTab();
    void closingMovesTheTabIndex();
    void aRefusedSaveAndCloseKeepsTheTab();
    void everyWayOutAsksWhileATabIsDirty();
    void saveAllStaysOnARefusedTab();
    void saveAllTriesEveryTab();
    void aSavedNewInvoiceKeepsToItsTab();
    void pdfGoesToTheExportFlow();
    void tabMovesSlideOnTheAnimationClock();
    void aDirtyTabStripInPictures();
    void ctrlNOpensATabOutsideAnEditor();
    void theNewInvoiceButtonsWearTheAccent_data();
    void theNewInvoiceButtonsWearTheAccent();
    void theWheelScrollsTheTabStrip();
    void theBarFollowsTheTheme_data();
    void theBarFollowsTheTheme();
    void theAccountStatusCardAndThePdfBalances();
    void aHeldDeleteMarkDeletesAndClosesTheTab();
    void aNewInvoiceByTheKeyboardAlone();

  private:
    PersonsPages books;

    static Json invoice(const char* tag, int id, const char* buyer) {
        return Json::object({{"Tag", tag}, {"ID", id}, {"BuyerName", buyer}, {"CreateDate", 1772000000000LL},
                             {"FinalValue", 0}, {"ReceiveValue", 0}, {"RemainingValue", 0},
                             {"FactorMoneyUnit", "IRT"}, {"Items", Json::array()}});
    }
    _BuySellFactorsListState* open(const char* mode = "AccSell") {
        auto* page = new _BuySellFactorsListState(AccBuySellFactorsList{QString::fromLatin1(mode)});
        books.nav->push(page);
        QCoreApplication::processEvents();
        return page;
    }
    QPushButton* button(const char* name) const {
        return books.window->findChild<QPushButton*>(QString::fromLatin1(name));
    }
    // Presses a dialog's answer and waits for the question to end.
    void answer(_BuySellFactorsListState* page, const char* name, void (_BuySellFactorsListState::*settled)()) {
        QPushButton* b = button(name);
        QVERIFY2(b, name);
        auto done = qCoro(page, settled, std::chrono::seconds(60));
        QTest::mouseClick(b, Qt::LeftButton);
        QVERIFY(await(std::move(done)).has_value());
    }
};

void AccBuySellFactorsListTest::anInvoiceOpenedTwiceGivesOneTab() {
    await(Database::sellCTRL().write(QStringLiteral("AccSellFactorsList"),
                                     Json::array({invoice("SEL_A", 7, "علی رضایی"), invoice("SEL_B", 8, "مینا")})));
    _BuySellFactorsListState* page = open();
    QVERIFY(!page->_tabBarVisible());
    Q_EMIT page->list()->openRequested(QStringLiteral("SEL_A"));
    QCOMPARE(page->tabCount(), 1);
    QCOMPARE(page->currentIndex(), 1);
    QCOMPARE(page->tabTitle(0), QStringLiteral("#7  علی رضایی"));
    QVERIFY(!page->tabIsNew(0));
    page->_openEditTab(invoice("SEL_B", 8, "مینا"));
    QCOMPARE(page->currentIndex(), 2);
    // Again, from the list and from another caller: the same tab.
    Q_EMIT page->list()->openRequested(QStringLiteral("SEL_A"));
    page->_openEditTab(Database::sellCTRL().get(QStringLiteral("AccSellFactorsList"))[0]);
    QCOMPARE(page->tabCount(), 2);
    QCOMPARE(page->currentIndex(), 1);
    QCOMPARE(page->pages()->currentWidget(), page->editorAt(0));
    QCOMPARE(ready(page, 0)->controller()->tag, QStringLiteral("SEL_A"));

    // Two new invoices get tabs of their own, with their own tags.
    page->_openNewFactorTab();
    page->_openNewFactorTab();
    QCOMPARE(page->tabCount(), 4);
    QVERIFY(page->tabIsNew(3));
    QCOMPARE(page->tabTitle(3), QStringLiteral("فاکتور فروش جدید"));
    QVERIFY(page->tabTag(2) != page->tabTag(3));
    QVERIFY(page->tabTag(2).startsWith(QStringLiteral("SEL_")));
    for (int i = 0; i < page->tabCount(); ++i)
        ready(page, i);
}

void AccBuySellFactorsListTest::closingMovesTheTabIndex() {
    const struct {
        int current, position, count, next;
    } cases[] = {
        {1, 0, 1, 0}, // the only tab: the list
        {0, 0, 1, 0},
        {1, 0, 3, 1}, // the current one: the tab that takes its place
        {2, 1, 3, 2},
        {3, 2, 3, 2}, // the current, last one: the tab before it
        {3, 0, 3, 2}, // one before the current: the same tab stays current
        {2, 0, 3, 1},
        {1, 2, 3, 1}, // one after the current: the index stays
        {0, 1, 3, 0},
        {4, 1, 3, 2}, // on the placeholder
    };
    for (const auto& k : cases)
        QCOMPARE(_BuySellFactorsListState::indexAfterClose(k.current, k.position, k.count), k.next);

    // Through the page: the editors follow their tabs.
    _BuySellFactorsListState* page = open();
    for (int i = 0; i < 3; ++i) {
        page->_openNewFactorTab();
        ready(page, i);
    }
    const QString first = page->tabTag(0), third = page->tabTag(2);
    AccBuySellTableState* thirdEditor = page->editorAt(2);
    page->_animateToTab(3);
    await(page->_closeTab(1));
    QCOMPARE(page->tabCount(), 2);
    QCOMPARE(page->currentIndex(), 2);
    QCOMPARE(page->tabTag(1), third);
    QCOMPARE(page->pages()->currentWidget(), thirdEditor);
    await(page->_closeTab(1));
    QCOMPARE(page->currentIndex(), 1);
    QCOMPARE(page->tabTag(0), first);
    await(page->_closeTab(0));
    QCOMPARE(page->tabCount(), 0);
    QCOMPARE(page->currentIndex(), 0);
    QVERIFY(!page->_tabBarVisible());
    QCOMPARE(page->pages()->currentWidget(), static_cast<QWidget*>(page->list()));
}

void AccBuySellFactorsListTest::aRefusedSaveAndCloseKeepsTheTab() {
    _BuySellFactorsListState* page = open();
    page->_openNewFactorTab();
    page->_openNewFactorTab();
    AccBuySellTableState* editor = ready(page, 0);
    ready(page, 1);
    makeUnsavable(editor);
    QVERIFY(page->tabUnsaved(0));
    page->_animateToTab(2);

    QCoro::Task<void> closing = page->_closeTab(0);
    QCoreApplication::processEvents();
    answer(page, "closeSave", &_BuySellFactorsListState::closeSettled);
    QCOMPARE(page->tabCount(), 2);
    QCOMPARE(page->currentIndex(), 1); // shown, for the user to fix
    QCOMPARE(page->editorAt(0), editor);

    // "انصراف" changes nothing; "بستن بدون ذخیره" closes it.
    QCoro::Task<void> cancelled = page->_closeTab(0);
    QCoreApplication::processEvents();
    answer(page, "closeCancel", &_BuySellFactorsListState::closeSettled);
    QCOMPARE(page->tabCount(), 2);
    QCoro::Task<void> dropped = page->_closeTab(0);
    QCoreApplication::processEvents();
    answer(page, "closeDiscard", &_BuySellFactorsListState::closeSettled);
    QCOMPARE(page->tabCount(), 1);
    QCOMPARE(int(saved().size()), 0);
}

void AccBuySellFactorsListTest::everyWayOutAsksWhileATabIsDirty() {
    _BuySellFactorsListState* page = open();
    page->_openNewFactorTab();
    page->_openNewFactorTab();
    makeUnsavable(ready(page, 0));
    AccBuySellTableState* clean = ready(page, 1);
    QVERIFY(!page->tabUnsaved(1));
    QCOMPARE(page->backButton()->toolTip(), QStringLiteral("تغییرات ذخیره نشده — ابتدا ذخیره کنید"));

    const struct {
        const char* name;
        std::function<void()> leave;
    } ways[] = {
        {"the back button", [&] { QTest::mouseClick(page->backButton(), Qt::LeftButton); }},
        {"phoneBack", [&] { page->phoneBack(); }},
        {"Ctrl+W in a clean editor", [&] { QTest::keyClick(clean->addButton(), Qt::Key_W, Qt::ControlModifier); }},
        {"Escape in a clean editor", [&] { QTest::keyClick(clean->addButton(), Qt::Key_Escape); }},
        {"the page stack's close", [&] { QVERIFY(!books.nav->maybePop()); }},
    };
    for (const auto& way : ways) {
        way.leave();
        QCoreApplication::processEvents();
        QVERIFY2(button("leaveCancel"), way.name);
        answer(page, "leaveCancel", &_BuySellFactorsListState::leaveSettled);
        QVERIFY2(books.nav->top() == page, way.name);
        QCOMPARE(page->tabCount(), 2);
    }
    // "خروج بدون ذخیره" leaves.
    page->phoneBack();
    QCoreApplication::processEvents();
    QPointer<_BuySellFactorsListState> gone(page);
    QVERIFY(button("leaveDiscard"));
    QTest::mouseClick(button("leaveDiscard"), Qt::LeftButton);
    QCoreApplication::processEvents();
    QVERIFY(books.nav->top() != gone.data());
    QCOMPARE(int(saved().size()), 0);
}

void AccBuySellFactorsListTest::saveAllStaysOnARefusedTab() {
    _BuySellFactorsListState* page = open();
    page->_openNewFactorTab();
    page->_openNewFactorTab();
    page->_openNewFactorTab();
    ready(page, 0);
    makeUnsavable(ready(page, 1));
    ready(page, 2);
    QCOMPARE(page->currentIndex(), 3);
    page->phoneBack();
    QCoreApplication::processEvents();
    answer(page, "leaveSaveAll", &_BuySellFactorsListState::leaveSettled);
    QVERIFY(books.nav->top() == page);
    QCOMPARE(page->currentIndex(), 2);
    QVERIFY(page->tabUnsaved(1));

    // With nothing unsaved the page goes without a question.
    await(page->_closeTab(0));
    await(page->_closeTab(1));
    QCoro::Task<void> dropping = page->_closeTab(0);
    QCoreApplication::processEvents();
    answer(page, "closeDiscard", &_BuySellFactorsListState::closeSettled);
    QPointer<_BuySellFactorsListState> gone(page);
    await(page->_handleListBack());
    QVERIFY(books.nav->top() != gone.data());
}

// "Save all" stores every tab it can, then stays on the first it could not.
void AccBuySellFactorsListTest::saveAllTriesEveryTab() {
    _BuySellFactorsListState* page = open();
    page->_openNewFactorTab();
    page->_openNewFactorTab();
    makeUnsavable(ready(page, 0));
    fillRow(ready(page, 1), 0, "P1", QStringLiteral("2"), QStringLiteral("1000"));
    QVERIFY(page->tabUnsaved(1));
    page->phoneBack();
    QCoreApplication::processEvents();
    answer(page, "leaveSaveAll", &_BuySellFactorsListState::leaveSettled);
    QVERIFY(books.nav->top() == page);
    QCOMPARE(page->currentIndex(), 1);
    QVERIFY(page->tabUnsaved(0));
    QVERIFY(!page->tabUnsaved(1));
    QCOMPARE(int(saved().size()), 1);
}

// A new invoice is stored under its reservation's tag, not its tab's: the
// list still finds its tab, to show it and to close it when it is deleted.
void AccBuySellFactorsListTest::aSavedNewInvoiceKeepsToItsTab() {
    _BuySellFactorsListState* page = open();
    page->_openNewFactorTab();
    AccBuySellTableState* editor = ready(page, 0);
    fillRow(editor, 0, "P1", QStringLiteral("2"), QStringLiteral("1000"));
    QVERIFY(await(editor->_save()));
    const QString recordTag = editor->controller()->tag;
    QVERIFY(recordTag != page->tabTag(0));
    QCOMPARE(int(saved().size()), 1);

    // Opened again from the list, wide or narrow: the same tab.
    page->_animateToTab(0);
    Q_EMIT page->list()->openRequested(recordTag);
    QCOMPARE(page->tabCount(), 1);
    QCOMPARE(page->currentIndex(), 1);
    page->_animateToTab(0);
    page->phoneOpenFactor(saved()[0]);
    QCOMPARE(page->tabCount(), 1);
    QCOMPARE(page->currentIndex(), 1);

    // Deleted from the list: its tab closes, so nothing stores it again.
    QCoro::Task<void> deleting = page->deleteFactor(recordTag);
    QCoreApplication::processEvents();
    answer(page, "delete", &_BuySellFactorsListState::deleteSettled);
    QCOMPARE(int(saved().size()), 0);
    QCOMPARE(page->tabCount(), 0);
    settleClosings();
    QCOMPARE(int(saved().size()), 0);
}

void AccBuySellFactorsListTest::pdfGoesToTheExportFlow() {
    ExportDouble flow;
    _BuySellFactorsListState::setExportFlow(&flow);
    _BuySellFactorsListState* page = open();
    page->_openNewFactorTab();
    AccBuySellTableState* editor = ready(page, 0);
    QTest::keyClick(editor->addButton(), Qt::Key_P, Qt::ControlModifier);
    _BuySellFactorsListState::setExportFlow(nullptr);
    QCOMPARE(flow.tags, QStringList{page->tabTag(0)});
    // Without an installed flow (the program always installs one): nothing
    // is written.
    const QStringList before = QDir(Folders::current().documents()).entryList(QDir::Files);
    QTest::keyClick(editor->addButton(), Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(QDir(Folders::current().documents()).entryList(QDir::Files), before);
}

void AccBuySellFactorsListTest::tabMovesSlideOnTheAnimationClock() {
    AnimationClock clock;
    _BuySellFactorsListState* page = open();
    for (int i = 0; i < 5; ++i) {
        page->_openNewFactorTab();
        ready(page, i);
    }
    PageSlider* view = page->pages();
    // Opening a tab shows it without a slide.
    QCOMPARE(page->currentIndex(), 5);
    QVERIFY(!view->isSliding());
    page->_animateToTab(1);
    clock.advance(300);
    QVERIFY(!view->isSliding());

    const struct {
        const char* name;
        int target;
        double jumpedTo;
        int durationMs;
        int neighbour; // the page seen beside the target while sliding
    } moves[] = {
        {"first to fifth", 5, 4, 250, 4},
        {"fifth to the list", 0, 1, 700, 1},
        {"list to the second", 2, 1, 250, 1},
        {"second to the first", 1, 2, 250, 2},
    };
    for (const auto& m : moves) {
        page->_animateToTab(m.target);
        QVERIFY2(view->isSliding(), m.name);
        QCOMPARE(page->currentIndex(), m.target);
        QCOMPARE(view->currentIndex(), m.target);
        QCOMPARE(view->position(), m.jumpedTo);
        clock.advance(m.durationMs / 2);
        const double between = view->position();
        QVERIFY2(between != m.jumpedTo && between != m.target && std::abs(between - m.jumpedTo) < 1, m.name);
        QVERIFY2(view->widget(m.neighbour)->isVisible() && view->widget(m.target)->isVisible(), m.name);
        clock.advance(m.durationMs / 2 - 20);
        QVERIFY2(view->isSliding(), m.name);
        clock.advance(40);
        QVERIFY2(!view->isSliding(), m.name);
        QCOMPARE(view->position(), double(m.target));
        QVERIFY2(!view->widget(m.neighbour)->isVisible(), m.name);
        QCOMPARE(view->currentWidget()->geometry(), view->contentsRect());
    }

    // A chip's tap slides too; a close jumps.
    auto* chip = page->tabStrip()->findChild<QWidget*>(QStringLiteral("tabChip3"));
    QVERIFY(chip);
    QTest::mouseClick(chip->findChild<QPushButton*>(QStringLiteral("chipTitle")), Qt::LeftButton);
    QCOMPARE(page->currentIndex(), 3);
    QVERIFY(view->isSliding());
    QCOMPARE(view->position(), 2.0);
    await(page->_closeTab(2));
    QVERIFY(!view->isSliding());
    QCOMPARE(page->currentIndex(), 3);
    QCOMPARE(view->position(), 3.0);
    QCOMPARE(view->currentWidget(), page->editorAt(2));

    // Sliding onto the placeholder: a new tab takes its place and the slide
    // goes on to it.
    page->_animateToTab(page->tabCount() + 1);
    clock.advance(48);
    QCOMPARE(page->tabCount(), 5);
    QCOMPARE(page->currentIndex(), 5);
    QVERIFY(view->isSliding());
    QCOMPARE(view->currentWidget(), page->editorAt(4));
    clock.advance(700);
    QVERIFY(!view->isSliding());
    QCOMPARE(view->position(), 5.0);
    ready(page, 4);
}

void AccBuySellFactorsListTest::aDirtyTabStripInPictures() {
    await(Database::sellCTRL().write(QStringLiteral("AccSellFactorsList"),
                                     Json::array({invoice("SEL_A", 7, "علی رضایی"), invoice("SEL_B", 8, "فروشگاه نور")})));
    books.window->resize(1180, 640);
    _BuySellFactorsListState* page = open();
    page->_openEditTab(invoice("SEL_A", 7, "علی رضایی"));
    page->_openEditTab(invoice("SEL_B", 8, "فروشگاه نور"));
    page->_openNewFactorTab();
    for (int i = 0; i < 3; ++i)
        ready(page, i);
    makeUnsavable(page->editorAt(1));
    page->_animateToTab(2);
    QVERIFY(page->tabUnsaved(1));
    QVERIFY(page->tabStrip()->findChild<QLabel*>(QStringLiteral("unsavedDot")));
    AnimationClock clock;
    QVERIFY(Gallery::shootWindow(*books.window, QStringLiteral("invoice-tabs-dirty"), [&] { clock.advance(800); }));
}

void AccBuySellFactorsListTest::ctrlNOpensATabOutsideAnEditor() {
    _BuySellFactorsListState* page = open();
    QLineEdit* search = page->list()->searchField();
    search->setFocus();
    QTest::keyClick(search, Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(page->tabCount(), 1);
    AccBuySellTableState* editor = ready(page, 0);
    // Inside an editor it adds a row there.
    const int rows = editor->rowCount();
    QTest::keyClick(editor->addButton(), Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(editor->rowCount(), rows + 1);
    QCOMPARE(page->tabCount(), 1);
    // On the strip, with Meta as well.
    QWidget* chipTitle = page->tabStrip()->findChild<QWidget*>(QStringLiteral("tabChip1"))->findChild<QPushButton*>(
        QStringLiteral("chipTitle"));
    chipTitle->setFocus();
    QTest::keyClick(chipTitle, Qt::Key_N, Qt::MetaModifier);
    QCOMPARE(page->tabCount(), 2);
    QCOMPARE(page->currentIndex(), 2);
    ready(page, 1);
}

void AccBuySellFactorsListTest::theNewInvoiceButtonsWearTheAccent_data() {
    QTest::addColumn<QString>("mode");
    QTest::newRow("sales") << "AccSell";
    QTest::newRow("purchases") << "AccBuy";
    QTest::newRow("sales returns") << "AccSellReturn";
}

void AccBuySellFactorsListTest::theNewInvoiceButtonsWearTheAccent() {
    QFETCH(QString, mode);
    _BuySellFactorsListState* page = open(mode.toLatin1().constData());
    const QString accent = QColor::fromRgba(Database::modeFactorColor(mode)).name(QColor::HexArgb);
    QPushButton* add = button("newFactor");
    QVERIFY(add);
    QVERIFY2(add->styleSheet().contains(QStringLiteral("background: ") + accent), qPrintable(add->styleSheet()));
    // With tabs open, the strip's own "new" button takes the accent too.
    QTest::mouseClick(add, Qt::LeftButton);
    ready(page, 0);
    QPushButton* again = button("newTab");
    QVERIFY(again);
    QVERIFY2(again->styleSheet().contains(accent), qPrintable(again->styleSheet()));
}

void AccBuySellFactorsListTest::theBarFollowsTheTheme_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

// The app bar is tinted in the mode's accent, a lighter shade of it in the
// dark theme, and a tab with edits locks the way back in the theme's warning
// tone; a theme switch redraws the bar.
void AccBuySellFactorsListTest::theBarFollowsTheTheme() {
    QFETCH(bool, dark);
    _BuySellFactorsListState* page = open("AccSell");
    AppTheme::setDarkMode(dark);
    QCoreApplication::processEvents();
    const QColor accent = QColor::fromRgba(Database::modeFactorColor(dark ? "AccSell-" : "AccSell"));
    auto* bar = books.window->findChild<QWidget*>(QStringLiteral("factorsAppBar"));
    QVERIFY(bar);
    QVERIFY2(bar->styleSheet().contains(ElementStyle::hexWithAlpha(accent, 22)), qPrintable(bar->styleSheet()));
    page->_openNewFactorTab();
    makeUnsavable(ready(page, 0));
    QVERIFY2(page->backButton()->styleSheet().contains(LedgerTones::of().warning().name()),
             qPrintable(page->backButton()->styleSheet()));
    AppTheme::setDarkMode(false);
}

void AccBuySellFactorsListTest::theWheelScrollsTheTabStrip() {
    books.window->resize(900, 600);
    _BuySellFactorsListState* page = open();
    for (int i = 0; i < 12; ++i)
        page->_openNewFactorTab();
    for (int i = 0; i < 12; ++i)
        ready(page, i);
    QScrollBar* bar = page->tabStripScroll()->horizontalScrollBar();
    const int end = bar->maximum();
    QVERIFY(end > 200);
    QCOMPARE(bar->value(), end); // resting at the newest chips
    const auto turn = [&](QWidget* over, int delta) {
        QWheelEvent wheel(QPointF(5, 5), over->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(over, &wheel);
    };
    QWidget* viewport = page->tabStripScroll()->viewport();
    QWidget* chip = page->tabStrip()->findChild<QWidget*>(QStringLiteral("tabChip6"))->findChild<QPushButton*>(
        QStringLiteral("chipTitle"));
    const struct {
        const char* name;
        QWidget* over;
        int delta, value;
    } turns[] = {
        {"up, over the strip", viewport, 120, end - 120},
        {"up again, over a chip", chip, 120, end - 240},
        {"down", viewport, -120, end - 120},
        {"far down stops at the end", viewport, -100000, end},
        {"far up stops at the start", chip, 100000, 0},
        {"down from the start", viewport, -120, 120},
    };
    for (const auto& t : turns) {
        turn(t.over, t.delta);
        QVERIFY2(bar->value() == t.value, qPrintable(QStringLiteral("%1: %2 of %3").arg(QString::fromLatin1(t.name)).arg(bar->value()).arg(end)));
    }
    // A redraw keeps where the user left it; a new tab goes to the end.
    QTest::mouseClick(chip, Qt::LeftButton);
    QCoreApplication::processEvents();
    bar = page->tabStripScroll()->horizontalScrollBar();
    QCOMPARE(bar->value(), 120);
    page->_openNewFactorTab();
    QCoreApplication::processEvents();
    bar = page->tabStripScroll()->horizontalScrollBar();
    QCOMPARE(bar->value(), bar->maximum());
    ready(page, 12);
}

void AccBuySellFactorsListTest::theAccountStatusCardAndThePdfBalances() {
    ExportDouble flow;
    _BuySellFactorsListState::setExportFlow(&flow);
    Json person = PersonsPages::person("PER1", 1, "علی", "رضایی");
    person["StartBalance"] = 500000;
    books.setPersons(Json::array({person}));
    const qint64 now = Clock::current().nowMillis();
    Json earlier = invoice("SEL_OLD", 3, "علی رضایی");
    earlier["BuyerTag"] = "PER1";
    earlier["FinalValue"] = 200000;
    earlier["CreateDate"] = now - 86'400'000;
    Json saved = invoice("SEL_A", 7, "علی رضایی");
    saved["BuyerTag"] = "PER1";
    saved["FinalValue"] = 90000;
    saved["CreateDate"] = now - 3'600'000;
    saved["Items"] = Json::array({Json::object({{"Tag", "R1"}, {"Product", "پیچ"}, {"ProductTag", "P1"}, {"Quantity", 1},
                                                {"Price", 90000}, {"Total Price", 90000}, {"Final Price", 90000}})});
    await(Database::sellCTRL().write(QStringLiteral("AccSellFactorsList"), Json::array({earlier, saved})));
    _BuySellFactorsListState* page = open();

    // A new invoice: no card and no status on the PDF until a person is linked.
    page->_openNewFactorTab();
    AccBuySellTableState* editor = ready(page, 0);
    auto* card = editor->findChild<AccountStatusCard*>();
    QVERIFY(card);
    QVERIFY(card->isHidden());
    QTest::keyClick(editor->addButton(), Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(int(flow.requests.size()), 1);
    QVERIFY(!flow.requests.back().includeAccountStatus);
    QVERIFY(editor->controller()->includeAccountStatusInPdf);

    editor->_onBuyerSelected(PersonsPages::byTag("PER1"));
    QVERIFY(card->isVisible());
    // Opening 500,000 + the earlier 200,000 + the saved 90,000 of an hour ago.
    QCOMPARE(card->shown(), (Accounting::Balances{.after = 790000, .before = 790000}));
    QCOMPARE(card->valueText(0)->text(), AmountText::formatNumber(790000.0));
    QCOMPARE(card->sideChip(1)->text(), QStringLiteral("بدهکار"));
    // A new row redraws it, and so does every edit after it; the books are
    // read again only when they changed.
    int redraws = card->redraws();
    const int readings = card->readings();
    editor->_addItem();
    QCoreApplication::processEvents();
    QVERIFY(card->redraws() > redraws);
    redraws = card->redraws();
    editor->controller()->items.back().finalPrice = 1000000;
    editor->controller()->markDirty();
    QVERIFY(card->redraws() > redraws);
    QCOMPARE(card->shown(), (Accounting::Balances{.after = 1790000, .before = 790000}));
    QCOMPARE(card->readings(), readings);
    // The PDF takes the balances of the editor as it is now.
    QTest::keyClick(editor->addButton(), Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(int(flow.requests.size()), 2);
    QVERIFY(flow.requests.back().includeAccountStatus);
    QCOMPARE(flow.requests.back().balanceBefore, 790000.0);
    QCOMPARE(flow.requests.back().balanceAfter, 1790000.0);
    QCOMPARE(flow.requests.back().controller, editor->controller());

    // A saved invoice: the switch marks it changed, so the choice is not
    // lost when its tab closes; the save stores it.
    page->_openEditTab(saved);
    AccBuySellTableState* savedEditor = ready(page, 1);
    auto* savedCard = savedEditor->findChild<AccountStatusCard*>();
    QVERIFY(!page->tabUnsaved(1));
    QVERIFY(savedCard->isVisible());
    // Its own 90,000 is no longer "before"; it is its own effect.
    QCOMPARE(savedCard->shown(), (Accounting::Balances{.after = 790000, .before = 700000}));
    QCOMPARE(savedCard->switchText()->text(), QStringLiteral("فعال"));
    for (const bool dark : {false, true}) {
        AppTheme::setDarkMode(dark);
        QCoreApplication::processEvents();
        QVERIFY(savedCard->grab().save(Gallery::folder() + QStringLiteral("/invoice-account-status-") +
                                       (dark ? QStringLiteral("dark.png") : QStringLiteral("light.png"))));
    }
    AppTheme::setDarkMode(false);
    QTest::mouseClick(savedCard->pdfSwitch(), Qt::LeftButton);
    QVERIFY(!savedEditor->controller()->includeAccountStatusInPdf);
    QVERIFY(!savedCard->pdfSwitch()->isOn());
    QCOMPARE(savedCard->switchText()->text(), QStringLiteral("غیرفعال"));
    QVERIFY(page->tabUnsaved(1));
    QTest::keyClick(savedEditor->addButton(), Qt::Key_P, Qt::ControlModifier);
    QVERIFY(!flow.requests.back().includeAccountStatus);
    QCOMPARE(flow.requests.back().balanceAfter, 790000.0);
    _BuySellFactorsListState::setExportFlow(nullptr);
    QVERIFY(await(savedEditor->_save()));
    QVERIFY(!page->tabUnsaved(1));
    const Json stored = Database::sellCTRL().get(QStringLiteral("AccSellFactorsList"));
    QCOMPARE(JsonFields::anyTextOf(stored[1], "Tag"), QStringLiteral("SEL_A"));
    QVERIFY(!JsonFields::boolOf(stored[1], "IncludeAccountStatusInPdf", true));
}

void AccBuySellFactorsListTest::aHeldDeleteMarkDeletesAndClosesTheTab() {
    AnimationClock clock;
    await(Database::sellCTRL().write(QStringLiteral("AccSellFactorsList"),
                                     Json::array({invoice("SEL_A", 7, "علی رضایی"), invoice("SEL_B", 8, "مینا")})));
    _BuySellFactorsListState* page = open();
    page->_openEditTab(invoice("SEL_A", 7, "علی رضایی"));
    page->_openEditTab(invoice("SEL_B", 8, "مینا"));
    makeUnsavable(ready(page, 0));
    ready(page, 1);
    QVERIFY(page->tabUnsaved(0));
    page->_animateToTab(0);
    clock.advance(800);
    Accounting::AccInvoiceList* list = page->list();
    const auto holdMark = [&](const char* tag) {
        QAbstractItemModel* model = list->view()->model();
        int row = -1;
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->index(r, 0).data(Qt::UserRole).toString() == QLatin1String(tag)) row = r;
        QVERIFY2(row >= 0, tag);
        QWidget* viewport = list->view()->viewport();
        const QPoint mark = list->deleteMarkOf(row).center();
        QTest::mousePress(viewport, Qt::LeftButton, {}, mark);
        QVERIFY(list->holdTimer()->isActive());
        // The hold runs out while pressed.
        list->holdTimer()->stop();
        QVERIFY(QMetaObject::invokeMethod(list->holdTimer(), "timeout", Qt::DirectConnection));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, mark);
        QCoreApplication::processEvents();
    };
    const auto storedTags = [] {
        QStringList tags;
        for (const Json& record : Database::sellCTRL().get(QStringLiteral("AccSellFactorsList")))
            tags << JsonFields::anyTextOf(record, "Tag");
        return tags;
    };

    // "انصراف" keeps the invoice and its tab.
    holdMark("SEL_A");
    QVERIFY(button("cancel"));
    answer(page, "cancel", &_BuySellFactorsListState::deleteSettled);
    QCOMPARE(storedTags(), (QStringList{"SEL_A", "SEL_B"}));
    QCOMPARE(page->tabCount(), 2);

    // Agreed: the record goes, its dirty tab closes unsaved (the dialog warned)
    // and is not stored again; the other tab stays.
    holdMark("SEL_A");
    auto* warning = books.window->findChild<QLabel*>(QStringLiteral("unsavedWarning"));
    QVERIFY(warning && !warning->isHidden());
    answer(page, "delete", &_BuySellFactorsListState::deleteSettled);
    QCOMPARE(storedTags(), QStringList{"SEL_B"});
    QCOMPARE(page->tabCount(), 1);
    QCOMPARE(page->tabTag(0), QStringLiteral("SEL_B"));
    QCOMPARE(list->view()->model()->rowCount(), 1);
    settleClosings();
    QCOMPARE(storedTags(), QStringList{"SEL_B"});

    // A clean open tab closes as well.
    holdMark("SEL_B");
    QVERIFY(books.window->findChild<QLabel*>(QStringLiteral("unsavedWarning"))->isHidden());
    answer(page, "delete", &_BuySellFactorsListState::deleteSettled);
    QVERIFY(storedTags().isEmpty());
    QCOMPARE(page->tabCount(), 0);
    QVERIFY(!page->_tabBarVisible());
}


// No mouse from the list to the stored invoice: the buyer's field has the
// focus at once, Ctrl+N adds a row, the digits typed after Tab from a
// picked product make the quantity, Ctrl+S stores, Ctrl+T takes a receipt.
void AccBuySellFactorsListTest::aNewInvoiceByTheKeyboardAlone() {
    books.setPersons(Json::array({PersonsPages::person("PER1", 1, "علی", "رضایی")}));
    _BuySellFactorsListState* page = open();
    press(Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(page->tabCount(), 1);
    AccBuySellTableState* editor = ready(page, 0);
    QCoreApplication::processEvents();
    InvoiceController* c = editor->controller();
    QCOMPARE(QApplication::focusWidget(), editor->personField()->input());

    typeHere(QStringLiteral("علی"));
    press(Qt::Key_Return);
    QCOMPARE(c->buyerTag, QStringLiteral("PER1"));

    const int rows = editor->rowCount();
    press(Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(page->tabCount(), 1);
    QCOMPARE(editor->rowCount(), rows + 1);
    const int row = rows;
    auto* cell = qobject_cast<ProductSearchCell*>(editor->rowView(row)->product);
    QCOMPARE(QApplication::focusWidget(), cell->field());
    typeHere(QStringLiteral("پیچ"));
    press(Qt::Key_Return);
    settleStock(c);
    QCOMPARE(c->items[std::size_t(row)].productTag, QStringLiteral("P1"));

    press(Qt::Key_Tab);
    QCOMPARE(editor->rowView(row)->quantity->selectedText(), editor->rowView(row)->quantity->text());
    typeHere(QStringLiteral("3"));
    settleStock(c);
    QCOMPARE(c->items[std::size_t(row)].quantity, 3.0);
    for (int tabs = 0; tabs < 4 && QApplication::focusWidget() != editor->rowView(row)->price; ++tabs)
        press(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), editor->rowView(row)->price);
    typeHere(QStringLiteral("1000"));

    auto stored = qCoro(editor, &AccBuySellTableState::saveAnswered, std::chrono::seconds(60));
    press(Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(await(std::move(stored)), std::optional<bool>(true));
    QCOMPARE(int(saved().size()), 1);
    const Json record = saved()[0];
    QCOMPARE(JsonFields::anyTextOf(record, "BuyerTag"), QStringLiteral("PER1"));
    QCOMPARE(JsonFields::anyTextOf(record, "BuyerName"), QStringLiteral("علی رضایی"));
    const Json& item = record["Items"][std::size_t(row)];
    QCOMPARE(JsonFields::anyTextOf(item, "ProductTag"), QStringLiteral("P1"));
    QCOMPARE(JsonFields::numberOf(item, "Quantity"), 3.0);
    QCOMPARE(JsonFields::numberOf(item, "Price"), 1000.0);

    // The receipt's dialog opens on its amount; Enter records it.
    auto again = qCoro(editor, &AccBuySellTableState::saveAnswered, std::chrono::seconds(60));
    press(Qt::Key_T, Qt::ControlModifier);
    auto* dialog = openDialog<FactorVoucherDialog>();
    QVERIFY(dialog);
    QCOMPARE(QApplication::focusWidget(), dialog->priceField());
    typeHere(QStringLiteral("500"));
    press(Qt::Key_Return);
    QCOMPARE(await(std::move(again)), std::optional<bool>(true));
    const Json receipts = Database::transferCTRL().get(QStringLiteral("ReceiptList"));
    QCOMPARE(int(receipts.size()), 1);
    QCOMPARE(JsonFields::anyTextOf(receipts[0], "price"), QStringLiteral("500"));
    QCOMPARE(int(saved()[0]["Vouchers"].size()), 1);
    QCOMPARE(page->tabCount(), 1);
}

QTEST_MAIN(AccBuySellFactorsListTest)
#include "AccBuySellFactorsListTest.moc"
