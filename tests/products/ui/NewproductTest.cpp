// The product form over books in a temporary folder, driven through its own
// widgets: the live identifier check and what a taken identifier does to a
// save, the type and price rules, what a save stores, one write per save
// however often it is asked for, the hold-to-cancel button, and an edit that
// must not undo a production run made while the form was open.
#include "products/ui/Newproduct.h"

#include "ProductsUiSupport.h"
#include "core/AmountText.h"
#include "core/DecimalMath.h"
#include "products/ProductRecord.h"
#include "support/TypeText.h"
#include "widgets/AppDialogWindow.h"
#include "widgets/HoldToCancelButton.h"
#include "widgets/RoundedDropdownField.h"
#include "widgets/ShortcutHint.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPointer>
#include <QSignalSpy>

using namespace ProductsUi;

namespace {
// The named control of each row a list shows now (rows it dropped wait to be
// deleted and are left out).
template <typename T>
QList<T*> inRows(QWidget* list, const char* name) {
    QList<T*> found;
    for (int i = 0; i < list->layout()->count(); ++i)
        if (QWidget* row = list->layout()->itemAt(i)->widget())
            if (T* child = row->findChild<T*>(QString::fromLatin1(name))) found << child;
    return found;
}
QWidget* listOf(Newproduct* page, const char* name) {
    return page->findChild<QWidget*>(QString::fromLatin1(name));
}
} // namespace

class NewproductTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { AppFonts::load(); }
    void identifierStatus_data();
    void identifierStatus();
    void aTakenIdentifierIsReplacedAndNothingSaved();
    void anEditUnderItsOwnNumberIsAutomatic();
    void aClearedIdentifierSavesAsTheNextOne_data();
    void aClearedIdentifierSavesAsTheNextOne();
    void typeSwitch_data();
    void typeSwitch();
    void removingTheDefaultOfThreePrices();
    void savedFieldsAreReadAndCleaned();
    void aServiceKeepsItsStoredBaseStock();
    void ctrlSTwiceWritesOnce();
    void aShortHoldOfCancelKeepsThePage();
    void anEditKeepsAProductionRunMadeMeanwhile_data();
    void anEditKeepsAProductionRunMadeMeanwhile();
    void aRecordWithoutABaseShowsTheStockBeforeItsInvoices();
    void aRunsShareIsNotOpeningStock_data();
    void aRunsShareIsNotOpeningStock();
    void anEditWhoseRecordVanishedAsksAndTakingTheirsStoresNothing();
    void withoutBooksNoSuccessIsClaimed();
    void theChangedOnAnotherComputerQuestionNamesFieldsAsTheFormDoes();
    void theFormShowsItsTextsWhole_data();
    void theFormShowsItsTextsWhole();

  private:
    std::unique_ptr<Run> run;
    Newproduct* open(std::optional<Json> edit = std::nullopt) {
        auto* page = new Newproduct(std::move(edit));
        run->nav->push(page);
        return page;
    }
    static Json usedIds() {
        Json list = Json::array();
        list.push_back(product("P1", 1, "یک"));
        list.push_back(product("P2", 2, "دو"));
        list.push_back(product("P4", 4, "چهار"));
        return list;
    }
  private Q_SLOTS:
    void init() {
        run = std::make_unique<Run>();
        run->show();
    }
    void cleanup() { run.reset(); }
};

void NewproductTest::identifierStatus_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("note");
    QTest::newRow("taken") << "2" << "این شناسه قبلاً استفاده شده";
    QTest::newRow("free") << "3" << "شناسه آزاد است";
    QTest::newRow("persian digits") << "۱۲" << "شناسه آزاد است";
    QTest::newRow("persian digits of a taken one") << "۴" << "این شناسه قبلاً استفاده شده";
    QTest::newRow("not a number") << "12a" << "این شناسه قبلاً استفاده شده";
    QTest::newRow("empty") << "" << "خودکار";
}

