// The inventory page, its dialogs, its print tables and the transfer form,
// driven as a user would over books opened in a temporary documents folder.
#include "container/VeskSecureStorage.h"
#include "core/ControllerRegistry.h"
#include "core/Database.h"
#include "core/DataController.h"
#include "core/JsonFields.h"
#include "core/MainController.h"
#include "inventory/WarehouseService.h"
#include "inventory/ui/InventoryPage.h"
#include "inventory/ui/InventoryPrint.h"
#include "inventory/ui/WarehouseTransferForm.h"
#include "pdf/PdfInventoryReportService.h"
#include "platform/Folders.h"
#include "platform/testing/FakeClock.h"
#include "platform/testing/FaultyFileSystem.h"
#include "storage/BooksStore.h"
#include "storage/FileBackend.h"
#include "storage/StorageService.h"
#include "support/AnimationClock.h"
#include "support/Await.h"
#include "support/Gallery.h"
#include "support/TestPhone.h"
#include "support/TypeText.h"
#include "widgets/AppDialog.h"
#include "widgets/AppDialogShell.h"
#include "widgets/AppDialogWindow.h"
#include "widgets/AppFonts.h"
#include "widgets/AppTheme.h"
#include "widgets/EscapeToBack.h"
#include "widgets/GlassToast.h"
#include "widgets/GridSearchPicker.h"
#include "widgets/LedgerBadge.h"
#include "widgets/Navigator.h"
#include "widgets/PageShortcuts.h"
#include "widgets/RoundedDropdownField.h"
#include "widgets/TextBlock.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>
#include <algorithm>
#include <memory>

namespace {

const QDateTime kNow(QDate(2026, 3, 1), QTime(10, 0));

Json entry(const char* mode, double quantity, const char* warehouse) {
    Json e = Json::object();
    e["mode"] = mode;
    e["quantity"] = quantity;
    if (warehouse) e["warehouse"] = warehouse;
    return e;
}

Json product(const char* tag, const char* name, int id, double base, Json exchange = Json::array(),
             double price = 0) {
    Json p = Json::object();
    p["Tag"] = tag;
    p["Name"] = name;
    p["ID"] = id;
    p["Unit"] = "PCS";
    p["BaseStock"] = base;
    p["Exchange"] = std::move(exchange);
    if (price > 0) {
        Json pr = Json::object();
        pr["Amount"] = price;
        pr["IsDefault"] = true;
        p["PurchasePrices"] = Json::array({pr});
    }
    return p;
}

Json warehouse(const char* tag, int id, const char* name, bool active = true) {
    Json w = Json::object();
    w["Tag"] = tag;
    w["ID"] = id;
    w["Name"] = name;
    w["IsActive"] = active;
    return w;
}

// Central, B ("ID" 2), A ("ID" 3) and an inactive C.
Json threeWarehouses() {
    return Json::array({warehouse("WA", 3, "انبار الف"), warehouse("WB", 2, "انبار ب"),
                        warehouse("WC", 4, "انبار ج", false)});
}

Json transfer(const char* tag, int id, const char* date, const char* from, const char* to, Json items) {
    Json t = Json::object();
    t["Tag"] = tag;
    t["ID"] = id;
    t["Date"] = date;
    t["FromTag"] = from;
    t["ToTag"] = to;
    t["Items"] = std::move(items);
    return t;
}

Json item(const char* product, const char* name, Json quantity) {
    Json i = Json::object();
    i["Tag"] = QStringLiteral("I%1").arg(QString::fromUtf8(product)).toStdString();
    i["ProductTag"] = product;
    i["ProductName"] = name;
    i["Quantity"] = std::move(quantity);
    i["Unit"] = "PCS";
    return i;
}

// Lets the page redraw and the replaced widgets go.
void settlePages() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void write(const char* key, Json value) {
    const WriteOutcome outcome = await(Database::productCTRL().write(QString::fromLatin1(key), std::move(value)));
    QVERIFY(outcome.isStored());
    settlePages();
}

QStringList texts(const QWidget* root) {
    QStringList out;
    for (const TextBlock* t : root->findChildren<TextBlock*>())
        if (t->isVisibleTo(root)) out << t->text();
    return out;
}

bool shows(const QWidget* root, const QString& text) {
    return texts(root).contains(text);
}

} // namespace

class InventoryPagesTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void theStockTabKeepsColumnsForStockAndCountsFigures();
    void aSelectedWarehouseThatLosesItsColumnStaysSelected();
    void persianDigitsFindLatinCodesAndNumbers();
    void withoutTrackedProductsOnlyTheNoteShows();
    void theNewActionFollowsTheTab();
    void oneActiveWarehouseLeadsToTheWarehouseDialog();
    void theStockCardRunsItsBalanceAndKeepsDeletedWarehousesInTheAllView();
    void printTablesFollowTheTabs();
    void anEmptyTableIsNotPrinted();
    void eachTabSavesItsList();
    void theTransferFormProposesAndSwapsTheRoute();
    void editingAPickedNameDropsTheProduct();
    void shortLinesAreMarkedAndRefused();
    void editingAStoredTransferLeavesItselfOut();
    void typedQuantitiesReadAnyDigitsAndCommas();
    void savingTwiceStoresOnceAndUntouchedQuantitiesStayExact();
    void nothingIsCalledSavedThatWasNotStored();
    void warehouseCardsFollowTheWidth();
    void theWarehouseDialogChecksNames();
    void aBlockedWarehouseDeleteChangesNothing();
    void theTransfersTabOrdersAndRefusesShortDeletes();
    void screens();

  private:
    InventoryPage* openPage(int tab = 0) {
        auto* page = new InventoryPage(tab);
        nav_->push(page);
        QCoreApplication::processEvents();
        return page;
    }
    AppDialogWindow* openDialog() const {
        const QList<AppDialogWindow*> dialogs = window_->findChildren<AppDialogWindow*>();
        for (auto it = dialogs.rbegin(); it != dialogs.rend(); ++it)
            if ((*it)->isVisible()) return *it;
        return nullptr;
    }
    static QString dialogTitle(AppDialogWindow* dialog) {
        auto* shell = dialog ? qobject_cast<AppDialogShell*>(dialog->card()) : nullptr;
        return shell ? shell->titleText()->text() : QString();
    }
    static QAbstractButton* visibleButton(QWidget* root, const QString& name) {
        for (QAbstractButton* b : root->findChildren<QAbstractButton*>(name))
            if (b->isVisibleTo(root->window())) return b;
        return nullptr;
    }
    static void click(QWidget* root, const QString& name) {
        // A page redraws its cards after a stored write; under load the new
        // ones may not be shown yet.
        QTRY_VERIFY2(visibleButton(root, name), qPrintable(name));
        QAbstractButton* button = visibleButton(root, name);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        settlePages();
    }
    void closeDialogs() {
        while (AppDialogWindow* dialog = openDialog()) {
            AppDialog::close(dialog->card());
            QTRY_VERIFY(openDialog() != dialog);
        }
        settlePages();
    }
    WarehouseTransferForm* topForm() const { return qobject_cast<WarehouseTransferForm*>(nav_->top()); }
    // Picks the product named `name` on a line by typing it and pressing Enter.
    static void pickProduct(WarehouseTransferForm* form, int line, const QString& name) {
        QLineEdit* field = form->findChildren<QLineEdit*>(QStringLiteral("transfer-product")).at(line);
        field->setFocus();
        field->clear();
        typeText(field, name);
        QTest::keyClick(field, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    static void typeQuantity(WarehouseTransferForm* form, int line, const QString& text) {
        QLineEdit* field = form->findChildren<QLineEdit*>(QStringLiteral("transfer-quantity")).at(line);
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        typeText(field, text);
        QCoreApplication::processEvents();
    }
    static Json stored(const char* key) { return Database::productCTRL().get(QString::fromLatin1(key)); }
    int writes() const { return *saves_; }
    void seedStock();

    std::unique_ptr<QTemporaryDir> tmp_;
    std::unique_ptr<FixedFolders> folders_;
    std::unique_ptr<FakeClock> clock_;
    std::unique_ptr<FaultyFileSystem> faulty_;
    std::shared_ptr<int> saves_ = std::make_shared<int>(0);
    QWidget* window_ = nullptr;
    Navigator* nav_ = nullptr;
};

void InventoryPagesTest::initTestCase() {
    AppFonts::load();
}

void InventoryPagesTest::init() {
    tmp_ = std::make_unique<QTemporaryDir>();
    QVERIFY(tmp_->isValid());
    folders_ = std::make_unique<FixedFolders>(tmp_->path());
    Folders::install(folders_.get());
    clock_ = std::make_unique<FakeClock>(kNow);
    faulty_ = std::make_unique<FaultyFileSystem>();
    Database::registerDataControllers();
    await(Database::databaseInit(kPhone));
    *saves_ = 0;
    BooksStore::onSaveResult = [saves = saves_](std::exception_ptr failure) {
        if (!failure) ++*saves;
    };
    window_ = new QWidget;
    window_->setLayoutDirection(Qt::RightToLeft);
    nav_ = new Navigator;
    auto* frame = new QVBoxLayout(window_);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setSizeConstraint(QLayout::SetNoConstraint);
    frame->addWidget(new EscapeToBack(nav_));
    nav_->push(new QWidget);
    window_->resize(1000, 900);
    window_->show();
    QVERIFY(QTest::qWaitForWindowActive(window_));
}

void InventoryPagesTest::cleanup() {
    delete window_;
    window_ = nullptr;
    BooksStore::onSaveResult = nullptr;
    InventoryPage::productFormFactory() = nullptr;
    Database::resetForTests();
    StorageService::resetForTests();
    ControllerRegistry::clear();
    VeskSecureStorage::shutdownAll();
    FileBackend::forgetOpenContainers();
    faulty_.reset();
    Folders::install(nullptr);
    clock_.reset();
    folders_.reset();
    tmp_.reset();
}

// P1 "پیچ" (code 123, price 1000): 10 central, 5 in B, -2 in the inactive C.
// P2 "مهره" ("ID" 7, no price): 3 central. A service that keeps no stock.
void InventoryPagesTest::seedStock() {
    write("Warehouses", threeWarehouses());
    Json p1 = product("P1", "پیچ", 1, 10, Json::array({entry("AccBuy", 5, "WB"), entry("AccSell", 2, "WC")}), 1000);
    p1["Code"] = "123";
    Json p2 = product("P2", "مهره", 7, 3);
    Json service = product("S", "نصب", 9, 0);
    service["Type"] = "service";
    write("ProductsList", Json::array({p1, p2, service}));
}

void InventoryPagesTest::theStockTabKeepsColumnsForStockAndCountsFigures() {
    seedStock();
    InventoryPage* page = openPage();
    auto header = [page] { return texts(page->findChild<QWidget*>("inventory-header")); };
    QCOMPARE(header(), (QStringList{"کالا", "انبار مرکزی", "انبار ب", "انبار الف", "انبار ج", "جمع"}));
    QVERIFY(page->findChild<QWidget*>("inventory-row-P1"));
    QVERIFY(page->findChild<QWidget*>("inventory-row-P2"));
    QVERIFY(!page->findChild<QWidget*>("inventory-row-S"));
    auto figure = [page](const char* name) {
        QWidget* stat = page->findChild<QWidget*>(QString::fromLatin1(name));
        return stat ? stat->property("figure").toString() : QStringLiteral("none");
    };
    QCOMPARE(figure("inventory-stat-available"), QStringLiteral("2"));
    QCOMPARE(figure("inventory-stat-negative"), QStringLiteral("1"));
    // 15 positive pieces at 1000; the missing price adds nothing, the -2 takes nothing away.
    QCOMPARE(figure("inventory-stat-value"), QStringLiteral("15,000"));

    // A chosen warehouse: its column alone, no total, figures of it alone.
    click(page, "inventory-chip-WB");
    QCOMPARE(header(), (QStringList{"کالا", "انبار ب"}));
    QCOMPARE(figure("inventory-stat-available"), QStringLiteral("1"));
    QCOMPARE(figure("inventory-stat-negative"), QStringLiteral("none"));
    QCOMPARE(figure("inventory-stat-value"), QStringLiteral("5,000"));
    click(page, "inventory-chip-all");

    // The inactive warehouse loses its column once nothing is left in it.
    Json products = stored("ProductsList");
    products[0]["Exchange"].push_back(entry("AccBuy", 2, "WC"));
    write("ProductsList", products);
    QCOMPARE(header(), (QStringList{"کالا", "انبار مرکزی", "انبار ب", "انبار الف", "جمع"}));
    QCOMPARE(figure("inventory-stat-negative"), QStringLiteral("none"));

    // Only the central warehouse active and nothing elsewhere: no total column.
    write("Warehouses", Json::array());
    products[0]["Exchange"] = Json::array();
    write("ProductsList", products);
    QCOMPARE(header(), (QStringList{"کالا", "انبار مرکزی"}));
}

void InventoryPagesTest::aSelectedWarehouseThatLosesItsColumnStaysSelected() {
    seedStock();
    InventoryPage* page = openPage();
    click(page, "inventory-chip-WC");
    QCOMPARE(page->selectedWarehouse(), QStringLiteral("WC"));
    Json products = stored("ProductsList");
    products[0]["Exchange"].push_back(entry("AccBuy", 2, "WC"));
    write("ProductsList", products);
    QCOMPARE(page->selectedWarehouse(), QStringLiteral("WC"));
    QCOMPARE(texts(page->findChild<QWidget*>("inventory-header")), QStringList{"کالا"});
    QVERIFY(!page->findChild<QPushButton*>("inventory-chip-WC"));
    for (QPushButton* chip : page->findChildren<QPushButton*>())
        if (chip->objectName().startsWith("inventory-chip-") && chip->isVisibleTo(page))
            QVERIFY2(!chip->isChecked(), qPrintable(chip->objectName()));

    // A deleted warehouse counts as none: every column comes back.
    write("Warehouses", Json::array({warehouse("WA", 3, "انبار الف"), warehouse("WB", 2, "انبار ب")}));
    QCOMPARE(page->effectiveWarehouse(), QString());
    QCOMPARE(texts(page->findChild<QWidget*>("inventory-header")).size(), 5);
    QVERIFY(page->findChild<QPushButton*>("inventory-chip-all")->isChecked());
}

void InventoryPagesTest::persianDigitsFindLatinCodesAndNumbers() {
    seedStock();
    InventoryPage* page = openPage();
    auto* search = page->findChild<QLineEdit*>("inventory-search");
    QVERIFY(search);
    const struct {
        QString typed;
        bool p1;
        bool p2;
    } cases[] = {{"۱۲۳", true, false}, {"٧", false, true}, {"مهر", false, true}, {"xyz", false, false}};
    for (const auto& c : cases) {
        search->setFocus();
        search->clear();
        typeText(search, c.typed);
        settlePages();
        QCOMPARE(bool(page->findChild<QWidget*>("inventory-row-P1")), c.p1);
        QCOMPARE(bool(page->findChild<QWidget*>("inventory-row-P2")), c.p2);
        QCOMPARE(shows(page, "نتیجه‌ای یافت نشد"), !c.p1 && !c.p2);
        // The figures ignore the search.
        QCOMPARE(page->findChild<QWidget*>("inventory-stat-available")->property("figure").toString(),
                 QStringLiteral("2"));
        QVERIFY(search->hasFocus());
    }
}

void InventoryPagesTest::withoutTrackedProductsOnlyTheNoteShows() {
    Json service = product("S", "نصب", 9, 0);
    service["Type"] = "service";
    Json off = product("P", "پیچ", 1, 4);
    off["TrackStock"] = false;
    write("ProductsList", Json::array({service, off}));
    InventoryPage* page = openPage();
    QVERIFY(shows(page, "کالای دارای موجودی ندارید"));
    QVERIFY(!page->findChild<QLineEdit*>("inventory-search")->isVisibleTo(page));
    QVERIFY(!page->findChild<QWidget*>("inventory-header"));
    QVERIFY(!page->findChild<QWidget*>("inventory-stat-available"));
}

void InventoryPagesTest::theNewActionFollowsTheTab() {
    seedStock();
    InventoryPage* page = openPage();
    const struct {
        int tab;
        bool byKey;
        QString label;
        bool opensForm;
    } cases[] = {{0, false, "حواله انتقال", true}, {0, true, "حواله انتقال", true},
                 {1, false, "انبار جدید", false}, {1, true, "انبار جدید", false},
                 {2, false, "حواله انتقال", true}, {2, true, "حواله انتقال", true}};
    for (const auto& c : cases) {
        page->setCurrentTab(c.tab);
        QCoreApplication::processEvents();
        auto* button = qobject_cast<QPushButton*>(visibleButton(page, "inventory-new"));
        QVERIFY(button);
        QCOMPARE(button->accessibleName(), c.label);
        if (c.byKey) {
            window_->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(window_));
            page->findChild<PageShortcuts*>()->setFocus();
            QVERIFY(QApplication::focusWidget());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::ControlModifier);
        } else {
            QTest::mouseClick(button, Qt::LeftButton);
        }
        QCoreApplication::processEvents();
        if (c.opensForm) {
            QVERIFY2(topForm(), qPrintable(QString::number(c.tab) + (c.byKey ? " key " : " click ") + dialogTitle(openDialog())));
            nav_->pop();
            QCoreApplication::processEvents();
        } else {
            QCOMPARE(dialogTitle(openDialog()), QStringLiteral("انبار جدید"));
            closeDialogs();
        }
        QCOMPARE(nav_->top(), page);
    }
    // Narrow windows float the same action.
    window_->resize(500, 800);
    QCoreApplication::processEvents();
    QVERIFY(!page->findChildren<QPushButton*>("inventory-new").at(0)->isVisibleTo(page) ||
            !page->findChildren<QPushButton*>("inventory-new").at(1)->isVisibleTo(page));
    QVERIFY(visibleButton(page, "inventory-new"));
}

