// The fast invoices workspace through its real widgets over books in a
// temporary folder: one tab per listRecord (also after a new invoice is saved),
// the tab index after a close, refused saves that keep their tab, the
// deletion of an open invoice, every way out of the page, the list's cards
// and totals, the home tiles, and pictures of the four pages.
#include "accounting/ExportDouble.h"
#include "fastinvoices/ui/FastBuySellFactorsList.h"
#include "../accounting/AccEditorPages.h"
#include "../accounting/WorkspaceTestKit.h"
#include "accounting/ui/AccBuySellFactorsList.h"
#include "accounting/ui/AccInvoiceList.h"
#include "auth/UserService.h"
#include "core/AmountText.h"
#include "fastinvoices/ui/FastBuySellTable.h"
#include "fastinvoices/ui/FastInvoiceList.h"
#include "invoice/ui/FactorDialogs.h"
#include "home/HomePages.h"
#include "platform/testing/FakeClock.h"
#include "support/AnimationClock.h"
#include "widgets/Glyphs.h"
#include "support/Gallery.h"
#include "widgets/AppDialogWindow.h"
#include "widgets/PageSlider.h"

#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <QtTest>

using namespace AccEditor;

using WorkspaceTestKit::makeUnsavable;
using WorkspaceTestKit::press;
using WorkspaceTestKit::ready;
using WorkspaceTestKit::typeHere;

namespace {

constexpr qint64 kNow = 1'772'000'000'000LL;

Json listRecord(const char* tag, int id, const char* buyer, double finalValue = 0, double paid = 0,
            const char* unit = "IRT") {
    return Json::object({{"Tag", tag},
                         {"ID", id},
                         {"BuyerName", buyer},
                         {"CreateDate", kNow - 3'600'000LL * id},
                         {"FinalValue", finalValue},
                         {"ReceiveValue", paid},
                         {"PayValue", paid},
                         {"RemainingValue", finalValue - paid},
                         {"FactorMoneyUnit", unit},
                         {"Items", Json::array()}});
}

const char* listKeyOf(const char* mode) {
    const QString m = QString::fromLatin1(mode);
    if (m == QLatin1String("Sell")) return "FastSellFactorsList";
    if (m == QLatin1String("Buy")) return "FastBuyFactorsList";
    if (m == QLatin1String("PreSell")) return "PreSellFactorsList";
    return "PreBuyFactorsList";
}
DataController& controllerOf(const char* mode) {
    if (QString::fromLatin1(mode).contains(QLatin1String("Sell"))) return Database::sellCTRL();
    return Database::buyCTRL();
}
void setList(const char* mode, Json list) {
    QVERIFY(
        await(controllerOf(mode).write(QString::fromLatin1(listKeyOf(mode)), std::move(list))).isStored());
}
const Json& listOf(const char* mode) {
    return controllerOf(mode).get(QString::fromLatin1(listKeyOf(mode)));
}
bool holds(const Json& list, const QString& tag) {
    for (const Json& r : list)
        if (JsonFields::anyTextOf(r, "Tag") == tag) return true;
    return false;
}

} // namespace

class FastBuySellFactorsListTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { AppFonts::load(); }
    void init() {
        books.start();
        QApplication::setActiveWindow(books.window);
        QVERIFY(QTest::qWaitForWindowActive(books.window));
        await(Database::usersCTRL().write(QStringLiteral("RequireLogin"), false));
    }
    void cleanup() {
        while (books.nav->canPop())
            books.nav->pop();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        UserService::resetForTests();
        books.stop();
    }

    void closeIndexAndSlideTable();
    void aSavedNewInvoiceOpensNoSecondTab();
    void titlesFollowTheCounterparty();
    void deletingAnOpenDirtyInvoiceClosesItsTabUnsaved();
    void aRefusedSaveAndCloseKeepsTheTab();
    void saveAllStaysOnTheFirstRefusedTab();
    void everyWayOutRunsTheLeaveCheck();
    void listCardsTotalsAndNarrowMembers();
    void homeTilesOpenTheirMode();
    void keysWheelAndLongPress();
    void theStripKeepsWhereItWasScrolled();
    void picturesOfTheFourPages();
    void pdfGoesToTheExportFlow();
    void aNewInvoiceByTheKeyboardAlone();

  private:
    PersonsPages books;

    _FastBuySellFactorsListState* open(const char* mode = "Sell") {
        auto* page = new _FastBuySellFactorsListState(FastBuySellFactorsList{QString::fromLatin1(mode)});
        books.nav->push(page);
        QCoreApplication::processEvents();
        return page;
    }
    QPushButton* button(const char* name) const {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* b = top->findChild<QPushButton*>(QString::fromLatin1(name)); b && b->isVisible())
                return b;
        return nullptr;
    }
    void answer(_FastBuySellFactorsListState* page, const char* name,
                void (_FastBuySellFactorsListState::*settled)()) {
        QPushButton* b = button(name);
        QVERIFY2(b, name);
        auto done = qCoro(page, settled, std::chrono::seconds(60));
        QTest::mouseClick(b, Qt::LeftButton);
        QVERIFY(await(std::move(done)).has_value());
    }
};

void FastBuySellFactorsListTest::closeIndexAndSlideTable() {
    // n tabs, selected index, closed position: the new index.
    const struct {
        int count, current, position, next;
    } closes[] = {
        {1, 1, 0, 0}, {1, 0, 0, 0}, // the only tab: the list
        {3, 1, 0, 1}, {3, 2, 1, 2}, // the selected one: the tab that takes its place
        {3, 3, 2, 2},               // the selected, last one: the one before it
        {3, 3, 0, 2}, {3, 2, 0, 1}, // one before the selected: the same tab stays
        {3, 1, 2, 1}, {3, 0, 1, 0}, // one after: the index stays
        {3, 4, 1, 2},               // from the placeholder
    };
    for (const auto& c : closes)
        QCOMPARE(_BuySellFactorsListState::indexAfterClose(c.current, c.position, c.count), c.next);

    // Through the page, on the animation clock: the jump beside the target
    // and the slide's length.
    AnimationClock clock;
    _FastBuySellFactorsListState* page = open();
    for (int i = 0; i < 4; ++i) {
        page->_openNewFactorTab();
        ready(page, i);
    }
    page->_animateToTab(0);
    clock.advance(800);
    PageSlider* view = page->pageView();
    const struct {
        const char* name;
        int target;
        double jumpedTo;
        int durationMs;
    } moves[] = {
        {"list to the fourth tab", 4, 3, 250},    {"fourth back to the list", 0, 1, 700},
        {"list to the first", 1, 0, 250},         {"first to the second", 2, 1, 250},
        {"second to the placeholder", 5, 4, 700},
    };
    for (const auto& m : moves) {
        page->_animateToTab(m.target);
        QCOMPARE(page->tabIndex(), m.target);
        QVERIFY2(view->isSliding(), m.name);
        QCOMPARE(view->position(), m.jumpedTo);
        clock.advance(m.durationMs - 20);
        QVERIFY2(view->isSliding(), m.name);
        clock.advance(40);
        QVERIFY2(!view->isSliding(), m.name);
        if (m.target == 5) break; // the placeholder opened a new tab
        QCOMPARE(view->position(), double(m.target));
    }
    QCOMPARE(page->tabCount(), 5);
    QCOMPARE(page->tabIndex(), 5);
    ready(page, 4);
    // Closing jumps by the table's rule.
    page->_animateToTab(2);
    clock.advance(300);
    await(page->_closeTab(0));
    QCOMPARE(page->tabIndex(), 1);
    QVERIFY(!view->isSliding());
    QCOMPARE(view->currentWidget(), page->editorAt(0));
}

