// The cost method editor through its real widgets over books in a temporary
// folder: a new method and its first row, picking a product, small prices,
// the keyboard (Tab, Enter, selection), the summary with its percent, words
// and conversion, the name dialog, saving (also refused, and ending after
// its page went), and the leave question from the back button, from Escape
// and dismissed by a tap beside it.
#include "production/ui/CostMethod.h"
#include "production/ui/CostMethodList.h"

#include "core/Database.h"
#include "platform/Folders.h"
#include "platform/testing/FakeClock.h"
#include "rates/ExchangeRates.h"
#include "rates/ui/ExchangeRatesPage.h"
#include "storage/BooksStore.h"
#include "storage/StorageService.h"
#include "storage/testing/FakeServer.h"
#include "support/Await.h"
#include "support/BooksRun.h"
#include "support/ControlFits.h"
#include "support/Gallery.h"
#include "support/TypeText.h"
#include "widgets/AppBackButton.h"
#include "widgets/AppDialogWindow.h"
#include "widgets/AppFonts.h"
#include "widgets/AppTheme.h"
#include "widgets/EmptyStateCard.h"
#include "widgets/EscapeToBack.h"
#include "widgets/GlassToast.h"
#include "widgets/GridSearchPicker.h"
#include "widgets/IconBox.h"
#include "widgets/LedgerBadge.h"
#include "widgets/Navigator.h"
#include "widgets/SaveActionButton.h"
#include "widgets/TextBlock.h"

#include <QAbstractButton>
#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

namespace {

// Books in a temporary folder with a fabric sold by the metre (2,000 toman
// or 4 dollars a metre) and screws (50 toman), a still clock, and the
// program's frame: a page stack inside the frame by which Escape goes back.
class CmeScreens {
  public:
    static inline const QString kPhone = QStringLiteral("+989121234567");

    CmeScreens() : folders(tmp.path()) {
        Folders::install(&folders);
        BooksRun::registerControllers();
        open();
        window = std::make_unique<QWidget>();
        window->setLayoutDirection(Qt::RightToLeft);
        window->resize(1100, 820);
        auto* column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        nav = new Navigator;
        column->addWidget(new EscapeToBack(nav));
        nav->push(new QWidget);
        window->show();
    }
    ~CmeScreens() {
        if (GlassToast* toast = GlassToast::current()) delete toast;
        for (AppDialogWindow* dialog : dialogs()) delete dialog;
        BooksStore::onReadOnlyWrite = nullptr;
        window.reset();
        BooksRun::forget();
        server.reset();
        Folders::install(nullptr);
        AppTheme::setDarkMode(false);
    }
    void open() {
        await(Database::databaseInit(kPhone));
        const auto price = [](double amount, const char* currency, bool isDefault) {
            return Json::object({{"Name", "خرید"}, {"Amount", amount}, {"Currency", currency}, {"IsDefault", isDefault}});
        };
        const Json products = Json::array(
            {Json::object({{"Tag", "FAB"}, {"Name", "پارچه"}, {"Type", "product"}, {"Unit", "M"},
                           {"Description", "کتان"},
                           {"PurchasePrices", Json::array({price(2000, "IRT", true), price(4, "USD", false)})}}),
             Json::object({{"Tag", "SCR"}, {"Name", "پیچ"}, {"Type", "product"}, {"Unit", "PCS"},
                           {"PurchasePrices", Json::array({price(50, "IRT", true)})}})});
        QVERIFY(await(Database::productCTRL().write(QStringLiteral("ProductsList"), products)).isStored());
    }
    void useServer() {
        server = std::make_unique<FakeServer>();
        await(StorageService::saveConfig(StorageKind::postgres));
        BooksRun::forget();
        BooksRun::registerControllers();
        open();
    }
    static void refuseWrites() {
        dynamic_cast<PostgresBackend*>(Database::productionCTRL().store()->backend().get())->setReadOnly(true);
        BooksStore::onReadOnlyWrite = [](const QString&, const QString&) {};
    }
    static QList<AppDialogWindow*> dialogs() {
        QList<AppDialogWindow*> open;
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* dialog = qobject_cast<AppDialogWindow*>(widget); dialog && dialog->isVisible()) open.append(dialog);
        return open;
    }
    static AppDialogWindow* topDialog() {
        const QList<AppDialogWindow*> open = dialogs();
        return open.isEmpty() ? nullptr : open.back();
    }

    QTemporaryDir tmp;
    FixedFolders folders;
    FakeClock clock{QDateTime(QDate(2026, 3, 1), QTime(10, 0))};
    std::unique_ptr<FakeServer> server;
    std::unique_ptr<QWidget> window;
    Navigator* nav = nullptr;
};

void cmeSettle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

