// The row cells of an invoice (discount, unit, product) and the focus keeper
// and ring around an editor, through their real widgets.
#include "InvoiceElements.h"
#include "core/JsonFields.h"
#include "core/Units.h"
#include "invoice/ui/FactorFocusKeeper.h"
#include "invoice/ui/ProductSearchCell.h"
#include "invoice/ui/RowCells.h"
#include "platform/DevLog.h"
#include "widgets/GlyphButton.h"
#include "widgets/GridSearchPicker.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>
#include <qcoro/qcorosignal.h>

using namespace InvoiceElements;

namespace {
const QColor kCellsAccent(0xFF00897B);

Json good(const char* tag, const char* name, Json salePrices, double stock = 10) {
    return Json::object({{"Tag", tag}, {"Name", name}, {"Code", std::string("C-") + tag}, {"Type", "product"},
                         {"Unit", "PCS"}, {"BaseStock", stock}, {"Stock", stock}, {"SalePrices", std::move(salePrices)},
                         {"PurchasePrices", Json::array()}, {"Exchange", Json::array()}});
}
Json price(const char* name, double amount, bool isDefault, const char* currency = "IRT") {
    return Json::object({{"Name", name}, {"Amount", amount}, {"Currency", currency}, {"IsDefault", isDefault}});
}
Json stockOf(const char* tag) {
    return *Database::productByTag(QString::fromLatin1(tag));
}
bool holdsRow(const Json& product, const QString& rowTag) {
    for (const Json& e : product["Exchange"])
        if (JsonFields::textOf(e, "linkedTag") == rowTag) return true;
    return false;
}
} // namespace

class InvoiceCellsTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { AppFonts::load(); }
    void init() {
        books.start();
        QApplication::setActiveWindow(books.window);
        QVERIFY(QTest::qWaitForWindowActive(books.window));
    }
    void cleanup() {
        ControllerRegistry::removeTagged(QStringLiteral("TAB"));
        books.stop();
    }

    void discountPercentOfRows();
    void discountCellKeepsPercentAndAmountInStep();
    void discountCellTabOutOfTheLastRow();
    void unitCellShowsTheUnitOrTheHint();

    void chosenPriceSuggestion();
    void productCellMovesTheStockEntryToTheNewProduct();
    void productCellTakesTheBuyersLastSalePrice();
    void productTilesShowPricesInPersian();
    void productCellTextNoteAndUnlinkedHint();
    void productCellEnterOnTheLinkedNameMovesOn();
    void productCellWithoutControllerWarns();
    void productCellEditTakesTheEditedNameButKeepsThePrice();

    void keeperContinuesAfterADroppedFocus();
    void keeperGivesTheFocusBackWhenItCannotMove();
    void keeperLeavesTabToADialogAndToFocusedElements();
    void keeperOfTheEditorFocusedLastActs();
    void focusRingOnlyInsideTheTheme();

  private:
    PersonsPages books;
    InvoiceController* accounting(const char* mode = "AccSell") {
        auto c = std::make_unique<InvoiceController>();
        c->controllerTag = QStringLiteral("TAB");
        Json data = Json::object();
        await(c->initFromData(data, false, QString::fromLatin1(mode), true));
        return &ControllerRegistry::putTagged(QStringLiteral("TAB"), std::move(c));
    }
    static void settle(InvoiceController* c) {
        while (c->pendingStockWrites() > 0)
            await([](InvoiceController* c) -> QCoro::Task<void> {
                co_await qCoro(c, &InvoiceController::stockWriteDone);
            }(c));
    }
    QWidget* page(QWidget* content) {
        auto* p = new QWidget;
        auto* column = new QVBoxLayout(p);
        column->addWidget(content);
        books.nav->push(p);
        QCoreApplication::processEvents();
        return p;
    }
};

