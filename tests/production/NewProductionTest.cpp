// The new production page through its real widgets over books in a
// temporary folder: the empty state, the form's messages, a method deleted
// meanwhile, two warehouses, a blocked shortage, the expense dialog, a run
// end to end into the production list, and a run the books refused, which
// keeps the page with its inputs and expenses.
#include "production/ui/NewProduction.h"
#include "production/ui/ProductionList.h"

#include "accounts/AccountConfig.h"
#include "accounts/ui/AccountSearchMenu.h"
#include "core/Database.h"
#include "core/MainController.h"
#include "expenses/ExpenceCatalogue.h"
#include "platform/Folders.h"
#include "platform/testing/FakeClock.h"
#include "rates/ExchangeRates.h"
#include "storage/BooksStore.h"
#include "storage/StorageService.h"
#include "storage/testing/FakeServer.h"
#include "support/Await.h"
#include "support/BooksRun.h"
#include "support/ControlFits.h"
#include "support/ThemeContrast.h"
#include "support/TypeText.h"
#include "widgets/AppDialogWindow.h"
#include "widgets/AppFonts.h"
#include "widgets/AppTheme.h"
#include "widgets/ElementStyle.h"
#include "widgets/EmptyStateCard.h"
#include "widgets/GlassToast.h"
#include "widgets/HoldToCancelButton.h"
#include "widgets/JalaliDateField.h"
#include "widgets/Navigator.h"
#include "widgets/ReportLine.h"
#include "widgets/RoundedDropdownField.h"
#include "widgets/ShortcutLabel.h"
#include "widgets/TextBlock.h"

#include <QApplication>
#include <QCompleter>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

namespace {

const QString kNpPhone = QStringLiteral("+989121234567");

Json npProduct(const char* tag, const char* name, const char* unit, double base, Json extra = Json::object()) {
    Json p = Json::object({{"Tag", tag}, {"Name", name}, {"Type", "product"}, {"Unit", unit}, {"BaseStock", base},
                           {"Stock", base}, {"Exchange", Json::array()}});
    for (const auto& [key, value] : extra.items()) p[key] = value;
    return p;
}

Json npAccount(const char* tag, const char* name, double opening) {
    return Json::object({{"Tag", tag}, {"ID", 1}, {"Name", name}, {"Currency", "IRT"}, {"OpeningBalance", opening},
                         {"Movements", Json::array()}});
}

Json npRow(const char* productTag, const char* name, double quantity, double price) {
    return Json::object({{"Tag", std::string("ROW_") + productTag}, {"Name", name}, {"Enable", true},
                         {"Quantity", quantity}, {"Price", price}, {"Currency", "IRT"}, {"Unit", "عدد"},
                         {"Ref", 1.0}, {"ProductTag", productTag}});
}

// Three pieces of fabric at 1,000 and four screws at 50 for one table.
Json npMethod(const char* tag = "PRO_M", const char* name = "میز") {
    return Json::object({{"Name", name}, {"Tag", tag}, {"Lock", false},
                         {"Items", Json::array({npRow("FAB", "پارچه", 3, 1000), npRow("SCR", "پیچ", 4, 50)})},
                         {"FinalCurrency", nullptr}, {"FinalRates", Json::object()}, {"AdjustPercent", 0.0}});
}

} // namespace

// Books, a still clock and a window with a page stack.
class NpScreens {
  public:
    explicit NpScreens(bool withWarehouse = false) {
        Folders::install(&m_folders);
        BooksRun::registerControllers();
        await(Database::databaseInit(kNpPhone));
        seed(withWarehouse);
        window = std::make_unique<QWidget>();
        window->setLayoutDirection(Qt::RightToLeft);
        window->resize(1100, 860);
        auto* column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        nav = new Navigator;
        column->addWidget(nav);
        nav->push(new QWidget);
        window->show();
    }
    ~NpScreens() {
        if (GlassToast* toast = GlassToast::current()) delete toast;
        for (AppDialogWindow* dialog : dialogs()) delete dialog;
        AccountConfig::outflowPrompt() = nullptr;
        BooksStore::onReadOnlyWrite = nullptr;
        window.reset();
        BooksRun::forget();
        Database::hooks() = {};
        Folders::install(nullptr);
        server.reset();
        AppTheme::setDarkMode(false);
    }

    // The same books on the fake server.
    void useServer() {
        server = std::make_unique<FakeServer>();
        await(StorageService::saveConfig(StorageKind::postgres));
        BooksRun::forget();
        BooksRun::registerControllers();
        await(Database::databaseInit(kNpPhone));
        seed(false);
    }
    static void refuseProductionWrites() {
        dynamic_cast<FakePostgresBackend*>(Database::productionCTRL().store()->backend().get())->setReadOnly(true);
        BooksStore::onReadOnlyWrite = [](const QString&, const QString&) {};
    }