void NewproductTest::identifierStatus() {
    QFETCH(QString, typed);
    QFETCH(QString, note);
    setProducts(usedIds());
    Newproduct* page = open();
    QCOMPARE(page->idField()->text(), QStringLiteral("5"));
    QCOMPARE(page->idNote(), QStringLiteral("خودکار"));
    page->idField()->clear();
    typeText(page->idField(), typed);
    QCOMPARE(page->idNote(), note);
    QCOMPARE(page->findChild<QAbstractButton*>("idButton")->toolTip(),
             note == QStringLiteral("این شناسه قبلاً استفاده شده") ? QStringLiteral("اولین شناسه خالی")
                                                                    : QStringLiteral("شناسه خودکار"));
}

void NewproductTest::aTakenIdentifierIsReplacedAndNothingSaved() {
    setProducts(usedIds());
    Newproduct* page = open();
    typeText(page->nameField(), QStringLiteral("مداد"));
    page->idField()->clear();
    typeText(page->idField(), QStringLiteral("2"));
    await(page->_saveProduct());
    QCOMPARE(page->idField()->text(), QStringLiteral("3"));
    QCOMPARE(page->idNote(), QStringLiteral("خودکار"));
    QCOMPARE(toastCaption(), QStringLiteral("خطا"));
    QCOMPARE(toastText(), QStringLiteral("شناسه تکراری است. شناسه خالی اول (3) جایگزین شد."));
    QCOMPARE(products().size(), 3u);
    QCOMPARE(run->nav->top(), page);

    // Saving again stores it under 3.
    await(page->_saveProduct());
    QCOMPARE(products().size(), 4u);
    QCOMPARE(products().back()["ID"], Json(3));
    QCOMPARE(toastCaption(), QStringLiteral("ذخیره شد"));
    QCOMPARE(toastText(), QStringLiteral("شناسه: 3"));
}

void NewproductTest::anEditUnderItsOwnNumberIsAutomatic() {
    setProducts(usedIds());
    Newproduct* page = open(usedIds()[2]);
    QCOMPARE(page->idField()->text(), QStringLiteral("4"));
    QCOMPARE(page->idNote(), QStringLiteral("خودکار"));
    page->idField()->clear();
    typeText(page->idField(), QStringLiteral("7"));
    QCOMPARE(page->idNote(), QStringLiteral("شناسه آزاد است"));
    page->idField()->clear();
    typeText(page->idField(), QStringLiteral("۴"));
    QCOMPARE(page->idNote(), QStringLiteral("خودکار"));
}

void NewproductTest::aClearedIdentifierSavesAsTheNextOne_data() {
    QTest::addColumn<bool>("empty");
    QTest::addColumn<int>("expected");
    QTest::newRow("1, 2 and 4 used") << false << 5;
    QTest::newRow("empty list") << true << 1;
}

void NewproductTest::aClearedIdentifierSavesAsTheNextOne() {
    QFETCH(bool, empty);
    QFETCH(int, expected);
    if (!empty) setProducts(usedIds());
    Newproduct* page = open();
    typeText(page->nameField(), QStringLiteral("خودکار"));
    page->idField()->clear();
    await(page->_saveProduct());
    QCOMPARE(products().back()["ID"], Json(expected));
    QCOMPARE(run->nav->count(), 1);
}

void NewproductTest::typeSwitch_data() {
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("asService");
    QTest::addColumn<QString>("backToGoods");
    QTest::newRow("pieces") << "PCS" << "NOUNIT" << "PCS";
    QTest::newRow("kilograms") << "KG" << "KG" << "KG";
}

void NewproductTest::typeSwitch() {
    QFETCH(QString, unit);
    QFETCH(QString, asService);
    QFETCH(QString, backToGoods);
    Newproduct* page = open(product("P9", 9, "آهن", Json{{"Unit", unit.toStdString()}}));
    QCOMPARE(page->unit(), unit);
    QVERIFY(page->trackStock());
    QVERIFY(page->openingStockField()->isVisibleTo(page));
    page->findChild<QPushButton*>("typeService")->click();
    QCOMPARE(page->unit(), asService);
    QVERIFY(!page->trackStock());
    QVERIFY(!page->openingStockField()->isVisibleTo(page));
    page->findChild<QPushButton*>("typeProduct")->click();
    QCOMPARE(page->unit(), backToGoods);
    QVERIFY(!page->trackStock()); // tracking stays off
}

