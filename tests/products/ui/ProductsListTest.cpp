// The products page over books in a temporary folder: which products the
// filters keep and in which order (digits typed in Persian find ASCII codes),
// the grid's columns, selection mode, the bulk move and both deletes through
// their dialogs, the empty state, the stored card size, and the category
// chips and manager.
#include "products/ui/ProductsList.h"

#include "products/ui/Newproduct.h"

#include "ProductsUiSupport.h"
#include "platform/testing/FaultyFileSystem.h"
#include "products/ProductList.h"
#include "support/ControlFits.h"
#include "support/TextFits.h"
#include "support/TypeText.h"
#include "widgets/TextBlock.h"
#include "widgets/AppDialogWindow.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>

using namespace ProductsUi;

namespace {

Json category(const char* tag, const char* name, int order) {
    Json c = Json::object();
    c["Name"] = name;
    c["Key"] = tag;
    c["Order"] = order;
    return c;
}

Json threeCategories() {
    Json map = Json::object();
    map["A"] = category("A", "الف", 0);
    map["B"] = category("B", "ب", 1);
    map["C"] = category("C", "پ", 2);
    return map;
}

Json price(double amount) {
    Json list = Json::array();
    list.push_back(Json{{"Name", "x"}, {"Amount", amount}, {"Currency", "IRT"}, {"IsDefault", true}});
    return list;
}

// Five records covering every sort key.
Json catalogue() {
    Json list = Json::array();
    list.push_back(product("P1", 3, "Bolt", Json{{"Code", "ab-12"}, {"CategoryTag", "A"}, {"Stock", 5.0}, {"SalePrices", price(300)}, {"CreatedAt", 10}}));
    list.push_back(product("P2", 1, "Nut", Json{{"Barcode", "9001"}, {"CategoryTag", "B"}, {"Stock", -2.0}, {"SalePrices", price(100)}, {"CreatedAt", 30}}));
    list.push_back(product("P3", 2, "axle", Json{{"Type", "service"}, {"CategoryTag", "A"}, {"Stock", 9.0}, {"SalePrices", price(200)}, {"UpdatedAt", 50}, {"CreatedAt", 5}}));
    list.push_back(product("P4", 5, "Cam", Json{{"Code", "XY"}, {"Stock", 1.0}, {"CreatedAt", 20}}));
    return list;
}

QStringList tagsOf(const std::vector<JsonView>& products) {
    QStringList tags;
    for (JsonView p : products)
        tags << QString::fromStdString(p["Tag"].get<std::string>());
    return tags;
}

// A key pressed on the keyboard: it goes where the window sends it, to the
// focused control or, with none, to the window itself.
void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(static_cast<QWidget*>(nullptr), key, modifiers);
}

void settleList() {
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

} // namespace

class ProductsListTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { AppFonts::load(); }
    void init() {
        // Under the books from the start, so their files can be made to fail.
        disk = std::make_unique<FaultyFileSystem>();
        run = std::make_unique<Run>();
        run->show(1100, 800);
    }
    void cleanup() {
        run.reset();
        disk.reset();
    }

    void filtersAndOrder_data();
    void filtersAndOrder();
    void gridColumns_data();
    void gridColumns();
    void theGridOnThePage();
    void selectionMode();
    void selectAllWithHiddenSelectedProducts();
    void bulkMoveThroughItsDialog();
    void deletingOneAndSeveral();
    void anEmptyListShowsOnlyTheEmptyState_data();
    void anEmptyListShowsOnlyTheEmptyState();
    void theListFitsTheWindow_data();
    void theListFitsTheWindow();
    void aCardShowsItsNameAsTyped_data();
    void aCardShowsItsNameAsTyped();
    void theCardSizeIsStored();
    void draggingTheFirstChipPastTheSecond();
    void categoriesManager();
    void aCategoryMoveNotStoredSaysWhy();
    void theKeysWorkAgainOnceTheFormIsGone_data();
    void theKeysWorkAgainOnceTheFormIsGone();

  private:
    std::unique_ptr<FaultyFileSystem> disk;
    std::unique_ptr<Run> run;
    ProductsList* open() {
        auto* page = new ProductsList;
        run->nav->push(page);
        settleList();
        return page;
    }
    AppDialogWindow* dialog() const { return run->window->findChild<AppDialogWindow*>(); }
    QStringList dialogParagraphs() const {
        QStringList texts;
        if (AppDialogWindow* open = dialog())
            for (const TextBlock* block : open->findChildren<TextBlock*>()) texts << block->text();
        return texts;
    }
    void answer(const char* button) {
        QTRY_VERIFY(dialog());
        auto* b = dialog()->findChild<QAbstractButton*>(QString::fromLatin1(button));
        QVERIFY(b);
        b->click();
        QTRY_VERIFY(!dialog());
        settleList();
    }
    _ProductCard* card(ProductsList* page, const char* tag) {
        for (_ProductCard* c : page->cards())
            if (c->tag() == QString::fromLatin1(tag)) return c;
        return nullptr;
    }
};

