// Pictures of the invoice workspace on a window 420 pixels wide, in both
// themes, for docs/screens: the list with open tabs, and its filter sheet.
#include "AccEditorPages.h"
#include "accounting/ui/AccBuySellFactorsList.h"
#include "accounting/ui/AccInvoiceList.h"
#include "auth/UserService.h"
#include "narrow/FactorListPhoneLayout.h"
#include "support/AnimationClock.h"
#include "support/Gallery.h"

#include <QToolButton>
#include <QtTest>

using namespace AccEditor;

class NarrowListGalleryTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { AppFonts::load(); }
    void init() { books.start(); }
    void cleanup() { WorkspaceBooks::stop(books); }
    void pictures();

  private:
    PersonsPages books;
};

void NarrowListGalleryTest::pictures() {
    await(Database::usersCTRL().write(QStringLiteral("RequireLogin"), false));
    const qint64 now = Clock::current().nowMillis();
    const char* names[] = {"رضا احمدی", "سارا کریمی", "", "فروشگاه نور", "مریم حسینی"};
    const double paid[] = {0.5, 1, 1.2, 0, 1};
    Json sells = Json::array();
    for (int i = 0; i < 5; ++i) {
        const double total = 1250000.0 * (i + 1);
        sells.push_back(Json::object({{"Tag", "S" + std::to_string(i)},
                                      {"ID", 101 + i},
                                      {"BuyerName", names[i]},
                                      {"CreateDate", now - i * 86'400'000LL},
                                      {"FinalValue", total},
                                      {"ReceiveValue", total * paid[i]},
                                      {"RemainingValue", total - total * paid[i]},
                                      {"FactorMoneyUnit", i == 4 ? "USD" : "IRT"},
                                      {"Items", Json::array()}}));
    }
    QVERIFY(await(Database::sellCTRL().write(QStringLiteral("AccSellFactorsList"), sells)).isStored());

    // The slides between tabs end before a picture is taken.
    AnimationClock animations;
    books.window->resize(420, 760);
    auto* page = new _BuySellFactorsListState(AccBuySellFactorsList{QStringLiteral("AccSell")});
    books.nav->push(page);
    QCoreApplication::processEvents();
    QVERIFY(page->isNarrow());
    // Two tabs, the new one with unsaved changes, and the list in front.
    page->_openEditTab(sells[0]);
    page->_openNewFactorTab();
    await(page->editorAt(0)->whenOpen());
    await(page->editorAt(1)->whenOpen());
    page->editorAt(1)->controller()->markDirty();
    page->phoneGoToTab(0);
    const auto settle = [&animations] {
        animations.advance(800);
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    };
    settle();
    QVERIFY(page->phoneAppBar()->findChild<QToolButton*>(QStringLiteral("phoneLock")));
    QVERIFY(Gallery::shootWindow(*books.window, QStringLiteral("narrow-invoice-list"), settle));

    page->phoneLayout()->body()->filterButton()->click();
    settle();
    QVERIFY(page->phoneLayout()->filterSheet());
    QVERIFY(Gallery::shootWindow(*books.window, QStringLiteral("narrow-invoice-filter-sheet"), settle));
    page->phoneLayout()->filterSheet()->dismiss();
    // Leaves without the question about the unsaved tab.
    page->editorAt(1)->controller()->markClean();
}

QTEST_MAIN(NarrowListGalleryTest)
#include "NarrowListGalleryTest.moc"