void InvoiceCellsTest::discountPercentOfRows() {
    const struct {
        const char* mode;
        double quantity, price, discount, percent;
        double expected;
    } cases[] = {
        {"%", 2, 1000, 0, 12.5, 12.5}, {"=", 2, 1000, 500, 0, 25}, {"=", 0, 1000, 500, 0, 0},
        {"=", 2, 1000, 0, 40, 0},      {"=", 1, 200, 300, 0, 150},
    };
    for (const auto& c : cases) {
        InvoiceItem row(QStringLiteral("R"));
        row.discountMode = QString::fromLatin1(c.mode);
        row.quantity = c.quantity;
        row.price = c.price;
        row.discount = c.discount;
        row.discountPercent = c.percent;
        QCOMPARE(discountPercentOf(row), c.expected);
    }
}

void InvoiceCellsTest::discountCellKeepsPercentAndAmountInStep() {
    auto inv = invoice("Sell", {{2, 1000}});
    InvoiceItem& row = inv->items[0];
    row.discountMode = QStringLiteral("=");
    row.discount = 500;
    row.discountPercentText = QStringLiteral("stale");
    inv->recalculate(0);
    row.resetTexts();
    DiscountCell* cell = nullptr;
    cell = new DiscountCell(&row, {.accent = kCellsAccent, .onChanged = [&] {
                                       inv->recalculate(0);
                                       cell->setItem(&inv->items[0]);
                                   }});
    page(cell);
    // Shown at once: 500 of 2 x 1,000 is 25 %.
    QCOMPARE(cell->percentField()->text(), QStringLiteral("25"));
    QVERIFY(cell->amountActive());
    QVERIFY(!cell->percentActive());

    retype(cell->percentField(), QStringLiteral("12.5"));
    QCOMPARE(row.discountMode, QStringLiteral("%"));
    QCOMPARE(row.discount, 250.0);
    QCOMPARE(cell->amountField()->text(), QStringLiteral("250"));
    QVERIFY(cell->percentActive());
    QVERIFY(!cell->amountActive());

    // 150 stays on screen while 100 is used; leaving the field shows 100.
    retype(cell->percentField(), QStringLiteral("150"));
    QCOMPARE(row.discountPercent, 100.0);
    QCOMPARE(row.discount, 2000.0);
    QCOMPARE(cell->percentField()->text(), QStringLiteral("150"));
    cell->amountField()->setFocus();
    QCOMPARE(cell->percentField()->text(), QStringLiteral("100"));

    // An amount: the percent follows at once.
    retype(cell->amountField(), QStringLiteral("400"));
    QCOMPARE(row.discountMode, QStringLiteral("="));
    QCOMPARE(row.discount, 400.0);
    QCOMPARE(cell->percentField()->text(), QStringLiteral("20"));
    // Cleared: discount 0 in amount mode, nothing highlighted, percent empty.
    retype(cell->amountField(), QString());
    QCOMPARE(row.discount, 0.0);
    QVERIFY(!cell->percentActive());
    QVERIFY(!cell->amountActive());
    QCOMPARE(cell->percentField()->text(), QString());
    // A changed price shows the new percent of an amount-mode discount.
    retype(cell->amountField(), QStringLiteral("100"));
    row.price = 500;
    inv->recalculate(0);
    cell->setItem(&row);
    QCOMPARE(cell->percentField()->text(), QStringLiteral("10"));
    // No base: the percent stays empty.
    row.quantity = 0;
    retype(cell->amountField(), QStringLiteral("50"));
    QCOMPARE(cell->percentField()->text(), QString());
}

