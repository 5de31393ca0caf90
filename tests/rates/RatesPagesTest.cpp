// The rate screens driven as a user would, over books opened in a temporary
// documents folder: the rates panel, the rate dialog, the fetch's toasts and
// the conversion banner.
#include "container/VeskSecureStorage.h"
#include "core/ControllerRegistry.h"
#include "core/Database.h"
#include "platform/Folders.h"
#include "platform/testing/FakeClock.h"
#include "platform/testing/FaultyFileSystem.h"
#include "rates/ExchangeRates.h"
#include "rates/ui/CurrencyConversionBanner.h"
#include "rates/ui/ExchangeRatesPage.h"
#include "rates/ui/ExchangeRatesPanel.h"
#include "rates/ui/ExchangeRatesUi.h"
#include "storage/BooksStore.h"
#include "storage/FileBackend.h"
#include "storage/StorageService.h"
#include "support/Await.h"
#include "support/BidiOrder.h"
#include "support/Gallery.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestPhone.h"
#include "support/TypeText.h"
#include "widgets/AppDialogShell.h"
#include "widgets/AppDialogWindow.h"
#include "widgets/AppFonts.h"
#include "widgets/AppTheme.h"
#include "widgets/EscapeToBack.h"
#include "widgets/GlassToast.h"
#include "widgets/Navigator.h"
#include "widgets/PrimaryButton.h"
#include "widgets/RoundedDropdownField.h"
#include "widgets/SwitchToggle.h"
#include "widgets/TextBlock.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QScrollBar>
#include <QAbstractScrollArea>
#include <QtTest>
#include <algorithm>
#include <memory>

namespace {

const QDateTime kNow(QDate(2026, 3, 1), QTime(10, 0));

bool shows(const QWidget* root, const QString& text) {
    const QList<TextBlock*> blocks = root->findChildren<TextBlock*>();
    return std::any_of(blocks.begin(), blocks.end(),
                       [&](const TextBlock* t) { return t->text() == text && t->isVisibleTo(root); });
}

bool showsStart(const QWidget* root, const QString& start) {
    const QList<TextBlock*> blocks = root->findChildren<TextBlock*>();
    return std::any_of(blocks.begin(), blocks.end(), [&](const TextBlock* t) {
        return t->text().startsWith(start) && t->isVisibleTo(root);
    });
}

Json withCurrency(const char* field, const char* unit) {
    Json record = Json::object();
    record["Tag"] = "R1";
    record[field] = unit;
    return Json::array({record});
}

} // namespace

class RatesPagesTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void aFreshBookShowsTheFirstDescriptionAndNoRates();
    void choosingAForeignMainCurrencyWithoutARateOpensTheDialog();
    void theRateDialogReadsPersianDigitsAndRefusesZero();
    void aCancelledAddedUnitStaysListed();
    void theCurrencyListIsTheDialogsOnlyScroller_data();
    void theCurrencyListIsTheDialogsOnlyScroller();
    void theCurrencyListReadsInBothThemes();
    void rowsTellUseAndSourceAndDeletionRefusesOrAsks();
    void theAddressIsStoredWhenTypingPausesOrThePanelCloses();
    void nothingIsCalledSavedThatWasNotStored();
    void fetchToastsTellWhatCameAndNeverTheQuery();
    void theBannerShowsOnlyForAForeignConversion();
    void screens();

  private:
    ExchangeRateController& rates() { return ControllerRegistry::get<ExchangeRateController>(); }
    // The dialog on top; one that closed goes a little later.
    AppDialogWindow* openDialog() const {
        const QList<AppDialogWindow*> dialogs = window_->findChildren<AppDialogWindow*>();
        for (auto it = dialogs.rbegin(); it != dialogs.rend(); ++it)
            if ((*it)->isVisible()) return *it;
        return nullptr;
    }
    ExchangeRatesPanel* openPanel() {
        auto* page = new ExchangeRatesPage;
        nav_->push(page);
        QCoreApplication::processEvents();
        return page->panel();
    }
    static QString dialogTitle(AppDialogWindow* dialog) {
        auto* shell = qobject_cast<AppDialogShell*>(dialog->card());
        return shell ? shell->titleText()->text() : QString();
    }
    static void click(QWidget* root, const QString& name) {
        auto* button = root->findChild<QAbstractButton*>(name);
        QVERIFY2(button, qPrintable(name));
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }
    void typeRateAndSave(const QString& text) {
        AppDialogWindow* dialog = openDialog();
        QVERIFY(dialog);
        auto* field = dialog->findChild<QLineEdit*>("rate");
        QVERIFY(field);
        field->clear();
        typeText(field, text);
        click(dialog, "save");
    }
    void cancelDialog() {
        AppDialogWindow* dialog = openDialog();
        QVERIFY(dialog);
        click(dialog, "cancel");
        QTRY_VERIFY(!openDialog());
    }
    // Chooses an entry of the main currency drop-down by its value.
    static void chooseMain(ExchangeRatesPanel* panel, const QString& code) {
        auto* field = panel->findChild<RoundedDropdownField*>("mainCurrency");
        QVERIFY(field);
        field->openMenu();
        QListWidget* list = field->menuList();
        QVERIFY(list);
        for (int row = 0; row < list->count(); ++row)
            if (list->item(row)->text().endsWith(QStringLiteral("(") + code + QStringLiteral(")"))) {
                list->scrollToItem(list->item(row));
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                  list->visualItemRect(list->item(row)).center());
                return;
            }
        QFAIL("no such unit");
    }
    int rateWrites() const { return *saves_; }

    std::unique_ptr<QTemporaryDir> tmp_;
    std::unique_ptr<FaultyFileSystem> faulty_;
    std::unique_ptr<FixedFolders> folders_;
    std::unique_ptr<FakeClock> clock_;
    std::shared_ptr<int> saves_ = std::make_shared<int>(0);
    QWidget* window_ = nullptr;
    Navigator* nav_ = nullptr;
};