void NewproductTest::removingTheDefaultOfThreePrices() {
    using Kind = Newproduct::PriceKind;
    Newproduct* page = open();
    QWidget* list = page->priceList(Kind::sale);
    QCOMPARE(inRows<QAbstractButton>(list, "removePrice").size(), 0);
    page->findChild<QPushButton*>("addSalePrice")->click();
    page->findChild<QPushButton*>("addSalePrice")->click();
    QCOMPARE(page->prices(Kind::sale).size(), 3u);
    QVERIFY(page->prices(Kind::sale)[0].isDefault);
    QVERIFY(!page->prices(Kind::sale)[2].isDefault);
    inRows<QAbstractButton>(list, "star")[2]->click();
    QVERIFY(page->prices(Kind::sale)[2].isDefault && !page->prices(Kind::sale)[0].isDefault);
    inRows<QAbstractButton>(list, "removePrice")[2]->click();
    QCOMPARE(page->prices(Kind::sale).size(), 2u);
    QVERIFY(page->prices(Kind::sale)[0].isDefault);
    QVERIFY(!page->prices(Kind::sale)[1].isDefault);
    inRows<QAbstractButton>(list, "removePrice")[1]->click();
    QCOMPARE(page->prices(Kind::sale).size(), 1u);
    QCOMPARE(inRows<QAbstractButton>(list, "removePrice").size(), 0);
}

void NewproductTest::savedFieldsAreReadAndCleaned() {
    Newproduct* page = open();
    typeText(page->nameField(), QStringLiteral("  پیچ  "));
    typeText(page->codeField(), QStringLiteral(" ab-1 "));
    QList<QLineEdit*> amounts = inRows<QLineEdit>(page->priceList(Newproduct::PriceKind::sale), "priceAmount");
    typeText(amounts[0], QStringLiteral("1500"));
    QCOMPARE(amounts[0]->text(), QStringLiteral("1,500"));
    amounts[0]->setText(QStringLiteral("1,500"));
    typeText(page->openingStockField(), QStringLiteral("۱۲"));
    page->findChild<QPushButton*>("addImage")->click();
    page->findChild<QPushButton*>("addImage")->click();
    inRows<QLineEdit>(listOf(page, "imageList"), "imageField")[1]->setText(QStringLiteral(" http://x/a.png "));
    inRows<QLineEdit>(listOf(page, "imageList"), "imageField")[0]->setText(QStringLiteral("   "));
    page->findChild<QPushButton*>("addCustomField")->click();
    page->findChild<QPushButton*>("addCustomField")->click();
    inRows<QLineEdit>(listOf(page, "customList"), "customKey")[0]->setText(QStringLiteral(" "));
    inRows<QLineEdit>(listOf(page, "customList"), "customValue")[0]->setText(QStringLiteral("بی‌کلید"));
    inRows<QLineEdit>(listOf(page, "customList"), "customKey")[1]->setText(QStringLiteral(" رنگ "));
    inRows<QLineEdit>(listOf(page, "customList"), "customValue")[1]->setText(QStringLiteral(" سبز "));
    await(page->_saveProduct());

    QCOMPARE(products().size(), 1u);
    const Json saved = products()[0];
    QCOMPARE(saved["Name"], Json("پیچ"));
    QCOMPARE(saved["Code"], Json("ab-1"));
    const std::string text = saved.dump();
    QVERIFY2(text.find("\"Amount\":1500.0") != std::string::npos, text.c_str());
    QVERIFY2(text.find("\"Name\":\"قیمت خرید\",\"Amount\":0.0") != std::string::npos, text.c_str());
    QCOMPARE(saved["BaseStock"].get<double>(), 12.0);
    QCOMPARE(saved["Stock"].get<double>(), 12.0);
    QCOMPARE(saved["ImageUrls"].dump(), std::string("[\"http://x/a.png\"]"));
    QCOMPARE(QString::fromStdString(saved["CustomFields"].dump()), QStringLiteral("[{\"Key\":\"رنگ\",\"Value\":\"سبز\"}]"));
    QVERIFY(QString::fromStdString(saved["Tag"].get<std::string>()).startsWith(QStringLiteral("PRD")));
}

