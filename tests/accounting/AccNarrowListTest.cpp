// The invoice workspace on a narrow window, through its real widgets over
// books in a temporary folder: the switch at 600 pixels, what survives a
// resize both ways, and the filter sheet driving the workspace's own list.
#include "AccEditorPages.h"
#include "WorkspaceTestKit.h"
#include "accounting/ui/AccBuySellFactorsList.h"
#include "accounting/ui/AccInvoiceList.h"
#include "auth/UserService.h"
#include "core/Units.h"
#include "narrow/FactorListPhoneLayout.h"
#include "support/BidiOrder.h"
#include "support/TextFits.h"
#include "widgets/PageSlider.h"

#include <QLabel>
#include <QListView>
#include <QMainWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QtTest>

using namespace AccEditor;
using namespace Accounting;

class AccNarrowListTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { AppFonts::load(); }
    void init() {
        books.start();
        setProducts(Json::array({good("P1", "پیچ")}));
        await(Database::usersCTRL().write(QStringLiteral("RequireLogin"), false));
        const qint64 now = Clock::current().nowMillis();
        await(Database::sellCTRL().write(QStringLiteral("AccSellFactorsList"),
                                         Json::array({invoice("SEL_A", 7, "علی رضایی", now - 1000),
                                                      invoice("SEL_B", 8, "مینا", now - 2000),
                                                      invoice("SEL_C", 9, "رضا", now - 40LL * 86'400'000)})));
    }
    void cleanup() { WorkspaceBooks::stop(books); }

    void switchesBelow600AndKeepsTheWorkspace();
    void theFilterSheetDrivesTheList();
    void sortChoicesFollowTheMode();
    void theListsNameStandsWholeInTheAppBar();
    void aLongPressDeletesAndTheListRedraws();
    void theWindowItStandsInCanBeMadeNarrow();

  private:
    PersonsPages books;

    static Json invoice(const char* tag, int id, const char* buyer, qint64 created) {
        return Json::object({{"Tag", tag},
                             {"ID", id},
                             {"BuyerName", buyer},
                             {"CreateDate", created},
                             {"FinalValue", 1000 * id},
                             {"ReceiveValue", 0},
                             {"RemainingValue", 1000 * id},
                             {"FactorMoneyUnit", "IRT"},
                             {"Items", Json::array()}});
    }
    _BuySellFactorsListState* open(const char* mode = "AccSell") {
        auto* page = new _BuySellFactorsListState(AccBuySellFactorsList{QString::fromLatin1(mode)});
        books.nav->push(page);
        QCoreApplication::processEvents();
        return page;
    }
    void widthTo(int width) {
        books.window->resize(width, 800);
        QCoreApplication::processEvents();
    }
};

void AccNarrowListTest::switchesBelow600AndKeepsTheWorkspace() {
    _BuySellFactorsListState* page = open();
    QVERIFY(!page->isNarrow());
    widthTo(599);
    QVERIFY(page->isNarrow());
    PhoneListBody* body = page->phoneLayout()->body();
    QCOMPARE(page->pages()->widget(0), body);
    QVERIFY(page->phoneAppBar() && page->phoneAppBar()->isVisible());
    QCOMPARE(body->cards()->model()->rowCount(), 3);

    // Typed in the narrow field: the workspace's own search.
    typeText(body->searchField(), QStringLiteral("رضا"));
    QCOMPARE(page->list()->searchField()->text(), QStringLiteral("رضا"));
    QCOMPARE(body->cards()->model()->rowCount(), 2);
    // A card's tap opens its tab; the chip strip shows it.
    QTest::mouseClick(body->cards()->viewport(), Qt::LeftButton, {}, body->cardRect(0).center());
    QCOMPARE(page->tabCount(), 1);
    QCOMPARE(page->currentIndex(), 1);
    QVERIFY(page->phoneAppBar()->findChild<QWidget*>(QStringLiteral("phoneTabChip1")));

    widthTo(600);
    QVERIFY(!page->isNarrow());
    QVERIFY(!page->phoneAppBar());
    QCOMPARE(page->pages()->widget(0), page->list());
    QCOMPARE(page->pages()->currentWidget(), page->editorAt(0));
    QCOMPARE(page->list()->searchField()->text(), QStringLiteral("رضا"));
    QCOMPARE(page->list()->shown().size(), std::size_t(2));

    widthTo(420);
    QVERIFY(page->isNarrow());
    body = page->phoneLayout()->body();
    QCOMPARE(body->searchField()->text(), QStringLiteral("رضا"));
    QCOMPARE(page->pages()->currentWidget(), page->editorAt(0));
    // The list chip goes back to the list page.
    QWidget* listChip = page->phoneAppBar()->findChild<QWidget*>(QStringLiteral("phoneTabChip0"));
    QTest::mouseClick(listChip, Qt::LeftButton, {}, QPoint(4, listChip->height() / 2));
    QCOMPARE(page->currentIndex(), 0);
    QCOMPARE(page->pages()->currentWidget(), body);
    await(page->editorAt(0)->whenOpen());
}