void RatesPagesTest::initTestCase() {
    AppFonts::load();
}

void RatesPagesTest::init() {
    tmp_ = std::make_unique<QTemporaryDir>();
    QVERIFY(tmp_->isValid());
    folders_ = std::make_unique<FixedFolders>(tmp_->path());
    Folders::install(folders_.get());
    clock_ = std::make_unique<FakeClock>(kNow);
    faulty_ = std::make_unique<FaultyFileSystem>();
    Database::registerDataControllers();
    ControllerRegistry::make<ExchangeRateController>();
    // No test reaches beyond loopback, even by a stray press on the public service.
    ExchangeRates::install(QStringLiteral("http://127.0.0.1:9/v6/latest/USD"));
    await(Database::databaseInit(kPhone));
    // Every stored write of the books, counted as the store reports it.
    *saves_ = 0;
    auto previous = BooksStore::onSaveResult;
    BooksStore::onSaveResult = [saves = saves_, previous](std::exception_ptr failure) {
        if (!failure) ++*saves;
        if (previous) previous(failure);
    };

    window_ = new QWidget;
    window_->setLayoutDirection(Qt::RightToLeft);
    nav_ = new Navigator;
    auto* frame = new QVBoxLayout(window_);
    frame->setSizeConstraint(QLayout::SetNoConstraint);
    frame->addWidget(new EscapeToBack(nav_));
    nav_->push(new QWidget);
    window_->resize(900, 1000);
    window_->show();
    QVERIFY(QTest::qWaitForWindowActive(window_));
}