void InvoiceCellsTest::discountCellTabOutOfTheLastRow() {
    auto inv = invoice("Sell", {{1, 100}, {1, 100}});
    auto* editor = new QWidget;
    auto* column = new QVBoxLayout(editor);
    auto* add = new QPushButton(QStringLiteral("ردیف جدید"));
    QList<DiscountCell*> cells;
    QList<QLineEdit*> after;
    for (int i = 0; i < 2; ++i) {
        const bool last = i == 1;
        auto* cell = new DiscountCell(&inv->items[size_t(i)], {.accent = kCellsAccent, .onChanged = [] {}, .onTabOut = [add, last] {
                                                                   if (!last) return false;
                                                                   add->setFocus();
                                                                   return true;
                                                               }});
        // The percent field comes first in tab order, then the amount, then the row's next field.
        auto* next = new QLineEdit;
        column->addWidget(cell);
        column->addWidget(next);
        cells << cell;
        after << next;
    }
    column->addWidget(add);
    page(editor);
    QWidget::setTabOrder(cells[0]->percentField(), cells[0]->amountField());
    cells[0]->percentField()->setFocus();
    QTest::keyClick(cells[0]->percentField(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), cells[0]->amountField());
    cells[1]->percentField()->setFocus();
    QTest::keyClick(cells[1]->percentField(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), add);
    // Shift+Tab is never taken.
    cells[1]->percentField()->setFocus();
    QTest::keyClick(cells[1]->percentField(), Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(QApplication::focusWidget() != add);
}

void InvoiceCellsTest::unitCellShowsTheUnitOrTheHint() {
    const UnitCell::UnitOptions options{{"PCS", "عدد"}, {"KG", "کیلوگرم"}};
    QList<std::optional<QString>> answers;
    UnitCell known(QStringLiteral("KG"), options, kCellsAccent, [&](std::optional<QString> c) { answers << c; });
    QCOMPARE(known.combo()->currentText(), QStringLiteral("کیلوگرم"));
    QCOMPARE(known.combo()->count(), 2);
    QCOMPARE(known.combo()->itemText(0), QStringLiteral("عدد"));
    known.combo()->activated(0);
    QCOMPARE(answers, (QList<std::optional<QString>>{QStringLiteral("PCS")}));
    UnitCell unknown(QStringLiteral("BOX"), options, kCellsAccent, [](std::optional<QString>) {});
    QCOMPARE(unknown.combo()->currentIndex(), -1);
    QCOMPARE(unknown.combo()->placeholderText(), QStringLiteral(" واحد"));
}

void InvoiceCellsTest::chosenPriceSuggestion() {
    const Json last = Json::object({{"Name", "l"}, {"Amount", 1}, {"IsDefault", false}, {"IsLastPrice", true}});
    const Json other = Json::object({{"Name", "o"}, {"Amount", 2}, {"IsDefault", false}, {"IsLastPrice", false}});
    const Json def = price("d", 3, true);
    const Json first = price("f", 4, false);
    const struct {
        const char* name;
        Json list;
        std::optional<double> amount;
    } cases[] = {
        {"last wins", Json::array({first, def, other, last}), 1},
        {"default next", Json::array({other, first, def}), 3},
        {"first named", Json::array({other, first, price("g", 5, false)}), 4},
        {"only the other side", Json::array({other}), std::nullopt},
        {"nothing", Json::array(), std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<Json> chosen = ProductSearchCell::chosenSuggestion(c.list);
        QVERIFY2(chosen.has_value() == c.amount.has_value(), c.name);
        if (chosen) QCOMPARE(JsonFields::numberOf(*chosen, "Amount"), *c.amount);
    }
}

void InvoiceCellsTest::productCellMovesTheStockEntryToTheNewProduct() {
    await(Database::productCTRL().write(
        QStringLiteral("ProductsList"),
        Json::array({good("PRD_A", "پیچ", Json::array({price("عمده", 10, true)})),
                     good("PRD_B", "مهره", Json::array({price("خرده", 20, false), price("عمده", 25, true)}))})));
    InvoiceController* c = accounting();
    c->addItem();
    InvoiceItem& row = c->items[0];
    row.productTag = QStringLiteral("PRD_A");
    row.product = QStringLiteral("پیچ");
    row.productText = row.product;
    row.quantity = 2;
    row.price = 10;
    c->recalculate(0);
    settle(c);
    const QString rowTag = row.tag;
    QVERIFY(holdsRow(stockOf("PRD_A"), rowTag));

    // Every stored products list: never the row in both products.
    QList<std::pair<bool, bool>> seen;
    connect(&Database::productCTRL(), &DataController::changed, this, [&](const QString& key) {
        if (key == QLatin1String("ProductsList"))
            seen << std::pair(holdsRow(stockOf("PRD_A"), rowTag), holdsRow(stockOf("PRD_B"), rowTag));
    });
    int recalculated = 0, changed = 0;
    auto* cell = new ProductSearchCell(&row, QStringLiteral("AccSell"), [&] {
        ++recalculated;
        c->recalculate(0);
    }, [&] { ++changed; });
    page(cell);
    await(cell->pick(stockOf("PRD_B")));
    settle(c);
    QVERIFY(!holdsRow(stockOf("PRD_A"), rowTag));
    QVERIFY(holdsRow(stockOf("PRD_B"), rowTag));
    QVERIFY(!seen.isEmpty());
    QCOMPARE(seen.first(), std::pair(false, false)); // A's entry went first
    for (const auto& s : seen) QVERIFY(!(s.first && s.second));
    QCOMPARE(c->items[0].productTag, QStringLiteral("PRD_B"));
    QCOMPARE(c->items[0].product, QStringLiteral("مهره"));
    QCOMPARE(c->items[0].unit, QStringLiteral("PCS"));
    QCOMPARE(c->items[0].price, 25.0); // the default sale price
    QCOMPARE(c->items[0].priceText, QStringLiteral("25"));
    QCOMPARE(c->items[0].currency, QStringLiteral("IRT"));
    QCOMPARE(cell->field()->text(), QStringLiteral("مهره"));
    QCOMPARE(recalculated, 1);
    QCOMPARE(changed, 1);
    QVERIFY(cell->editButton()->isVisibleTo(cell));
    // The same product again: no clean-up, the row's own warehouse cleared.
    c->items[0].warehouse = QStringLiteral("WHS_2");
    c->items[0].price = 99;
    await(cell->pick(stockOf("PRD_B")));
    QCOMPARE(c->items[0].warehouse, QString());
    QCOMPARE(c->items[0].price, 25.0);
}

void InvoiceCellsTest::productTilesShowPricesInPersian() {
    await(Database::productCTRL().write(
        QStringLiteral("ProductsList"),
        Json::array({good("PRD_A", "پیچ", Json::array({price("عمده", 1500, true)})),
                     good("PRD_B", "مهره", Json::array({price("خرده", 20, true, "USD")}))})));
    InvoiceController* c = accounting();
    c->addItem();
    auto* cell = new ProductSearchCell(&c->items[0], QStringLiteral("AccSell"), [] {}, [] {});
    page(cell);
    cell->picker()->open(false);
    QCoreApplication::processEvents();
    QStringList shown;
    for (GridSearchTile* tile : cell->picker()->tiles())
        for (const QLabel* label : tile->findChildren<QLabel*>())
            shown << label->text();
    // The price by the money unit's name, in Persian digits; never the code.
    const struct {
        QString price;
        QString code;
    } cases[] = {{QStringLiteral("۱,۵۰۰ ") + Database::moneyUnitName(QStringLiteral("IRT")), QStringLiteral("IRT")},
                 {QStringLiteral("۲۰ ") + Database::moneyUnitName(QStringLiteral("USD")), QStringLiteral("USD")}};
    for (const auto& expected : cases) {
        QVERIFY2(shown.contains(expected.price), qPrintable(shown.join(u'|')));
        QVERIFY2(!shown.join(u'|').contains(expected.code), qPrintable(shown.join(u'|')));
    }
}

void InvoiceCellsTest::productCellTakesTheBuyersLastSalePrice() {
    Json a = good("PRD_A", "پیچ", Json::array({price("عمده", 10, true)}));
    const auto entry = [](const char* mode, double amount, qint64 at) {
        return Json::object({{"linkedTag", std::string("OLD_") + mode}, {"invoiceTag", "OLD"}, {"personTag", "P1"},
                             {"mode", mode}, {"quantity", 1}, {"price", amount}, {"currency", "USD"},
                             {"updatedAt", at}});
    };
    a["Exchange"] = Json::array({entry("AccSell", 7, 5), entry("AccBuy", 3, 9)});
    await(Database::productCTRL().write(QStringLiteral("ProductsList"), Json::array({a})));
    InvoiceController* c = accounting("Sell");
    c->buyerTag = QStringLiteral("P1");
    c->addItem();
    auto* cell = new ProductSearchCell(&c->items[0], QStringLiteral("Sell"), [] {}, [] {});
    page(cell);
    await(cell->pick(stockOf("PRD_A")));
    QCOMPARE(c->items[0].price, 7.0);
    QCOMPARE(c->items[0].currency, QStringLiteral("USD"));
    QCOMPARE(c->items[0].priceSuggestions.size(), size_t(3));
}

void InvoiceCellsTest::productCellTextNoteAndUnlinkedHint() {
    await(Database::productCTRL().write(QStringLiteral("ProductsList"),
                                        Json::array({good("PRD_A", "پیچ", Json::array())})));
    InvoiceController* c = accounting("Sell");
    c->addItem();
    InvoiceItem& row = c->items[0];
    row.note = QStringLiteral("  رنگ سفید ");
    row.price = 55;
    auto* cell = new ProductSearchCell(&row, QStringLiteral("Sell"), [] {}, [] {});
    page(cell);
    QVERIFY(!cell->hint()->isVisible());
    QVERIFY(!cell->editButton()->isVisible());
    // Typing a name without a pick: red hint, no link.
    cell->field()->setFocus();
    typeText(cell->field(), QStringLiteral("پی"));
    QVERIFY(cell->hasUnlinkedText());
    QVERIFY(cell->hint()->isVisible());
    QCOMPARE(cell->hint()->text(), QStringLiteral("از لیست انتخاب کنید"));
    QVERIFY(cell->field()->styleSheet().contains(QStringLiteral("border-bottom")));
    books.window->setFocus();
    QVERIFY(cell->hint()->isVisible());
    QCOMPARE(row.productTag, QString());
    // A product without prices: the price stays; the note follows the name.
    await(cell->pick(stockOf("PRD_A")));
    QCOMPARE(cell->field()->text(), QStringLiteral("پیچ - رنگ سفید"));
    QCOMPARE(row.productText, QStringLiteral("پیچ - رنگ سفید"));
    QCOMPARE(row.price, 55.0);
    QCOMPARE(row.currency, QString());
    QVERIFY(!cell->hint()->isVisible());
    QVERIFY(cell->editButton()->isVisible());
    QCOMPARE(cell->field()->actions().last()->objectName(), QStringLiteral("linked"));
}

void InvoiceCellsTest::productCellEnterOnTheLinkedNameMovesOn() {
    await(Database::productCTRL().write(QStringLiteral("ProductsList"),
                                        Json::array({good("PRD_A", "پیچ", Json::array({price("x", 10, true)}))})));
    InvoiceController* c = accounting("Sell");
    c->addItem();
    InvoiceItem& row = c->items[0];
    row.product = QStringLiteral("پیچ");
    row.productTag = QStringLiteral("PRD_A");
    row.productText = row.product;
    row.price = 12;
    int changed = 0;
    auto* editor = new QWidget;
    auto* column = new QVBoxLayout(editor);
    auto* cell = new ProductSearchCell(&row, QStringLiteral("Sell"), [] {}, [&] { ++changed; });
    auto* quantity = new QLineEdit;
    column->addWidget(cell);
    column->addWidget(quantity);
    page(editor);
    cell->field()->setFocus();
    QTest::keyClick(cell->field(), Qt::Key_Return);
    QVERIFY(!cell->picker()->isOpen());
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(QApplication::focusWidget(), quantity);
    QCOMPARE(changed, 0);
    QCOMPARE(row.price, 12.0);
    QCOMPARE(cell->field()->text(), QStringLiteral("پیچ"));
}

void InvoiceCellsTest::productCellWithoutControllerWarns() {
    await(Database::productCTRL().write(QStringLiteral("ProductsList"),
                                        Json::array({good("PRD_A", "پیچ", Json::array()),
                                                     good("PRD_B", "مهره", Json::array())})));
    InvoiceItem row(QStringLiteral("ROW1"));
    row.controllerTag = QStringLiteral("GONE");
    row.productTag = QStringLiteral("PRD_A");
    row.product = QStringLiteral("پیچ");
    QStringList lines;
    const DevLog::Sink previous = DevLog::installSink([&](const QString& line) { lines << line; });
    auto* cell = new ProductSearchCell(&row, QStringLiteral("AccSell"), [] {}, [] {});
    page(cell);
    await(cell->pick(stockOf("PRD_B")));
    DevLog::installSink(previous);
    QCOMPARE(row.productTag, QStringLiteral("PRD_B"));
    QVERIFY(lines.join('\n').contains(
        QStringLiteral("ProductSearchCell: no InvoiceController for row tag \"GONE\" — skipping exchange cleanup.")));
}

void InvoiceCellsTest::productCellEditTakesTheEditedNameButKeepsThePrice() {
    await(Database::productCTRL().write(QStringLiteral("ProductsList"),
                                        Json::array({good("PRD_A", "پیچ", Json::array({price("x", 10, true)}))})));
    InvoiceController* c = accounting("Sell");
    c->addItem();
    auto* cell = new ProductSearchCell(&c->items[0], QStringLiteral("Sell"), [] {}, [] {});
    page(cell);
    await(cell->pick(stockOf("PRD_A")));
    c->items[0].price = 12;
    const auto saved = ProductSearchCell::productFormFactory();
    QPointer<QWidget> form;
    std::optional<Json> given;
    ProductSearchCell::productFormFactory() = [&](std::optional<Json> product) {
        given = product;
        form = new QWidget;
        return form.data();
    };
    QTest::mouseClick(cell->editButton(), Qt::LeftButton);
    QVERIFY(form);
    QCOMPARE(JsonFields::textOf(*given, "Tag"), QStringLiteral("PRD_A"));
    Json edited = stockOf("PRD_A");
    edited["Name"] = "پیچ سرمته";
    edited["Unit"] = "BOX";
    edited["SalePrices"] = Json::array({price("y", 99, true)});
    await(Database::productCTRL().write(QStringLiteral("ProductsList"), Json::array({edited})));
    books.nav->pop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ProductSearchCell::productFormFactory() = saved;
    QCOMPARE(c->items[0].product, QStringLiteral("پیچ سرمته"));
    QCOMPARE(c->items[0].unit, QStringLiteral("BOX"));
    QCOMPARE(cell->field()->text(), QStringLiteral("پیچ سرمته"));
    QCOMPARE(c->items[0].price, 12.0); // not recalculated
    QCOMPARE(JsonFields::numberOf(c->items[0].priceSuggestions[0], "Amount"), 99.0);
}

namespace {
// An editor of three fields inside a keeper.
struct Editor {
    QWidget* root;
    FactorFocusKeeper* keeper;
    QLineEdit* first;
    QLineEdit* price;
    QLineEdit* last;
};
Editor editor() {
    auto* inside = new QWidget;
    auto* column = new QVBoxLayout(inside);
    Editor e{nullptr, nullptr, new QLineEdit, new QLineEdit, new QLineEdit};
    for (QLineEdit* f : {e.first, e.price, e.last}) column->addWidget(f);
    e.keeper = new FactorFocusKeeper(inside);
    e.root = new FactorFocusTheme(e.keeper);
    return e;
}
} // namespace

void InvoiceCellsTest::keeperContinuesAfterADroppedFocus() {
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int expected; // 0 first, 2 last
    } cases[] = {{Qt::Key_Tab, Qt::NoModifier, 2}, {Qt::Key_Backtab, Qt::ShiftModifier, 0}};
    for (const auto& c : cases) {
        Editor e = editor();
        QWidget* p = page(e.root);
        e.price->setFocus();
        QCOMPARE(e.keeper->last(), e.price);
        QVERIFY(e.keeper->isActive());
        // Dropped: nothing has the focus, then the page itself holds it.
        for (const bool pageHolds : {false, true}) {
            if (pageHolds) {
                p->setFocusPolicy(Qt::StrongFocus);
                p->setFocus();
            } else {
                e.price->clearFocus();
            }
            QVERIFY(e.keeper->focusDropped());
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : books.window, c.key,
                            c.modifiers);
            QLineEdit* expected = c.expected == 0 ? e.first : e.last;
            QCOMPARE(QApplication::focusWidget(), expected);
            e.price->setFocus();
        }
        books.nav->pop();
        QCoreApplication::processEvents();
    }
}