void NewproductTest::aServiceKeepsItsStoredBaseStock() {
    Json service = product("S1", 1, "نصب", Json{{"Type", "service"}, {"BaseStock", 4.0}, {"Stock", 4.0}});
    Json list = Json::array();
    list.push_back(service);
    setProducts(list);
    Newproduct* page = open(service);
    QVERIFY(!page->openingStockField()->isVisibleTo(page));
    typeText(page->nameField(), QStringLiteral(" ویژه"));
    await(page->_saveProduct());
    QCOMPARE(stored("S1")->at("BaseStock").get<double>(), 4.0);
    QCOMPARE(toastCaption(), QStringLiteral("بروزرسانی شد"));
}

void NewproductTest::ctrlSTwiceWritesOnce() {
    Newproduct* page = open();
    typeText(page->nameField(), QStringLiteral("دوبار"));
    QSignalSpy ended(page, &Newproduct::saveEnded);
    QTest::keyClick(page->nameField(), Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(page->nameField(), Qt::Key_S, Qt::ControlModifier);
    QTRY_COMPARE(run->nav->count(), 1);
    QCOMPARE(ended.size(), 1);
    QCOMPARE(products().size(), 1u);
}

void NewproductTest::aShortHoldOfCancelKeepsThePage() {
    Newproduct* page = open();
    QSignalSpy closed(page, &Newproduct::closed);
    QTest::mousePress(page->cancelButton(), Qt::LeftButton);
    QTest::mouseRelease(page->cancelButton(), Qt::LeftButton);
    QCOMPARE(closed.size(), 0);
    QCOMPARE(run->nav->top(), page);
}

void NewproductTest::anEditKeepsAProductionRunMadeMeanwhile_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("base");
    QTest::newRow("field untouched") << QString() << 15.0;
    QTest::newRow("field raised by 2") << "12" << 17.0;
}

void NewproductTest::anEditKeepsAProductionRunMadeMeanwhile() {
    QFETCH(QString, typed);
    QFETCH(double, base);
    Json record = product("P1", 1, "میز", Json{{"BaseStock", 10.0}, {"Stock", 10.0}, {"Exchange", Json::array()}});
    Json list = Json::array();
    list.push_back(record);
    setProducts(list);
    Newproduct* page = open(record);
    QCOMPARE(page->openingStockField()->text(), QStringLiteral("10"));

    std::function<bool(Json&)> production = [](Json& products) {
        return ProductRecord::adjustProductBaseStock(products, QStringLiteral("1403/01/01"), QStringLiteral("P1"),
                                                     QStringLiteral("production-output"), QStringLiteral("RUN1"),
                                                     Json(), DecimalMath::decOf(5.0), 1);
    };
    await(ProductRecord::changeProducts(production));
    QCOMPARE(stored("P1")->at("BaseStock").get<double>(), 15.0);

    if (!typed.isEmpty()) page->openingStockField()->setText(typed);
    await(page->_saveProduct());
    QCOMPARE(stored("P1")->at("BaseStock").get<double>(), base);
    QCOMPARE(stored("P1")->at("Stock").get<double>(), base);
    QCOMPARE(stored("P1")->at("ProductionLog").size(), 1u);
}