Json cmeRow(const char* tag, const char* name, const char* currency, double quantity, double price, bool enabled = true) {
    return Json::object({{"Tag", tag}, {"Name", name}, {"Enable", enabled}, {"Quantity", quantity}, {"Price", price},
                         {"Total", quantity * price}, {"Unit", "عدد"}, {"Sign", ""}, {"Currency", currency},
                         {"Ref", 1.0}, {"Prices", Json::object({{currency, Json::object({{"", price}})}})},
                         {"Units", Json::array({"عدد"})}, {"Signs", Json::array({""})},
                         {"Currencies", Json::array({currency})}, {"Note", ""}, {"ProductTag", "SCR"}});
}

Json cmeStoredMethod(Json rows, Json extra = Json::object()) {
    Json m = Json::object({{"Name", "کیف"}, {"Tag", "PRO_1"}, {"Lock", false}, {"CreateDate", 1000}, {"EditDate", 1000},
                           {"Items", std::move(rows)}, {"FinalCurrency", nullptr}, {"FinalRates", Json::object()},
                           {"AdjustPercent", 0.0}});
    for (const auto& [key, value] : extra.items()) m[key] = value;
    return m;
}

const Json& cmeMethods() { return Database::productionCTRL().get(QStringLiteral("MasterList")); }

QString cmeText(const QWidget* root, const char* name) {
    const auto* block = root ? root->findChild<TextBlock*>(QString::fromLatin1(name)) : nullptr;
    return block ? block->text() : QStringLiteral("<none>");
}

} // namespace

class CostMethodEditorTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { AppFonts::load(); }
    void init() { screens = std::make_unique<CmeScreens>(); }
    void cleanup() { screens.reset(); }

    void aNewMethodStartsSavedAndEmpty();
    void aRowWithoutAProductShowsItsFirstPartsOnly();
    void pickingAMetreProductFillsTheRow();
    void typedTextThatPicksNothingLeavesTheRow();
    void atPhoneWidthARowShowsEveryPart();
    void priceTexts_data();
    void priceTexts();
    void tabAndEnterMoveThroughTheRows();
    void theSummaryFollowsThePercentAndSaysNegativesInWords();
    void theConversionShowsTheBooksRateForEveryOtherCurrency();
    void aDeletedProductIsMarkedOnItsRowAndInTheTotalsThatCountIt();
    void theNameDialogTakesThreeCharactersTrimmed();
    void savingTwiceKeepsOneRecordInPlace();
    void leavingAsksFromTheBackButtonAndFromEscape_data();
    void leavingAsksFromTheBackButtonAndFromEscape();
    void aRefusedSaveStaysUnsavedAndStillAsks();
    void aPageThatGoesWhileItsSaveRunsLetsTheSaveEnd();
    void screenshots();

  private:
    std::unique_ptr<CmeScreens> screens;

    CostMethod* open(bool edit = false, const Json& record = Json::object()) {
        auto* page = new CostMethod(edit, record);
        screens->nav->push(page);
        screens->window->activateWindow();
        (void)QTest::qWaitForWindowActive(screens->window.get());
        cmeSettle();
        return page;
    }
    static QWidget* rowCard(const QWidget* page, int row) {
        return page->findChild<QWidget*>(QStringLiteral("row-%1").arg(row));
    }
    static QLineEdit* field(const QWidget* page, int row, const char* name) {
        QWidget* card = rowCard(page, row);
        return card ? card->findChild<QLineEdit*>(QString::fromLatin1(name)) : nullptr;
    }
    // Types a product's name into the row's picker and takes the first choice.
    static void pick(CostMethod* page, int row, const QString& name) {
        QLineEdit* component = field(page, row, "component");
        QVERIFY(component);
        component->setFocus();
        typeText(component, name);
        QTest::keyClick(component, Qt::Key_Down);
        QTest::keyClick(component, Qt::Key_Return);
        cmeSettle();
    }
    static void press(QWidget* root, const char* name) {
        auto* button = root->findChild<QAbstractButton*>(QString::fromLatin1(name));
        QVERIFY2(button, name);
        button->click();
        cmeSettle();
    }
    static void type(QLineEdit* edit, const QString& text) {
        QVERIFY(edit);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        typeText(edit, text);
        cmeSettle();
    }
    static QStringList figures(const CostMethod* page) {
        QStringList out;
        const QWidget* box = page->findChild<QWidget*>(QStringLiteral("figures"));
        for (const QWidget* figure : box->findChildren<QWidget*>(QRegularExpression(QStringLiteral("^figure-"))))
            if (figure->isVisibleTo(box))
                out << cmeText(figure, "amount") + u'|' + cmeText(figure, "currency") + u'|' + cmeText(figure, "words");
        return out;
    }
};