    void seed(bool withWarehouse) {
        const Json price = Json::array({Json::object({{"Name", "خرید"}, {"Amount", 0.0}, {"Currency", "IRT"}, {"IsDefault", true}})});
        QVERIFY(await(Database::productCTRL().write(
                          QStringLiteral("ProductsList"),
                          Json::array({npProduct("FAB", "پارچه", "PCS", 100), npProduct("SCR", "پیچ", "PCS", 50),
                                       npProduct("SRV", "برش", "PCS", 0, Json::object({{"Type", "service"}})),
                                       npProduct("OUT", "میز", "PCS", 0, Json::object({{"PurchasePrices", price}}))})))
                    .isStored());
        if (withWarehouse)
            QVERIFY(await(Database::productCTRL().write(
                              QStringLiteral("Warehouses"),
                              Json::array({Json::object({{"Tag", "WH2"}, {"Name", "انبار دوم"}, {"ID", 2}, {"IsActive", true}})})))
                        .isStored());
        QVERIFY(await(AccountConfig::banks().persist(Json::array({npAccount("B1", "ملت", 10'000'000)}))).isStored());
        QVERIFY(await(Database::productionCTRL().write(QStringLiteral("MasterList"), Json::array({npMethod()}))).isStored());
        category = await(ExpenceCatalogue::addCategory(QStringLiteral("سربار")));
        item = await(ExpenceCatalogue::addItem(category, QStringLiteral("برق")));
        await(ExpenceCatalogue::addItem(category, QStringLiteral("حمل")));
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
    static const Json& runs() { return Database::productionCTRL().get(QStringLiteral("ProductionsList")); }
    static const Json& expences() { return Database::expenceCTRL().get(QStringLiteral("ExpencesList")); }
    static void allowNegativeStock(bool on) {
        QVERIFY(await(Database::mainCTRL().writeSetting(QStringLiteral("allowNegativeStock"), on)).isStored());
    }

    FakeClock clock{QDateTime(QDate(2026, 3, 1), QTime(10, 0))};
    std::unique_ptr<FakeServer> server;
    std::unique_ptr<QWidget> window;
    Navigator* nav = nullptr;
    QString category;
    QString item;

  private:
    QTemporaryDir m_tmp;
    FixedFolders m_folders{m_tmp.path()};
};

class NewProductionTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { AppFonts::load(); }
    void cleanup() { screens.reset(); }

    void withoutAMethodTheBodyIsTheEmptyStateAndCtrlSOnlyTries();
    void theFormSaysWhatIsMissingAndFollowsAMethodDeletedMeanwhile();
    void aMethodWithoutCostsShowsADashAgainstZero();
    void anotherMaterialsWarehouseRecomputesStockAndShortage();
    void aShortageBlocksTheRunUnlessNegativeStockIsAllowed();
    void aDeletedMaterialOrAMissingRateBlocksTheRunAndSaysWhy_data();
    void aDeletedMaterialOrAMissingRateBlocksTheRunAndSaysWhy();
    void theExpenseDialogChecksItsFieldsAndTakesPersianDigits();
    void aRemovedPendingExpenseIsNotRecorded();
    void aRunEndToEndClosesThePageAndShowsItsCard();
    void aRefusedRunKeepsThePageAndItsExpences();
    void aShortageFitsEveryWidth_data();
    void aShortageFitsEveryWidth();
    void anOpenFormFollowsTheThemeSwitch();
    void picturesForTheDocs();

  private:
    std::unique_ptr<NpScreens> screens;

