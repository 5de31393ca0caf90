// Draws the invoice editing elements in both themes into gallery/: the
// product cell (linked, unlinked, with its picker open), the voucher dialog
// for each kind, the VAT and discount dialogs, the discount and unit cells,
// the person field in its error state with contact chips, and a focused
// button inside the focus ring. Any Qt warning while drawing fails it.
#include "InvoiceElements.h"
#include "invoice/ui/FactorDialogs.h"
#include "invoice/ui/FactorFocusKeeper.h"
#include "invoice/ui/PersonSearchField.h"
#include "invoice/ui/ProductSearchCell.h"
#include "invoice/ui/RowCells.h"
#include "invoice/ui/SearchableInvoiceFields.h"
#include "support/Gallery.h"
#include "widgets/GridSearchPicker.h"

#include <QPushButton>
#include <QtTest>

using namespace InvoiceElements;

namespace {
const QColor kGalleryAccent(0xFF1565C0);

Json good(const char* tag, const char* name, double stock, const char* type = "product") {
    return Json::object({{"Tag", tag}, {"Name", name}, {"Code", tag}, {"Type", type}, {"Unit", "PCS"},
                         {"BaseStock", stock}, {"Stock", stock},
                         {"SalePrices", Json::array({Json::object({{"Name", "عمده"}, {"Amount", 125000},
                                                                   {"Currency", "IRT"}, {"IsDefault", true}})})},
                         {"Exchange", Json::array()}});
}

void settleGallery() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}
} // namespace

class InvoiceElementsGalleryTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { AppFonts::load(); }
    void init() {
        books.start();
        await(Database::productCTRL().write(
            QStringLiteral("ProductsList"),
            Json::array({good("P1", "پیچ شش گوش", 12), good("P2", "مهره ۱۰", 0), good("P3", "نصب و راه اندازی", 0, "service"),
                         good("P4", "واشر فنری", 3)})));
        Json ali = PersonsPages::person("H1", 1, "علی", "رضایی");
        ali["Mobiles"] = Json::array({"09121234567", "09351112233"});
        PersonsPages::setPersons(Json::array({ali}));
        Database::usersCTRL().setCurrentUser(Json::object({{"Name", "admin"}, {"IsAdmin", true}}));
        inv = invoice("Sell", {{2, 125000}, {1, 80000}});
    }
    void cleanup() {
        inv.reset();
        Database::usersCTRL().setCurrentUser(std::nullopt);
        AppTheme::setDarkMode(false);
        books.stop();
    }
    void productCell();
    void dialogs();
    void rowCells();
    void personField();
    void focusRing();

  private:
    PersonsPages books;
    std::unique_ptr<InvoiceController> inv;
};

void InvoiceElementsGalleryTest::productCell() {
    for (const bool linked : {true, false}) {
        const QStringList warnings = Gallery::render(
            linked ? QStringLiteral("invoice-product-cell-linked") : QStringLiteral("invoice-product-cell-unlinked"),
            [this, linked] {
                InvoiceItem& row = inv->items[0];
                row.product = linked ? QStringLiteral("پیچ شش گوش") : QString();
                row.productTag = linked ? QStringLiteral("P1") : QString();
                row.productText = linked ? row.product : QStringLiteral("پیچ گوشتی");
                return Gallery::sheet({new ProductSearchCell(&row, QStringLiteral("AccSell"), [] {}, [] {})});
            },
            QSize(320, 90));
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    }
    // The cell with its picker open, in a real window.
    auto* page = new QWidget;
    InvoiceItem& row = inv->items[1];
    row.productText.clear();
    auto* cell = new ProductSearchCell(&row, QStringLiteral("AccSell"), [] {}, [] {}, page);
    cell->setGeometry(420, 16, 300, 60);
    books.nav->push(page);
    books.window->resize(760, 420);
    settleGallery();
    cell->picker()->open(false);
    cell->picker()->moveRow(+1);
    cell->picker()->moveRow(+1);
    QVERIFY(Gallery::shootWindow(*books.window, QStringLiteral("invoice-product-picker"), [] { settleGallery(); }));
}