void CostMethodEditorTest::aNewMethodStartsSavedAndEmpty() {
    CostMethod* page = open();
    QVERIFY(page->findChild<QWidget*>(QStringLiteral("emptyState")));
    QVERIFY(!page->findChild<QWidget*>(QStringLiteral("summary"))->isVisible());
    QVERIFY(!page->saveButton()->isDirty());
    QCOMPARE(cmeText(page, "titleText"), QStringLiteral("نام محاسبه جدید"));
    // Leaving an unchanged new method asks nothing.
    page->findChild<AppBackButton*>()->click();
    cmeSettle();
    QVERIFY(CmeScreens::dialogs().isEmpty());
    QVERIFY(screens->nav->top() != page);

    page = open();
    page->findChild<EmptyStateCard*>(QStringLiteral("emptyState"))->actionButton()->click();
    cmeSettle();
    QVERIFY(page->saveButton()->isDirty());
    QVERIFY(rowCard(page, 0));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(field(page, 0, "component")));
}

void CostMethodEditorTest::aRowWithoutAProductShowsItsFirstPartsOnly() {
    CostMethod* page = open();
    page->addRow();
    cmeSettle();
    QWidget* card = rowCard(page, 0);
    QCOMPARE(cmeText(card, "position"), QStringLiteral("۱"));
    for (const char* name : {"component", "note", "quantity"}) QVERIFY2(field(page, 0, name), name);
    for (const char* name : {"price", "length"}) QVERIFY2(!field(page, 0, name), name);
    QVERIFY(!card->findChild<QComboBox*>(QStringLiteral("unit")));
    QVERIFY(!card->findChild<QPushButton*>(QStringLiteral("currency")));
    QCOMPARE(cmeText(card, "total"), QStringLiteral("۰"));
    QVERIFY(card->findChild<QAbstractButton*>(QStringLiteral("enable")));
    QVERIFY(card->findChild<QAbstractButton*>(QStringLiteral("deleteRow")));
    QCOMPARE(field(page, 0, "component")->placeholderText(), QStringLiteral("انتخاب قطعه/خدمات"));
    // A row without a currency adds nothing: no summary.
    type(field(page, 0, "quantity"), QStringLiteral("3"));
    QVERIFY(!page->findChild<QWidget*>(QStringLiteral("summary"))->isVisible());
}

void CostMethodEditorTest::pickingAMetreProductFillsTheRow() {
    CostMethod* page = open();
    page->addRow();
    cmeSettle();
    pick(page, 0, QStringLiteral("پارچه"));
    const Json& row = page->model().rows()[0];
    QVERIFY(row["ProductTag"] == "FAB");
    QWidget* card = rowCard(page, 0);
    auto* unit = card->findChild<QComboBox*>(QStringLiteral("unit"));
    QVERIFY(unit);
    QCOMPARE(unit->count(), 2);
    QCOMPARE(unit->itemText(0), QStringLiteral("متر"));
    QCOMPARE(unit->currentText(), QStringLiteral("متر"));
    QCOMPARE(field(page, 0, "length")->text(), QStringLiteral("1.0"));
    QCOMPARE(field(page, 0, "price")->text(), QStringLiteral("2,000"));
    QCOMPARE(field(page, 0, "note")->text(), QStringLiteral("کتان"));
    QCOMPARE(cmeText(card, "currencyName"), QStringLiteral("تومان ایران"));
    // The focus moves to the note, its whole text selected.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(field(page, 0, "note")));
    QTRY_COMPARE(field(page, 0, "note")->selectedText(), QStringLiteral("کتان"));

    // Two metres: 4,000; switching to centimetres keeps the measure.
    type(field(page, 0, "quantity"), QStringLiteral("۲"));
    QCOMPARE(cmeText(rowCard(page, 0), "total"), QStringLiteral("۴,۰۰۰"));
    unit = rowCard(page, 0)->findChild<QComboBox*>(QStringLiteral("unit"));
    unit->setCurrentIndex(1);
    Q_EMIT unit->activated(1);
    cmeSettle();
    QCOMPARE(field(page, 0, "length")->text(), QStringLiteral("100.0"));
    QCOMPARE(field(page, 0, "price")->text(), QStringLiteral("20"));

    // The currency dialog stays open and loads the dollar price.
    rowCard(page, 0)->findChild<QPushButton*>(QStringLiteral("currency"))->click();
    cmeSettle();
    AppDialogWindow* dialog = CmeScreens::topDialog();
    QVERIFY(dialog);
    dialog->findChild<QPushButton*>(QStringLiteral("currency-USD"))->click();
    cmeSettle();
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->findChild<QPushButton*>(QStringLiteral("currency-USD"))->property("chosen").toBool());
    QVERIFY(page->model().rows()[0]["Currency"] == "USD");
    // The dollar price of a centimetre, small but not 0.
    QCOMPARE(field(page, 0, "price")->text(), QStringLiteral("0.04"));
    dialog->findChild<QPushButton*>(QStringLiteral("close"))->click();
    QTRY_VERIFY(CmeScreens::dialogs().isEmpty());
}