void FastBuySellFactorsListTest::aSavedNewInvoiceOpensNoSecondTab() {
    _FastBuySellFactorsListState* page = open();
    page->_openNewFactorTab();
    FastBuySellTableState* editor = ready(page, 0);
    const QString tabTag = JsonFields::anyTextOf(page->tabData(0), "Tag");
    QVERIFY(tabTag.startsWith(tagCode(TagPrefix::fastSellFactor)));
    QVERIFY(!page->tabData(0).contains("ID"));
    typeText(editor->nameField(), QStringLiteral("سارا"));
    QCoreApplication::processEvents();
    QCOMPARE(page->tabTitle(0), QStringLiteral("  سارا"));
    QVERIFY(await(editor->_save()));
    const QString recordTag = editor->controller()->tag;
    // The listRecord has a tag of its own; the tab's data keeps the tab tag.
    QVERIFY(recordTag != tabTag);
    QCOMPARE(JsonFields::anyTextOf(page->tabData(0), "Tag"), tabTag);
    QVERIFY(holds(listOf("Sell"), recordTag));

    // From the list: the same tab, not a second one on the same listRecord.
    Q_EMIT page->listBody()->list()->openRequested(recordTag);
    QCOMPARE(page->tabCount(), 1);
    QCOMPARE(page->tabIndex(), 1);
    page->_animateToTab(0);
    page->phoneOpenFactor(listOf("Sell")[0]);
    QCOMPARE(page->tabCount(), 1);
    QCOMPARE(page->tabIndex(), 1);
}

void FastBuySellFactorsListTest::titlesFollowTheCounterparty() {
    setList("Buy", Json::array({listRecord("FBY_A", 12, "فروشگاه نور")}));
    _FastBuySellFactorsListState* page = open("Buy");
    page->_openEditTab(listOf("Buy")[0]);
    FastBuySellTableState* editor = ready(page, 0);
    QCOMPARE(page->tabTitle(0), QStringLiteral("#12  فروشگاه نور"));
    // A copy of its own: the stored list is another object.
    QVERIFY(&page->tabData(0) != &listOf("Buy")[0]);
    editor->nameField()->setFocus();
    editor->nameField()->selectAll();
    QTest::keyClick(editor->nameField(), Qt::Key_Backspace);
    QCoreApplication::processEvents();
    QCOMPARE(page->tabTitle(0), QStringLiteral("فاکتور خرید جدید"));
    typeText(editor->nameField(), QStringLiteral("پارس"));
    QCoreApplication::processEvents();
    QCOMPARE(page->tabTitle(0), QStringLiteral("#12  پارس"));
}

void FastBuySellFactorsListTest::deletingAnOpenDirtyInvoiceClosesItsTabUnsaved() {
    setList("Sell", Json::array({listRecord("FSL_A", 1, "علی"), listRecord("FSL_B", 2, "مینا")}));
    _FastBuySellFactorsListState* page = open();
    page->_openEditTab(listOf("Sell")[0]);
    FastBuySellTableState* editor = ready(page, 0);
    typeText(editor->nameField(), QStringLiteral(" تغییر"));
    QCoreApplication::processEvents();
    QVERIFY(page->tabUnsaved(0));
    page->_animateToTab(0);

    QCoro::Task<void> asking = page->_confirmDeleteFactor(listOf("Sell")[0], 0);
    QCoreApplication::processEvents();
    QVERIFY(button("deleteConfirm"));
    answer(page, "deleteConfirm", &_FastBuySellFactorsListState::deleteSettled);
    // No save question: the tab is gone, and so is the listRecord.
    QVERIFY(!button("closeSave"));
    QCOMPARE(page->tabCount(), 0);
    QVERIFY(!holds(listOf("Sell"), QStringLiteral("FSL_A")));
    // Nothing writes it back afterwards.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QVERIFY(!holds(listOf("Sell"), QStringLiteral("FSL_A")));
    QVERIFY(!holds(*Database::sellCTRL().store()->read(QStringLiteral("FastSellFactorsList")),
                   QStringLiteral("FSL_A")));
    QCOMPARE(page->listBody()->list()->shown().size(), 1u);

    // "انصراف" deletes nothing.
    QCoro::Task<void> kept = page->_confirmDeleteFactor(listOf("Sell")[0], 0);
    QCoreApplication::processEvents();
    answer(page, "deleteCancel", &_FastBuySellFactorsListState::deleteSettled);
    QCOMPARE(listOf("Sell").size(), 1u);
}