void InvoiceCellsTest::keeperGivesTheFocusBackWhenItCannotMove() {
    auto* only = new QLineEdit;
    auto* keeper = new FactorFocusKeeper(only);
    page(keeper);
    only->setFocus();
    only->clearFocus();
    QVERIFY(!QApplication::focusWidget());
    QTest::keyClick(books.window, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), only);
}

void InvoiceCellsTest::keeperLeavesTabToADialogAndToFocusedElements() {
    Editor e = editor();
    page(e.root);
    // An element has the focus: Tab as usual.
    e.first->setFocus();
    QVERIFY(!e.keeper->focusDropped());
    QTest::keyClick(e.first, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), e.price);
    // A page pushed over the editor: the keeper stays out.
    e.price->clearFocus();
    auto* over = new QWidget;
    auto* field = new QLineEdit(over);
    Q_UNUSED(field);
    books.nav->push(over);
    QCoreApplication::processEvents();
    over->setFocusPolicy(Qt::StrongFocus);
    over->setFocus();
    QTest::keyClick(over, Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() != e.last);
    books.nav->pop();
    QCoreApplication::processEvents();
    // A dialog over the editor handles its own Tab.
    QCoro::Task<bool> asked = AppDialog::showConfirmDialog(books.window, kCellsAccent, 0, QStringLiteral("؟"),
                                                           QStringLiteral("متن"), QStringLiteral("بله"));
    AppDialogWindow* dialog = openDialog<AppDialogWindow>();
    QVERIFY(dialog);
    e.price->setFocus();
    e.price->clearFocus();
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(books.window, &tab);
    QVERIFY(QApplication::focusWidget() != e.last);
    AppDialog::close(dialog->card());
    QVERIFY(!await(std::move(asked)));
}