void CostMethodEditorTest::typedTextThatPicksNothingLeavesTheRow() {
    CostMethod* page = open();
    page->addRow();
    cmeSettle();
    pick(page, 0, QStringLiteral("پیچ"));
    const Json before = page->model().rows()[0];
    QLineEdit* component = field(page, 0, "component");
    component->setFocus();
    component->selectAll();
    typeText(component, QStringLiteral("ناموجود"));
    QTest::keyClick(component, Qt::Key_Return);
    cmeSettle();
    QVERIFY(page->model().rows()[0] == before);
    QCOMPARE(field(page, 0, "component")->text(), QStringLiteral("پیچ"));
}

// At a phone's width a row's parts wrap inside its card: the count, the
// unit, the measure and the price stand in view, with no sideways scroll.
void CostMethodEditorTest::atPhoneWidthARowShowsEveryPart() {
    screens->window->resize(420, 800);
    CostMethod* page = open();
    page->addRow();
    cmeSettle();
    pick(page, 0, QStringLiteral("پارچه"));
    cmeSettle();
    QWidget* card = rowCard(page, 0);
    QVERIFY(card);
    const QStringList faults = ControlFits::faults(card);
    QVERIFY2(faults.isEmpty(), ControlFits::listed(faults));
    QList<QWidget*> parts;
    for (const char* name : {"component", "note", "quantity", "length", "price"}) parts << field(page, 0, name);
    parts << card->findChild<QComboBox*>(QStringLiteral("unit")) << card->findChild<QPushButton*>(QStringLiteral("currency"))
          << card->findChild<QWidget*>(QStringLiteral("total"));
    for (QWidget* part : parts) {
        QVERIFY(part);
        const QRect inCard(part->mapTo(card, QPoint(0, 0)), part->size());
        QVERIFY2(card->rect().contains(inCard), qPrintable(part->objectName()));
        QVERIFY2(part->visibleRegion().boundingRect().size() == part->size(), qPrintable(part->objectName()));
    }
}

void CostMethodEditorTest::priceTexts_data() {
    QTest::addColumn<double>("price");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("half a thousandth") << 0.005 << "0.005";
    QTest::newRow("below one, negative") << -0.25 << "-0.25";
    QTest::newRow("thousands") << 1234.5 << "1,234.5";
    QTest::newRow("whole") << 2000.0 << "2,000";
}

void CostMethodEditorTest::priceTexts() {
    QFETCH(double, price);
    QFETCH(QString, text);
    QCOMPARE(CostMethod::_priceText(price), text);
    // A stored small price shows whole in its field.
    if (price == 0.005) {
        CostMethod* page = open(true, cmeStoredMethod(Json::array({cmeRow("R1", "پیچ", "IRT", 1, price)})));
        QCOMPARE(field(page, 0, "price")->text(), text);
    }
}

void CostMethodEditorTest::tabAndEnterMoveThroughTheRows() {
    CostMethod* page = open(true, cmeStoredMethod(Json::array({cmeRow("R1", "پیچ", "IRT", 2, 50),
                                                              cmeRow("R2", "پیچ", "IRT", 1, 50)})));
    // Tab in the price of a row that is not the last moves on to the next row.
    QLineEdit* firstPrice = field(page, 0, "price");
    firstPrice->setFocus();
    QTest::keyClick(firstPrice, Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(field(page, 1, "component")));
    QCOMPARE(page->model().rows().size(), std::size_t(2));
    // Enter moves from field to field in the row.
    QLineEdit* note = field(page, 1, "note");
    note->setFocus();
    QTest::keyClick(note, Qt::Key_Return);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(field(page, 1, "quantity")));
    QTRY_COMPARE(field(page, 1, "quantity")->selectedText(), QStringLiteral("1.0"));
    // Shift+Tab in the last price goes back as usual.
    QLineEdit* lastPrice = field(page, 1, "price");
    lastPrice->setFocus();
    QTest::keyClick(lastPrice, Qt::Key_Backtab, Qt::ShiftModifier);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(field(page, 1, "quantity")));
    QCOMPARE(page->model().rows().size(), std::size_t(2));
    // Tab there adds a row and goes into its component field.
    lastPrice = field(page, 1, "price");
    lastPrice->setFocus();
    QTest::keyClick(lastPrice, Qt::Key_Tab);
    cmeSettle();
    QCOMPARE(page->model().rows().size(), std::size_t(3));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(field(page, 2, "component")));
    QVERIFY(page->saveButton()->isDirty());
}