void AccNarrowListTest::theFilterSheetDrivesTheList() {
    _BuySellFactorsListState* page = open();
    widthTo(420);
    PhoneListBody* body = page->phoneLayout()->body();
    QVERIFY(!body->filterDotShown());
    body->filterButton()->click();
    PhoneFilterSheet* sheet = page->phoneLayout()->filterSheet();
    QVERIFY(sheet && sheet->isVisible());
    QStringList labels;
    for (QAbstractButton* chip : sheet->chips()) {
        QString label = chip->text();
        // A number reads first, on the right of its words, even where the
        // text is laid out left to right.
        const qsizetype digit = label.indexOf(QRegularExpression(QStringLiteral("[۰-۹]")));
        if (digit >= 0)
            QVERIFY2(BidiOrder::cursorX(label, int(digit), chip->font()) >
                         BidiOrder::cursorX(label, int(label.indexOf(u' ', digit) + 1), chip->font()),
                     qPrintable(label));
        labels << label.remove(QChar(0x200F));
    }
    QCOMPARE(labels, (QStringList{"تاریخ", "باقیمانده", "دریافتی", "جمع فاکتور", "شماره", "خریدار", "همه",
                                  "۲۴ ساعت گذشته", "۳ روز اخیر", "هفته گذشته", "ماه گذشته", "سال گذشته"}));

    // The selected date chip again: oldest first, and the dot shows.
    sheet->chips()[0]->click();
    QCOMPARE(page->list()->query().sortDirection(), SortDirection::asc);
    QVERIFY(sheet->chips()[0]->property("selected").toBool());
    QVERIFY(body->filterDotShown());
    QCOMPARE(JsonFields::anyTextOf(page->phoneFilteredList()[0], "ID"), QStringLiteral("9"));
    // The month range leaves the 40-day-old invoice out.
    sheet->chips()[10]->click();
    QCOMPARE(page->list()->query().dateFilter(), DateFilter::pastMonth);
    QVERIFY(sheet->chips()[10]->property("selected").toBool());
    QCOMPARE(body->cards()->model()->rowCount(), 2);
    // Back to the start: the dot goes.
    sheet->chips()[6]->click();
    sheet->chips()[0]->click();
    QVERIFY(!body->filterDotShown());
    QCOMPARE(body->cards()->model()->rowCount(), 3);
    // Turned wide, the list page goes and its sheet with it.
    widthTo(800);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!page->phoneLayout()->filterSheet());
}

