// The accounting invoice editor below 600 pixels: the narrow layout over the
// editor's own controller and cells, and a window resized across the
// threshold both ways keeping every edit, open sheet and the totals bar.
#include "inventory/WarehouseService.h"
#include "AccEditorPages.h"
#include "narrow/FactorPhoneLayout.h"
#include "narrow/PhoneSheet.h"
#include "widgets/AppDialogWindow.h"
#include "widgets/SwitchToggle.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace AccEditor;

namespace {
void settleNarrow() {
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A started task that runs on by itself.
std::shared_ptr<bool> launch(QCoro::Task<void> task) {
    auto done = std::make_shared<bool>(false);
    [](QCoro::Task<void> t, std::shared_ptr<bool> d) -> QCoro::Task<void> {
        co_await std::move(t);
        *d = true;
    }(std::move(task), done);
    return done;
}
} // namespace

class AccEditorNarrowTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { AppFonts::load(); }
    void init() {
        books.start();
        QApplication::setActiveWindow(books.window);
        setProducts(Json::array({good("P1", "پیچ"), good("P2", "مهره"), good("P3", "واشر", 0)}));
        host = HostDouble();
    }
    void cleanup() {
        for (auto* editor : books.window->findChildren<AccBuySellTableState*>()) delete editor;
        settleNarrow();
        settleClosings();
        books.stop();
    }

    void theSwitchFollowsTheWindowWidth() {
        AccBuySellTableState* editor = open();
        QVERIFY(!editor->isPhoneShown());
        const int before = editor->phoneLayout()->state().phoneRelayout();
        resizeTo(599);
        QVERIFY(editor->isPhoneShown());
        QVERIFY(editor->phoneLayout()->phoneView()->isVisible());
        QVERIFY(!editor->findChild<QPushButton*>(QStringLiteral("help"))->isVisible());
        QVERIFY(editor->phoneLayout()->state().phoneRelayout() > before);
        QCOMPARE(labelText(editor->phoneLayout()->appBar(), "phoneTitle"),
                 QStringLiteral("فاکتور فروش  ") + QString::number(editor->controller()->number));
        resizeTo(600);
        QVERIFY(!editor->isPhoneShown());
        QVERIFY(!editor->phoneLayout()->phoneView()->isVisible());
        QVERIFY(editor->findChild<QPushButton*>(QStringLiteral("help"))->isVisible());
    }

    // Typed values, an open row sheet and the expanded totals survive a
    // resize both ways.
    void editsSheetsAndTotalsSurviveAResize() {
        AccBuySellTableState* editor = open();
        fillRow(editor, 0, "P1", QStringLiteral("2"), QStringLiteral("1000"));
        resizeTo(420);
        FactorPhoneLayout* narrow = editor->phoneLayout();
        PhoneSwipeCard* card = narrow->body()->findChild<PhoneSwipeCard*>();
        QVERIFY(card);
        QCOMPARE(labelText(card, "phoneRowTitle"), QStringLiteral("پیچ"));
        QCOMPARE(labelText(card, "phoneRowAmount"), QStringLiteral("2,000"));
        QTest::mouseClick(narrow->totalsBar()->findChild<QPushButton*>(QStringLiteral("phoneTotalsToggle")),
                          Qt::LeftButton);
        settleNarrow();
        QVERIFY(!narrow->totalsBar()->findChildren<QWidget*>(QStringLiteral("phoneBreakdownRow")).isEmpty());

        std::shared_ptr<bool> sheetDone = launch(narrow->_showPhoneItemSheet(0));
        settleNarrow();
        PhoneSheet* sheet = PhoneSheet::openOver(books.window).value(0);
        QVERIFY(sheet);
        auto* quantity = sheet->contents()->findChild<QLineEdit*>(QStringLiteral("quantity"));
        QVERIFY(quantity);
        retype(quantity, QStringLiteral("3"));
        settleStock(editor->controller());
        settleNarrow();
        QCOMPARE(editor->controller()->items[0].quantity, 3.0);
        QCOMPARE(labelText(sheet, "phoneRowFinal"), QStringLiteral("مبلغ نهایی  3,000"));

        resizeTo(900);
        QVERIFY(!editor->isPhoneShown());
        QCOMPARE(PhoneSheet::openOver(books.window).value(0), sheet);
        QCOMPARE(editor->rowView(0)->quantity->text(), QStringLiteral("3"));
        retype(editor->rowView(0)->price, QStringLiteral("1500"));
        settleStock(editor->controller());

        resizeTo(420);
        QVERIFY(editor->isPhoneShown());
        QCOMPARE(PhoneSheet::openOver(books.window).value(0), sheet);
        QCOMPARE(labelText(sheet, "phoneRowFinal"), QStringLiteral("مبلغ نهایی  4,500"));
        QVERIFY(editor->phoneLayout()->state().phoneTotalsExpanded);
        QVERIFY(!narrow->totalsBar()->findChildren<QWidget*>(QStringLiteral("phoneBreakdownRow")).isEmpty());
        QCOMPARE(labelText(narrow->body()->findChild<PhoneSwipeCard*>(), "phoneRowAmount"), QStringLiteral("4,500"));
        QVERIFY(narrow->totalsBar()->findChild<QPushButton*>(QStringLiteral("phoneSave"))->isEnabled());
        sheet->dismiss();
        settleNarrow();
        QVERIFY(*sheetDone);
        QCOMPARE(int(editor->controller()->items.size()), 1);
    }