void FastBuySellFactorsListTest::aRefusedSaveAndCloseKeepsTheTab() {
    _FastBuySellFactorsListState* page = open("PreSell");
    page->_openNewFactorTab();
    page->_openNewFactorTab();
    FastBuySellTableState* editor = ready(page, 0);
    ready(page, 1);
    makeUnsavable(editor);
    QVERIFY(page->tabUnsaved(0));
    page->_animateToTab(2);

    QCoro::Task<void> closing = page->_closeTab(0);
    QCoreApplication::processEvents();
    answer(page, "closeSave", &_FastBuySellFactorsListState::closeSettled);
    QCOMPARE(page->tabCount(), 2);
    QCOMPARE(page->tabIndex(), 1); // shown, for the user to fix
    QCOMPARE(page->editorAt(0), editor);
    QVERIFY(page->tabUnsaved(0));
    QCOMPARE(listOf("PreSell").size(), 0u);
}

void FastBuySellFactorsListTest::saveAllStaysOnTheFirstRefusedTab() {
    _FastBuySellFactorsListState* page = open();
    for (int i = 0; i < 3; ++i)
        page->_openNewFactorTab();
    typeText(ready(page, 0)->nameField(), QStringLiteral("رضا"));
    makeUnsavable(ready(page, 1));
    ready(page, 2);
    QCOMPARE(page->tabIndex(), 3);
    page->phoneBack();
    QCoreApplication::processEvents();
    answer(page, "leaveSaveAll", &_FastBuySellFactorsListState::leaveSettled);
    QVERIFY(books.nav->top() == page);
    QCOMPARE(page->tabIndex(), 2);
    QVERIFY(page->tabUnsaved(1));
    // The other dirty tab was saved.
    QVERIFY(!page->tabUnsaved(0));
    QCOMPARE(listOf("Sell").size(), 1u);
}