void CostMethodEditorTest::theSummaryFollowsThePercentAndSaysNegativesInWords() {
    CostMethod* page = open(true, cmeStoredMethod(Json::array({cmeRow("R1", "پیچ", "IRT", 2, 500),
                                                              cmeRow("R2", "پیچ", "IRT", 1, 9, false)})));
    QVERIFY(page->findChild<QWidget*>(QStringLiteral("summary"))->isVisible());
    QCOMPARE(figures(page), QStringList{"۱,۰۰۰|تومان ایران|یک هزار تومان ایران"});
    QCOMPARE(page->findChild<LedgerBadge*>(QStringLiteral("quantityBadge"))->shownText(), QStringLiteral("تعداد: ۲"));
    QCOMPARE(page->findChild<LedgerBadge*>(QStringLiteral("countBadge"))->shownText(), QStringLiteral("۱ فعال از ۲"));
    QLineEdit* percent = page->findChild<QLineEdit*>(QStringLiteral("percent"));
    QCOMPARE(percent->text(), QString());
    type(percent, QStringLiteral("-10"));
    QCOMPARE(figures(page), QStringList{"۹۰۰|تومان ایران|نهصد تومان ایران"});
    QCOMPARE(page->findChild<IconBox*>(QStringLiteral("trend"))->glyph(), char32_t(0xE8E3));
    QCOMPARE(percent->property("tone").toInt(), -1);
    QVERIFY(page->saveButton()->isDirty());
    // A loss is said as one.
    type(percent, QStringLiteral("-150"));
    QCOMPARE(figures(page), QStringList{"\u200E-۵۰۰|تومان ایران|منفی پانصد تومان ایران"});
    type(percent, QStringLiteral("۲۰"));
    QCOMPARE(figures(page), QStringList{"۱,۲۰۰|تومان ایران|یک هزار و دویست تومان ایران"});
    QCOMPARE(percent->property("tone").toInt(), 1);
    // Enabling the second row counts its stored total.
    press(rowCard(page, 1), "enable");
    QCOMPARE(figures(page), QStringList{"۱,۲۱۰٫۸|تومان ایران|یک هزار و دویست و ده تومان ایران"});
}