void InventoryPagesTest::oneActiveWarehouseLeadsToTheWarehouseDialog() {
    write("ProductsList", Json::array({product("P1", "پیچ", 1, 10)}));
    InventoryPage* page = openPage();
    click(page, "inventory-new");
    AppDialogWindow* question = openDialog();
    QCOMPARE(dialogTitle(question), QStringLiteral("فقط یک انبار دارید"));
    click(question, "confirm");
    QTRY_COMPARE(dialogTitle(openDialog()), QStringLiteral("انبار جدید"));
    QVERIFY(!topForm());
}

void InventoryPagesTest::theStockCardRunsItsBalanceAndKeepsDeletedWarehousesInTheAllView() {
    write("Warehouses", threeWarehouses());
    Json sale = entry("AccSell", 1.5, "WB");
    sale["number"] = 12;
    sale["person"] = "علی";
    Json p1 = product("P1", "پیچ", 1, 10, Json::array({sale, entry("AccBuy", 1, "GONE")}));
    write("ProductsList", Json::array({p1}));
    write("WarehouseTransfers",
          Json::array({transfer("T1", 4, "1404/01/02", "WHS_CENTRAL", "WB", Json::array({item("P1", "پیچ", 6)})),
                       transfer("T2", 5, "1404/01/03", "WB", "WA", Json::array({item("P1", "پیچ", 2)}))}));
    using WarehouseService::StockMove;
    using WarehouseService::StockMoveKind;
    const struct {
        StockMove move;
        QString text;
    } described[] = {
        {{"WHS_CENTRAL", Decimal::fromInt(10), StockMoveKind::opening, 0, {}, {}, -1}, "موجودی اول دوره"},
        {{"WB", Decimal::fromInt(6), StockMoveKind::transferIn, 4, "WHS_CENTRAL", {}, 0}, "حواله 4 — از انبار مرکزی"},
        {{"WB", Decimal::fromInt(-2), StockMoveKind::transferOut, 5, "WA", {}, 0}, "حواله 5 — به انبار الف"},
        {{"WB", Decimal::fromInt(-2), StockMoveKind::transferOut, 0, "GONE", {}, 0}, "حواله — به انبار حذف‌شده"},
        {{"WB", Decimal::fromInt(-1), StockMoveKind::sale, 12, "علی", {}, 0}, "فروش 12 — علی"},
        {{"WB", Decimal::fromInt(-1), StockMoveKind::sale, 12, {}, {}, 0}, "فروش 12"},
        {{"WB", Decimal::fromInt(3), StockMoveKind::productionIn, 0, {}, {}, 0}, "تولید"},
    };
    for (const auto& d : described) QCOMPARE(InventoryPage::describe(d.move), d.text);

    InventoryPage* page = openPage();
    auto balanceOf = [](AppDialogWindow* dialog) {
        return dialog->findChild<QWidget*>("kardex-stats")->property("balance").toString();
    };
    auto lastAfter = [](AppDialogWindow* dialog) {
        const QList<QWidget*> after = dialog->findChildren<QWidget*>("kardex-after");
        return after.isEmpty() ? QString() : static_cast<TextBlock*>(after.last())->text();
    };
    // The all view: every warehouse, the deleted one's move too.
    click(page, "inventory-row-P1");
    AppDialogWindow* card = openDialog();
    QVERIFY(card);
    QCOMPARE(balanceOf(card), QStringLiteral("9.5"));
    QCOMPARE(lastAfter(card), QStringLiteral("۹.۵"));
    QVERIFY(texts(card).contains(QStringLiteral("انبار حذف‌شده")));
    QVERIFY(card->findChild<QWidget*>("kardex-chip-WB"));
    QVERIFY(!card->findChild<QWidget*>("kardex-chip-GONE"));
    // One warehouse: in 6, out 2 and 1.5.
    click(card, "kardex-chip-WB");
    QTRY_COMPARE(balanceOf(card), QStringLiteral("2.5"));
    settlePages();
    QVERIFY2(texts(card).contains(QStringLiteral("حواله 4 — از انبار مرکزی")), qPrintable(texts(card).join("|")));
    QVERIFY(texts(card).contains(QStringLiteral("حواله 5 — به انبار الف")));
    QVERIFY(!texts(card).contains(QStringLiteral("انبار حذف‌شده")));
    QCOMPARE(lastAfter(card), QStringLiteral("۲.۵"));
    // The subtitle names the chosen warehouse.
    QVERIFY(texts(card).contains(QStringLiteral("انبار ب")));
    QVERIFY(!texts(card).contains(QStringLiteral("همه انبارها")));
    closeDialogs();
}