void NewproductTest::aRecordWithoutABaseShowsTheStockBeforeItsInvoices() {
    // "Stock" 5 already counts both sales.
    const Json sales = Json::array({Json{{"mode", "AccSell"}, {"quantity", 3}}, Json{{"mode", "AccSell"}, {"quantity", 2}}});
    Json record = product("P1", 1, "میز", Json{{"Stock", 5.0}, {"Exchange", sales}});
    Json list = Json::array();
    list.push_back(record);
    setProducts(list);
    Newproduct* page = open(record);
    QCOMPARE(page->openingStockField()->text(), QStringLiteral("10"));
}

// A production run keeps what it made or used inside "BaseStock", with its
// entry in "ProductionLog". The form shows and edits only the opening stock
// the user entered: saved untouched it writes nothing; a typed opening moves
// the base by the change and leaves the run's share in place.
void NewproductTest::aRunsShareIsNotOpeningStock_data() {
    QTest::addColumn<double>("opening");
    QTest::addColumn<double>("runDelta");
    QTest::addColumn<QString>("shown");
    QTest::newRow("a material a run used, no opening entered") << 0.0 << -8.0 << "0";
    QTest::newRow("a product a run made, no opening entered") << 0.0 << 2.0 << "0";
    QTest::newRow("a material with an opening of 20") << 20.0 << -8.0 << "20";
}

void NewproductTest::aRunsShareIsNotOpeningStock() {
    QFETCH(double, opening);
    QFETCH(double, runDelta);
    QFETCH(QString, shown);
    // 150 bought and 10 sold on invoices, then the run.
    const Json moves = Json::array({Json{{"mode", "AccBuy"}, {"quantity", 150}}, Json{{"mode", "AccSell"}, {"quantity", 10}}});
    Json list = Json::array();
    list.push_back(product("P1", 1, "پیچ",
                           Json{{"BaseStock", opening}, {"Stock", opening + 140}, {"MinStock", 0.0}, {"Exchange", moves}}));
    setProducts(list);
    std::function<bool(Json&)> production = [runDelta](Json& products) {
        return ProductRecord::adjustProductBaseStock(products, QStringLiteral("1403/01/01"), QStringLiteral("P1"),
                                                     QStringLiteral("production"), QStringLiteral("RUN1"), Json(),
                                                     DecimalMath::decOf(runDelta), 1);
    };
    await(ProductRecord::changeProducts(production));
    const Json before = *stored("P1");
    QCOMPARE(before["Stock"].get<double>(), opening + 140 + runDelta);

    Newproduct* page = open(before);
    QCOMPARE(page->openingStockField()->text(), shown);
    QCoreApplication::processEvents();
    const QList<QLabel*> headers = page->findChildren<QLabel*>(QStringLiteral("previewStock"));
    QVERIFY(!headers.isEmpty());
    for (const QLabel* header : headers)
        QVERIFY2(AmountText::normalizeNumbers(header->text())
                     .startsWith(QStringLiteral("موجودی اول دوره ") + QString::number(opening) + QLatin1Char(' ')),
                 qPrintable(header->text()));
    await(page->_saveProduct());
    QCOMPARE(QString::fromStdString(stored("P1")->dump()), QString::fromStdString(before.dump()));

    page = open(*stored("P1"));
    page->openingStockField()->setText(QString::number(opening + 5));
    await(page->_saveProduct());
    QCOMPARE(stored("P1")->at("BaseStock").get<double>(), opening + 5 + runDelta);
    QCOMPARE(stored("P1")->at("Stock").get<double>(), opening + 145 + runDelta);
    QCOMPARE(stored("P1")->at("ProductionLog").size(), 1u);
}

void NewproductTest::anEditWhoseRecordVanishedAsksAndTakingTheirsStoresNothing() {
    Json record = product("P1", 1, "رفته");
    QPointer<Newproduct> page = open(record); // not in the list
    QCoro::Task<void> saving = page->_saveProduct();
    QCoreApplication::processEvents();
    AppDialogWindow* dialog = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* found = top->findChild<AppDialogWindow*>(); found && found->isVisible()) dialog = found;
    QVERIFY2(dialog, "the save wrote without asking");
    auto* theirs = dialog->findChild<QAbstractButton*>(QStringLiteral("takeTheirs"));
    QVERIFY(theirs);
    theirs->click();
    await(std::move(saving));
    QVERIFY(products().empty());
}