void ProductsListTest::filtersAndOrder_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("sortKey");
    QTest::addColumn<bool>("ascending");
    QTest::addColumn<QStringList>("tags");
    QTest::newRow("id ascending") << "all" << "All" << "" << "id" << true << QStringList{"P2", "P3", "P1", "P4"};
    QTest::newRow("id descending") << "all" << "All" << "" << "id" << false << QStringList{"P4", "P1", "P3", "P2"};
    QTest::newRow("name, case ignored") << "all" << "All" << "" << "name" << true << QStringList{"P3", "P1", "P4", "P2"};
    QTest::newRow("price, none as 0") << "all" << "All" << "" << "price" << true << QStringList{"P4", "P2", "P3", "P1"};
    QTest::newRow("stock") << "all" << "All" << "" << "stock" << true << QStringList{"P2", "P4", "P1", "P3"};
    QTest::newRow("recent, newest first") << "all" << "All" << "" << "recent" << false << QStringList{"P3", "P2", "P4", "P1"};
    QTest::newRow("goods only") << "product" << "All" << "" << "id" << true << QStringList{"P2", "P1", "P4"};
    QTest::newRow("services only") << "service" << "All" << "" << "id" << true << QStringList{"P3"};
    QTest::newRow("one category") << "all" << "A" << "" << "id" << true << QStringList{"P3", "P1"};
    QTest::newRow("capitals find a small code") << "all" << "All" << "AB" << "id" << true << QStringList{"P1"};
    QTest::newRow("persian digits find an ascii code") << "all" << "All" << "۱۲" << "id" << true << QStringList{"P1"};
    QTest::newRow("arabic digits find a barcode") << "all" << "All" << "٩٠٠" << "id" << true << QStringList{"P2"};
    QTest::newRow("nothing passes") << "service" << "B" << "" << "id" << true << QStringList{};
}

void ProductsListTest::filtersAndOrder() {
    QFETCH(QString, type);
    QFETCH(QString, category);
    QFETCH(QString, query);
    QFETCH(QString, sortKey);
    QFETCH(bool, ascending);
    QFETCH(QStringList, tags);
    ProductFilters filters;
    filters.type = type;
    filters.category = category;
    filters.query = query;
    filters.sortKey = sortKey;
    filters.ascending = ascending;
    QCOMPARE(tagsOf(ProductsList::_filteredProducts(catalogue(), filters)), tags);
}

void ProductsListTest::gridColumns_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("compact");
    QTest::addColumn<bool>("phone");
    QTest::addColumn<int>("columns");
    QTest::newRow("normal, one") << 300 << false << false << 1;
    QTest::newRow("normal, exactly two") << 594 << false << false << 2;
    QTest::newRow("normal, just short of two") << 593 << false << false << 1;
    QTest::newRow("normal, at most five") << 4000 << false << false << 5;
    QTest::newRow("compact wide") << 1100 << true << false << 4;
    QTest::newRow("compact phone") << 500 << true << true << 3;
    QTest::newRow("compact, at most seven") << 4000 << true << false << 7;
    QTest::newRow("never below one") << 50 << true << true << 1;
}

void ProductsListTest::gridColumns() {
    QFETCH(int, width);
    QFETCH(bool, compact);
    QFETCH(bool, phone);
    QFETCH(int, columns);
    QCOMPARE(ProductsList::gridColumns(width, compact, phone), columns);
}

void ProductsListTest::theGridOnThePage() {
    setProducts(catalogue());
    ProductsList* page = open();
    QVERIFY(page->grid());
    QCOMPARE(page->grid()->columns(), ProductsList::gridColumns(page->grid()->width(), true, false));
    QCOMPARE(page->cards().size(), 4);
    QCOMPARE(page->cards().first()->height(), 166);
}

