// Pictures of the accounting invoice editor in both themes into gallery/:
// rows with a discount and expenses, the price list open, and a return with
// rows from its reference invoice, a voucher and row warehouse pickers.
#include "AccEditorPages.h"
#include "accounting/ui/PriceCellWithSuggestions.h"
#include "inventory/WarehouseService.h"
#include "support/Gallery.h"

#include <QtTest>

using namespace AccEditor;

namespace {
void settleGallery() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}
} // namespace

class AccountingGalleryTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { AppFonts::load(); }
    void init() { QVERIFY(WorkspaceBooks::start(books)); }
    void cleanup() {
        for (auto* editor : books.window->findChildren<AccBuySellTableState*>())
            delete editor;
        settleClosings();
        books.stop();
    }
    void editorWithRowsDiscountAndExpences();
    void returnWithReferenceRowsAndVoucher();

  private:
    PersonsPages books;
    HostDouble host;
};

void AccountingGalleryTest::editorWithRowsDiscountAndExpences() {
    Json person = PersonsPages::person("PER1", 1, "علی", "رضایی");
    person["Mobiles"] = Json::array({"09121112233", "09351112233"});
    books.setPersons(Json::array({person}));
    setProducts(Json::array({good("P1", "پیچ شش‌گوش", 40), good("P2", "مهره ۱۲", 3, 5), good("P3", "واشر فلزی", 0)}));
    AccBuySellTable in;
    in.mode = QStringLiteral("AccSell");
    in.data = std::make_shared<Json>(Json::object({{"Tag", "TAB_G"}}));
    auto* editor = new AccBuySellTableState(in, &host);
    books.nav->push(editor);
    books.window->resize(1180, 980);
    await(editor->whenOpen());
    settleGallery();
    editor->_onBuyerSelected(PersonsPages::byTag("PER1"));
    const PricedRow rows[] = {{"P1", 12, 1500}, {"P2", 4, 22000}, {"P3", 2, 800}};
    InvoiceController* c = editor->controller();
    addPricedRows(editor, rows, settleGallery);
    c->items[1].discount = 8000;
    c->recalculate(1);
    settleStock(c);
    c->lastTimeDiscount = 5000;
    c->setVat(true, 9);
    c->addExpence(QStringLiteral("حمل - باربری"), QStringLiteral("T1"), 120000);
    c->addExpence(QStringLiteral("بسته بندی"), QStringLiteral("T3"), 15000);
    editor->_addItem(); // redraws every row from the model
    c->removeItem(3);
    settleGallery();
    editor->rowView(0)->quantity->setFocus();
    settleGallery();
    QVERIFY(Gallery::shootWindow(*books.window, QStringLiteral("accounting-invoice-editor"), [] { settleGallery(); }));

    // The price list of a row with suggestions, open from the keyboard.
    c->items[0].priceSuggestions = Json::parse(R"([
        {"Name": "آخرین فروش", "Amount": 1450, "Currency": "IRT", "Date": 1735000000000, "IsLastPrice": true},
        {"Name": "عمده", "Amount": 1500, "Currency": "IRT", "IsDefault": true},
        {"Name": "خرده", "Amount": 1700, "Currency": "IRT"}])");
    editor->_addItem();
    c->removeItem(3);
    settleGallery();
    auto* price = qobject_cast<PriceCellWithSuggestions*>(editor->rowView(0)->priceCell);
    QVERIFY(price);
    price->field()->setFocus();
    settleGallery();
    QTest::keyClick(price->field(), Qt::Key_Down);
    QTest::keyClick(price->field(), Qt::Key_Down);
    QVERIFY(price->isOpen());
    QVERIFY(Gallery::shootWindow(*books.window, QStringLiteral("accounting-invoice-price-suggestions"), [] { settleGallery(); }));
}

void AccountingGalleryTest::returnWithReferenceRowsAndVoucher() {
    books.setPersons(Json::array({PersonsPages::person("PER1", 1, "علی", "رضایی")}));
    setProducts(Json::array({good("P1", "پیچ شش‌گوش", 40), good("P2", "مهره ۱۲", 30)}));
    await(WarehouseService::saveWarehouse(Json::object({{"Tag", "WH2"}, {"Name", "انبار دوم"}, {"ID", 2}, {"IsActive", true}})));
    AccBuySellTable in;
    in.mode = QStringLiteral("AccSellReturn");
    in.data = std::make_shared<Json>(Json::object({{"Tag", "TAB_R"}}));
    auto* editor = new AccBuySellTableState(in, &host);
    books.nav->push(editor);
    books.window->resize(1180, 860);
    await(editor->whenOpen());
    settleGallery();
    editor->_onBuyerSelected(PersonsPages::byTag("PER1"));
    InvoiceController* c = editor->controller();
    c->originalInvoiceTag = QStringLiteral("SEL_7");
    c->originalInvoiceId = 7;
    c->addReturnItem(QStringLiteral("پیچ شش‌گوش"), QStringLiteral("P1"), QStringLiteral("SEL_7"), QStringLiteral("R1"),
                     QStringLiteral("PCS"), 1500, 3, QString());
    c->addReturnItem(QStringLiteral("مهره ۱۲"), QStringLiteral("P2"), QStringLiteral("SEL_7"), QStringLiteral("R2"),
                     QStringLiteral("PCS"), 22000, 1, QStringLiteral("WH2"));
    settleStock(c);
    ReceiptEntry paid;
    paid.voucherTag = QStringLiteral("PAY_1");
    paid.voucherType = QStringLiteral("Cash");
    paid.date = QStringLiteral("1404/12/10");
    paid.price = QStringLiteral("10,000");
    c->addVoucher(paid);
    editor->_addItem();
    c->removeItem(2);
    settleGallery();
    QVERIFY(editor->returnSourceButton());
    QVERIFY(Gallery::shootWindow(*books.window, QStringLiteral("accounting-return-editor"), [] { settleGallery(); }));
}

QTEST_MAIN(AccountingGalleryTest)
#include "AccountingGalleryTest.moc"
