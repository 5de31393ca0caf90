// Pictures of the narrow invoice editors at a window width of 420, in both
// themes, into gallery/: the accounting sell editor, a fast pre-sell editor,
// the row sheet, the counterparty sheet with the account status, and the
// expanded totals bar.
#include "accounting/AccEditorPages.h"
#include "fastinvoices/ui/FastBuySellTable.h"
#include "invoice/ui/PersonSearchField.h"
#include "narrow/FactorPhoneLayout.h"
#include "narrow/PhoneSheet.h"
#include "support/AnimationClock.h"
#include "support/Gallery.h"

#include <QPushButton>
#include <QtTest>

using namespace AccEditor;

namespace {
AnimationClock* narrowClock = nullptr;
void settleNarrow() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    if (narrowClock) narrowClock->advance(1000);
}
} // namespace

class NarrowGalleryTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { AppFonts::load(); }
    void init() {
        books.start();
        QApplication::setActiveWindow(books.window);
        await(Database::usersCTRL().write(QStringLiteral("RequireLogin"), false));
        Json person = PersonsPages::person("PER1", 1, "علی", "رضایی");
        person["Mobiles"] = Json::array({"09121112233", "09351112233"});
        person["Addresses"] = Json::array({"تهران، خیابان آزادی"});
        person["StartBalance"] = 1500000.0;
        books.setPersons(Json::array({person}));
        setProducts(Json::array({good("P1", "پیچ شش‌گوش", 40), good("P2", "مهره ۱۲", 3, 5), good("P3", "واشر فلزی", 0)}));
    }
    void cleanup() {
        for (PhoneSheet* sheet : PhoneSheet::openOver(books.window)) sheet->dismiss();
        settleNarrow();
        while (books.nav->canPop()) books.nav->pop();
        for (auto* editor : books.window->findChildren<AccBuySellTableState*>()) delete editor;
        for (auto* editor : books.window->findChildren<FastBuySellTableState*>()) delete editor;
        settleNarrow();
        settleClosings();
        books.stop();
    }

    void accountingSellEditorAndItsSheets() {
        AnimationClock animations;
        narrowClock = &animations;
        AccBuySellTable in;
        in.mode = QStringLiteral("AccSell");
        in.data = std::make_shared<Json>(Json::object({{"Tag", "TAB_G"}}));
        auto* editor = new AccBuySellTableState(in, &host);
        books.nav->push(editor);
        books.window->resize(420, 860);
        await(editor->whenOpen());
        settleNarrow();
        editor->_onBuyerSelected(PersonsPages::byTag("PER1"));
        InvoiceController* c = editor->controller();
        const PricedRow rows[] = {{"P1", 12, 1500}, {"P2", 4, 22000}, {"P3", 2, 800}};
        addPricedRows(editor, rows, settleNarrow);
        c->items[1].discount = 8000;
        c->items[1].resetTexts();
        c->recalculate(1);
        settleStock(c);
        c->lastTimeDiscount = 5000;
        c->setVat(true, 9);
        ReceiptEntry cash;
        cash.voucherType = QStringLiteral("Cash");
        cash.date = QStringLiteral("1404/09/24");
        cash.price = QStringLiteral("50,000");
        c->addVoucher(cash);
        editor->phoneRedraw();
        settleNarrow();
        FactorPhoneLayout* narrow = editor->phoneLayout();
        QVERIFY(editor->isPhoneShown());
        QVERIFY(Gallery::shootWindow(*books.window, QStringLiteral("narrow-accounting-sell-editor"), [] { settleNarrow(); }));

        QTest::mouseClick(narrow->totalsBar()->findChild<QPushButton*>(QStringLiteral("phoneTotalsToggle")),
                          Qt::LeftButton);
        settleNarrow();
        QVERIFY(Gallery::shootWindow(*books.window, QStringLiteral("narrow-totals-expanded"), [] { settleNarrow(); }));
        QTest::mouseClick(narrow->totalsBar()->findChild<QPushButton*>(QStringLiteral("phoneTotalsToggle")),
                          Qt::LeftButton);
        settleNarrow();

        narrow->_showPhoneItemSheet(1);
        settleNarrow();
        QVERIFY(PhoneSheet::openOver(books.window).size() == 1);
        QVERIFY(Gallery::shootWindow(*books.window, QStringLiteral("narrow-row-sheet"), [] { settleNarrow(); }));
        PhoneSheet::openOver(books.window).value(0)->dismiss();
        settleNarrow();

        narrow->_showPhoneBuyerSheet();
        settleNarrow();
        QVERIFY(PhoneSheet::openOver(books.window).value(0)->findChild<QWidget*>(QStringLiteral("phoneAccountStatus")));
        QVERIFY(Gallery::shootWindow(*books.window, QStringLiteral("narrow-counterparty-sheet"), [] { settleNarrow(); }));
        narrowClock = nullptr;
    }

    void fastPreSellEditor() {
        AnimationClock animations;
        narrowClock = &animations;
        FastBuySellTable in;
        in.mode = QStringLiteral("PreSell");
        in.data = std::make_shared<Json>(Json::object({{"Tag", "TAB_G"}}));
        auto* editor = new FastBuySellTableState(in, &host);
        books.nav->push(editor);
        books.window->resize(420, 860);
        await(editor->whenOpen());
        settleNarrow();
        InvoiceController* c = editor->controller();
        editor->personField()->input()->setText(QStringLiteral("علی رضایی"));
        c->buyerNameText = QStringLiteral("علی رضایی");
        editor->_onBuyerSelected(PersonsPages::byTag("PER1"));
        const struct {
            const char* productTag;
            double quantity, price;
        } rows[] = {{"P1", 12, 45000}, {"P2", 4, 180000}};
        for (const auto& r : rows) {
            InvoiceItem& item = c->addItem();
            item.productTag = QString::fromLatin1(r.productTag);
            item.product = JsonFields::anyTextOf(product(r.productTag), "Name");
            item.unit = QStringLiteral("PCS");
            item.quantity = r.quantity;
            item.price = r.price;
            item.resetTexts();
            c->recalculate(int(c->items.size()) - 1);
        }
        c->setVat(true, 10);
        editor->phoneRedraw();
        settleNarrow();
        QVERIFY(editor->isPhoneShown());
        QVERIFY(Gallery::shootWindow(*books.window, QStringLiteral("narrow-fast-presell-editor"), [] { settleNarrow(); }));
        narrowClock = nullptr;
    }

  private:
    PersonsPages books;
    HostDouble host;
};

QTEST_MAIN(NarrowGalleryTest)
#include "NarrowGalleryTest.moc"