void RatesPagesTest::cleanup() {
    delete window_;
    window_ = nullptr;
    BooksStore::onSaveResult = nullptr;
    ExchangeRates::stepLimit = std::chrono::seconds(15);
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

void RatesPagesTest::aFreshBookShowsTheFirstDescriptionAndNoRates() {
    ExchangeRatesPanel* panel = openPanel();
    QVERIFY(shows(
        panel, QStringLiteral("تا وقتی همه اسناد تومان یا ریال باشند، گزارش‌ها مثل همیشه به تومان هستند. با "
                              "ثبت اولین سند ارزی، گزارش‌ها به این واحد تبدیل می‌شوند.")));
    QCOMPARE(panel->findChild<RoundedDropdownField*>("mainCurrency")->value().toString(),
             QStringLiteral("IRT"));
    QVERIFY(shows(panel, QStringLiteral("هنوز ارزی اضافه نشده است.")));
    QVERIFY(!panel->findChild<SwitchToggle*>("apiEnabled")->isOn());
    QVERIFY(!panel->findChild<PrimaryButton*>("fetchRates"));
    QVERIFY(!panel->findChild<QLineEdit*>("apiUrl"));

    // A document in dollars: the second description names it.
    await(Database::expenceCTRL().write("ExpencesList", withCurrency("Currency", "USD")));
    QCoreApplication::processEvents();
    QVERIFY(shows(
        panel, QStringLiteral("در اسناد این کسب‌وکار ارز غیر ریالی هست (دلار آمریکا)؛ سود و زیان، وضعیت مالی، "
                              "گزارش ریز و مانده اشخاص به این واحد تبدیل می‌شوند.")));
    QCOMPARE(panel->listedUnits(), QStringList{"USD"});
}

void RatesPagesTest::choosingAForeignMainCurrencyWithoutARateOpensTheDialog() {
    ExchangeRatesPanel* panel = openPanel();
    chooseMain(panel, "USD");
    QTRY_VERIFY(openDialog());
    QCOMPARE(dialogTitle(openDialog()), QStringLiteral("نرخ دلار آمریکا"));
    cancelDialog();
    QCOMPARE(rates().mainCurrency(), QStringLiteral("USD"));
    QCOMPARE(rates().rateOf("USD"), std::nullopt);
    QCoreApplication::processEvents();
    QVERIFY(shows(panel, QStringLiteral("دلار آمریکا — نرخ ثبت نشده")));

    // A unit with a rate, or an Iranian one, opens nothing.
    await(rates().setRate("EUR", 60000));
    QCoreApplication::processEvents();
    chooseMain(panel, "EUR");
    QTRY_COMPARE(rates().mainCurrency(), QStringLiteral("EUR"));
    chooseMain(panel, "IRR");
    QTRY_COMPARE(rates().mainCurrency(), QStringLiteral("IRR"));
    QCoreApplication::processEvents();
    QVERIFY(!openDialog());
}

void RatesPagesTest::theRateDialogReadsPersianDigitsAndRefusesZero() {
    ExchangeRatesPanel* panel = openPanel();
    bool saved = false;
    bool done = false;
    [](QWidget* context, bool* out, bool* finished) -> QCoro::Task<void> {
        *out = co_await ExchangeRatesUi::showRateEditDialog(context, QStringLiteral("AED"));
        *finished = true;
    }(panel, &saved, &done);
    QTRY_VERIFY(openDialog());
    for (const QString& refused : {QString(), QStringLiteral("0"), QStringLiteral("۰٫۰")}) {
        typeRateAndSave(refused);
        QCoreApplication::processEvents();
        QVERIFY(openDialog());
        QVERIFY(shows(openDialog(), QStringLiteral("یک عدد بزرگ‌تر از صفر وارد کنید.")));
    }
    QCOMPARE(rateWrites(), 0);
    typeRateAndSave(QStringLiteral("۲۸۶۰۰۰"));
    QTRY_VERIFY(done);
    QVERIFY(saved);
    QCOMPARE(rates().rateOf("AED"), 286000.0);
    QCOMPARE(rates().rates().at("AED").at("Source"), "manual");

    // The dialog opens on the current rate, grouped.
    [](QWidget* context) -> QCoro::Task<void> {
        co_await ExchangeRatesUi::showRateEditDialog(context, QStringLiteral("AED"));
    }(panel);
    QTRY_VERIFY(openDialog());
    QCOMPARE(openDialog()->findChild<QLineEdit*>("rate")->text(), QStringLiteral("286,000"));
    cancelDialog();
}

void RatesPagesTest::theCurrencyListIsTheDialogsOnlyScroller_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("1280") << 1280 << 800;
    QTest::newRow("1024") << 1024 << 768;
    QTest::newRow("420") << 420 << 800;
    QTest::newRow("low") << 1024 << 480;
}

// The units to add scroll in their list; the dialog around them does not,
// and the list is as wide as the dialog.
void RatesPagesTest::theCurrencyListIsTheDialogsOnlyScroller() {
    QFETCH(int, width);
    QFETCH(int, height);
    nav_->window()->resize(width, height);
    ExchangeRatesPanel* panel = openPanel();
    click(panel, "addCurrency");
    QTRY_VERIFY(openDialog());
    QCoreApplication::processEvents();
    auto* list = openDialog()->findChild<QListWidget*>("currencyChoices");
    QVERIFY(list);
    QStringList scrolling;
    for (QAbstractScrollArea* area : openDialog()->findChildren<QAbstractScrollArea*>())
        if (area->verticalScrollBar()->isVisible() || area->horizontalScrollBar()->isVisible())
            scrolling << area->objectName();
    // The list scrolls when it has to; nothing around it ever does.
    scrolling.removeAll(QStringLiteral("currencyChoices"));
    QCOMPARE(scrolling, QStringList());
    QVERIFY(list->height() >= 150);
    QWidget* card = openDialog()->card();
    QVERIFY(QRect(QPoint(), card->size()).contains(QRect(list->mapTo(card, QPoint()), list->size())));
    QTest::keyClick(openDialog(), Qt::Key_Escape);
    QTRY_VERIFY(!openDialog());
}