void InventoryPagesTest::printTablesFollowTheTabs() {
    write("Warehouses", threeWarehouses());
    Json zero = product("P0", "الف صفر", 3, 0, Json::array(), 500);
    write("ProductsList",
          Json::array({product("P1", "پیچ", 1, 10, Json::array({entry("AccSell", 2, "WC")}), 1000), zero}));
    write("WarehouseTransfers",
          Json::array({transfer("T1", 1, "1404/01/02", "WHS_CENTRAL", "WB",
                                Json::array({item("P1", "پیچ", 1), item("P0", "الف صفر", 0), item("P1", "پیچ", 2)}))}));

    const InventoryPrintTable one = InventoryPrint::inventoryPrintTable(0, QString(), QStringLiteral("WB"));
    QCOMPARE(one.columns.size(), 4); // product, unit, B, value
    QCOMPARE(one.columns[2].label, QStringLiteral("انبار ب"));
    QVERIFY(one.subtitle.startsWith(QStringLiteral("انبار: انبار ب")));

    const InventoryPrintTable all = InventoryPrint::inventoryPrintTable(0, QString(), QStringLiteral("NONE"));
    QVERIFY(all.subtitle.startsWith(QStringLiteral("انبار: همه انبارها")));
    QCOMPARE(all.columns.last().label, QStringLiteral("ارزش تقریبی"));
    QCOMPARE(all.columns[all.columns.size() - 2].label, QStringLiteral("جمع"));
    // The zero product comes first by name: "0" muted in every column, value "-".
    const QList<InventoryPdfCell>& zeroRow = all.rows[0];
    QCOMPARE(zeroRow[0].text, QStringLiteral("الف صفر"));
    QCOMPARE(zeroRow[2], (InventoryPdfCell{"0", false, InventoryPdfTone::muted, false}));
    QCOMPARE(zeroRow.last(), (InventoryPdfCell{"-", false, InventoryPdfTone::accent, false}));
    const QList<InventoryPdfCell>& p1 = all.rows[1];
    QVERIFY(std::any_of(p1.begin(), p1.end(), [](const InventoryPdfCell& c) {
        return c.text == QStringLiteral("-2") && c.tone == InventoryPdfTone::danger;
    }));

    const InventoryPrintTable warehouses = InventoryPrint::inventoryPrintTable(1, QString(), QString());
    QCOMPARE(warehouses.rows.size(), 4);
    const QList<InventoryPdfCell>& inactive = warehouses.rows[3];
    QCOMPARE(inactive[1], (InventoryPdfCell{"غیرفعال", false, InventoryPdfTone::muted, false}));
    QCOMPARE(warehouses.rows[0][1].text, QStringLiteral("پیش‌فرض"));
    QCOMPARE(warehouses.rows[0][6], (InventoryPdfCell{"-", false, InventoryPdfTone::muted, false}));
    QCOMPARE(inactive[6], (InventoryPdfCell{"1", false, InventoryPdfTone::danger, false}));

    const InventoryPrintTable transfers = InventoryPrint::inventoryPrintTable(2, QString(), QString());
    QCOMPARE(transfers.rows.size(), 3);
    QCOMPARE(transfers.rows[0][0].text, QStringLiteral("1"));
    QCOMPARE(transfers.rows[1][0].text, QString());
    QCOMPARE(transfers.rows[2][4].text, QStringLiteral("پیچ"));
    QCOMPARE(transfers.rows[0][2].tone, InventoryPdfTone::outflow);
    QCOMPARE(transfers.summary.size(), 1);
    QCOMPARE(transfers.summary[0].text, QStringLiteral("جمع: 1 حواله، 3 ردیف"));
}