void ProductsListTest::selectionMode() {
    setProducts(catalogue());
    ProductsList* page = open();
    card(page, "P1")->pressAndHold();
    settleList();
    QVERIFY(page->selectionMode());
    QCOMPARE(page->selectedTags(), QSet<QString>{"P1"});
    QTest::mouseClick(card(page, "P2"), Qt::LeftButton);
    settleList();
    QCOMPARE(page->selectedTags(), (QSet<QString>{"P1", "P2"}));
    // In selection mode a long press toggles too.
    card(page, "P2")->pressAndHold();
    settleList();
    QCOMPARE(page->selectedTags(), QSet<QString>{"P1"});
    QTest::mouseClick(card(page, "P1"), Qt::LeftButton);
    settleList();
    QVERIFY(!page->selectionMode()); // deselecting the last ends it
}

void ProductsListTest::selectAllWithHiddenSelectedProducts() {
    setProducts(catalogue());
    ProductsList* page = open();
    card(page, "P1")->pressAndHold();
    settleList();
    page->setTypeFilter(QStringLiteral("service"));
    settleList();
    auto* toggle = page->findChild<QAbstractButton*>("selectAll");
    QCOMPARE(toggle->toolTip(), QStringLiteral("انتخاب همه"));
    toggle->click();
    settleList();
    QCOMPARE(page->selectedTags(), (QSet<QString>{"P1", "P3"}));
    toggle = page->findChild<QAbstractButton*>("selectAll");
    QCOMPARE(toggle->toolTip(), QStringLiteral("لغو همه"));
    toggle->click();
    settleList();
    QVERIFY(page->selectedTags().isEmpty()); // the hidden P1 too
    QVERIFY(!page->selectionMode());
}

void ProductsListTest::bulkMoveThroughItsDialog() {
    setCategories(threeCategories());
    setProducts(catalogue());
    ProductsList* page = open();
    card(page, "P1")->pressAndHold();
    settleList();
    QTest::mouseClick(card(page, "P4"), Qt::LeftButton);
    settleList();
    page->findChild<QAbstractButton*>("bulkMove")->click();
    QTRY_VERIFY(dialog());
    // Applying without a choice changes nothing and keeps the selection.
    answer("confirm");
    QCOMPARE(stored("P1")->at("CategoryTag"), Json("A"));
    QVERIFY(page->selectionMode());
    page->findChild<QAbstractButton*>("bulkMove")->click();
    QTRY_VERIFY(dialog());
    dialog()->findChild<QAbstractButton*>("choice_C")->click();
    answer("confirm");
    QTRY_COMPARE(stored("P1")->at("CategoryTag"), Json("C"));
    QCOMPARE(stored("P4")->at("CategoryTag"), Json("C"));
    QCOMPARE(stored("P2")->at("CategoryTag"), Json("B"));
    QTRY_VERIFY(!page->selectionMode());
}