void RatesPagesTest::aCancelledAddedUnitStaysListed() {
    ExchangeRatesPanel* panel = openPanel();
    click(panel, "addCurrency");
    QTRY_VERIFY(openDialog());
    auto* list = openDialog()->findChild<QListWidget*>("currencyChoices");
    QVERIFY(list);
    QListWidgetItem* euro = nullptr;
    for (int row = 0; row < list->count(); ++row) {
        const QString code = list->item(row)->data(Qt::UserRole).toString();
        QVERIFY(code != u"IRT" && code != u"IRR");
        if (code == u"EUR") euro = list->item(row);
    }
    QVERIFY(euro);
    QCOMPARE(euro->text(), QStringLiteral("یورو  EUR"));
    list->scrollToItem(euro);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(euro).center());
    // The rate dialog follows for the chosen unit; cancelling keeps it listed.
    QTRY_VERIFY(openDialog() && dialogTitle(openDialog()) == QStringLiteral("نرخ یورو"));
    cancelDialog();
    QCoreApplication::processEvents();
    QCOMPARE(panel->listedUnits(), QStringList{"EUR"});
    QVERIFY(shows(panel, QStringLiteral("یورو — نرخ ثبت نشده")));
    QCOMPARE(rateWrites(), 0);

    // Not offered again; once its rate is saved it is listed through it.
    click(panel, "addCurrency");
    QTRY_VERIFY(openDialog());
    list = openDialog()->findChild<QListWidget*>("currencyChoices");
    for (int row = 0; row < list->count(); ++row)
        QVERIFY(list->item(row)->data(Qt::UserRole) != QStringLiteral("EUR"));
    // Closed without a choice: nothing is added.
    QTest::keyClick(openDialog(), Qt::Key_Escape);
    QTRY_VERIFY(!openDialog());
    QCOMPARE(panel->listedUnits(), QStringList{"EUR"});
    click(panel, "rate-EUR");
    QTRY_VERIFY(openDialog());
    typeRateAndSave(QStringLiteral("60,000"));
    QTRY_VERIFY(!openDialog());
    // The panel redraws once the rate is stored, which on a busy machine can
    // take more than one turn of the event loop.
    QTRY_VERIFY(shows(panel, QStringLiteral("۱ یورو = 60,000 تومان")));
    QTRY_VERIFY(panel->addedUnits().isEmpty());
}

// The units to add are written in the theme's text colour: in the dark
// theme not black on the dark dialog.
void RatesPagesTest::theCurrencyListReadsInBothThemes() {
    for (const bool dark : {false, true}) {
        AppTheme::setDarkMode(dark);
        click(openPanel(), "addCurrency");
        QTRY_VERIFY(openDialog());
        auto* list = openDialog()->findChild<QListWidget*>("currencyChoices");
        QVERIFY(list);
        list->ensurePolished();
        QCOMPARE(list->palette().color(QPalette::Text), AppTheme::current().text());
        QTest::keyClick(openDialog(), Qt::Key_Escape);
        QTRY_VERIFY(!openDialog());
        nav_->pop();
    }
    AppTheme::setDarkMode(false);
}