void InventoryPagesTest::anEmptyTableIsNotPrinted() {
    struct Spy final : InventoryPdfExport {
        int calls = 0;
        QCoro::Task<void> exportTable(QWidget*, InventoryPrintTable) override {
            ++calls;
            co_return;
        }
    } spy;
    InventoryPdfExport::install(&spy);
    seedStock();
    InventoryPage* page = openPage(2);
    click(page, "inventory-print");
    QVERIFY(GlassToast::current());
    QCOMPARE(GlassToast::current()->message(), QStringLiteral("موردی برای چاپ وجود ندارد"));
    QCOMPARE(spy.calls, 0);
    page->setCurrentTab(0);
    page->findChild<PageShortcuts*>()->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(spy.calls, 1);
    // Nothing installed: nothing printed, and no "comes later" stand-in.
    InventoryPdfExport::install(nullptr);
    click(page, "inventory-print");
    QVERIFY(!GlassToast::current() ||
            GlassToast::current()->message() != QStringLiteral("خروجی PDF در نسخه بعدی برنامه میآید."));
}

// Each tab's print saves its list as a document in the reports folder,
// named after the list and today's date; a tab without rows only toasts.
// The exporter here calls the document service as the window's does,
// without the options sheet.
void InventoryPagesTest::eachTabSavesItsList() {
    struct FileExporter final : InventoryPdfExport {
        QStringList saved;
        QList<int> rows;
        QCoro::Task<void> exportTable(QWidget*, InventoryPrintTable table) override {
            std::vector<PdfInventoryColumn> columns;
            for (const InventoryPdfColumn& c : table.columns) columns.push_back({c.label, c.flex});
            auto rowOf = [](const QList<InventoryPdfCell>& cells) {
                PdfInventoryRow row;
                for (const InventoryPdfCell& c : cells)
                    row.push_back({c.text, c.bold, static_cast<PdfInventoryTone>(c.tone), c.alignStart});
                return row;
            };
            std::vector<PdfInventoryRow> body;
            for (const QList<InventoryPdfCell>& cells : table.rows) body.push_back(rowOf(cells));
            const PdfOutput out = PdfInventoryReportService::generate(
                true, columns, table.fileName, true, PdfPageFormat::a4(), body, QStringLiteral("فروشگاه"),
                table.subtitle, rowOf(table.summary), table.title);
            saved << out.path;
            rows << int(table.rows.size());
            co_return;
        }
    } exporter;
    InventoryPdfExport::install(&exporter);
    InventoryPage* page = openPage(2);
    click(page, "inventory-print");
    QCOMPARE(GlassToast::current()->message(), QStringLiteral("موردی برای چاپ وجود ندارد"));
    QCOMPARE(GlassToast::current()->caption(), QStringLiteral("گزارش خالی"));
    QVERIFY(exporter.saved.isEmpty());

    seedStock();
    write("WarehouseTransfers", Json::array({transfer("T1", 1, "1404/12/01", "WHS_CENTRAL", "WB",
                                                      Json::array({item("P1", "پیچ", 1)}))}));
    const QString reports = Folders::current().documents() + QStringLiteral("/Accounting/Reports/");
    // 2026-03-01 is 1404/12/10.
    const QString names[] = {QStringLiteral("موجودی_انبار_1404-12-10.pdf"), QStringLiteral("فهرست_انبارها_1404-12-10.pdf"),
                             QStringLiteral("حواله_های_انتقال_1404-12-10.pdf")};
    const int rows[] = {2, 4, 1};
    for (int tab = 0; tab < 3; ++tab) {
        page->setCurrentTab(tab);
        settlePages();
        click(page, "inventory-print");
        QCOMPARE(exporter.saved.size(), tab + 1);
        QCOMPARE(exporter.saved.last(), reports + names[tab]);
        QCOMPARE(exporter.rows.last(), rows[tab]);
        QFile saved(exporter.saved.last());
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QVERIFY(saved.readAll().startsWith("%PDF"));
    }
    InventoryPdfExport::install(nullptr);
}

