// The fast invoices workspace on a narrow window, through its real widgets
// over books in a temporary folder: the switch at 600 pixels, the note of
// the modes without accounting effect, pre-invoices without money figures,
// and a tab opened narrow that stays open wide.
#include "../accounting/AccEditorPages.h"
#include "../accounting/WorkspaceTestKit.h"
#include "auth/UserService.h"
#include "fastinvoices/ui/FastBuySellFactorsList.h"
#include "fastinvoices/ui/FastBuySellTable.h"
#include "narrow/FactorListPhoneLayout.h"
#include "widgets/PageSlider.h"

#include <QLabel>
#include <QListView>
#include <QMainWindow>
#include <QtTest>

using namespace AccEditor;

namespace {

Json narrowRecord(const char* tag, int id, const char* buyer, double finalValue, double paid) {
    return Json::object({{"Tag", tag},
                         {"ID", id},
                         {"BuyerName", buyer},
                         {"CreateDate", 1'772'000'000'000LL - id},
                         {"FinalValue", finalValue},
                         {"ReceiveValue", paid},
                         {"PayValue", paid},
                         {"RemainingValue", finalValue - paid},
                         {"FactorMoneyUnit", "IRT"},
                         {"Items", Json::array()}});
}

} // namespace

class FastNarrowListTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { AppFonts::load(); }
    void init() {
        books.start();
        await(Database::usersCTRL().write(QStringLiteral("RequireLogin"), false));
        await(Database::sellCTRL().write(QStringLiteral("FastSellFactorsList"),
                                         Json::array({narrowRecord("FSL_A", 1, "علی", 5000, 2000)})));
        await(Database::sellCTRL().write(QStringLiteral("PreSellFactorsList"),
                                         Json::array({narrowRecord("PSL_A", 1, "مینا", 7000, 0)})));
    }
    void cleanup() {
        while (books.nav->canPop())
            books.nav->pop();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        UserService::resetForTests();
        books.stop();
    }
    void theModesDrawTheirOwnList();
    void theWindowItStandsInCanBeMadeNarrow();

  private:
    PersonsPages books;

    _FastBuySellFactorsListState* open(const char* mode) {
        auto* page = new _FastBuySellFactorsListState(FastBuySellFactorsList{QString::fromLatin1(mode)});
        books.nav->push(page);
        QCoreApplication::processEvents();
        return page;
    }
    void widthTo(int width) {
        books.window->resize(width, 800);
        QCoreApplication::processEvents();
    }
};

void FastNarrowListTest::theModesDrawTheirOwnList() {
    widthTo(420);
    // "Sell": its note first, money figures, and a card's tap opens a tab.
    _FastBuySellFactorsListState* sell = open("Sell");
    QVERIFY(sell->isNarrow());
    PhoneListBody* body = sell->phoneLayout()->body();
    QCOMPARE(sell->pageView()->widget(0), body);
    auto* note = body->findChild<QLabel*>(QStringLiteral("phoneListNote"));
    QVERIFY(note && note->isVisible());
    QCOMPARE(body->layout()->indexOf(note), 0);
    QCOMPARE(body->summaryStrip()
                 ->findChildren<QWidget*>(QRegularExpression(QStringLiteral("^summaryFigure0_")))
                 .size(),
             3);
    QTest::mouseClick(body->cards()->viewport(), Qt::LeftButton, {}, body->cardRect(0).center());
    QCOMPARE(sell->tabCount(), 1);
    QCOMPARE(sell->tabIndex(), 1);
    await(sell->editorAt(0)->whenOpen());
    widthTo(900);
    QVERIFY(!sell->isNarrow());
    QCOMPARE(sell->pageView()->currentWidget(), sell->editorAt(0));
    QCOMPARE(sell->tabCount(), 1);
    books.nav->pop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // A pre-invoice list: no note, only the sum of final values.
    widthTo(420);
    _FastBuySellFactorsListState* pre = open("PreSell");
    QVERIFY(pre->isNarrow());
    body = pre->phoneLayout()->body();
    QVERIFY(!body->findChild<QLabel*>(QStringLiteral("phoneListNote")));
    QCOMPARE(body->summaryStrip()
                 ->findChildren<QWidget*>(QRegularExpression(QStringLiteral("^summaryFigure0_")))
                 .size(),
             1);
    QCOMPARE(body->cards()->model()->rowCount(), 1);
}

// The application's window takes its smallest size from its pages.
void FastNarrowListTest::theWindowItStandsInCanBeMadeNarrow() {
    QMainWindow window;
    auto* page = new _FastBuySellFactorsListState(FastBuySellFactorsList{QStringLiteral("Sell")});
    WorkspaceTestKit::showWideThenNarrow(window, page);
    if (QTest::currentTestFailed()) return;
}

QTEST_MAIN(FastNarrowListTest)
#include "FastNarrowListTest.moc"