    NewProduction* open() {
        auto* page = new NewProduction;
        screens->nav->push(page);
        settle();
        return page;
    }
    static void settle();
    static void settleNow() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // A part of the page as drawn now (what a redraw replaced is gone first).
    static QWidget* part(const QWidget* page, const char* name) {
        settle();
        return page->findChild<QWidget*>(QString::fromLatin1(name));
    }
    static QString message(const NewProduction* page) { return page->whatMessage().value_or(QString()); }
    // The produce button's fill beside its label, and its label's colour, as drawn.
    static QColor produceFillShown(QPushButton* button) {
        const QImage shot = button->grab().toImage();
        return shot.pixelColor(6, shot.height() / 2);
    }
    static QColor produceLabelShown(QPushButton* button) { return button->findChild<ShortcutLabel*>()->textColour(); }
    static QString textOf(const QWidget* in, const char* name) {
        settle();
        const auto* block = in->findChild<TextBlock*>(QString::fromLatin1(name));
        return block && block->isVisibleTo(in->window()) ? block->text() : QString();
    }
    static bool pick(RoundedDropdownField* field, const QString& label) {
        if (!field) return false;
        field->openMenu();
        QListWidget* list = field->menuList();
        if (!list) return false;
        for (int row = 0; row < list->count(); ++row)
            if (list->item(row)->text() == label) {
                Q_EMIT list->activated(list->model()->index(row, 0));
                settle();
                return true;
            }
        return false;
    }
    static QWidget* expenceForm() {
        AppDialogWindow* dialog = NpScreens::topDialog();
        return dialog ? dialog->findChild<QWidget*>(QStringLiteral("production-expence-form")) : nullptr;
    }
    static void pressInDialog(const char* button) {
        AppDialogWindow* dialog = NpScreens::topDialog();
        QVERIFY(dialog);
        auto* press = dialog->findChild<QPushButton*>(QString::fromLatin1(button));
        QVERIFY(press);
        press->click();
        settle();
    }
    // Fills the expense dialog and adds the expense.
    void addExpence(NewProduction* page, const QString& item, const QString& amount) {
        page->addExpence();
        QTRY_VERIFY(expenceForm());
        QWidget* form = expenceForm();
        QVERIFY(pick(form->findChild<RoundedDropdownField*>(QStringLiteral("production-expence-item")), item));
        auto* field = form->findChild<QLineEdit*>(QStringLiteral("production-expence-amount"));
        field->setFocus();
        typeText(field, amount);
        auto* menu = form->findChild<AccountSearchMenu*>(QStringLiteral("production-expence-account"));
        Q_EMIT menu->completer()->activated(menu->entries().first());
        settle();
        pressInDialog("add");
        QTRY_VERIFY(!expenceForm());
        settle();
    }
};

void NewProductionTest::withoutAMethodTheBodyIsTheEmptyStateAndCtrlSOnlyTries() {
    screens = std::make_unique<NpScreens>();
    QVERIFY(await(Database::productionCTRL().write(QStringLiteral("MasterList"), Json::array())).isStored());
    NewProduction* page = open();
    QVERIFY(page->showsEmptyState());
    auto* empty = page->findChild<EmptyStateCard*>(QStringLiteral("emptyState"));
    QCOMPARE(empty->titleLabel()->text(), QStringLiteral("ابتدا یک الگوی محاسبه بسازید"));
    QTest::keyClick(page->multiplierField(), Qt::Key_S, Qt::ControlModifier);
    settle();
    QVERIFY(page->runner().tried());
    QVERIFY(NpScreens::runs().empty());
    QCOMPARE(GlassToast::current(), nullptr);
    // Its action leaves the page.
    empty->actionButton()->click();
    settle();
    QVERIFY(screens->nav->top() != page);
}

void NewProductionTest::theFormSaysWhatIsMissingAndFollowsAMethodDeletedMeanwhile() {
    screens = std::make_unique<NpScreens>();
    NewProduction* page = open();
    QVERIFY(!page->showsEmptyState());
    QCOMPARE(message(page), QString());
    QCOMPARE(textOf(page, "componentsNote"),
             QStringLiteral("ابتدا یک الگوی محاسبه انتخاب کنید تا اجزای مصرفی اینجا نشان داده شود."));
    QCOMPARE(textOf(page, "previewUnitCost"), QStringLiteral("—"));
    await(page->produce());
    QCOMPARE(message(page), QStringLiteral("الگوی محاسبه را انتخاب کنید"));
    QVERIFY(pick(page->methodMenu(), QStringLiteral("میز")));
    QCOMPARE(message(page), QStringLiteral("محصول خروجی را انتخاب کنید"));
    // Only products that keep stock are offered.
    page->productMenu()->openMenu();
    QStringList offered;
    for (int row = 0; row < page->productMenu()->menuList()->count(); ++row)
        offered << page->productMenu()->menuList()->item(row)->text();
    QCOMPARE(offered, (QStringList{"پارچه", "پیچ", "میز"}));
    QVERIFY(pick(page->productMenu(), QStringLiteral("میز")));
    page->multiplierField()->setText(QStringLiteral("0"));
    QCOMPARE(message(page), QStringLiteral("تعداد تولید نامعتبر است"));
    page->multiplierField()->setText(QStringLiteral("۲"));
    QCOMPARE(message(page), QString());
    QCOMPARE(part(page, "section-4")->isVisibleTo(page), true);
    // Figures follow the typed count at once, in Persian digits.
    QCOMPARE(textOf(page, "previewCount"), QStringLiteral("۲ ×"));
    QCOMPARE(textOf(page, "unitCost"), QStringLiteral("۳,۲۰۰"));
    QVERIFY(NpScreens::runs().empty());

    // Another computer deletes the method.
    QVERIFY(await(Database::productionCTRL().write(QStringLiteral("MasterList"), Json::array({npMethod("PRO_X", "صندلی")})))
                .isStored());
    settle();
    QVERIFY(!page->methodMenu()->value().isValid());
    QVERIFY(!part(page, "section-4")->isVisibleTo(page));
    QCOMPARE(textOf(page, "componentsNote"),
             QStringLiteral("ابتدا یک الگوی محاسبه انتخاب کنید تا اجزای مصرفی اینجا نشان داده شود."));
    QCOMPARE(message(page), QStringLiteral("الگوی محاسبه را انتخاب کنید"));
}

