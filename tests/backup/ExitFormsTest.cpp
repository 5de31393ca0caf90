// Closing the program while a form holds unsaved changes, through the real
// exit guard and forms over books on the fake server: a recipe, a product, a
// voucher, a person and a month's payroll run are each named by the exit
// question; "save all" stores it and goes on to the question about leaving;
// a save the books refuse keeps the program open with the form as it was,
// and the next close request asks again. All of them open at once are named
// in one question and stored by one answer. A close request is answered
// after each step of a restart, a restore, a factory reset, a restore that
// signs the user out, signing in again and an open form.
#include "backup/ui/ExitGuard.h"

#include "../auth/SignInBooks.h"
#include "accounts/AccountConfig.h"
#include "auth/AccountService.h"
#include "backup/BackupService.h"
#include "backup/ExitFlush.h"
#include "backup/FactoryResetService.h"
#include "backup/RestoreService.h"
#include "core/AmountText.h"
#include "core/Database.h"
#include "payroll/PayrollService.h"
#include "payroll/ui/PayrollRunPage.h"
#include "payroll/ui/PayrollRunRows.h"
#include "persons/ui/Newperson.h"
#include "platform/testing/FakeClock.h"
#include "production/ui/CostMethod.h"
#include "products/ui/Newproduct.h"
#include "storage/BooksStore.h"
#include "storage/Jalali.h"
#include "storage/StorageService.h"
#include "storage/testing/FakeServer.h"
#include "support/Await.h"
#include "support/TypeText.h"
#include "vouchers/ui/NewTransfer.h"
#include "widgets/AppDialogWindow.h"
#include "widgets/AppFonts.h"
#include "widgets/EscapeToBack.h"
#include "widgets/GlassToast.h"
#include "widgets/Navigator.h"
#include "widgets/TextBlock.h"
#include "widgets/UnsavedWork.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {

const QString kEfPhone = QStringLiteral("+989121234598");

QList<AppDialogWindow*> efDialogs() {
    QList<AppDialogWindow*> open;
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* dialog = qobject_cast<AppDialogWindow*>(widget); dialog && dialog->isVisible()) open.append(dialog);
    return open;
}

template <typename T = QWidget>
T* efInDialog(const char* name) {
    const QList<AppDialogWindow*> open = efDialogs();
    return open.isEmpty() ? nullptr : open.back()->findChild<T*>(QString::fromLatin1(name));
}

void efSettle() {
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

void efType(QLineEdit* edit, const QString& text) {
    QVERIFY(edit);
    edit->setFocus();
    edit->clear();
    typeText(edit, text);
    efSettle();
}

const Json* efByName(const Json& list, const char* name) {
    if (!list.is_array()) return nullptr;
    for (const Json& record : list)
        if (record.value("Name", std::string()) == name) return &record;
    return nullptr;
}

// The books' recipe: two screws.
Json efRecipe() {
    const Json row = Json::object(
        {{"Tag", "R1"}, {"Name", "پیچ"}, {"Enable", true}, {"Quantity", 2.0}, {"Price", 50.0}, {"Total", 100.0},
         {"Unit", "عدد"}, {"Sign", ""}, {"Currency", "IRT"}, {"Ref", 1.0},
         {"Prices", Json::object({{"IRT", Json::object({{"", 50.0}})}})}, {"Units", Json::array({"عدد"})},
         {"Signs", Json::array({""})}, {"Currencies", Json::array({"IRT"})}, {"Note", ""}, {"ProductTag", "SCR"}});
    return Json::object({{"Name", "کیف"}, {"Tag", "PRO_1"}, {"Lock", false}, {"CreateDate", 1000}, {"EditDate", 1000},
                         {"Items", Json::array({row})}, {"FinalCurrency", nullptr}, {"FinalRates", Json::object()},
                         {"AdjustPercent", 0.0}});
}

Json efCashBox() {
    return Json::object({{"Tag", "CSH_A"}, {"ID", 1}, {"Name", "صندوق الف"}, {"Currency", "IRT"},
                         {"OpeningBalance", 300000.0}, {"Movements", Json::array()}, {"CreateDate", 0}});
}

// Sara, paid by the formula.
Json efEmployee() {
    EmployeeProfile profile;
    profile.personTag = QStringLiteral("P1");
    profile.personName = QStringLiteral("Sara");
    profile.baseSalary = 20'000'000;
    profile.active = true;
    return Json::object({{"Tag", "P1"}, {"Name", "Sara"}, {"Payroll", profile.toJson()}});
}

// One kind of form: opening it with an unsaved change, the name the exit
// question gives it, and whether the books hold the change.
struct EfForm {
    QPointer<QWidget> page;
    QString item;
    std::function<bool()> stored;
};

} // namespace

class ExitFormsTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { AppFonts::load(); }
    void init() {
        clock = std::make_unique<FakeClock>(QDateTime(Jalali::toGregorian({1403, 7, 10}), QTime(10, 0)));
        books = std::make_unique<SignInBooks>();
        await(Database::databaseInit(kEfPhone));
        // On the server, where the books can refuse a write.
        server = std::make_unique<FakeServer>();
        await(StorageService::saveConfig(StorageKind::postgres));
        SignInBooks::forget();
        SignInBooks::registerAll();
        await(Database::databaseInit(kEfPhone));
        AccountService::accountCTRL().setActivePhone(kEfPhone);
        seed();

        makeWindow();
        quits = 0;
        previousQuit = BackupService::installQuit([this] { ++quits; });
    }
    void cleanup() {
        for (AppDialogWindow* dialog : efDialogs()) dialog->finish(std::nullopt);
        efSettle();
        BackupService::setSessionHooks({});
        BackupService::installQuit(previousQuit);
        if (GlassToast* toast = GlassToast::current()) delete toast;
        window.reset();
        efSettle();
        BooksStore::onReadOnlyWrite = nullptr;
        AccountConfig::outflowPrompt() = nullptr;
        books.reset();
        server.reset();
        clock.reset();
    }

    void eachFormIsNamedAndSavedOrKeptWhenRefused_data();
    void eachFormIsNamedAndSavedOrKeptWhenRefused();
    void everyFormOpenAtOnceIsNamedAndSavedByOneAnswer();
    void aCloseRequestIsAnsweredAfterRestoresAResetAndASignOut();

  private:
    // The main window: its page stack and its exit guard.
    void makeWindow() {
        window = std::make_unique<QWidget>();
        window->setLayoutDirection(Qt::RightToLeft);
        auto* column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        nav = new Navigator;
        column->addWidget(new EscapeToBack(nav));
        nav->push(new QWidget);
        window->resize(1100, 820);
        window->show();
        QApplication::setActiveWindow(window.get());
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        guard = new ExitGuard(window.get());
    }
    // A close request gets the question about leaving, and "cancel" ends it.
    bool answered() {
        guard->closeRequested();
        if (!QTest::qWaitFor([] { return efInDialog<QPushButton>("exitCancel") != nullptr; }, 20000)) return false;
        QTest::mouseClick(efInDialog<QPushButton>("exitCancel"), Qt::LeftButton);
        return QTest::qWaitFor([this] { return !guard->asking() && efDialogs().isEmpty(); }, 20000) && quits == 0;
    }
    static void seed() {
        const Json products = Json::array({Json::object(
            {{"Tag", "SCR"}, {"Name", "پیچ"}, {"Type", "product"}, {"Unit", "PCS"},
             {"PurchasePrices",
              Json::array({Json::object({{"Name", "خرید"}, {"Amount", 50.0}, {"Currency", "IRT"}, {"IsDefault", true}})})}})});
        QVERIFY(await(Database::productCTRL().write(QStringLiteral("ProductsList"), products)).isStored());
        QVERIFY(await(Database::productionCTRL().write(QStringLiteral("MasterList"), Json::array({efRecipe()}))).isStored());
        QVERIFY(await(AccountConfig::sandogh().persist(Json::array({efCashBox()}))).isStored());
        QVERIFY(await(Database::personCTRL().write(QStringLiteral("PersonsList"), Json::array({efEmployee()}))).isStored());
        PayrollRates rates = PayrollService::defaultRatesFor(1403);
        rates.minimumWage = 10'000'000;
        rates.confirmed = true;
        QVERIFY(await(PayrollService::savePayrollRates(rates)).isStored());
        QVERIFY(await(Database::usersCTRL().write(QStringLiteral("RequireLogin"), false)).isStored());
    }
    // From now on the books refuse every write, quietly.
    static void refuseWrites() {
        auto* backend = dynamic_cast<PostgresBackend*>(StorageService::storageCTRL().backend.get());
        QVERIFY(backend);
        backend->setReadOnly(true);
        BooksStore::onReadOnlyWrite = [](const QString&, const QString&) {};
    }

    template <typename Page> Page* push(Page* page) {
        nav->push(page);
        efSettle();
        return page;
    }
    EfForm openForm(const QString& kind) {
        EfForm form;
        if (kind == u"recipe") {
            auto* page = push(new CostMethod(true, efRecipe()));
            QWidget* row = page->findChild<QWidget*>(QStringLiteral("row-0"));
            efType(row ? row->findChild<QLineEdit*>(QStringLiteral("quantity")) : nullptr, QStringLiteral("7"));
            form = {page, QStringLiteral("قیمت تمام شده کیف"), [] {
                        const Json& methods = Database::productionCTRL().get(QStringLiteral("MasterList"));
                        return methods.size() == 1 && methods[0]["Items"][0]["Quantity"] == Json(7.0);
                    }};
        } else if (kind == u"product") {
            auto* page = push(new Newproduct(std::nullopt));
            efType(page->nameField(), QStringLiteral("مداد"));
            form = {page, QStringLiteral("کالا/خدمت مداد"), [] {
                        return efByName(Database::productCTRL().get(QStringLiteral("ProductsList")), "مداد") != nullptr;
                    }};
        } else if (kind == u"voucher") {
            auto* page = push(new NewTransfer(QStringLiteral("Receipt")));
            efType(page->field(QStringLiteral("person")), QStringLiteral("علی"));
            page->_chooseType(QStringLiteral("Cash"));
            page->chooseAccount(QStringLiteral("CSH_A"));
            efType(page->field(QStringLiteral("amount")), QStringLiteral("5000"));
            // A voucher by its own name: a receipt (or payment) and its kind.
            form = {page, QStringLiteral("دریافت نقدی"), [] {
                        return Database::transferCTRL().get(QStringLiteral("ReceiptList")).size() == 1;
                    }};
        } else if (kind == u"person") {
            auto* page = push(new Newperson);
            efType(page->findChild<QLineEdit*>(QStringLiteral("name")), QStringLiteral("مینا"));
            form = {page, QStringLiteral("شخص مینا"), [] {
                        return efByName(Database::personCTRL().get(QStringLiteral("PersonsList")), "مینا") != nullptr;
                    }};
        } else if (kind == u"payroll run") {
            auto* page = push(new PayrollRunPage(1403, 7));
            page->rows()->toggleRow(QStringLiteral("P1"));
            efSettle();
            PayrollEmployeeRow* row = page->rows()->row(QStringLiteral("P1"));
            efType(row ? row->field(QStringLiteral("bonus")) : nullptr, QStringLiteral("500000"));
            form = {page, AmountText::localizeDigits(QStringLiteral("لیست حقوق مهر 1403")), [] {
                        const std::optional<PayrollRun> run = PayrollService::payrollRunFor(1403, 7);
                        return run && run->inputsFor(QStringLiteral("P1")).bonus == 500000.0;
                    }};
        }
        return form;
    }
    static QStringList unsavedOf(QWidget* page) {
        UnsavedWork* work = UnsavedWork::of(page);
        return work ? work->unsavedItems() : QStringList();
    }
    // A close request; true once the unsaved question names exactly `items`.
    bool askAndExpect(const QStringList& items) {
        guard->closeRequested();
        efSettle();
        auto* text = efInDialog<TextBlock>("exitUnsavedText");
        if (!text) return false;
        QString shown = text->text();
        shown.replace(QChar(0x2028), QLatin1Char(0x0A));
        if (shown != ExitGuard::unsavedNote(items)) qWarning("asked: %s", qPrintable(shown));
        return shown == ExitGuard::unsavedNote(items);
    }

    std::unique_ptr<FakeClock> clock;
    std::unique_ptr<SignInBooks> books;
    std::unique_ptr<FakeServer> server;
    std::unique_ptr<QWidget> window;
    Navigator* nav = nullptr;
    ExitGuard* guard = nullptr;
    int quits = 0;
    std::function<void()> previousQuit;
};