void InvoiceElementsGalleryTest::dialogs() {
    ReceiptEntry edited;
    edited.price = QStringLiteral("1,250,000");
    edited.date = QStringLiteral("1404/12/10");
    edited.fromBank = QStringLiteral("ملت");
    edited.bank = QStringLiteral("ملی");
    edited.id = QStringLiteral("884512");
    for (const QString& kind : FactorVoucherDialog::kinds()) {
        const QStringList warnings = Gallery::render(
            QStringLiteral("invoice-voucher-") + kind.toLower(),
            [&] {
                edited.voucherType = kind;
                auto* d = new FactorVoucherDialog({.accent = kGalleryAccent,
                                                   .defaultDate = QStringLiteral("1404/12/10"),
                                                   .entry = edited,
                                                   .moneyUnit = QStringLiteral("IRT"),
                                                   .receives = true,
                                                   .withNote = true});
                return std::unique_ptr<QWidget>(factorVoucherShell(d));
            });
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    }
    QStringList warnings = Gallery::render(
        QStringLiteral("invoice-vat-dialog"),
        [this] { return std::unique_ptr<QWidget>(factorVatShell(new FactorVatDialog(*inv, kGalleryAccent))); });
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    warnings = Gallery::render(
        QStringLiteral("invoice-discount-dialog"),
        [this] {
            inv->lastTimeDiscount = 33000;
            auto* dialog = new FactorDiscountDialog(*inv, kGalleryAccent);
            // A percent with a fraction typed: the amount the dialog writes reads as the figures shown.
            dialog->percentField()->setText(QStringLiteral("7.5"));
            Q_EMIT dialog->percentField()->textEdited(dialog->percentField()->text());
            return std::unique_ptr<QWidget>(factorDiscountShell(dialog));
        });
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
}

void InvoiceElementsGalleryTest::rowCells() {
    const QStringList warnings = Gallery::render(
        QStringLiteral("invoice-row-cells"),
        [this] {
            InvoiceItem& percent = inv->items[0];
            percent.discountMode = QStringLiteral("%");
            percent.discountPercent = 10;
            inv->recalculate(0);
            InvoiceItem& amount = inv->items[1];
            amount.discount = 8000;
            amount.discountText = QStringLiteral("8,000");
            const UnitCell::UnitOptions units{{"PCS", "عدد"}, {"KG", "کیلوگرم"}};
            return Gallery::sheet({new DiscountCell(&percent, {.accent = kGalleryAccent}),
                                   new DiscountCell(&amount, {.accent = kGalleryAccent}),
                                   new UnitCell(QStringLiteral("KG"), units, kGalleryAccent, [](std::optional<QString>) {}),
                                   new UnitCell(QStringLiteral("BOX"), units, kGalleryAccent, [](std::optional<QString>) {})});
        },
        QSize(240, 200));
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
}

void InvoiceElementsGalleryTest::personField() {
    const QStringList warnings = Gallery::render(
        QStringLiteral("invoice-person-field"),
        [] {
            auto* phone = new QLineEdit(QStringLiteral("09121234567"));
            // Typed, never picked: the error state.
            auto* typed = new PersonSearchField({.text = {}, .mode = QStringLiteral("AccSell")});
            typed->input()->setText(QStringLiteral("مشتری ناشناس"));
            return Gallery::sheet(
                {typed,
                 new PersonSearchField({.text = QStringLiteral("علی رضایی"),
                                        .mode = QStringLiteral("AccSell"),
                                        .initialTag = QStringLiteral("H1")}),
                 phone,
                 new ContactChoiceChips(phone, {"09121234567", "09351112233", "021-44556677"}, kGalleryAccent, [] {})});
        },
        QSize(420, 240));
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
}

void InvoiceElementsGalleryTest::focusRing() {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    auto* inside = new QPushButton(QStringLiteral("ثبت فاکتور"));
    auto* plain = new QPushButton(QStringLiteral("بیرون از ویرایشگر"));
    auto* editor = new QWidget;
    auto* editorColumn = new QVBoxLayout(editor);
    editorColumn->addWidget(new QLineEdit);
    editorColumn->addWidget(inside);
    column->addWidget(new FactorFocusTheme(new FactorFocusKeeper(editor)));
    column->addWidget(plain);
    column->addStretch(1);
    books.nav->push(page);
    books.window->resize(360, 220);
    QApplication::setActiveWindow(books.window);
    QVERIFY(QTest::qWaitForWindowActive(books.window));
    inside->setFocus();
    settleGallery();
    QVERIFY(Gallery::shootWindow(*books.window, QStringLiteral("invoice-focus-ring"), [] { settleGallery(); }));
}

QTEST_MAIN(InvoiceElementsGalleryTest)
#include "InvoiceElementsGalleryTest.moc"