void RatesPagesTest::rowsTellUseAndSourceAndDeletionRefusesOrAsks() {
    await(Database::bankCTRL().write("BanksList", withCurrency("Currency", "USD")));
    await(rates().setRate("USD", 42000));
    await(rates().setRate("GBP", 55000.5));
    ExchangeRatesPanel* panel = openPanel();
    QCOMPARE(panel->listedUnits(), QStringList({"USD", "GBP"}));
    QWidget* used = panel->findChild<QWidget*>("rate-USD");
    QWidget* unused = panel->findChild<QWidget*>("rate-GBP");
    QVERIFY(used && unused);
    const QString moment = ExchangeRatesUi::_updatedLabel(kNow.toMSecsSinceEpoch());
    QCOMPARE(moment, QStringLiteral("1404/12/10  10:00"));
    QCOMPARE(used->findChild<TextBlock*>("subtitle")->text(),
             QStringLiteral("در اسناد استفاده شده  •  دستی • ") + moment);
    QCOMPARE(unused->findChild<TextBlock*>("title")->text(), QStringLiteral("۱ پوند = 55,000.5 تومان"));

    // The dollar converts an account's balance: the refusal says so and the
    // rate stays.
    click(used, "removeRate");
    QTRY_VERIFY(openDialog());
    QCOMPARE(dialogTitle(openDialog()), QStringLiteral("این نرخ حذف نمی‌شود"));
    auto* refusal = openDialog()->findChild<TextBlock*>("refusal");
    QVERIFY(refusal);
    QVERIFY2(refusal->text().startsWith(QStringLiteral("این ارز در ۱ حساب به کار رفته است.")), qPrintable(refusal->text()));
    click(openDialog(), "refusal-ok");
    QTRY_VERIFY(!openDialog());
    QCOMPARE(rates().rateOf("USD"), 42000.0);

    // The pound: asked first, removed once confirmed.
    click(unused, "removeRate");
    QTRY_VERIFY(openDialog());
    QCOMPARE(dialogTitle(openDialog()), QStringLiteral("حذف نرخ"));
    click(openDialog(), "confirm");
    QTRY_COMPARE(rates().rateOf("GBP"), std::nullopt);
    QTRY_COMPARE(panel->listedUnits(), QStringList{"USD"});
}

void RatesPagesTest::theAddressIsStoredWhenTypingPausesOrThePanelCloses() {
    await(rates().setApiEnabled(true));
    await(rates().setApiProvider(QStringLiteral("custom")));
    QTRY_COMPARE(rateWrites(), 2);
    *saves_ = 0;
    ExchangeRatesPanel* panel = openPanel();
    QLineEdit* field = panel->urlField();
    QVERIFY(field);
    field->setFocus();
    auto* pause = panel->findChild<QTimer*>("urlPause");
    QVERIFY(pause);

    // Typing: nothing is written per keystroke.
    QTest::keyClicks(field, QStringLiteral("http://a.b"));
    QCOMPARE(field->text().size(), 10);
    QCoreApplication::processEvents();
    QCOMPARE(rateWrites(), 0);
    QVERIFY(pause->isActive());
    // The pause ends: one write.
    pause->setInterval(0);
    QTRY_COMPARE(rateWrites(), 1);
    QCOMPARE(rates().apiUrl(), QStringLiteral("http://a.b"));
    // Redrawing after the write keeps the same field, still focused.
    QCOMPARE(panel->urlField(), field);
    QTRY_VERIFY(field->hasFocus());

    // Typing again and leaving the page before the pause: one write.
    QTest::keyClicks(field, QStringLiteral("/rates.json"));
    QCoreApplication::processEvents();
    QCOMPARE(rateWrites(), 1);
    nav_->pop();
    QTRY_COMPARE(rateWrites(), 2);
    QCOMPARE(rates().apiUrl(), QStringLiteral("http://a.b/rates.json"));
    QCoreApplication::processEvents();
    QCOMPARE(rateWrites(), 2);
}

void RatesPagesTest::nothingIsCalledSavedThatWasNotStored() {
    ExchangeRatesPanel* panel = openPanel();
    faulty_->setDiskFull(true);
    [](QWidget* context) -> QCoro::Task<void> {
        co_await ExchangeRatesUi::showRateEditDialog(context, QStringLiteral("USD"));
    }(panel);
    QTRY_VERIFY(openDialog());
    typeRateAndSave(QStringLiteral("42000"));
    // The dialog stays with the typed rate and says it was not stored.
    QTRY_VERIFY(showsStart(openDialog(), QStringLiteral("نرخ ذخیره نشد: ")));
    QVERIFY(openDialog());
    QCOMPARE(openDialog()->findChild<QLineEdit*>("rate")->text(), QStringLiteral("42,000"));
    cancelDialog();

    // A switch that was not stored says so in a warning toast.
    click(panel, "apiEnabled");
    QTRY_VERIFY(GlassToast::current());
    QVERIFY(GlassToast::current()->message().startsWith(QStringLiteral("این تغییر ذخیره نشد: ")));
    QCOMPARE(GlassToast::current()->icon(), GlassToast::kindIcon(GlassToastKind::warning));
    faulty_->setDiskFull(false);
}

