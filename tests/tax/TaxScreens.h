// Books in a temporary documents folder for the tax page and its payment
// dialog, a still clock (a chosen Jalali day at 10:00), a window with the page
// stack, and the records and look-ups their tests share. On request the
// books live on the fake server instead, where they can be made read-only.
#pragma once

#include "accounts/AccountConfig.h"
#include "core/DataController.h"
#include "core/Database.h"
#include "core/JalaliDates.h"
#include "core/MainController.h"
#include "platform/Folders.h"
#include "platform/testing/FakeClock.h"
#include "storage/BooksStore.h"
#include "storage/StorageService.h"
#include "storage/testing/FakeServer.h"
#include "support/Await.h"
#include "support/BooksRun.h"
#include "tax/ui/TaxPage.h"
#include "widgets/AppDialogWindow.h"
#include "widgets/AppFonts.h"
#include "widgets/GlassToast.h"
#include "widgets/Navigator.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>
#include <QtTest>
#include <initializer_list>
#include <memory>

class TaxScreens {
  public:
    static inline const QString kPhone = QStringLiteral("+989121234567");

    // The clock stands at 10:00 of the Jalali day.
    explicit TaxScreens(const JalaliDate& today = {1404, 5, 20})
        : clock(QDateTime(Jalali::toGregorian(today), QTime(10, 0))), folders(tmp.path()) {
        Folders::install(&folders);
        BooksRun::registerControllers();
        await(Database::databaseInit(kPhone));
        window = std::make_unique<QWidget>();
        window->setLayoutDirection(Qt::RightToLeft);
        window->resize(1000, 800);
        auto* column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        nav = new Navigator;
        column->addWidget(nav);
        nav->push(new QWidget);
        window->show();
        if (!QTest::qWaitForWindowActive(window.get())) qWarning("the window did not become active");
    }
    ~TaxScreens() {
        if (GlassToast* toast = GlassToast::current()) delete toast;
        for (AppDialogWindow* dialog : dialogs())
            delete dialog;
        AccountConfig::outflowPrompt() = nullptr;
        BooksStore::onReadOnlyWrite = nullptr;
        window.reset();
        // Writes started and not awaited (the settings) reach the books first.
        await(StorageService::flush());
        BooksRun::forget();
        Folders::install(nullptr);
        server.reset();
    }
    TaxScreens(const TaxScreens&) = delete;
    TaxScreens& operator=(const TaxScreens&) = delete;

    // The same (empty) books, now on the fake server.
    void useServer() {
        server = std::make_unique<FakeServer>();
        await(StorageService::saveConfig(StorageKind::postgres));
        BooksRun::forget();
        BooksRun::registerControllers();
        await(Database::databaseInit(kPhone));
    }
    // The payments, the banks and the cash boxes refuse every write, quietly.
    static void makePaymentBooksReadOnly() {
        for (DataController* controller : std::initializer_list<DataController*>{
                 &Database::mainCTRL(), &Database::bankCTRL(), &Database::sandoghCTRL()})
            dynamic_cast<PostgresBackend*>(controller->store()->backend().get())->setReadOnly(true);
        BooksStore::onReadOnlyWrite = [](const QString&, const QString&) {};
    }

    // The tax page on the stack, the window this wide.
    TaxPage* open(int width = 1000) {
        auto* page = new TaxPage;
        nav->push(page);
        window->resize(width, 800);
        settle();
        return page;
    }
    // Lets the page lay itself out and the replaced widgets go.
    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // ---- records ----

    static qint64 at(const char* jalali) {
        return *JalaliDates::dayStartMs(QString::fromUtf8(jalali)) + 3'600'000;
    }
    static Json invoice(const char* date, double tax, double taxable = 0, double rate = 10, long long id = 1,
                        const char* buyer = "") {
        Json record = Json::object();
        record["Tag"] = "INV_" + std::to_string(id) + "_" + std::to_string(at(date));
        record["ID"] = id;
        record["CreateDate"] = at(date);
        record["BuyerName"] = buyer;
        record["TaxableValue"] = taxable;
        record["VatRate"] = rate;
        record["TaxValue"] = tax;
        return record;
    }
    static void setSales(Json list) { write(Database::sellCTRL(), "AccSellFactorsList", std::move(list)); }
    static void setSaleReturns(Json list) {
        write(Database::sellCTRL(), "AccSellReturnFactorsList", std::move(list));
    }
    static void setPurchases(Json list) { write(Database::buyCTRL(), "AccBuyFactorsList", std::move(list)); }
    static void write(DataController& controller, const char* key, Json value) {
        QVERIFY(await(controller.write(QString::fromLatin1(key), std::move(value))).isStored());
    }

    static Json account(const char* tag, const char* name, double opening, const char* currency = "IRT") {
        Json record = Json::object();
        record["Tag"] = tag;
        record["ID"] = 1;
        record["Name"] = name;
        record["Currency"] = currency;
        record["OpeningBalance"] = opening;
        record["Movements"] = Json::array();
        return record;
    }
    static void setBanks(Json list) {
        QVERIFY(await(AccountConfig::banks().persist(std::move(list))).isStored());
    }
    static void setBoxes(Json list) {
        QVERIFY(await(AccountConfig::sandogh().persist(std::move(list))).isStored());
    }
    static const Json& banks() { return Database::bankCTRL().get(QStringLiteral("BanksList")); }
    static const Json& boxes() { return Database::sandoghCTRL().get(QStringLiteral("SandoghList")); }
    static const Json& payments() { return Database::mainCTRL().VatPayments(); }
    static Json stored(DataController& controller, const char* key) {
        const Json* value = controller.store()->read(QString::fromLatin1(key));
        return value ? *value : Json();
    }

    // ---- what shows ----

    // Every dialog open now, the newest last.
    static QList<AppDialogWindow*> dialogs() {
        QList<AppDialogWindow*> open;
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* dialog = qobject_cast<AppDialogWindow*>(widget); dialog && dialog->isVisible())
                open.append(dialog);
        return open;
    }
    static AppDialogWindow* topDialog() {
        const QList<AppDialogWindow*> open = dialogs();
        return open.isEmpty() ? nullptr : open.back();
    }
    // Presses the named button of the newest dialog.
    static bool pressInDialog(const QString& name) {
        AppDialogWindow* dialog = topDialog();
        if (!dialog) return false;
        auto* button = dialog->findChild<QAbstractButton*>(name);
        if (!button) return false;
        button->click();
        settle();
        return true;
    }
    // Presses the dialog button that reads the label.
    static bool pressLabelled(const QString& label) {
        AppDialogWindow* dialog = topDialog();
        if (!dialog) return false;
        for (QPushButton* button : dialog->findChildren<QPushButton*>())
            if (button->text() == label) {
                button->click();
                settle();
                return true;
            }
        return false;
    }
    static QString toastCaption() {
        return GlassToast::current() ? GlassToast::current()->caption() : QString();
    }
    static QString toastText() {
        return GlassToast::current() ? GlassToast::current()->message() : QString();
    }

    FakeClock clock;
    QTemporaryDir tmp;
    FixedFolders folders;
    std::unique_ptr<FakeServer> server;
    std::unique_ptr<QWidget> window;
    Navigator* nav = nullptr;
};