void InvoiceCellsTest::keeperOfTheEditorFocusedLastActs() {
    Editor a = editor();
    Editor b = editor();
    auto* both = new QWidget;
    auto* row = new QHBoxLayout(both);
    row->addWidget(a.root);
    row->addWidget(b.root);
    page(both);
    a.price->setFocus();
    b.first->setFocus();
    QVERIFY(b.keeper->isActive());
    QVERIFY(!a.keeper->isActive());
    b.first->clearFocus();
    QTest::keyClick(books.window, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), b.price);
    // B disposed: A is not woken up, and B acts no more.
    a.price->setFocus();
    b.price->setFocus();
    delete b.root;
    QVERIFY(!FactorFocusKeeper::active());
    QWidget* now = QApplication::focusWidget();
    if (now) now->clearFocus();
    QTest::keyClick(books.window, Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() != a.last);
}

void InvoiceCellsTest::focusRingOnlyInsideTheTheme() {
    auto* inside = new QPushButton(QStringLiteral("ثبت"));
    auto* theme = new FactorFocusTheme(inside);
    auto* outside = new QPushButton(QStringLiteral("بیرون"));
    auto* both = new QWidget;
    auto* column = new QVBoxLayout(both);
    column->addWidget(theme);
    column->addWidget(outside);
    page(both);
    inside->setFocus();
    QCOMPARE(theme->ringed(), inside);
    outside->setFocus();
    QCOMPARE(theme->ringed(), nullptr);
    QCOMPARE(FactorFocusTheme::kRing, QRgb(0xFFFFC107));
    QCOMPARE(FactorFocusTheme::kRingWidth, 2.5);
}

QTEST_MAIN(InvoiceCellsTest)
#include "InvoiceCellsTest.moc"