void ProductsListTest::deletingOneAndSeveral() {
    // Bolt is only in a recipe; Nut is in an invoice and short of stock; the
    // service and Cam hold nothing.
    Json list = catalogue();
    list[0]["Stock"] = 0.0;
    list[3]["Stock"] = 0.0;
    setProducts(list);
    const Json rowOf = Json::object({{"Tag", "I"}, {"ProductTag", "P1"}});
    QVERIFY(await(Database::productionCTRL().write(
                      QStringLiteral("MasterList"),
                      Json::array({Json::object({{"Tag", "M"}, {"Name", "میز"}, {"Items", Json::array({rowOf})}})})))
                .isStored());
    const Json nutRow = Json::object({{"Tag", "J"}, {"ProductTag", "P2"}});
    QVERIFY(await(Database::buyCTRL().write(
                      QStringLiteral("AccBuyFactorsList"),
                      Json::array({Json::object({{"Tag", "B"}, {"Items", Json::array({nutRow})}})})))
                .isStored());
    const auto startsWith = [this](const QString& start) {
        const QStringList texts = dialogParagraphs();
        return std::any_of(texts.begin(), texts.end(), [&](const QString& text) { return text.startsWith(start); });
    };
    ProductsList* page = open();

    // The invoice holds Nut: refused, with what holds it.
    card(page, "P2")->findChild<QAbstractButton*>("deleteAction")->click();
    QTRY_VERIFY(dialog());
    QVERIFY(dialogParagraphs().contains(QStringLiteral("این کالا حذف نمی‌شود")));
    QVERIFY(startsWith(QStringLiteral("این کالا در ۱ فاکتور به کار رفته است.")));
    answer("refusal-ok");
    QCOMPARE(products().size(), 4u);

    // The recipe is named in Bolt's question.
    card(page, "P1")->findChild<QAbstractButton*>("deleteAction")->click();
    QTRY_VERIFY(dialog());
    QVERIFY(dialogParagraphs().contains(QStringLiteral(
        "«Bolt» حذف شود؟ این کالا در ۱ الگوی محاسبه تولید به کار رفته است. این کار قابل بازگشت نیست.")));
    answer("cancel");
    QCOMPARE(products().size(), 4u);
    card(page, "P1")->findChild<QAbstractButton*>("deleteAction")->click();
    answer("confirm");
    QTRY_COMPARE(products().size(), 3u);
    QTRY_COMPARE(toastText(), QStringLiteral("«Bolt» حذف شد"));
    settleList();

    // A selection with Nut in it is refused whole.
    card(page, "P2")->pressAndHold();
    settleList();
    QTest::mouseClick(card(page, "P3"), Qt::LeftButton);
    settleList();
    page->findChild<QAbstractButton*>("bulkDelete")->click();
    QTRY_VERIFY(dialog());
    QVERIFY(dialogParagraphs().contains(QStringLiteral("این موارد حذف نمی‌شوند")));
    QVERIFY(startsWith(QStringLiteral("«Nut» در ۱ فاکتور به کار رفته است.")));
    answer("refusal-ok");
    QCOMPARE(products().size(), 3u);

    // Without it, the two go after the question.
    QTest::mouseClick(card(page, "P2"), Qt::LeftButton);
    settleList();
    QTest::mouseClick(card(page, "P4"), Qt::LeftButton);
    settleList();
    page->findChild<QAbstractButton*>("bulkDelete")->click();
    QTRY_VERIFY(dialog());
    QVERIFY(dialogParagraphs().contains(QStringLiteral("2 مورد حذف شود؟ این کار قابل بازگشت نیست.")));
    answer("confirm");
    QTRY_COMPARE(products().size(), 1u);
    QTRY_COMPARE(toastText(), QStringLiteral("2 مورد حذف شد"));
    QCOMPARE(toastCaption(), QStringLiteral("حذف شد"));
    QVERIFY(!page->selectionMode());
}

void ProductsListTest::anEmptyListShowsOnlyTheEmptyState_data() {
    QTest::addColumn<int>("width");
    QTest::newRow("1280") << 1280;
    QTest::newRow("1024") << 1024;
}

void ProductsListTest::anEmptyListShowsOnlyTheEmptyState() {
    QFETCH(int, width);
    run->window->resize(width, 800);
    ProductsList* page = open();
    QWidget* empty = page->findChild<QWidget*>("emptyState");
    QVERIFY(empty);
    // Its title and text are shown whole.
    QTest::qWait(10);
    const QStringList cut = TextFits::cutTexts(empty);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
    QVERIFY(!page->findChild<QWidget*>("summary"));
    QVERIFY(!page->findChild<QWidget*>("categoryChipsBar"));
    setProducts(catalogue());
    settleList();
    page->setSearchText(QStringLiteral("nothing like it"));
    settleList();
    QVERIFY(page->findChild<QWidget*>("noResults"));
    QVERIFY(page->findChild<QWidget*>("summary"));
}

void ProductsListTest::theListFitsTheWindow_data() {
    QTest::addColumn<int>("width");
    for (const int width : {1280, 1024, 420}) QTest::addRow("%d", width) << width;
}

// Built before it stands in the window, the page follows the window's width:
// at phone width the new-product button stands below the list, not in the header.
void ProductsListTest::theListFitsTheWindow() {
    QFETCH(int, width);
    setProducts(catalogue());
    run->window->resize(width, 800);
    ProductsList* page = open();
    settleList();
    auto* header = page->findChild<QWidget*>(QStringLiteral("header"));
    QVERIFY(header);
    QVERIFY2(header->width() >= header->minimumSizeHint().width(),
             qPrintable(QStringLiteral("%1 < %2").arg(header->width()).arg(header->minimumSizeHint().width())));
    QCOMPARE(page->findChild<QWidget*>(QStringLiteral("newProduct")) != nullptr, width >= 600);
    QCOMPARE(page->findChild<QWidget*>(QStringLiteral("floatingNew")) != nullptr, width < 600);
    QCOMPARE(ControlFits::faults(page), QStringList());
    // Each card as tall as its lines need (at phone width the small card's
    // actions stand below them).
    QVERIFY(!page->cards().isEmpty());
    for (const QWidget* card : page->cards())
        QVERIFY2(card->height() >= card->minimumSizeHint().height(),
                 qPrintable(QStringLiteral("%1 of %2").arg(card->height()).arg(card->minimumSizeHint().height())));
}