void InventoryPagesTest::theTransferFormProposesAndSwapsTheRoute() {
    write("Warehouses", threeWarehouses());
    write("ProductsList", Json::array({product("P1", "پیچ", 1, 10)}));
    auto* form = new WarehouseTransferForm;
    nav_->push(form);
    QCoreApplication::processEvents();
    QCOMPARE(form->fromTag(), QStringLiteral("WHS_CENTRAL"));
    QCOMPARE(form->toTag(), QStringLiteral("WB"));
    click(form, "transfer-swap");
    QCOMPARE(form->fromTag(), QStringLiteral("WB"));
    QCOMPARE(form->toTag(), QStringLiteral("WHS_CENTRAL"));
    click(form, "transfer-swap");
    QCOMPARE(form->fromTag(), QStringLiteral("WHS_CENTRAL"));
    QCOMPARE(form->toTag(), QStringLiteral("WB"));
    QCOMPARE(form->findChild<RoundedDropdownField*>("transfer-to")->value().toString(), QStringLiteral("WB"));

    // With the central warehouse alone: no destination, and the save says why.
    write("Warehouses", Json::array());
    auto* lone = new WarehouseTransferForm;
    nav_->push(lone);
    QCoreApplication::processEvents();
    QCOMPARE(lone->toTag(), QString());
    await(lone->save());
    QCOMPARE(lone->problems(), (QStringList{"انبار مقصد انتخاب نشده است.", "انبار مبدأ و مقصد نمی‌توانند یکی باشند.",
                                            "هیچ کالایی برای انتقال وارد نشده است."}));
    QVERIFY(lone->findChild<QWidget*>("transfer-problems")->isVisibleTo(lone));
}

void InventoryPagesTest::editingAPickedNameDropsTheProduct() {
    write("Warehouses", threeWarehouses());
    write("ProductsList", Json::array({product("P1", "پیچ", 1, 10)}));
    auto* form = new WarehouseTransferForm;
    nav_->push(form);
    QCoreApplication::processEvents();
    pickProduct(form, 0, QStringLiteral("پی"));
    QCOMPARE(form->lineProduct(0), QStringLiteral("P1"));
    QCOMPARE(form->lineAvailability(0), QStringLiteral("موجود در «انبار مرکزی»: ۱۰ عدد"));
    QLineEdit* field = form->findChild<QLineEdit*>("transfer-product");
    typeText(field, QStringLiteral("x"));
    QCOMPARE(form->lineProduct(0), QString());
    typeQuantity(form, 0, QStringLiteral("2"));
    await(form->save());
    QCOMPARE(form->problems(), QStringList{"ردیف 1: کالا از فهرست انتخاب نشده است."});
    QCOMPARE(stored("WarehouseTransfers").size(), size_t(0));
}

void InventoryPagesTest::shortLinesAreMarkedAndRefused() {
    write("Warehouses", threeWarehouses());
    write("ProductsList", Json::array({product("P1", "پیچ", 1, 10)}));
    auto* form = new WarehouseTransferForm;
    nav_->push(form);
    QCoreApplication::processEvents();
    pickProduct(form, 0, QStringLiteral("پیچ"));
    typeQuantity(form, 0, QStringLiteral("6"));
    QVERIFY(!form->lineShort(0));
    form->addLine();
    QCoreApplication::processEvents();
    // An empty line among filled ones is left out of the record.
    form->addLine();
    pickProduct(form, 1, QStringLiteral("پیچ"));
    typeQuantity(form, 1, QStringLiteral("5"));
    QVERIFY(form->lineShort(0));
    QVERIFY(form->lineShort(1));
    QCOMPARE(form->record()["Items"].size(), size_t(2));
    await(form->save());
    QCOMPARE(form->problems(),
             QStringList{"«پیچ» در «انبار مرکزی» کافی نیست: موجودی 10 عدد است و با این حواله به -1 می‌رسد."});
    QCOMPARE(stored("WarehouseTransfers").size(), size_t(0));

    // With negative stock allowed nothing is short and the save passes.
    await(Database::mainCTRL().writeSetting(QStringLiteral("allowNegativeStock"), true));
    QCoreApplication::processEvents();
    typeQuantity(form, 1, QStringLiteral("5"));
    QVERIFY(!form->lineShort(0));
    QVERIFY(!form->lineShort(1));
    QPointer<WarehouseTransferForm> alive(form);
    await(form->save());
    QCOMPARE(stored("WarehouseTransfers").size(), size_t(1));
    QTRY_VERIFY(!alive || nav_->top() != alive);
}

void InventoryPagesTest::editingAStoredTransferLeavesItselfOut() {
    write("Warehouses", threeWarehouses());
    write("ProductsList", Json::array({product("P1", "پیچ", 1, 12)}));
    const Json t = transfer("T1", 1, "1404/01/02", "WHS_CENTRAL", "WB", Json::array({item("P1", "پیچ", 5)}));
    write("WarehouseTransfers", Json::array({t}));
    auto* form = new WarehouseTransferForm(t);
    nav_->push(form);
    QCoreApplication::processEvents();
    QCOMPARE(form->lineAvailability(0), QStringLiteral("موجود در «انبار مرکزی»: ۱۲ عدد"));
    typeQuantity(form, 0, QStringLiteral("12"));
    QVERIFY(!form->lineShort(0));
    await(form->save());
    QCOMPARE(form->problems(), QStringList());
    QCOMPARE(stored("WarehouseTransfers").size(), size_t(1));
    QCOMPARE(stored("WarehouseTransfers")[0]["Items"][0]["Quantity"].get<double>(), 12.0);
}

void InventoryPagesTest::typedQuantitiesReadAnyDigitsAndCommas() {
    write("Warehouses", threeWarehouses());
    write("ProductsList", Json::array({product("P1", "پیچ", 1, 5000)}));
    const QString typed[] = {"1234.5", "۱۲۳۴.۵", "١٢٣٤.٥", "1,234.5"};
    for (const QString& text : typed) {
        auto* form = new WarehouseTransferForm;
        nav_->push(form);
        QCoreApplication::processEvents();
        pickProduct(form, 0, QStringLiteral("پیچ"));
        typeQuantity(form, 0, text);
        QCOMPARE(form->record()["Items"][0]["Quantity"].get<double>(), 1234.5);
        nav_->pop();
        QCoreApplication::processEvents();
    }
}