    // Stock tones come only where rows take goods out of stock.
    void stockTonesPerMode_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("warned");
        QTest::newRow("AccSell") << "AccSell" << true;
        QTest::newRow("AccBuy") << "AccBuy" << false;
    }
    void stockTonesPerMode() {
        QFETCH(QString, mode);
        QFETCH(bool, warned);
        AccBuySellTableState* editor = open(mode.toLatin1().constData());
        fillRow(editor, 0, "P3", QStringLiteral("2"), QStringLiteral("100"));
        resizeTo(420);
        PhoneSwipeCard* card = editor->phoneLayout()->body()->findChild<PhoneSwipeCard*>();
        QVERIFY(card);
        QCOMPARE(card->findChild<PhoneCard*>()->tone().has_value(), warned);
        QCOMPARE(labelText(card, "phoneRowStock"), warned ? QStringLiteral("اتمام موجودی") : QStringLiteral("<none>"));
    }

    // With a second warehouse a card names the row's warehouse, never its code.
    void aRowCardNamesItsWarehouse() {
        await(WarehouseService::saveWarehouse(
            Json::object({{"Tag", "WH2"}, {"Name", "انبار دوم"}, {"ID", 2}, {"IsActive", true}})));
        AccBuySellTableState* editor = open("AccBuy");
        fillRow(editor, 0, "P3", QStringLiteral("2"), QStringLiteral("100"));
        resizeTo(420);
        PhoneSwipeCard* card = editor->phoneLayout()->body()->findChild<PhoneSwipeCard*>();
        QVERIFY(card);
        QVERIFY(editor->phoneRowHasWarehouse(0));
        QCOMPARE(labelText(card, "phoneRowWarehouse"), WarehouseService::centralName());
    }

    // A swipe that deletes a row also takes its stock movement off the product.
    void aSwipedRowTakesItsStockMovement() {
        AccBuySellTableState* editor = open();
        fillRow(editor, 0, "P1", QStringLiteral("2"), QStringLiteral("1000"));
        const QString invoiceTag = editor->controller()->tag;
        QVERIFY(!entriesOf("P1", invoiceTag).empty());
        resizeTo(420);
        PhoneSwipeCard* card = editor->phoneLayout()->body()->findChild<PhoneSwipeCard*>();
        QCoro::Task<bool> swiped = card->swipe(-1);
        settleNarrow();
        AppDialogWindow* dialog = books.dialog();
        QVERIFY(dialog);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("confirm")), Qt::LeftButton);
        QVERIFY(await(std::move(swiped)));
        settleStock(editor->controller());
        settleNarrow();
        QVERIFY(editor->controller()->items.empty());
        QVERIFY(entriesOf("P1", invoiceTag).empty());
    }

    // The account status of a linked person, and its switch marking the
    // invoice changed so that the choice is not lost on closing.
    void theAccountStatusSwitchMarksTheInvoiceChanged() {
        const Json person = Json::object({{"Tag", "PRS_1"}, {"Name", "رضا"}, {"LastName", "کریمی"},
                                          {"StartBalance", 1500000.0}, {"StartBalanceCurrency", "IRT"}});
        await(Database::personCTRL().write(QStringLiteral("PersonsList"), Json::array({person})));
        AccBuySellTableState* editor = open();
        editor->_onBuyerSelected(person);
        editor->controller()->markClean();
        resizeTo(420);
        QWidget* card = editor->phoneLayout()->body()->findChild<QWidget*>(QStringLiteral("phoneBuyerCard"));
        QCOMPARE(labelText(card, "phoneBalanceCaption"), QStringLiteral("بدهکار"));
        QCOMPARE(labelText(card, "phoneBalanceFigure"), QStringLiteral("1,500,000"));

        std::shared_ptr<bool> done = launch(editor->phoneLayout()->_showPhoneBuyerSheet());
        settleNarrow();
        PhoneSheet* sheet = PhoneSheet::openOver(books.window).value(0);
        QVERIFY(sheet);
        auto* toggle = sheet->contents()->findChild<SwitchToggle*>(QStringLiteral("phoneAccountStatusSwitch"));
        QVERIFY(toggle);
        QVERIFY(!editor->controller()->dirty());
        QTest::mouseClick(toggle, Qt::LeftButton);
        settleNarrow();
        QVERIFY(!editor->controller()->includeAccountStatusInPdf);
        QVERIFY(editor->controller()->dirty());
        QVERIFY(!host.unsaved.empty() && host.unsaved.back());
        PhoneSheet::openOver(books.window).value(0)->dismiss();
        settleNarrow();
        QVERIFY(*done);
    }

  private:
    PersonsPages books;
    HostDouble host;

    void resizeTo(int width) {
        books.window->resize(width, 800);
        settleNarrow();
    }
    AccBuySellTableState* open(const char* mode = "AccSell") {
        AccBuySellTable in;
        in.mode = QString::fromLatin1(mode);
        in.data = std::make_shared<Json>(Json::object({{"Tag", "TAB_1"}}));
        auto* editor = new AccBuySellTableState(in, &host);
        books.nav->push(editor);
        await(editor->whenOpen());
        settleNarrow();
        return editor;
    }
    static void fillRow(AccBuySellTableState* editor, int index, const char* productTag, const QString& quantity,
                        const QString& price) {
        while (editor->rowCount() <= index) {
            editor->_addItem();
            QCoreApplication::processEvents();
        }
        auto* cell = qobject_cast<ProductSearchCell*>(editor->rowView(index)->product);
        await(cell->pick(product(productTag)));
        settleNarrow();
        retype(editor->rowView(index)->quantity, quantity);
        retype(editor->rowView(index)->price, price);
        settleStock(editor->controller());
    }
};

QTEST_MAIN(AccEditorNarrowTest)
#include "AccEditorNarrowTest.moc"