void ProductsListTest::aCardShowsItsNameAsTyped_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("mayElide");
    QTest::newRow("markup") << QStringLiteral("<b>پیچ</b> درشت") << false;
    QTest::newRow("words") << QStringLiteral("پیچ و مهره فولادی") << false;
    QTest::newRow("emoji") << QStringLiteral("قهوه ☕ ترک 🍰") << false;
    QTest::newRow("300 characters") << QStringLiteral("پیچ بلند ").repeated(34).left(300) << true;
}

// The name as typed, never read as markup; a name longer than the card is
// cut at its end with the whole of it in the tooltip.
void ProductsListTest::aCardShowsItsNameAsTyped() {
    QFETCH(QString, name);
    QFETCH(bool, mayElide);
    setProducts(Json::array({product("P1", 1, name.toStdString().c_str())}));
    ProductsList* page = open();
    _ProductCard* shown = card(page, "P1");
    QVERIFY(shown);
    QTest::qWait(10);
    QWidget* title = shown->findChild<QWidget*>("cardName");
    QVERIFY(title);
    if (auto* label = qobject_cast<QLabel*>(title)) {
        QCOMPARE(label->text(), name);
        QCOMPARE(label->textFormat(), Qt::PlainText);
    } else {
        auto* block = qobject_cast<TextBlock*>(title);
        QVERIFY(block);
        QCOMPARE(block->text(), name);
    }
    if (mayElide) QCOMPARE(title->toolTip(), name);
    const QStringList cut = TextFits::cutTexts(shown, [&](const QString& text) { return mayElide && text == name; });
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
}

void ProductsListTest::theCardSizeIsStored() {
    setProducts(catalogue());
    ProductsList* page = open();
    page->findChild<QAbstractButton*>("size_normal")->click();
    QTRY_COMPARE(Database::mainCTRL().productsCardSize(), QStringLiteral("normal"));
    const Json* stored = Database::mainCTRL().store()->read(QStringLiteral("productsCardSize"));
    QVERIFY(stored);
    QCOMPARE(*stored, Json("normal"));
    settleList();
    QCOMPARE(page->cards().first()->height(), 178);
}

void ProductsListTest::draggingTheFirstChipPastTheSecond() {
    setCategories(threeCategories());
    setProducts(catalogue());
    QList<std::pair<int, int>> reported;
    _CategoryChipsBar bar(ProductsList::_categoryEntries(), QStringLiteral("All"), catalogue(), {},
                          [&reported](int from, int to) { reported.append({from, to}); });
    bar.setLayoutDirection(Qt::RightToLeft);
    bar.resize(900, 50);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    QAbstractButton* first = bar.chips()[1];
    QAbstractButton* second = bar.chips()[2];
    const auto send = [](QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    };
    // Past the second chip's middle: in a right-to-left row, further left.
    const QPoint beyond = first->mapFrom(&bar, QPoint(second->geometry().left() + 2, 25));
    send(first, QEvent::MouseButtonPress, first->rect().center(), Qt::LeftButton);
    send(first, QEvent::MouseMove, beyond, Qt::LeftButton);
    send(first, QEvent::MouseButtonRelease, beyond, Qt::NoButton);
    QCOMPARE(reported, (QList<std::pair<int, int>>{{1, 2}}));

    // Through the page, the reorder swaps the first two categories.
    ProductsList* page = open();
    await(page->_reorderCategories(1, 2));
    const auto order = ProductList::_categories();
    QCOMPARE(order[0].first, QStringLiteral("B"));
    QCOMPARE(order[1].first, QStringLiteral("A"));
    QCOMPARE(order[2].first, QStringLiteral("C"));
}