void InventoryPagesTest::savingTwiceStoresOnceAndUntouchedQuantitiesStayExact() {
    write("Warehouses", threeWarehouses());
    write("ProductsList", Json::array({product("P1", "پیچ", 1, 10)}));
    const Json t = transfer("T1", 1, "1404/01/02", "WHS_CENTRAL", "WB", Json::array({item("P1", "پیچ", 1.23456)}));
    write("WarehouseTransfers", Json::array({t}));
    auto* form = new WarehouseTransferForm(t);
    nav_->push(form);
    QCoreApplication::processEvents();
    QCOMPARE(form->findChild<QLineEdit*>("transfer-quantity")->text(), QStringLiteral("1.235"));
    const int before = writes();
    QTest::keyClick(form->window(), Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(form->window(), Qt::Key_S, Qt::ControlModifier);
    QTRY_COMPARE(writes(), before + 1);
    QCoreApplication::processEvents();
    QCOMPARE(writes(), before + 1);
    QCOMPARE(stored("WarehouseTransfers")[0]["Items"][0]["Quantity"].get<double>(), 1.23456);
    QTRY_COMPARE(GlassToast::current() ? GlassToast::current()->message() : QString(),
                 QStringLiteral("حواله 1 از «انبار مرکزی» به «انبار ب» ثبت شد"));
}

void InventoryPagesTest::nothingIsCalledSavedThatWasNotStored() {
    write("Warehouses", threeWarehouses());
    write("ProductsList", Json::array({product("P1", "پیچ", 1, 10)}));
    auto* form = new WarehouseTransferForm;
    nav_->push(form);
    QCoreApplication::processEvents();
    pickProduct(form, 0, QStringLiteral("پیچ"));
    typeQuantity(form, 0, QStringLiteral("2"));
    // A full disk: the write is not stored.
    faulty_->setDiskFull(true);
    await(form->save());
    QCOMPARE(nav_->top(), form);
    QVERIFY(!form->isSaving());
    QVERIFY(GlassToast::current());
    QVERIFY(GlassToast::current()->message().startsWith(QStringLiteral("حواله ذخیره نشد")));
    faulty_->setDiskFull(false);
}

void InventoryPagesTest::warehouseCardsFollowTheWidth() {
    const struct {
        int width;
        int perRow;
    } cases[] = {{731, 1}, {732, 2}, {1103, 2}, {1104, 3}, {1200, 3}, {200, 1}};
    for (const auto& c : cases) QCOMPARE(InventoryPage::cardsPerRow(c.width), c.perRow);
    write("Warehouses", threeWarehouses());
    InventoryPage* page = openPage(1);
    QWidget* grid = page->findChild<QWidget*>("warehouse-grid");
    for (const auto& c : cases) {
        grid->resize(c.width, grid->heightForWidth(c.width));
        QCoreApplication::processEvents();
        QSet<int> rows;
        int inFirstRow = 0;
        for (const char* tag : {"WHS_CENTRAL", "WA", "WB", "WC"}) {
            QWidget* card = grid->findChild<QWidget*>(QStringLiteral("warehouse-") + tag);
            QVERIFY(card);
            rows.insert(card->y());
            if (card->y() == 0) ++inFirstRow;
        }
        QCOMPARE(inFirstRow, c.perRow);
    }
    QVERIFY(!page->findChild<QWidget*>("warehouse-delete-WHS_CENTRAL"));
    QVERIFY(page->findChild<QWidget*>("warehouse-delete-WA"));
}

void InventoryPagesTest::theWarehouseDialogChecksNames() {
    write("Warehouses", threeWarehouses());
    InventoryPage* page = openPage(1);
    // The central warehouse: fixed name, no switch.
    click(page, "warehouse-edit-WHS_CENTRAL");
    AppDialogWindow* dialog = openDialog();
    QVERIFY(dialog);
    QVERIFY(!dialog->findChild<QLineEdit*>("warehouse-name")->isEnabled());
    QVERIFY(!dialog->findChild<QWidget*>("warehouse-active"));
    QVERIFY(texts(dialog).contains(QStringLiteral("انبار پیش‌فرض — نامش ثابت است و حذف نمی‌شود")));
    closeDialogs();

    const struct {
        QString name;
        QString error;
    } cases[] = {{"  ", "نام انبار را بنویسید."}, {" انبار ب ", "انباری با همین نام وجود دارد."}};
    for (const auto& c : cases) {
        click(page, "warehouse-edit-WA");
        dialog = openDialog();
        auto* name = dialog->findChild<QLineEdit*>("warehouse-name");
        name->setText(c.name);
        click(dialog, "warehouse-save");
        QCOMPARE(dialog->findChild<TextBlock*>("warehouse-error")->text(), c.error);
        QVERIFY(openDialog());
        closeDialogs();
    }
    QCOMPARE(stored("Warehouses"), threeWarehouses());
    // Its own name is allowed.
    click(page, "warehouse-edit-WA");
    dialog = openDialog();
    dialog->findChild<QLineEdit*>("warehouse-keeper")->setText(QStringLiteral("رضا"));
    click(dialog, "warehouse-save");
    QTRY_VERIFY(!openDialog());
    QCOMPARE(JsonFields::textOf(*WarehouseService::warehouseByTag(Json("WA")), "Keeper"), QStringLiteral("رضا"));

    // A write the disk did not take: the dialog stays and says so.
    faulty_->setDiskFull(true);
    click(page, "warehouse-edit-WA");
    dialog = openDialog();
    dialog->findChild<QLineEdit*>("warehouse-keeper")->setText(QStringLiteral("مریم"));
    click(dialog, "warehouse-save");
    QTRY_VERIFY(dialog->findChild<TextBlock*>("warehouse-error")->text().startsWith(QStringLiteral("این تغییر ذخیره نشد")));
    QCOMPARE(openDialog(), dialog);
    QVERIFY(GlassToast::current());
    QCOMPARE(GlassToast::current()->icon(), GlassToast::kindIcon(GlassToastKind::warning));
    faulty_->setDiskFull(false);
    closeDialogs();
}

void InventoryPagesTest::aBlockedWarehouseDeleteChangesNothing() {
    write("Warehouses", threeWarehouses());
    write("ProductsList", Json::array({product("P1", "پیچ", 1, 10, Json::array({entry("AccBuy", 1, "WA")}))}));
    InventoryPage* page = openPage(1);
    click(page, "warehouse-delete-WA");
    AppDialogWindow* dialog = openDialog();
    QCOMPARE(dialogTitle(dialog), QStringLiteral("این انبار حذف نمی‌شود"));
    const QString reason = *WarehouseService::warehouseDeleteBlocker(QStringLiteral("WA"));
    const QString shown = dialog->findChild<TextBlock*>("warehouse-blocker")->text();
    QVERIFY(shown.startsWith(reason));
    QVERIFY(shown.endsWith(QStringLiteral("به جای حذف، در «ویرایش» آن را غیرفعال کنید تا در انتخاب‌ها نیاید.")));
    click(dialog, "dialog-ok");
    QTRY_VERIFY(!openDialog());
    QCOMPARE(stored("Warehouses"), threeWarehouses());

    // An unused warehouse goes after the question.
    click(page, "warehouse-delete-WB");
    QCOMPARE(dialogTitle(openDialog()), QStringLiteral("حذف انبار"));
    click(openDialog(), "confirm");
    QTRY_VERIFY(!WarehouseService::warehouseByTag(Json("WB")));
    settlePages();
    QVERIFY(!page->findChild<QWidget*>("warehouse-WB"));
}

void InventoryPagesTest::theTransfersTabOrdersAndRefusesShortDeletes() {
    write("Warehouses", Json::array({warehouse("WA", 3, "انبار الف")}));
    InventoryPage* page = openPage(2);
    QVERIFY(page->findChild<QWidget*>("transfers-empty"));

    Json items = Json::array({item("P1", "پیچ", 4)});
    write("ProductsList", Json::array({product("P1", "پیچ", 1, 10, Json::array({entry("AccSell", 3, "WA")}))}));
    write("WarehouseTransfers",
          Json::array({transfer("T1", 1, "1404/02/01", "WHS_CENTRAL", "WA", items),
                       transfer("T2", 2, "۱۴۰۴/۰۲/۰۱", "WHS_CENTRAL", "GONE", Json::array()),
                       transfer("T3", 3, "1404/01/31", "WHS_CENTRAL", "WA", Json::array())}));
    QWidget* list = page->findChild<QWidget*>("inventory-transfers");
    QList<QWidget*> cards;
    for (const char* tag : {"T1", "T2", "T3"}) cards << list->findChild<QWidget*>(QStringLiteral("transfer-") + tag);
    for (QWidget* card : cards) QVERIFY(card);
    // Equal dates (one in Persian digits): the higher "ID" first; then the older date.
    QVERIFY(cards[1]->mapTo(list, QPoint()).y() < cards[0]->mapTo(list, QPoint()).y());
    QVERIFY(cards[0]->mapTo(list, QPoint()).y() < cards[2]->mapTo(list, QPoint()).y());
    auto* gone = cards[1]->findChild<LedgerBadge*>("transfer-to-T2");
    QVERIFY(gone);
    QCOMPARE(gone->shownText(), QStringLiteral("انبار حذف‌شده"));

    // 4 moved to A, 3 sold there: taking the transfer back would leave A at -3.
    click(page, "transfer-delete-T1");
    AppDialogWindow* dialog = openDialog();
    QCOMPARE(dialogTitle(dialog), QStringLiteral("این حواله حذف نمی‌شود"));
    const QString shown = dialog->findChild<TextBlock*>("transfer-problems")->text();
    for (const QString& problem : WarehouseService::transferProblems(QStringLiteral("T1"), std::nullopt))
        QVERIFY(shown.contains(problem));
    click(dialog, "dialog-ok");
    QTRY_VERIFY(!openDialog());
    QCOMPARE(stored("WarehouseTransfers").size(), size_t(3));

    // A delete the disk did not take says so.
    faulty_->setDiskFull(true);
    click(page, "transfer-delete-T3");
    QCOMPARE(dialogTitle(openDialog()), QStringLiteral("حذف حواله 3"));
    click(openDialog(), "confirm");
    QTRY_VERIFY(GlassToast::current());
    QVERIFY(GlassToast::current()->message().startsWith(QStringLiteral("این تغییر ذخیره نشد")));
    faulty_->setDiskFull(false);
}

void InventoryPagesTest::screens() {
    seedStock();
    write("WarehouseTransfers",
          Json::array({transfer("T1", 1, "1404/01/02", "WHS_CENTRAL", "WB", Json::array({item("P1", "پیچ", 2)}))}));
    QStringList folders{Gallery::folder()};
    if (const QString extra = qEnvironmentVariable("TOVINEL_SCREENS_DIR"); !extra.isEmpty()) folders << extra;
    AnimationClock animations;
    auto settleAll = [&animations] {
        for (int i = 0; i < 3; ++i) settlePages();
        animations.advance(400);
        settlePages();
    };
    window_->resize(1000, 720);
    InventoryPage* page = openPage();
    for (const bool dark : {false, true}) {
        auto save = [&](QWidget* shown, const QString& name) {
            QVERIFY(shown);
            const QImage image = shown->grab().toImage();
            for (const QString& folder : folders)
                QVERIFY(image.save(folder + QLatin1Char('/') + name +
                                   (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"))));
        };
        AppTheme::setDarkMode(dark);
        settleAll();
        const char* names[] = {"inventory-stock", "inventory-warehouses", "inventory-transfers"};
        for (int tab = 0; tab < 3; ++tab) {
            page->setCurrentTab(tab);
            settleAll();
            save(window_, QString::fromLatin1(names[tab]));
        }
        page->setCurrentTab(0);
        settleAll();
        click(page, "inventory-row-P1");
        settleAll();
        save(openDialog(), QStringLiteral("inventory-stock-card"));
        closeDialogs();
        page->setCurrentTab(1);
        settleAll();
        click(page, "warehouse-edit-WA");
        settleAll();
        save(openDialog(), QStringLiteral("inventory-warehouse-dialog"));
        closeDialogs();
        auto* form = new WarehouseTransferForm;
        nav_->push(form);
        settleAll();
        pickProduct(form, 0, QStringLiteral("پیچ"));
        typeQuantity(form, 0, QStringLiteral("30"));
        await(form->save());
        settleAll();
        save(window_, QStringLiteral("inventory-transfer-form"));
        nav_->pop();
        settleAll();
    }
    AppTheme::setDarkMode(false);
}

QTEST_MAIN(InventoryPagesTest)
#include "InventoryPagesTest.moc"