void FastBuySellFactorsListTest::everyWayOutRunsTheLeaveCheck() {
    // Clean: each way leaves at once.
    const struct {
        const char* name;
        std::function<void(_FastBuySellFactorsListState*, FastBuySellTableState*)> leave;
    } ways[] = {
        {"the back button", [](auto* page, auto*) { QTest::mouseClick(page->backButton(), Qt::LeftButton); }},
        {"phoneBack", [](auto* page, auto*) { page->phoneBack(); }},
        {"Ctrl+W in an editor",
         [](auto*, auto* editor) { QTest::keyClick(editor->addButton(), Qt::Key_W, Qt::ControlModifier); }},
        {"Escape on the list",
         [](auto* page, auto*) { QTest::keyClick(page->listBody()->list()->searchField(), Qt::Key_Escape); }},
    };
    for (const auto& way : ways) {
        _FastBuySellFactorsListState* page = open();
        page->_openNewFactorTab();
        FastBuySellTableState* editor = ready(page, 0);
        if (QString::fromLatin1(way.name).contains(QLatin1String("list"))) page->_animateToTab(0);
        QPointer<_FastBuySellFactorsListState> watched(page);
        way.leave(page, editor);
        QCoreApplication::processEvents();
        QVERIFY2(books.nav->top() != watched.data(), way.name);
        QVERIFY2(!button("leaveCancel"), way.name);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // With one unsaved tab, each way asks.
    _FastBuySellFactorsListState* page = open();
    page->_openNewFactorTab();
    page->_openNewFactorTab();
    makeUnsavable(ready(page, 0));
    FastBuySellTableState* clean = ready(page, 1);
    QCOMPARE(page->backButton()->toolTip(), QStringLiteral("تغییرات ذخیره نشده — ابتدا ذخیره کنید"));
    for (const auto& way : ways) {
        if (QString::fromLatin1(way.name).contains(QLatin1String("list")))
            page->_animateToTab(0);
        else
            page->_animateToTab(2);
        way.leave(page, clean);
        QCoreApplication::processEvents();
        QVERIFY2(button("leaveCancel"), way.name);
        answer(page, "leaveCancel", &_FastBuySellFactorsListState::leaveSettled);
        QVERIFY2(books.nav->top() == page, way.name);
        QCOMPARE(page->tabCount(), 2);
    }
    page->phoneBack();
    QCoreApplication::processEvents();
    QPointer<_FastBuySellFactorsListState> gone(page);
    QTest::mouseClick(button("leaveDiscard"), Qt::LeftButton);
    QCoreApplication::processEvents();
    QVERIFY(books.nav->top() != gone.data());
}

void FastBuySellFactorsListTest::listCardsTotalsAndNarrowMembers() {
    FakeClock clock{QDateTime::fromMSecsSinceEpoch(kNow)};
    setList("PreBuy", Json::array({listRecord("PBY_1", 1, "Reza", 1000, 400, "Toman"),
                                   listRecord("PBY_2", 2, "مینا", 2000, 2000, ""),
                                   listRecord("PBY_3", 3, "سارا", 50, 10, "USD")}));
    _FastBuySellFactorsListState* page = open("PreBuy");
    Accounting::AccInvoiceList* list = page->listBody()->list();
    QVERIFY(!page->listBody()->note()); // pre-invoices carry no note
    QCOMPARE(list->shown().size(), 3u);
    // Two units, the larger total first, received and remaining kept.
    QCOMPARE(list->summaryColumn(2).size(), 3);
    QVERIFY(list->summaryColumn(2)[0].startsWith(QStringLiteral("۳,۰۰۰")));
    QVERIFY(list->summaryColumn(2)[1].startsWith(QStringLiteral("۵۰")));
    QCOMPARE(list->summaryColumn(1).last(), QStringLiteral("پرداختی"));
    QCOMPARE(list->summaryColumn(0).last(), QStringLiteral("باقیمانده"));
    QCOMPARE(page->_filteredSortedList().size(), 3u);

    // The narrow members: pre-invoices leave out two sort choices.
    const auto sorts = page->phoneSortChoices();
    QCOMPARE(sorts.size(), 4u);
    QCOMPARE(sorts.back().label, QStringLiteral("فروشنده"));
    QVERIFY(sorts.front().selected);
    QCOMPARE(sorts.front().icon, std::optional<char32_t>(Glyphs::arrowDownward));
    sorts.front().onTap();
    QVERIFY(!page->phoneSortIsDefault());
    QCOMPARE(page->phoneSortChoices().front().icon, std::optional<char32_t>(Glyphs::arrowUpward));
    const auto ranges = page->phoneRangeChoices();
    QCOMPARE(ranges.size(), 6u);
    QCOMPARE(ranges[3].label, QStringLiteral("هفته گذشته"));
    ranges[1].onTap();
    QVERIFY(!page->phoneRangeIsAll());
    QCOMPARE(page->_filteredSortedList().size(), 3u); // within a day
    QVERIFY(!page->phoneListTakesMoney());
    QVERIFY(!page->phoneListReceiveSide());
    QVERIFY(!page->phoneListNote());

    // Empty result: "0" in the money columns and the search's text.
    page->phoneSearchCtrl()->setText(QStringLiteral("هیچکس"));
    QCOMPARE(page->phoneSearchQuery(), QStringLiteral("هیچکس"));
    QCOMPARE(list->summaryColumn(2).first(), QStringLiteral("۰"));
    QCOMPARE(list->emptyLabel()->text(), QStringLiteral("نتیجه‌ای یافت نشد"));
    // A phone typed in Persian digits finds Latin digits.
    page->phoneSearchCtrl()->setText(QStringLiteral("۲"));
    QCOMPARE(page->_filteredSortedList().size(), 1u);

    // Cards: wide in a landscape window, three rows in an upright one.
    page->phoneSearchCtrl()->clear();
    books.window->resize(1100, 800);
    QCoreApplication::processEvents();
    QVERIFY(!list->narrowCards());
    books.window->resize(700, 900);
    QCoreApplication::processEvents();
    QVERIFY(list->narrowCards());
    books.window->resize(1100, 800);
    QCoreApplication::processEvents();

    // "Sell" carries the note; an empty list says none was made.
    setList("Sell", Json::array());
    _FastBuySellFactorsListState* sell = open("Sell");
    QVERIFY(sell->listBody()->note());
    QVERIFY(sell->listBody()->note()->text().startsWith(QStringLiteral("فروش بی‌سند")));
    QCOMPARE(sell->listBody()->list()->emptyLabel()->text(), QStringLiteral("فاکتوری ثبت نشده است"));
    QCOMPARE(sell->phoneSortChoices().size(), 6u);
    // The narrow list shows the note first.
    std::unique_ptr<QWidget> note(sell->phoneListNote());
    QVERIFY(note && qobject_cast<QLabel*>(note.get())->text().startsWith(QStringLiteral("فروش بی‌سند")));
}

// A redraw keeps the tab strip where the user scrolled it; a new tab takes
// it to its far end, where the newest chips are.
void FastBuySellFactorsListTest::theStripKeepsWhereItWasScrolled() {
    books.window->resize(900, 600);
    _FastBuySellFactorsListState* page = open();
    for (int i = 0; i < 12; ++i) {
        page->_openNewFactorTab();
        ready(page, i);
    }
    QScrollBar* bar = page->tabScrollArea()->horizontalScrollBar();
    QVERIFY(bar->maximum() > 200);
    QCOMPARE(bar->value(), bar->maximum());
    bar->setValue(120);
    page->_animateToTab(3);
    QCoreApplication::processEvents();
    bar = page->tabScrollArea()->horizontalScrollBar();
    QCOMPARE(bar->value(), 120);
    page->_openNewFactorTab();
    QCoreApplication::processEvents();
    bar = page->tabScrollArea()->horizontalScrollBar();
    QCOMPARE(bar->value(), bar->maximum());
    ready(page, 12);
}

void FastBuySellFactorsListTest::keysWheelAndLongPress() {
    setList("Sell", Json::array({listRecord("FSL_A", 1, "علی"), listRecord("FSL_B", 2, "مینا")}));
    _FastBuySellFactorsListState* page = open();
    Accounting::AccInvoiceList* list = page->listBody()->list();
    // Ctrl+N on the list opens a new invoice's tab.
    QTest::keyClick(list->searchField(), Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(page->tabCount(), 1);
    QVERIFY(page->tabIsNew(0));
    ready(page, 0);
    for (int i = 0; i < 11; ++i) {
        page->_openNewFactorTab();
        ready(page, i + 1);
    }
    page->_animateToTab(0);
    QCoreApplication::processEvents();

    // A wheel turn over the chips scrolls them sideways, within range.
    QScrollArea* strip = page->tabScrollArea();
    QVERIFY(strip);
    QScrollBar* bar = strip->horizontalScrollBar();
    QVERIFY(bar->maximum() > 0);
    bar->setValue(bar->maximum());
    const int start = bar->value();
    const auto turn = [&](int delta) {
        const QPoint at = strip->viewport()->rect().center();
        QWheelEvent wheel(at, strip->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(strip->viewport(), &wheel);
    };
    turn(120);
    QCOMPARE(bar->value(), std::max(bar->minimum(), start - 120));
    for (int i = 0; i < 50; ++i)
        turn(120);
    QCOMPARE(bar->value(), bar->minimum());
    for (int i = 0; i < 50; ++i)
        turn(-120);
    QCOMPARE(bar->value(), bar->maximum());

    // Held on a card's delete mark (in both card forms), the question comes
    // for that card's listRecord; a tap does nothing.
    for (const QSize size : {QSize(1100, 800), QSize(700, 900)}) {
        books.window->resize(size);
        QCoreApplication::processEvents();
        QCOMPARE(list->narrowCards(), size.width() < size.height());
        QWidget* viewport = list->view()->viewport();
        const QPoint mark = list->deleteMarkOf(0).center();
        QTest::mousePress(viewport, Qt::LeftButton, {}, mark);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, mark);
        QCoreApplication::processEvents();
        QVERIFY(!button("deleteConfirm"));
        QTest::mousePress(viewport, Qt::LeftButton, {}, mark);
        list->holdTimer()->stop();
        QVERIFY(QMetaObject::invokeMethod(list->holdTimer(), "timeout", Qt::DirectConnection));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, mark);
        QCoreApplication::processEvents();
        QVERIFY(button("deleteConfirm"));
        bool named = false;
        for (QLabel* label : button("deleteConfirm")->window()->findChildren<QLabel*>())
            named = named || label->text() == QStringLiteral("فاکتور شماره 1 - علی حذف شود؟");
        QVERIFY(named); // newest first: the first card is number 1
        answer(page, "deleteCancel", &_FastBuySellFactorsListState::deleteSettled);
        QCOMPARE(listOf("Sell").size(), 2u);
    }
    books.window->resize(1100, 800);
}

void FastBuySellFactorsListTest::homeTilesOpenTheirMode() {
    const struct {
        const char* key;
        const char* mode;
    } tiles[] = {{"sell.fast", "Sell"}, {"buy.fast", "Buy"}, {"sell.pre", "PreSell"}, {"buy.pre", "PreBuy"}};
    for (const auto& tile : tiles) {
        const HomePages::Factory factory = HomePages::factoryFor(QString::fromLatin1(tile.key));
        QVERIFY2(factory, tile.key);
        std::unique_ptr<QWidget> made(factory());
        auto* page = qobject_cast<_FastBuySellFactorsListState*>(made.get());
        QVERIFY2(page, tile.key);
        QCOMPARE(page->mode(), QString::fromLatin1(tile.mode));
    }
}

void FastBuySellFactorsListTest::picturesOfTheFourPages() {
    FakeClock clock{QDateTime::fromMSecsSinceEpoch(kNow)};
    AnimationClock animations;
    books.window->resize(1180, 700);
    for (const char* mode : {"Sell", "Buy", "PreSell", "PreBuy"}) {
        setList(mode, Json::array({listRecord("T_1", 1, "علی رضایی", 1250000, 250000),
                                   listRecord("T_2", 2, "فروشگاه نور", 840000, 840000),
                                   listRecord("T_3", 3, "Tehran Trading", 120, 20, "USD")}));
        _FastBuySellFactorsListState* page = open(mode);
        const QString name = QStringLiteral("fast-invoices-") + QString::fromLatin1(mode).toLower();
        QVERIFY(Gallery::shootWindow(*books.window, name + QStringLiteral("-list"),
                                     [&] { animations.advance(800); }));
        page->_openEditTab(listOf(mode)[0]);
        ready(page, 0);
        QVERIFY(Gallery::shootWindow(*books.window, name + QStringLiteral("-tab"),
                                     [&] { animations.advance(800); }));
        page->_animateToTab(0);
        animations.advance(800);
        QCoro::Task<void> asking = page->_confirmDeleteFactor(listOf(mode)[1], 1);
        QCoreApplication::processEvents();
        AppDialogWindow* dialog = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<AppDialogWindow*>(top); d && d->isVisible()) dialog = d;
        QVERIFY(dialog);
        // The window with the question over it.
        const bool dark = AppTheme::current().isDark();
        for (const bool theme : {false, true}) {
            AppTheme::setDarkMode(theme);
            animations.advance(800);
            QImage shot = books.window->grab().toImage();
            QPainter painter(&shot);
            painter.drawImage(dialog->mapTo(dialog->window(), QPoint()) + dialog->geometry().topLeft() -
                                  books.window->geometry().topLeft(),
                              dialog->grab().toImage());
            painter.end();
            QVERIFY(shot.save(Gallery::folder() + QLatin1Char('/') + name + QStringLiteral("-delete") +
                              (theme ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"))));
        }
        AppTheme::setDarkMode(dark);
        answer(page, "deleteCancel", &_FastBuySellFactorsListState::deleteSettled);
        books.nav->pop();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

void FastBuySellFactorsListTest::pdfGoesToTheExportFlow() {
    ExportDouble flow;
    _BuySellFactorsListState::setExportFlow(&flow);
    _FastBuySellFactorsListState* page = open();
    page->_openNewFactorTab();
    FastBuySellTableState* editor = ready(page, 0);
    // The button, the key and the narrow action each hand over one request
    // (they used to pass it back and forth between the editor and its tab
    // without end).
    QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("pdf")), Qt::LeftButton);
    QTest::keyClick(editor->nameField(), Qt::Key_P, Qt::ControlModifier);
    editor->phoneExportPdf();
    _BuySellFactorsListState::setExportFlow(nullptr);
    QCOMPARE(flow.requests.size(), 3u);
    for (const InvoiceExport& request : flow.requests) {
        QCOMPARE(request.mode, page->mode());
        QCOMPARE(JsonFields::anyTextOf(request.invoice, "Tag"), JsonFields::anyTextOf(page->tabData(0), "Tag"));
        QCOMPARE(request.controller, editor->controller());
        QVERIFY(!request.includeAccountStatus);
    }
}

// No mouse from the list to the stored invoice: Ctrl+N in the editor adds a
// row there (the page's own Ctrl+N opens a tab only outside the editor).
void FastBuySellFactorsListTest::aNewInvoiceByTheKeyboardAlone() {
    _FastBuySellFactorsListState* page = open();
    press(Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(page->tabCount(), 1);
    FastBuySellTableState* editor = ready(page, 0);
    QCoreApplication::processEvents();
    InvoiceController* c = editor->controller();
    QCOMPARE(QApplication::focusWidget(), editor->nameField());
    typeHere(QStringLiteral("مینا"));

    const int rows = editor->rowCount();
    press(Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(page->tabCount(), 1);
    QCOMPARE(editor->rowCount(), rows + 1);
    FastEditorRow* row = editor->rowView(rows);
    QCOMPARE(QApplication::focusWidget(), row->goods);
    typeHere(QStringLiteral("سیب"));
    // The quantity cell's plus takes the Tab; digits typed there are the quantity.
    press(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), row->plus);
    typeHere(QStringLiteral("2"));
    QCOMPARE(QApplication::focusWidget(), row->quantity);
    QCOMPARE(AmountText::parseAmount(row->quantity->text()), 2.0);
    for (int tabs = 0; tabs < 4 && QApplication::focusWidget() != row->price; ++tabs)
        press(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), row->price);
    typeHere(QStringLiteral("1500"));

    // The receipt's dialog opens on its amount; Enter takes it.
    press(Qt::Key_T, Qt::ControlModifier);
    auto* dialog = InvoiceElements::openDialog<FactorVoucherDialog>();
    QVERIFY(dialog);
    QCOMPARE(QApplication::focusWidget(), dialog->priceField());
    typeHere(QStringLiteral("1000"));
    press(Qt::Key_Return);
    QCOMPARE(int(c->vouchers.size()), 1);
    // The window and its focus come back once the dialog is gone.
    QTRY_VERIFY(editor->isAncestorOf(QApplication::focusWidget()));

    auto stored = qCoro(editor, &FastBuySellTableState::saveAnswered, std::chrono::seconds(60));
    press(Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(await(std::move(stored)), std::optional<bool>(true));
    QCOMPARE(listOf("Sell").size(), 1u);
    const Json record = listOf("Sell")[0];
    QCOMPARE(JsonFields::anyTextOf(record, "BuyerName"), QStringLiteral("مینا"));
    const Json& item = record["Items"][std::size_t(rows)];
    QCOMPARE(JsonFields::anyTextOf(item, "Product"), QStringLiteral("سیب"));
    QCOMPARE(JsonFields::numberOf(item, "Quantity"), 2.0);
    QCOMPARE(JsonFields::numberOf(item, "Price"), 1500.0);
    QCOMPARE(int(record["Vouchers"].size()), 1);
    QCOMPARE(AmountText::parseAmount(JsonFields::anyTextOf(record["Vouchers"][0], "price")), 1000.0);
    QCOMPARE(page->tabCount(), 1);
}

QTEST_MAIN(FastBuySellFactorsListTest)
#include "FastBuySellFactorsListTest.moc"