void AccNarrowListTest::sortChoicesFollowTheMode() {
    const struct {
        const char* mode;
        const char* paid;
        const char* name;
    } cases[] = {{"AccSell", "دریافتی", "خریدار"},
                 {"AccSellReturn", "پرداختی", "خریدار"},
                 {"AccBuy", "پرداختی", "فروشنده"},
                 {"AccBuyReturn", "دریافتی", "فروشنده"}};
    for (const auto& c : cases) {
        _BuySellFactorsListState* page = open(c.mode);
        const std::vector<PhoneChoice> sort = page->phoneSortChoices();
        QCOMPARE(sort.size(), std::size_t(6));
        QCOMPARE(sort[2].label, QString::fromUtf8(c.paid));
        QCOMPARE(sort[5].label, QString::fromUtf8(c.name));
        QCOMPARE(page->phoneListName(),
                 QStringLiteral("فاکتورهای ") + _BuySellFactorsListState::listTitle(page->mode()));
        books.nav->pop();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// With no invoice open the list's chip stands alone in the strip: the
// longest names, the returns', are shown whole and fit the bar.
void AccNarrowListTest::theListsNameStandsWholeInTheAppBar() {
    for (const char* mode : {"AccSellReturn", "AccBuyReturn", "AccSell"}) {
        _BuySellFactorsListState* page = open(mode);
        widthTo(420);
        QWidget* bar = page->phoneAppBar();
        QVERIFY(bar);
        auto* label = bar->findChild<QWidget*>(QStringLiteral("phoneTabChip0"))->findChild<QLabel*>(QStringLiteral("chipLabel"));
        QVERIFY(label);
        QCOMPARE(label->text(), page->phoneListName());
        auto* strip = bar->findChild<QScrollArea*>(QStringLiteral("phoneTabStrip"));
        QVERIFY(strip);
        QVERIFY2(strip->widget()->sizeHint().width() <= strip->viewport()->width(), mode);
        const QStringList cut = TextFits::cutTexts(bar);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
        books.nav->pop();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

void AccNarrowListTest::aLongPressDeletesAndTheListRedraws() {
    _BuySellFactorsListState* page = open();
    widthTo(420);
    PhoneListBody* body = page->phoneLayout()->body();
    QCOMPARE(body->cards()->model()->rowCount(), 3);
    // Another save of the list: the cards follow without a redraw of the page.
    Json list = Database::sellCTRL().get(QStringLiteral("AccSellFactorsList"));
    list.push_back(invoice("SEL_D", 10, "نیما", Clock::current().nowMillis()));
    await(Database::sellCTRL().write(QStringLiteral("AccSellFactorsList"), list));
    QCoreApplication::processEvents();
    QCOMPARE(body->cards()->model()->rowCount(), 4);
    QCOMPARE(body->summaryStrip()->findChild<QLabel*>(QStringLiteral("summaryHead"))->text(),
             QStringLiteral("4 فاکتور · ") + Database::moneyUnitName(QStringLiteral("IRT")));

    // Held on the newest card: the workspace's delete question, no tab.
    QWidget* viewport = body->cards()->viewport();
    const QPoint first = body->cardRect(0).center();
    QTest::mousePress(viewport, Qt::LeftButton, {}, first);
    body->holdTimer()->stop();
    QVERIFY(QMetaObject::invokeMethod(body->holdTimer(), "timeout", Qt::DirectConnection));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, first);
    QCoreApplication::processEvents();
    QCOMPARE(page->tabCount(), 0);
    auto* confirm = books.window->findChild<QPushButton*>(QStringLiteral("delete"));
    QVERIFY(confirm);
    QTest::mouseClick(confirm, Qt::LeftButton);
    waitFor(page->list(), &AccInvoiceList::shownChanged);
    QCOMPARE(body->cards()->model()->rowCount(), 3);
    QCOMPARE(Database::sellCTRL().get(QStringLiteral("AccSellFactorsList")).size(), std::size_t(3));
    QVERIFY(!JsonFields::anyTextOf(page->phoneFilteredList()[0], "Tag").contains(QStringLiteral("SEL_D")));
}

// The application's window takes its smallest size from its pages: the wide
// list must not keep it from reaching the narrow layout.
void AccNarrowListTest::theWindowItStandsInCanBeMadeNarrow() {
    QMainWindow window;
    auto* page = new _BuySellFactorsListState(AccBuySellFactorsList{QStringLiteral("AccSell")});
    WorkspaceTestKit::showWideThenNarrow(window, page);
    if (QTest::currentTestFailed()) return;
    // Narrow, the window goes down to a phone's width.
    QVERIFY(window.minimumSizeHint().width() <= 360);
}

QTEST_MAIN(AccNarrowListTest)
#include "AccNarrowListTest.moc"