void ProductsListTest::categoriesManager() {
    setCategories(threeCategories());
    setProducts(catalogue());
    ProductsList* page = open();
    page->setCategory(QStringLiteral("A"));
    settleList();
    page->findChild<QAbstractButton*>("manageCategories")->click();
    QTRY_VERIFY(dialog());
    auto* manager = dialog()->findChild<_CategoryManagerDialog*>();
    QVERIFY(manager);

    typeText(manager->nameField(), QStringLiteral("  ابزار "));
    await(manager->_create());
    auto categories = ProductList::_categories();
    QCOMPARE(categories.size(), 4u);
    QCOMPARE(categories.back().second["Name"], Json("ابزار"));
    QCOMPARE(categories.back().second["Order"], Json(3));
    QVERIFY(manager->nameField()->text().isEmpty());

    manager->findChild<QWidget*>("categoryRow_B")->findChild<QAbstractButton*>("renameCategory")->click();
    QTRY_COMPARE(run->window->findChildren<AppDialogWindow*>().size(), 2);
    AppDialogWindow* renaming = run->window->findChildren<AppDialogWindow*>().last();
    auto* field = renaming->findChild<QLineEdit*>("renameField");
    field->setText(QStringLiteral("بست"));
    renaming->findChild<QAbstractButton*>("confirm")->click();
    QTRY_COMPARE(Database::productCTRL().get(QStringLiteral("ProductCategories"))["B"]["Name"], Json("بست"));

    // Deleting the chosen category asks about its two products, keeps them
    // without a category and brings the page back to every category.
    QTRY_COMPARE(run->window->findChildren<AppDialogWindow*>().size(), 1);
    manager->findChild<QWidget*>("categoryRow_A")->findChild<QAbstractButton*>("deleteCategory")->click();
    QTRY_COMPARE(run->window->findChildren<AppDialogWindow*>().size(), 2);
    AppDialogWindow* asking = run->window->findChildren<AppDialogWindow*>().last();
    asking->findChild<QAbstractButton*>("confirm")->click();
    QTRY_VERIFY(!Database::productCTRL().get(QStringLiteral("ProductCategories")).contains("A"));
    QCOMPARE(stored("P1")->at("CategoryTag"), Json(""));
    QCOMPARE(stored("P3")->at("CategoryTag"), Json(""));
    QCOMPARE(products().size(), 4u);
    QTRY_COMPARE(page->filters().category, QStringLiteral("All"));
    // Closed, so the dialog's wait ends before the page goes.
    dialog()->findChild<QAbstractButton*>("closeManager")->click();
    QTRY_COMPARE(run->window->findChildren<AppDialogWindow*>().size(), 0);
}

void ProductsListTest::aCategoryMoveNotStoredSaysWhy() {
    setCategories(threeCategories());
    ProductsList* page = open();
    disk->setDiskFull(true);
    await(page->_reorderCategories(1, 2));
    const GlassToast* toast = GlassToast::current();
    QVERIFY(toast);
    QCOMPARE(toast->icon(), GlassToast::kindIcon(GlassToastKind::error));
    QCOMPARE(toast->caption(), QStringLiteral("ذخیره نشد"));
    QVERIFY(!toast->message().isEmpty());
    disk->setDiskFull(false);
}

void ProductsListTest::theKeysWorkAgainOnceTheFormIsGone_data() {
    QTest::addColumn<bool>("saved");
    QTest::addColumn<int>("key");
    QTest::newRow("escape out of the form, then escape") << false << int(Qt::Key_Escape);
    QTest::newRow("escape out of the form, then ctrl+n") << false << int(Qt::Key_N);
    QTest::newRow("ctrl+s in the form, then escape") << true << int(Qt::Key_Escape);
    QTest::newRow("ctrl+s in the form, then ctrl+n") << true << int(Qt::Key_N);
}

void ProductsListTest::theKeysWorkAgainOnceTheFormIsGone() {
    QFETCH(bool, saved);
    QFETCH(int, key);
    setProducts(catalogue());
    QPointer<ProductsList> page = open();
    // Opened from the page's button, which holds the focus then; the list
    // redraws once the form is gone and the button goes with it.
    QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("newProduct")), Qt::LeftButton);
    QVERIFY(qobject_cast<Newproduct*>(run->nav->top()));
    if (saved) {
        QVERIFY(QApplication::focusWidget());
        typeText(QApplication::focusWidget(), QStringLiteral("پیچ"));
        pressKey(Qt::Key_S, Qt::ControlModifier);
        QTRY_COMPARE(run->nav->top(), page.data());
        QCOMPARE(products().size(), 5u);
    } else {
        pressKey(Qt::Key_Escape);
        QCOMPARE(run->nav->top(), page.data());
    }
    settleList();
    if (key == Qt::Key_Escape) {
        pressKey(Qt::Key_Escape);
        QCOMPARE(run->nav->count(), 1);
    } else {
        pressKey(Qt::Key_N, Qt::ControlModifier);
        QVERIFY(qobject_cast<Newproduct*>(run->nav->top()));
    }
}

QTEST_MAIN(ProductsListTest)
#include "ProductsListTest.moc"