void NewProductionTest::aMethodWithoutCostsShowsADashAgainstZero() {
    screens = std::make_unique<NpScreens>();
    Json free = npMethod("PRO_F", "رایگان");
    free["Items"] = Json::array({npRow("SRV", "برش", 1, 0)});
    Json disabled = npMethod("PRO_D", "خاموش");
    for (Json& row : disabled["Items"]) row["Enable"] = false;
    QVERIFY(await(Database::productionCTRL().write(QStringLiteral("MasterList"), Json::array({free, disabled}))).isStored());
    NewProduction* page = open();
    page->chooseMethod(QStringLiteral("PRO_F"));
    page->chooseProduct(QStringLiteral("OUT"));
    QCOMPARE(textOf(page, "previewUnitCost"), QStringLiteral("—"));
    QCOMPARE(textOf(page, "unitCost"), QStringLiteral("۰"));
    // A service row costs, consumes nothing and is never short.
    QCOMPARE(textOf(part(page, "component-0"), "status"),
             QStringLiteral("بدون موجودی (فقط هزینه)"));
    QCOMPARE(textOf(part(page, "component-0"), "stock"), QStringLiteral("—"));
    page->chooseMethod(QStringLiteral("PRO_D"));
    QCOMPARE(textOf(page, "componentsNote"), QStringLiteral("این پروفایل جزئی ندارد؛ فقط هزینه‌های تولید در بها لحاظ می‌شود."));
}

void NewProductionTest::anotherMaterialsWarehouseRecomputesStockAndShortage() {
    screens = std::make_unique<NpScreens>(true);
    NewProduction* page = open();
    QVERIFY(page->materialsMenu());
    QVERIFY(page->outputMenu());
    page->chooseMethod(QStringLiteral("PRO_M"));
    page->chooseProduct(QStringLiteral("OUT"));
    QWidget* fabric = part(page, "component-0");
    QCOMPARE(textOf(fabric, "stock"), QStringLiteral("۱۰۰"));
    QCOMPARE(fabric->property("shortage").toBool(), false);
    QVERIFY(pick(page->materialsMenu(), QStringLiteral("انبار دوم")));
    QCOMPARE(page->runner().materialsWarehouse, QStringLiteral("WH2"));
    fabric = part(page, "component-0");
    QCOMPARE(textOf(fabric, "stock"), QStringLiteral("۰"));
    QCOMPARE(fabric->property("shortage").toBool(), true);
    QCOMPARE(textOf(fabric, "status"), QStringLiteral("کمبود موجودی"));

    // One warehouse: the pair is gone.
    QVERIFY(await(Database::productCTRL().write(QStringLiteral("Warehouses"), Json::array())).isStored());
    settle();
    QCOMPARE(page->materialsMenu(), nullptr);
}