void CostMethodEditorTest::theConversionShowsTheBooksRateForEveryOtherCurrency() {
    CostMethod* page = open(true, cmeStoredMethod(Json::array({cmeRow("R1", "پیچ", "IRT", 2, 50000),
                                                              cmeRow("R2", "پیچ", "USD", 1, 3)}),
                                                 {{"FinalRates", {{"EUR", 2.0}, {"IRT", -1.0}}}}));
    QVERIFY(!page->conversionOpen());
    QVERIFY(!page->findChild<QWidget*>(QStringLiteral("conversion"))->isVisible());
    press(page, "convert");
    QVERIFY(page->conversionOpen());
    auto* finalCurrency = page->findChild<QComboBox*>(QStringLiteral("finalCurrency"));
    QCOMPARE(finalCurrency->itemText(0), QStringLiteral("بدون تبدیل"));
    QCOMPARE(finalCurrency->count(), 22);
    const int usd = finalCurrency->findData(QStringLiteral("USD"));
    finalCurrency->setCurrentIndex(usd);
    Q_EMIT finalCurrency->activated(usd);
    cmeSettle();
    // One rate, for the toman: the books have none yet, so there is no total
    // and the page says where a rate is set. A rate kept in the record is not used.
    QWidget* rates = page->findChild<QWidget*>(QStringLiteral("rates"));
    QList<QLineEdit*> fields = rates->findChildren<QLineEdit*>();
    QCOMPARE(fields.size(), 1);
    QCOMPARE(fields[0]->objectName(), QStringLiteral("rate-IRT"));
    QVERIFY(fields[0]->isReadOnly());
    QCOMPARE(fields[0]->text(), QString());
    QCOMPARE(cmeText(rates->findChild<QWidget*>(QStringLiteral("rateBox-IRT")), "caption"),
             QStringLiteral("۱ دلار آمریکا = ؟ تومان ایران"));
    QCOMPARE(cmeText(rates, "ratesSource"), CostMethod::ratesSourceText());
    QVERIFY(page->findChild<TextBlock*>(QStringLiteral("finalWarning")));
    QVERIFY(page->findChild<TextBlock*>(QStringLiteral("finalWarning"))->text().contains(QStringLiteral("«نرخ ارز»")));
    QVERIFY(!page->findChild<QWidget*>(QStringLiteral("finalTotal")));

    // A rate set on the exchange-rates page shows at once, with the total it gives.
    QVERIFY(await(ExchangeRates::_rateCtrl()->setRate(QStringLiteral("USD"), 50'000)).isStored());
    cmeSettle();
    fields = rates->findChildren<QLineEdit*>();
    QCOMPARE(fields.size(), 1);
    QCOMPARE(fields[0]->text(), QStringLiteral("۵۰,۰۰۰"));
    QVERIFY(!page->findChild<TextBlock*>(QStringLiteral("finalWarning")));
    QCOMPARE(cmeText(page->findChild<QWidget*>(QStringLiteral("finalTotal")), "amount"), QStringLiteral("۵"));

    // The button beside the rates opens the page where they are set.
    press(rates, "openRates");
    QTRY_VERIFY(qobject_cast<ExchangeRatesPage*>(screens->nav->top()));
    screens->nav->pop();
    cmeSettle();
    QCOMPARE(screens->nav->top(), static_cast<QWidget*>(page));

    // No conversion: the rates and the total go, the section stays.
    finalCurrency->setCurrentIndex(0);
    Q_EMIT finalCurrency->activated(0);
    cmeSettle();
    QVERIFY(page->conversionOpen());
    QVERIFY(rates->findChildren<QLineEdit*>().isEmpty());
    QVERIFY(!page->findChild<QWidget*>(QStringLiteral("finalTotal")));

    // Saved with the final currency, it opens with the section open and the books' rate.
    finalCurrency->setCurrentIndex(usd);
    Q_EMIT finalCurrency->activated(usd);
    QVERIFY(await(page->save()));
    screens->nav->pop();
    cmeSettle();
    CostMethod* again = open(true, cmeMethods()[0]);
    QVERIFY(again->conversionOpen());
    QCOMPARE(again->findChild<QLineEdit*>(QStringLiteral("rate-IRT"))->text(), QStringLiteral("۵۰,۰۰۰"));
    // The opened list of currencies reads right to left, as the page does,
    // whatever the program's own direction.
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    auto* shownList = again->findChild<QComboBox*>(QStringLiteral("finalCurrency"));
    shownList->showPopup();
    QTRY_VERIFY(shownList->view()->isVisible());
    QCOMPARE(shownList->view()->layoutDirection(), Qt::RightToLeft);
    shownList->hidePopup();
}

// The screws deleted while the recipe is open: their row says so, and so do
// the dollar total and the converted total that still count them (a run
// refuses the recipe); the toman total is whole. The product back, the marks go.
void CostMethodEditorTest::aDeletedProductIsMarkedOnItsRowAndInTheTotalsThatCountIt() {
    Json fabric = cmeRow("R1", "پارچه", "IRT", 2, 500);
    fabric["ProductTag"] = "FAB";
    CostMethod* page = open(true, cmeStoredMethod(Json::array({fabric, cmeRow("R2", "پیچ", "USD", 1, 2)})));
    const auto figureOf = [page](const char* code) {
        return page->findChild<QWidget*>(QStringLiteral("figure-") + QLatin1String(code));
    };
    // What carries a mark, as drawn.
    const auto marked = [&] {
        const auto has = [](const QWidget* in, const char* mark) {
            return cmeText(in, mark) != QLatin1String("<none>");
        };
        return QStringList{has(rowCard(page, 0), "goneMark") ? "row 1" : "",
                           has(rowCard(page, 1), "goneMark") ? "row 2" : "",
                           has(figureOf("IRT"), "gone") ? "toman" : "", has(figureOf("USD"), "gone") ? "dollar" : ""};
    };
    QCOMPARE(marked(), (QStringList{"", "", "", ""}));
    const Json productsBefore = Database::productCTRL().get(QStringLiteral("ProductsList"));

    // Deleted, used by no document.
    QVERIFY(await(Database::productCTRL().write(QStringLiteral("ProductsList"), Json::array({productsBefore[0]})))
                .isStored());
    cmeSettle();
    QCOMPARE(marked(), (QStringList{"", "row 2", "", "dollar"}));
    QCOMPARE(cmeText(rowCard(page, 1), "goneMark"), CostMethodModel::goneRowText());
    QCOMPARE(rowCard(page, 1)->property("gone").toBool(), true);
    QCOMPARE(cmeText(figureOf("USD"), "gone"), CostMethodModel::goneTotalText({QStringLiteral("پیچ")}));
    QCOMPARE(figureOf("USD")->property("whole").toBool(), false);
    // The row keeps its price and total: nothing of the recipe changed.
    QCOMPARE(figures(page), (QStringList{"۱,۰۰۰|تومان ایران|یک هزار تومان ایران", "۲|دلار آمریکا|دو دلار آمریکا"}));
    QVERIFY(!page->saveButton()->isDirty());

    // Converted into toman, the final total counts the screws too.
    QVERIFY(await(ExchangeRates::_rateCtrl()->setRate(QStringLiteral("USD"), 50'000)).isStored());
    press(page, "convert");
    auto* finalCurrency = page->findChild<QComboBox*>(QStringLiteral("finalCurrency"));
    const int toman = finalCurrency->findData(QStringLiteral("IRT"));
    finalCurrency->setCurrentIndex(toman);
    Q_EMIT finalCurrency->activated(toman);
    cmeSettle();
    QWidget* finalTotal = page->findChild<QWidget*>(QStringLiteral("finalTotal"));
    QVERIFY(finalTotal);
    QCOMPARE(cmeText(finalTotal, "gone"), CostMethodModel::goneTotalText({QStringLiteral("پیچ")}));

    // The product back: no mark is left.
    QVERIFY(await(Database::productCTRL().write(QStringLiteral("ProductsList"), productsBefore)).isStored());
    cmeSettle();
    QCOMPARE(marked(), (QStringList{"", "", "", ""}));
    QCOMPARE(cmeText(page->findChild<QWidget*>(QStringLiteral("finalTotal")), "gone"), QStringLiteral("<none>"));
}

void CostMethodEditorTest::theNameDialogTakesThreeCharactersTrimmed() {
    CostMethod* page = open();
    press(page, "title");
    AppDialogWindow* dialog = CmeScreens::topDialog();
    QVERIFY(dialog);
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("name"));
    auto* apply = dialog->findChild<QPushButton*>(QStringLiteral("applyName"));
    name->setText(QStringLiteral("  اب  "));
    QVERIFY(!apply->isEnabled());
    QVERIFY(dialog->findChild<TextBlock*>(QStringLiteral("nameWarning"))->isVisible());
    QTest::keyClick(name, Qt::Key_Return);
    cmeSettle();
    QVERIFY(dialog->isVisible());
    name->setText(QStringLiteral("  ابر  "));
    QVERIFY(apply->isEnabled());
    QVERIFY(!dialog->findChild<TextBlock*>(QStringLiteral("nameWarning"))->isVisible());
    QTest::keyClick(name, Qt::Key_Return);
    QTRY_VERIFY(CmeScreens::dialogs().isEmpty());
    cmeSettle();
    QCOMPARE(page->model().name(), QStringLiteral("ابر"));
    QCOMPARE(cmeText(page, "titleText"), QStringLiteral("ابر"));
    QVERIFY(page->saveButton()->isDirty());
}

void CostMethodEditorTest::savingTwiceKeepsOneRecordInPlace() {
    QVERIFY(await(Database::productionCTRL().write(
                      QStringLiteral("MasterList"),
                      Json::array({cmeStoredMethod(Json::array(), {{"Tag", "PRO_0"}}),
                                   cmeStoredMethod(Json::array({cmeRow("R1", "پیچ", "IRT", 2, 50)}))})))
                .isStored());
    CostMethod* page = open(true, cmeMethods()[1]);
    type(field(page, 0, "quantity"), QStringLiteral("3"));
    QVERIFY(await(page->save()));
    QVERIFY(!page->saveButton()->isDirty());
    screens->clock.advanceMillis(60'000);
    type(field(page, 0, "quantity"), QStringLiteral("4"));
    // Ctrl+S saves too.
    QSignalSpy saved(page, &CostMethod::saveSettled);
    QTest::keyClick(field(page, 0, "quantity"), Qt::Key_S, Qt::ControlModifier);
    QTRY_COMPARE(saved.size(), 1);
    QCOMPARE(cmeMethods().size(), std::size_t(2));
    const Json& record = cmeMethods()[1];
    QVERIFY(record["Tag"] == "PRO_1");
    QVERIFY(record["CreateDate"] == 1000);
    QCOMPARE(record["EditDate"].get<qint64>(), qint64(screens->clock.nowMillis()));
    QVERIFY(record["Items"][0]["Total"] == 200.0);
    QVERIFY(*Database::productionCTRL().store()->read(QStringLiteral("MasterList")) == cmeMethods());
}

void CostMethodEditorTest::leavingAsksFromTheBackButtonAndFromEscape_data() {
    QTest::addColumn<bool>("escape");
    QTest::addColumn<QString>("answer"); // "confirm", "cancel" or "outside"
    QTest::addColumn<bool>("stays");
    QTest::addColumn<int>("storedQuantity");
    for (const bool escape : {false, true}) {
        const char* how = escape ? "escape, " : "back, ";
        QTest::newRow((QByteArray(how) + "save and leave").constData()) << escape << "confirm" << false << 5;
        QTest::newRow((QByteArray(how) + "leave without saving").constData()) << escape << "cancel" << false << 2;
        QTest::newRow((QByteArray(how) + "a tap beside it").constData()) << escape << "outside" << true << 2;
    }
}

void CostMethodEditorTest::leavingAsksFromTheBackButtonAndFromEscape() {
    QFETCH(bool, escape);
    QFETCH(QString, answer);
    QFETCH(bool, stays);
    QFETCH(int, storedQuantity);
    QVERIFY(await(Database::productionCTRL().write(
                      QStringLiteral("MasterList"), Json::array({cmeStoredMethod(Json::array({cmeRow("R1", "پیچ", "IRT", 2, 50)}))})))
                .isStored());
    screens->window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(screens->window.get()));
    CostMethod* page = open(true, cmeMethods()[0]);
    type(field(page, 0, "quantity"), QStringLiteral("5"));
    QVERIFY(cmeMethods()[0]["Items"][0]["Quantity"] == 2.0);
    QPointer<CostMethod> alive(page);
    if (escape)
        QTest::keyClick(field(page, 0, "quantity"), Qt::Key_Escape);
    else
        page->findChild<AppBackButton*>()->click();
    cmeSettle();
    AppDialogWindow* dialog = CmeScreens::topDialog();
    QVERIFY(dialog);
    QCOMPARE(screens->nav->top(), static_cast<QWidget*>(page));
    QCOMPARE(dialog->findChild<QPushButton*>(QStringLiteral("cancel"))->text(), QStringLiteral("خروج بدون ذخیره"));
    QSignalSpy settled(page, &CostMethod::leaveSettled);
    if (answer == QLatin1String("outside"))
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(3, 3));
    else
        dialog->findChild<QPushButton*>(answer)->click();
    QTRY_COMPARE(settled.size(), 1);
    cmeSettle();
    QCOMPARE(screens->nav->top() == page, stays);
    QCOMPARE(cmeMethods()[0]["Items"][0]["Quantity"].get<int>(), storedQuantity);
    if (stays) {
        // The edits are kept, and leaving still asks.
        QCOMPARE(field(page, 0, "quantity")->text(), QStringLiteral("5"));
        QVERIFY(page->saveButton()->isDirty());
    }
}

// The page goes (the window's pages rebuilt) while the books still write:
// the save ends and stores the change, touching nothing of the page.
void CostMethodEditorTest::aPageThatGoesWhileItsSaveRunsLetsTheSaveEnd() {
    screens->useServer();
    QVERIFY(await(Database::productionCTRL().write(
                      QStringLiteral("MasterList"), Json::array({cmeStoredMethod(Json::array({cmeRow("R1", "پیچ", "IRT", 2, 50)}))})))
                .isStored());
    QPointer<CostMethod> page = open(true, cmeMethods()[0]);
    type(field(page, 0, "quantity"), QStringLiteral("7"));
    page->save();
    delete page.data();
    await(StorageService::flush());
    cmeSettle();
    // On a loaded machine the save's last step may come a turn later.
    QTRY_COMPARE(cmeMethods()[0]["Items"][0]["Quantity"].get<double>(), 7.0);
}

void CostMethodEditorTest::aRefusedSaveStaysUnsavedAndStillAsks() {
    screens->useServer();
    QVERIFY(await(Database::productionCTRL().write(
                      QStringLiteral("MasterList"), Json::array({cmeStoredMethod(Json::array({cmeRow("R1", "پیچ", "IRT", 2, 50)}))})))
                .isStored());
    CostMethod* page = open(true, cmeMethods()[0]);
    CmeScreens::refuseWrites();
    type(field(page, 0, "quantity"), QStringLiteral("7"));
    QVERIFY(!await(page->save()));
    QVERIFY(page->saveButton()->isDirty());
    QTRY_VERIFY(GlassToast::current());
    QCOMPARE(GlassToast::current()->message(), WriteOutcome::readOnlyText());
    QVERIFY(cmeMethods()[0]["Items"][0]["Quantity"] == 2.0);
    // "Save and leave" keeps the page when the save is refused.
    page->findChild<AppBackButton*>()->click();
    cmeSettle();
    AppDialogWindow* dialog = CmeScreens::topDialog();
    QVERIFY(dialog);
    QSignalSpy settled(page, &CostMethod::leaveSettled);
    dialog->findChild<QPushButton*>(QStringLiteral("confirm"))->click();
    QTRY_COMPARE(settled.size(), 1);
    cmeSettle();
    QCOMPARE(screens->nav->top(), static_cast<QWidget*>(page));
    QVERIFY(page->saveButton()->isDirty());
}

void CostMethodEditorTest::screenshots() {
    QVERIFY(await(Database::productionCTRL().write(
                      QStringLiteral("MasterList"),
                      Json::array({cmeStoredMethod(Json::array({cmeRow("R1", "پیچ", "IRT", 24, 2500),
                                                                cmeRow("R2", "سگک", "USD", 2, 1.5),
                                                                cmeRow("R3", "چسب", "IRT", 1, 80000, false)}),
                                                   {{"FinalCurrency", "USD"}, {"FinalRates", {{"IRT", 60000.0}}},
                                                    {"AdjustPercent", 8.0}})})))
                .isStored());
    QStringList folders{Gallery::folder()};
    if (const QString extra = qEnvironmentVariable("TOVINEL_SCREENS_DIR"); !extra.isEmpty()) folders << extra;
    CostMethod* page = open(true, cmeMethods()[0]);
    QVERIFY(page->conversionOpen());
    page->addRow();
    cmeSettle();
    pick(page, 3, QStringLiteral("پارچه"));
    for (const bool dark : {false, true}) {
        AppTheme::setDarkMode(dark);
        cmeSettle();
        QTest::qWait(250);
        const QImage image = screens->window->grab().toImage();
        for (const QString& folder : folders)
            QVERIFY(image.save(folder + QStringLiteral("/cost-method-editor") +
                               (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"))));
    }
}

QTEST_MAIN(CostMethodEditorTest)
#include "CostMethodEditorTest.moc"