void RatesPagesTest::fetchToastsTellWhatCameAndNeverTheQuery() {
    LoopbackHttpServer server;
    QVERIFY(server.listening());
    await(Database::personCTRL().write("PersonsList", withCurrency("StartBalanceCurrency", "AED")));
    await(rates().setRate("EUR", 1));
    await(rates().setMainCurrency("USD"));
    await(rates().setApiEnabled(true));
    await(rates().setApiProvider(QStringLiteral("custom")));
    await(rates().setApiUrl(server.url(QStringLiteral("/r.json?token=abc123"))));
    ExchangeRatesPanel* panel = openPanel();

    server.answer(200, R"({"USD": 1050000, "AED": 286000})");
    click(panel, "fetchRates");
    QTRY_VERIFY(GlassToast::current() && GlassToast::current()->caption() == QStringLiteral("نرخ ارز"));
    QCOMPARE(GlassToast::current()->message(), QStringLiteral("نرخ 2 ارز به‌روز شد — در دسترس نبود: یورو"));
    QCOMPARE(rates().rateOf("EUR"), 1.0);
    QTRY_VERIFY(panel->findChild<TextBlock*>("lastFetch"));
    GlassToast::current()->dismiss();

    server.answer(500, "{}");
    QCoreApplication::processEvents();
    QTRY_VERIFY(panel->findChild<PrimaryButton*>("fetchRates") &&
                panel->findChild<PrimaryButton*>("fetchRates")->isEnabled());
    click(panel, "fetchRates");
    const QString expected =
        QStringLiteral("دریافت نرخ ناموفق بود: سرویس نرخ ارز پاسخ نداد (کد 500), uri = ") +
        server.url(QStringLiteral("/r.json"));
    QTRY_VERIFY(GlassToast::current() && GlassToast::current()->message() == expected);
    QCOMPARE(rates().rateOf("USD"), 1050000.0);

    server.answer(200, R"({"CHF": 5})");
    QCoreApplication::processEvents();
    QTRY_VERIFY(panel->findChild<PrimaryButton*>("fetchRates") &&
                panel->findChild<PrimaryButton*>("fetchRates")->isEnabled());
    click(panel, "fetchRates");
    QTRY_VERIFY(GlassToast::current() && GlassToast::current()->message() ==
                                             QStringLiteral("سرویس هیچکدام از ارزهای مورد نیاز را نداشت."));
}

void RatesPagesTest::theBannerShowsOnlyForAForeignConversion() {
    int recomputed = 0;
    // Rial amounts in a toman report: nothing to tell.
    CurrencyConverter rialOnly;
    rialOnly.convert(100, QStringLiteral("IRR"));
    CurrencyConversionBanner quiet(rialOnly, [&] { ++recomputed; });
    QVERIFY(!quiet.shown());
    QCOMPARE(quiet.sizeHint().height() > 0 && quiet.isVisible(), false);

    CurrencyConverter converter(QStringLiteral("IRT"), {{"USD", 42000}}, QStringLiteral("GBP"));
    converter.convert(1, QStringLiteral("USD"));
    converter.convert(1, QStringLiteral("EUR"));
    converter.convert(2, QStringLiteral("EUR"));
    auto* banner = new CurrencyConversionBanner(converter, [&] { ++recomputed; });
    auto* host = new QWidget;
    auto* column = new QVBoxLayout(host);
    column->addWidget(banner);
    column->addStretch(1);
    nav_->push(host);
    QCoreApplication::processEvents();
    QVERIFY(banner->shown());
    QCOMPARE(banner->findChild<TextBlock*>("headline")->text(),
             QStringLiteral("مبالغ این گزارش به «تومان ایران» تبدیل شده‌اند — با نرخ فعلی"));
    QCOMPARE(banner->findChild<QPushButton*>("rate-USD")->text(),
             QStringLiteral("۱ دلار آمریکا = 42,000 تومان"));
    QCOMPARE(banner->findChild<QPushButton*>("missing-EUR")->text(),
             QStringLiteral("نرخ یورو ثبت نشده — 2 مبلغ در جمع نیامده"));
    QCOMPARE(banner->findChild<QPushButton*>("unavailableMain")->text(),
             QStringLiteral("واحد اصلی «پوند» نرخ ندارد — گزارش به تومان است"));
    // The service is off: no fetch button, even with rates missing.
    QVERIFY(!banner->findChild<QAbstractButton*>("fetch"));

    // A rate saved from a chip makes the report recompute.
    click(banner, "missing-EUR");
    QTRY_VERIFY(openDialog());
    typeRateAndSave(QStringLiteral("60000"));
    QTRY_COMPARE(recomputed, 1);

    // The hint tile: its tone's first line, the notes, and the last line.
    std::unique_ptr<QWidget> tile(_conversionHintTile(converter, true));
    QCOMPARE(tile->size(), QSize(40, 54));
    QStringList tip = tile->toolTip().split(u'\n');
    // The tooltip's window lays its lines out left to right: each line's full
    // stop still reads at its end, to the left.
    for (QString& line : tip) {
        const qsizetype stop = line.lastIndexOf(u'.');
        QVERIFY2(stop > 0 && BidiOrder::writtenRightToLeft(line, int(stop), tile->font()), qPrintable(line));
        line.remove(QChar(0x200F));
    }
    QCOMPARE(tip.first(), QStringLiteral("برخی مبالغ به دلیل نبود نرخ ارز در جمع‌ها نیامده‌اند."));
    QCOMPARE(tip.mid(1, tip.size() - 2), converter.notes());
    QCOMPARE(tip.last(), QStringLiteral("برای دیدن یا تغییر نرخ‌ها ضربه بزنید."));
}