void NewProductionTest::aShortageBlocksTheRunUnlessNegativeStockIsAllowed() {
    screens = std::make_unique<NpScreens>();
    NewProduction* page = open();
    page->chooseMethod(QStringLiteral("PRO_M"));
    page->chooseProduct(QStringLiteral("OUT"));
    page->multiplierField()->setText(QStringLiteral("40"));
    QVERIFY(page->blocked());
    QVERIFY(!page->produceButton()->isEnabled());
    QVERIFY(part(page, "blockedLine")->isVisibleTo(page));
    QVERIFY(part(page, "previewShortage"));
    // It looks and reads disabled, and says why.
    QVERIFY(produceFillShown(page->produceButton()) != NewProduction::produceFill());
    QVERIFY(produceLabelShown(page->produceButton()).alpha() < 255);
    QCOMPARE(page->blockedReason(), ProductionRunner::shortageBlockedText());
    QCOMPARE(page->produceButton()->toolTip(), ProductionRunner::shortageBlockedText());
    QCOMPARE(page->produceButton()->accessibleDescription(), ProductionRunner::shortageBlockedText());
    QCOMPARE(textOf(page, "blocked"), ProductionRunner::shortageBlockedText());
    // The shortcut still reaches the run, which says why.
    QTest::keyClick(page->multiplierField(), Qt::Key_S, Qt::ControlModifier);
    QTRY_VERIFY(GlassToast::current());
    QCOMPARE(GlassToast::current()->caption(), QStringLiteral("کمبود موجودی"));
    QCOMPARE(GlassToast::current()->message(), ProductionRunner::shortageText());
    QVERIFY(NpScreens::runs().empty());

    NpScreens::allowNegativeStock(true);
    settle();
    QVERIFY(!page->blocked());
    QVERIFY(page->produceButton()->isEnabled());
    QVERIFY(!part(page, "blockedLine")->isVisibleTo(page));
    QCOMPARE(produceFillShown(page->produceButton()), NewProduction::produceFill());
    QCOMPARE(produceLabelShown(page->produceButton()).alpha(), 255);
    QVERIFY(page->produceButton()->toolTip().isEmpty());
    page->produceButton()->click();
    QTRY_VERIFY(NpScreens::topDialog());
    QVERIFY(!page->produceButton()->isEnabled());
    pressInDialog("cancel");
    QTRY_VERIFY(page->produceButton()->isEnabled());
    QVERIFY(NpScreens::runs().empty());
    QCOMPARE(screens->nav->top(), page);
}

void NewProductionTest::aDeletedMaterialOrAMissingRateBlocksTheRunAndSaysWhy_data() {
    QTest::addColumn<bool>("deleted");
    QTest::newRow("the screws deleted") << true;
    QTest::newRow("the screws in dollars, without a rate") << false;
}