void ExitFormsTest::eachFormIsNamedAndSavedOrKeptWhenRefused_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("refused");
    for (const char* kind : {"recipe", "product", "voucher", "person", "payroll run"}) {
        QTest::addRow("%s saved", kind) << QString::fromLatin1(kind) << false;
        QTest::addRow("%s refused", kind) << QString::fromLatin1(kind) << true;
    }
}

void ExitFormsTest::eachFormIsNamedAndSavedOrKeptWhenRefused() {
    QFETCH(QString, kind);
    QFETCH(bool, refused);
    const EfForm form = openForm(kind);
    QVERIFY(form.page);
    QCOMPARE(unsavedOf(form.page), QStringList{form.item});
    QVERIFY(!form.stored());
    if (refused) refuseWrites();

    QVERIFY(askAndExpect({form.item}));
    QTest::mouseClick(efInDialog<QPushButton>("exitUnsavedSave"), Qt::LeftButton);
    if (!refused) {
        // Stored, then the question about leaving.
        QTRY_VERIFY_WITH_TIMEOUT(efInDialog<QPushButton>("exitPlain"), 20000);
        QVERIFY(form.stored());
        QVERIFY(!form.page || unsavedOf(form.page).isEmpty());
        QTest::mouseClick(efInDialog<QPushButton>("exitPlain"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(quits, 1, 20000);
        return;
    }
    // Refused, and said so where it happened: the program stays with the
    // form and its change.
    QTRY_VERIFY_WITH_TIMEOUT(GlassToast::current(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!guard->asking(), 20000);
    efSettle();
    QVERIFY(!efInDialog("exitPromptDialog"));
    QCOMPARE(quits, 0);
    QVERIFY(window->isVisible());
    QVERIFY(form.page);
    QCOMPARE(nav->top(), form.page.data());
    QCOMPARE(unsavedOf(form.page), QStringList{form.item});
    QVERIFY(!form.stored());
    // The next close request asks again.
    for (AppDialogWindow* dialog : efDialogs()) dialog->finish(std::nullopt);
    QTRY_VERIFY(efDialogs().isEmpty());
    QVERIFY(askAndExpect({form.item}));
}

void ExitFormsTest::everyFormOpenAtOnceIsNamedAndSavedByOneAnswer() {
    QList<EfForm> forms;
    QStringList items;
    for (const char* kind : {"recipe", "product", "voucher", "person", "payroll run"}) {
        forms.append(openForm(QString::fromLatin1(kind)));
        QVERIFY(forms.back().page);
        items += forms.back().item;
    }
    QVERIFY(askAndExpect(items));
    QTest::mouseClick(efInDialog<QPushButton>("exitUnsavedSave"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(efInDialog<QPushButton>("exitPlain"), 20000);
    for (const EfForm& form : forms) QVERIFY2(form.stored(), qPrintable(form.item));
    QTest::mouseClick(efInDialog<QPushButton>("exitPlain"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(quits, 1, 20000);
}

void ExitFormsTest::aCloseRequestIsAnsweredAfterRestoresAResetAndASignOut() {
    // Signing out takes the window back to its first page, its dialogs
    // with it, as the program's sign-out does.
    bool signedIn = true;
    int signOuts = 0;
    BackupService::SessionHooks hooks;
    hooks.revalidateSession = [&signedIn] { return signedIn; };
    hooks.endSession = [this, &signOuts] {
        ++signOuts;
        for (AppDialogWindow* dialog : efDialogs()) delete dialog;
        while (nav->canPop()) nav->pop();
    };
    BackupService::setSessionHooks(hooks);

    // The program ended without its exit and started again.
    window.reset();
    SignInBooks::forget();
    SignInBooks::registerAll();
    await(Database::databaseInit(kEfPhone));
    AccountService::accountCTRL().setActivePhone(kEfPhone);
    BackupService::setSessionHooks(hooks);
    makeWindow();
    QVERIFY(answered());

    const QString backup = await(BackupService::createBackup(BackupKind::manual));
    QVERIFY(!backup.isEmpty());
    QVERIFY(!await(RestoreService::restoreFromZip(backup, {})).isEmpty());
    QVERIFY(answered());

    await(FactoryResetService::resetToFactory({}));
    QVERIFY(Database::personCTRL().get(QStringLiteral("PersonsList")).empty());
    hooks.endSession();
    QVERIFY(answered());

    // This restore leaves nobody signed in.
    signedIn = false;
    const int before = signOuts;
    QVERIFY(!await(RestoreService::restoreFromZip(backup, {})).isEmpty());
    QCOMPARE(signOuts, before + 1);
    QVERIFY(efByName(Database::personCTRL().get(QStringLiteral("PersonsList")), "Sara"));
    QVERIFY(answered());

    // Signed in again, with a form typed into.
    signedIn = true;
    const EfForm form = openForm(QStringLiteral("person"));
    QVERIFY(form.page);
    QVERIFY(askAndExpect({form.item}));
    QTest::mouseClick(efInDialog<QPushButton>("exitUnsavedStay"), Qt::LeftButton);
    QTRY_VERIFY(!guard->asking());
    QTRY_VERIFY(efDialogs().isEmpty());
    QVERIFY(askAndExpect({form.item}));
    QTest::mouseClick(efInDialog<QPushButton>("exitUnsavedDiscard"), Qt::LeftButton);
    QTRY_VERIFY(efInDialog<QPushButton>("exitPlain"));
    QTest::mouseClick(efInDialog<QPushButton>("exitPlain"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(quits, 1, 20000);
    QVERIFY(!form.stored());
}

QTEST_MAIN(ExitFormsTest)
#include "ExitFormsTest.moc"
