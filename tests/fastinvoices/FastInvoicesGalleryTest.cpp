// Pictures of the fast invoice editor in its four modes, in both themes, into
// gallery/: typed goods on "Sell" and "Buy" (with a voucher and a reference
// number), catalogue rows and a picked person on the pre-invoices.
#include "accounting/AccEditorPages.h"
#include "fastinvoices/ui/FastBuySellTable.h"
#include "invoice/ui/PersonSearchField.h"
#include "support/AnimationClock.h"
#include "support/Gallery.h"

#include <QLineEdit>
#include <QtTest>

using namespace AccEditor;

namespace {
AnimationClock* galleryClock = nullptr;
void settleGallery() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    if (galleryClock) galleryClock->advance(1000);
}
} // namespace

class FastInvoicesGalleryTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { AppFonts::load(); }
    void init() {
        QVERIFY(WorkspaceBooks::start(books));
        WorkspaceBooks::letEveryoneIn();
    }
    void cleanup() {
        for (auto* editor : books.window->findChildren<FastBuySellTableState*>())
            delete editor;
        settleClosings();
        books.stop();
    }
    void editorInEachMode();

  private:
    PersonsPages books;
    HostDouble host;
};

void FastInvoicesGalleryTest::editorInEachMode() {
    AnimationClock animations;
    galleryClock = &animations;
    Json person = PersonsPages::person("PER1", 1, "علی", "رضایی");
    person["Mobiles"] = Json::array({"09121112233", "09351112233"});
    person["Addresses"] = Json::array({"تهران، خیابان آزادی"});
    books.setPersons(Json::array({person}));
    setProducts(Json::array({good("P1", "پیچ شش‌گوش"), good("P2", "مهره ۱۲")}));
    const struct {
        const char* mode;
        const char* picture;
    } modes[] = {{"Sell", "fast-invoice-sell"}, {"Buy", "fast-invoice-buy"}, {"PreSell", "pre-invoice-sell"},
                 {"PreBuy", "pre-invoice-buy"}};
    const struct {
        const char* goods;
        const char* productTag;
        double quantity, price;
    } rows[] = {{"کابل برق ۲٫۵", "P1", 12, 45000}, {"کلید و پریز", "P2", 4, 180000}};
    for (const auto& m : modes) {
        const QString mode = QString::fromLatin1(m.mode);
        FastBuySellTable in;
        in.mode = mode;
        in.data = std::make_shared<Json>(Json::object({{"Tag", "TAB_G"}}));
        auto* editor = new FastBuySellTableState(in, &host);
        books.nav->push(editor);
        books.window->resize(1180, 980);
        await(editor->whenOpen());
        settleGallery();
        InvoiceController* c = editor->controller();
        const bool pre = mode.startsWith(QLatin1String("Pre"));
        if (pre) {
            editor->personField()->input()->setText(QStringLiteral("علی رضایی"));
            c->buyerNameText = QStringLiteral("علی رضایی");
            editor->_onBuyerSelected(PersonsPages::byTag("PER1"));
        } else {
            editor->nameField()->setText(QStringLiteral("فروشگاه نور"));
            c->buyerNameText = QStringLiteral("فروشگاه نور");
            editor->phoneField()->setText(QStringLiteral("021-66554433"));
        }
        for (const auto& r : rows) {
            InvoiceItem& item = c->addItem();
            if (pre) {
                item.productTag = QString::fromLatin1(r.productTag);
                item.product = JsonFields::anyTextOf(product(r.productTag), "Name");
                item.unit = QStringLiteral("PCS");
            } else {
                item.product = QString::fromUtf8(r.goods);
            }
            item.quantity = r.quantity;
            item.price = r.price;
            item.resetTexts();
            c->recalculate(int(c->items.size()) - 1);
        }
        c->items[1].discount = 20000;
        c->items[1].resetTexts();
        c->recalculate(1);
        c->setVat(true, 10);
        if (mode == QLatin1String("Sell")) {
            ReceiptEntry cash;
            cash.voucherType = QStringLiteral("Cash");
            cash.date = QStringLiteral("1404/09/24");
            cash.price = QStringLiteral("500,000");
            c->addVoucher(cash);
        }
        if (mode == QLatin1String("Buy")) {
            c->referenceIdText = QStringLiteral("7781");
            editor->referenceField()->setText(c->referenceIdText);
        }
        editor->_addItem(); // redraws every row from the model
        c->removeItem(2);
        settleGallery();
        QVERIFY(Gallery::shootWindow(*books.window, QString::fromLatin1(m.picture), [] { settleGallery(); }));
        delete editor;
        settleClosings();
    }
    galleryClock = nullptr;
}

QTEST_MAIN(FastInvoicesGalleryTest)
#include "FastInvoicesGalleryTest.moc"