void RatesPagesTest::screens() {
    await(Database::bankCTRL().write("BanksList", withCurrency("Currency", "USD")));
    await(Database::expenceCTRL().write("ExpencesList", withCurrency("Currency", "AED")));
    await(rates().setRate("USD", 1050000));
    await(rates().setRate("EUR", 1180000));
    await(rates().setMainCurrency("USD"));
    await(rates().setApiEnabled(true));
    QStringList folders{QCoreApplication::applicationDirPath() + QStringLiteral("/gallery")};
    if (const QString extra = qEnvironmentVariable("TOVINEL_SCREENS_DIR"); !extra.isEmpty()) folders << extra;
    for (const QString& folder : folders)
        QVERIFY(QDir().mkpath(folder));
    for (const bool dark : {false, true}) {
        AppTheme::setDarkMode(dark);
        nav_->push(new ExchangeRatesPage);
        window_->resize(760, 1180);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        const QImage image = window_->grab().toImage();
        for (const QString& folder : folders)
            QVERIFY(image.save(folder + QStringLiteral("/rates-panel") +
                               (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"))));
        nav_->pop();
    }
    // The add-currency dialog: its list the only scroller, as wide as the dialog.
    window_->resize(1280, 800);
    for (const bool dark : {false, true}) {
        AppTheme::setDarkMode(dark);
        click(openPanel(), "addCurrency");
        QTRY_VERIFY(openDialog());
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        const QImage image = openDialog()->grab().toImage();
        for (const QString& folder : folders)
            QVERIFY(image.save(folder + QStringLiteral("/rates-add-currency-dialog") +
                               (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"))));
        QTest::keyClick(openDialog(), Qt::Key_Escape);
        QTRY_VERIFY(!openDialog());
        nav_->pop();
    }
    AppTheme::setDarkMode(false);

    // The banner and the home hint tile: one conversion that left amounts
    // out, one that did not.
    CurrencyConverter incomplete(QStringLiteral("IRT"), rates().tomanRates(), QStringLiteral("GBP"));
    incomplete.convert(10, QStringLiteral("USD"));
    incomplete.convert(5, QStringLiteral("AED"));
    CurrencyConverter complete(QStringLiteral("USD"), rates().tomanRates());
    complete.convert(1000000, QStringLiteral("IRT"));
    complete.convert(10, QStringLiteral("EUR"));
    const QStringList warnings = Gallery::render(
        QStringLiteral("conversion-banner"),
        [&] {
            auto tiles = new QWidget;
            auto* row = new QHBoxLayout(tiles);
            row->addWidget(_conversionHintTile(incomplete));
            row->addWidget(_conversionHintTile(complete));
            row->addWidget(_conversionHintTile(complete, true));
            row->addStretch(1);
            return Gallery::sheet({new CurrencyConversionBanner(incomplete, [] {}),
                                   new CurrencyConversionBanner(complete, [] {}), tiles});
        },
        QSize(760, 380));
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(u'\n')));
}

QTEST_MAIN(RatesPagesTest)
#include "RatesPagesTest.moc"