// As a shortage does: the button off with the reason on the bar, the row and
// the figures saying what they lack; put right, the run can go.
void NewProductionTest::aDeletedMaterialOrAMissingRateBlocksTheRunAndSaysWhy() {
    QFETCH(bool, deleted);
    screens = std::make_unique<NpScreens>();
    const Json productsBefore = Database::productCTRL().get(QStringLiteral("ProductsList"));
    if (deleted) {
        Json list = productsBefore;
        list.erase(list.begin() + 1); // the screws, used by no document
        QVERIFY(await(Database::productCTRL().write(QStringLiteral("ProductsList"), list)).isStored());
    } else {
        Json m = npMethod();
        m["Items"][1]["Currency"] = "USD";
        QVERIFY(await(Database::productionCTRL().write(QStringLiteral("MasterList"), Json::array({m}))).isStored());
    }
    NewProduction* page = open();
    page->chooseMethod(QStringLiteral("PRO_M"));
    page->chooseProduct(QStringLiteral("OUT"));
    const QString screws = QStringLiteral("پیچ");
    const QString reason = deleted ? ProductionRunner::missingMaterialBlockedText(screws)
                                   : ProductionRunner::missingRateBlockedText(QStringLiteral("USD"));
    QVERIFY(page->blocked());
    QVERIFY(!page->produceButton()->isEnabled());
    QVERIFY(part(page, "blockedLine")->isVisibleTo(page));
    QCOMPARE(textOf(page, "blocked"), reason);
    QCOMPARE(page->produceButton()->toolTip(), reason);
    QCOMPARE(page->produceButton()->accessibleDescription(), reason);
    QCOMPARE(textOf(part(page, "component-1"), "status"),
             deleted ? CostMethodModel::goneRowText()
                     : QStringLiteral("نرخ «دلار آمریکا» ثبت نشده؛ بهای این ردیف در جمع نیست"));
    // The components' figure and the total are marked, not shown as whole.
    const QString gap = deleted ? ProductionRunner::materialGapText(screws)
                                : ProductionRunner::rateGapText(QStringLiteral("USD"));
    for (const char* name : {"componentsCost", "totalCost"}) {
        auto* line = qobject_cast<ReportLine*>(part(page, name));
        QVERIFY2(line, name);
        QCOMPARE(line->property("whole").toBool(), false);
        QVERIFY2(line->detailText(), name);
        QCOMPARE(line->detailText()->text(), gap);
    }
    QCOMPARE(qobject_cast<ReportLine*>(part(page, "expencesCost"))->detailText(), nullptr);
    QCOMPARE(textOf(page, "unitCost"), QStringLiteral("—"));
    // The header's figure too: no unit cost short of the lines left out.
    QCOMPARE(textOf(page, "previewUnitCost"), QStringLiteral("—"));
    QCOMPARE(textOf(page, "previewIncomplete"), QStringLiteral("ناقص"));
    // The shortcut still reaches the run, which refuses saying why.
    QTest::keyClick(page->multiplierField(), Qt::Key_S, Qt::ControlModifier);
    QTRY_VERIFY(GlassToast::current());
    QCOMPARE(GlassToast::current()->message(), deleted ? ProductionRunner::missingMaterialText(screws)
                                                       : ProductionRunner::missingRateText(QStringLiteral("USD")));
    QVERIFY(NpScreens::runs().empty());

    // The product back, or a rate on the exchange-rates page: the run can go.
    if (deleted)
        QVERIFY(await(Database::productCTRL().write(QStringLiteral("ProductsList"), productsBefore)).isStored());
    else
        QVERIFY(await(ExchangeRates::_rateCtrl()->setRate(QStringLiteral("USD"), 50'000)).isStored());
    settle();
    QVERIFY(!page->blocked());
    QVERIFY(page->produceButton()->isEnabled());
    QVERIFY(!part(page, "blockedLine")->isVisibleTo(page));
    QVERIFY(page->produceButton()->toolTip().isEmpty());
    QCOMPARE(qobject_cast<ReportLine*>(part(page, "totalCost"))->property("whole").toBool(), true);
    QCOMPARE(textOf(part(page, "component-1"), "status"), QStringLiteral("از انبار کسر می‌شود"));
    QVERIFY(textOf(page, "previewUnitCost") != QStringLiteral("—"));
    QVERIFY(!part(page, "previewIncomplete"));
}

void NewProductionTest::theExpenseDialogChecksItsFieldsAndTakesPersianDigits() {
    screens = std::make_unique<NpScreens>();
    NewProduction* page = open();
    page->addExpence();
    QTRY_VERIFY(expenceForm());
    QWidget* form = expenceForm();
    auto shown = [&form] { return textOf(form, "production-expence-message"); };
    QCOMPARE(shown(), QString());
    pressInDialog("add");
    QVERIFY(expenceForm());
    QCOMPARE(shown(), QStringLiteral("نوع هزینه را انتخاب کنید"));
    QVERIFY(pick(form->findChild<RoundedDropdownField*>(QStringLiteral("production-expence-item")), QStringLiteral("برق")));
    QCOMPARE(shown(), QStringLiteral("مبلغ را وارد کنید"));
    auto* amount = form->findChild<QLineEdit*>(QStringLiteral("production-expence-amount"));
    amount->setFocus();
    typeText(amount, QStringLiteral("۱۲۵۰۰"));
    QCOMPARE(amount->text(), QStringLiteral("12,500"));
    QCOMPARE(shown(), QStringLiteral("منبع پرداخت (بانک یا صندوق) را انتخاب کنید"));
    QCOMPARE(textOf(form, "unitNote"), QStringLiteral("واحد پول از حساب انتخاب‌شده گرفته می‌شود"));
    auto* menu = form->findChild<AccountSearchMenu*>(QStringLiteral("production-expence-account"));
    Q_EMIT menu->completer()->activated(menu->entries().first());
    settle();
    QCOMPARE(shown(), QString());
    QCOMPARE(textOf(form, "production-expence-unit"), QStringLiteral("تومان ایران"));
    pressInDialog("add");
    QTRY_VERIFY(!expenceForm());
    settle();
    QCOMPARE(page->runner().pendingExpences.size(), std::size_t(1));
    const Json& pending = page->runner().pendingExpences[0];
    QCOMPARE(pending["ItemName"].get<std::string>(), std::string("برق"));
    QCOMPARE(pending["Amount"].get<double>(), 12500.0);
    QCOMPARE(pending["SourceKind"].get<std::string>(), std::string("bank"));
    QCOMPARE(textOf(part(page, "pending-0"), "title"), QStringLiteral("سربار — برق"));

    // A category change clears the chosen item.
    QVERIFY(await(ExpenceCatalogue::addCategory(QStringLiteral("اجاره"))).size() > 0);
    page->addExpence();
    QTRY_VERIFY(expenceForm());
    form = expenceForm();
    QVERIFY(pick(form->findChild<RoundedDropdownField*>(QStringLiteral("production-expence-item")), QStringLiteral("حمل")));
    QVERIFY(pick(form->findChild<RoundedDropdownField*>(QStringLiteral("production-expence-category")), QStringLiteral("اجاره")));
    QCOMPARE(form->findChild<RoundedDropdownField*>(QStringLiteral("production-expence-item"))->value(), QVariant());
    pressInDialog("add");
    QCOMPARE(shown(), QStringLiteral("نوع هزینه را انتخاب کنید"));
    pressInDialog("cancel");
    QTRY_VERIFY(!expenceForm());
    QCOMPARE(page->runner().pendingExpences.size(), std::size_t(1));

    // Without a catalogue the dialog does not open.
    QVERIFY(await(Database::expenceCTRL().write(QStringLiteral("ExpencesGroups"), Json::object())).isStored());
    await(page->addExpence());
    QVERIFY(!expenceForm());
    QCOMPARE(GlassToast::current()->caption(), QStringLiteral("هزینه‌ای تعریف نشده"));
}

void NewProductionTest::aRemovedPendingExpenseIsNotRecorded() {
    screens = std::make_unique<NpScreens>();
    NewProduction* page = open();
    page->chooseMethod(QStringLiteral("PRO_M"));
    page->chooseProduct(QStringLiteral("OUT"));
    addExpence(page, QStringLiteral("برق"), QStringLiteral("100"));
    addExpence(page, QStringLiteral("حمل"), QStringLiteral("250"));
    QCOMPARE(page->runner().pendingExpences.size(), std::size_t(2));
    QCOMPARE(textOf(page, "previewUnitCost"), QStringLiteral("۳,۵۵۰"));
    part(page, "pending-0")->findChild<QAbstractButton*>(QStringLiteral("remove"))->click();
    settle();
    QCOMPARE(page->runner().pendingExpences.size(), std::size_t(1));
    await(page->produce());
    QCOMPARE(NpScreens::expences().size(), std::size_t(1));
    QCOMPARE(NpScreens::expences()[0]["ItemName"].get<std::string>(), std::string("حمل"));
}

void NewProductionTest::aRunEndToEndClosesThePageAndShowsItsCard() {
    screens = std::make_unique<NpScreens>();
    auto* list = new ProductionList;
    screens->nav->push(list);
    settle();
    QVERIFY(list->findChild<QWidget*>(QStringLiteral("emptyState")));
    list->openNew();
    settle();
    auto* page = qobject_cast<NewProduction*>(screens->nav->top());
    QVERIFY(page);
    page->chooseMethod(QStringLiteral("PRO_M"));
    page->chooseProduct(QStringLiteral("OUT"));
    page->multiplierField()->setText(QStringLiteral("3"));
    QTest::keyClick(page->multiplierField(), Qt::Key_S, Qt::ControlModifier);
    QTRY_COMPARE(screens->nav->top(), static_cast<QWidget*>(list));
    QVERIFY(GlassToast::current());
    QCOMPARE(GlassToast::current()->caption(), QStringLiteral("تولید شد"));
    QCOMPARE(GlassToast::current()->message(), QStringLiteral("3 عدد میز تولید شد"));
    settle();
    QCOMPARE(list->cards().size(), 1);
    QCOMPARE(NpScreens::runs().size(), std::size_t(1));
    QCOMPARE(NpScreens::runs()[0]["Multiplier"].get<double>(), 3.0);
}

void NewProductionTest::aRefusedRunKeepsThePageAndItsExpences() {
    screens = std::make_unique<NpScreens>();
    screens->useServer();
    NewProduction* page = open();
    page->chooseMethod(QStringLiteral("PRO_M"));
    page->chooseProduct(QStringLiteral("OUT"));
    addExpence(page, QStringLiteral("برق"), QStringLiteral("100"));
    NpScreens::refuseProductionWrites();
    page->multiplierField()->setText(QStringLiteral("2"));
    await(page->produce());
    settle();
    QCOMPARE(screens->nav->top(), page);
    QVERIFY(GlassToast::current());
    QVERIFY(GlassToast::current()->caption() != ProductionRunner::producedCaption());
    QCOMPARE(GlassToast::current()->icon(), GlassToast::kindIcon(GlassToastKind::error));
    QCOMPARE(page->runner().pendingExpences.size(), std::size_t(1));
    QCOMPARE(page->multiplierField()->text(), QStringLiteral("2"));
    QCOMPARE(page->runner().costMethodTag, QStringLiteral("PRO_M"));
    QVERIFY(page->produceButton()->isEnabled());
    QVERIFY(NpScreens::runs().empty());
    QVERIFY(NpScreens::expences().empty());
}

void NewProductionTest::aShortageFitsEveryWidth_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("dark");
    for (const int width : {1280, 1024, 420})
        for (const bool dark : {false, true})
            QTest::addRow("%d-%s", width, dark ? "dark" : "light") << width << dark;
}

// A blocked run at every width: no horizontal scroll, the cancel button's
// whole label, the shortage line whole, each amount used with its unit.
void NewProductionTest::aShortageFitsEveryWidth() {
    QFETCH(int, width);
    QFETCH(bool, dark);
    screens = std::make_unique<NpScreens>();
    AppTheme::setDarkMode(dark);
    screens->window->resize(width, 800);
    NewProduction* page = open();
    page->chooseMethod(QStringLiteral("PRO_M"));
    page->chooseProduct(QStringLiteral("OUT"));
    page->multiplierField()->setText(QStringLiteral("40"));
    settle();
    QVERIFY(page->blocked());
    QCOMPARE(ControlFits::faults(page), QStringList());
    QCOMPARE(TextFits::cutTexts(page), QStringList());
    QCOMPARE(page->cancelButton()->label(),
             width < 600 ? QStringLiteral("انصراف") : QStringLiteral("انصراف (نگه دارید)"));
    QVERIFY(page->cancelButton()->width() >= page->cancelButton()->sizeHint().width());
    QStringList units;
    for (QWidget* cell : page->findChildren<QWidget*>(QStringLiteral("useCell"))) {
        auto* unit = cell->findChild<TextBlock*>(QStringLiteral("useUnit"));
        units << (unit && unit->isVisibleTo(page) ? unit->text() : QStringLiteral("<none>"));
    }
    QCOMPARE(units, (QStringList{QStringLiteral("عدد"), QStringLiteral("عدد")}));
}

// Opened in the light theme and switched to the dark one (and back), the
// form's sections take the surface of the theme in force, their numbers,
// the add-expense button and the cancel button the accent of that theme,
// and each text reads on what is painted behind it.
void NewProductionTest::anOpenFormFollowsTheThemeSwitch() {
    screens = std::make_unique<NpScreens>();
    screens->window->resize(1240, 900);
    NewProduction* page = open();
    page->chooseMethod(QStringLiteral("PRO_M"));
    page->chooseProduct(QStringLiteral("OUT"));
    settle();
    for (const bool dark : {true, false}) {
        AppTheme::setDarkMode(dark);
        settle();
        for (const char* name : {"section-1", "section-2", "section-3", "section-4"}) {
            auto* section = page->findChild<QWidget*>(QString::fromLatin1(name));
            QVERIFY(section);
            QCOMPARE(ThemeContrast::paintedAt(section, QPoint(section->width() / 2, 4)).name(),
                     AppTheme::current().surface().name());
            QCOMPARE(section->findChild<TextBlock*>(QStringLiteral("number"))->styleSheet(),
                     QStringLiteral("background: %1; border-radius: 12px;")
                         .arg(ElementStyle::hexWithAlpha(NewProduction::accent(), 40)));
        }
        QCOMPARE(ThemeContrast::faultsOf(page), QStringList());
        QCOMPARE(page->cancelButton()->colour(), NewProduction::accent());
    }
}

void NewProductionTest::picturesForTheDocs() {
    screens = std::make_unique<NpScreens>();
    QStringList folders{QCoreApplication::applicationDirPath() + QStringLiteral("/gallery")};
    QDir().mkpath(folders.first());
    if (const QString extra = qEnvironmentVariable("TOVINEL_SCREENS_DIR"); !extra.isEmpty()) folders << extra;
    screens->window->resize(1240, 900);
    NewProduction* page = open();
    page->chooseMethod(QStringLiteral("PRO_M"));
    page->chooseProduct(QStringLiteral("OUT"));
    page->multiplierField()->setText(QStringLiteral("40"));
    addExpence(page, QStringLiteral("برق"), QStringLiteral("1250000"));
    // Wide, and at a phone's width (the short cancel label, the shortage line whole).
    for (const auto& [size, name] : {std::pair{QSize(1240, 900), "/new-production-shortage"},
                                     std::pair{QSize(420, 900), "/new-production-narrow"}}) {
        screens->window->resize(size);
        for (const bool dark : {false, true}) {
            AppTheme::setDarkMode(dark);
            page->chooseMaterials(QStringLiteral("WHS_CENTRAL")); // redraws in the theme
            settle();
            const QImage image = screens->window->grab().toImage();
            for (const QString& folder : folders)
                QVERIFY(image.save(folder + QLatin1String(name) +
                                   (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"))));
        }
    }
    AppTheme::setDarkMode(false);
}

void NewProductionTest::settle() { settleNow(); }

QTEST_MAIN(NewProductionTest)
#include "NewProductionTest.moc"