void NewproductTest::withoutBooksNoSuccessIsClaimed() {
    run.reset();
    run = std::make_unique<Run>(false);
    run->show();
    Newproduct* page = open();
    typeText(page->nameField(), QStringLiteral("بی‌دفتر"));
    await(page->_saveProduct());
    QCOMPARE(toastCaption(), QStringLiteral("ذخیره نشد"));
    QCOMPARE(toastText(), WriteOutcome::notOpenText());
}

// The question a save over a changed record asks names the fields it lists
// by the captions the form shows them under.
void NewproductTest::theChangedOnAnotherComputerQuestionNamesFieldsAsTheFormDoes() {
    Newproduct* page = open();
    QStringList shown;
    for (const QLabel* label : page->findChildren<QLabel*>()) shown << label->text();
    for (const QAbstractButton* button : page->findChildren<QAbstractButton*>()) shown << button->text();
    // Chosen from a list or named by each price row, not by a caption.
    const QStringList uncaptioned = {"Type", "SalePrices", "PurchasePrices", "Unit", "CategoryTag"};
    for (const auto& [key, name] : ProductRecord::formFieldNames()) {
        if (uncaptioned.contains(QString::fromStdString(key))) continue;
        QVERIFY2(shown.contains(name), qPrintable(QString::fromStdString(key) + QStringLiteral(": ") + name));
    }
}

void NewproductTest::theFormShowsItsTextsWhole_data() {
    QTest::addColumn<int>("width");
    QTest::newRow("1280") << 1280;
    QTest::newRow("1024") << 1024;
    QTest::newRow("420") << 420;
}

// The money units of the prices whole, and the save key's chip on the save
// button itself.
void NewproductTest::theFormShowsItsTextsWhole() {
    QFETCH(int, width);
    run->window->resize(width, 800);
    Newproduct* page = open();
    QTest::qWait(20);
    const QList<RoundedDropdownField*> units = page->findChildren<RoundedDropdownField*>("priceCurrency");
    QVERIFY(!units.isEmpty());
    for (const RoundedDropdownField* unit : units) {
        QVERIFY(!unit->selectedLabel().isEmpty());
        QCOMPARE(unit->shownLabel(), unit->selectedLabel());
    }
    // Each price's name and amount whole in its field.
    const QList<QLineEdit*> amounts = page->findChildren<QLineEdit*>("priceAmount");
    QVERIFY(!amounts.isEmpty());
    typeText(amounts.first(), QStringLiteral("۱۲۵۰۰۰۰۰"));
    QCoreApplication::processEvents();
    for (const char* name : {"priceName", "priceAmount"})
        for (QLineEdit* field : page->findChildren<QLineEdit*>(QString::fromLatin1(name))) {
            if (!field->isVisible() || field->text().isEmpty()) continue;
            // The frame and the text's margins take about 16 pixels.
            const int needed = field->fontMetrics().horizontalAdvance(field->text()) + 16;
            QVERIFY2(field->width() >= needed, qPrintable(QStringLiteral("«%1» in %2 of %3").arg(field->text()).arg(field->width()).arg(needed)));
        }
    QWidget* save = page->findChild<QWidget*>("saveButton");
    QVERIFY(save);
    int chips = 0;
    for (const ShortcutHint* hint : page->findChildren<ShortcutHint*>())
        if (hint->isVisible() && hint->text().endsWith(QLatin1Char('S'))) {
            ++chips;
            QVERIFY2(save->isAncestorOf(hint), "the Ctrl+S chip stands apart from the save button");
        }
    // A phone has no keyboard shortcut chip.
    QCOMPARE(chips, width < 600 ? 0 : 1);
}

QTEST_MAIN(NewproductTest)
#include "NewproductTest.moc"
