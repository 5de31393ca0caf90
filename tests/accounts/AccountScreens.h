// Books in a temporary folder for the tests of the account screens, a still
// clock, a window to open pages and dialogs over, and the records they show.
#pragma once

#include "accounts/AccountConfig.h"
#include "../auth/SignInBooks.h"
#include "core/Database.h"
#include "core/JsonFields.h"
#include "platform/testing/FakeClock.h"
#include "storage/BooksStore.h"
#include "storage/StorageService.h"
#include "storage/testing/FakeServer.h"
#include "support/Await.h"
#include "widgets/AppDialogWindow.h"
#include "widgets/GlassToast.h"
#include "widgets/Navigator.h"

#include <QApplication>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>

class AccountScreens {
  public:
    static inline const QString kPhone = QStringLiteral("+989121234567");

    AccountScreens() {
        clock = std::make_unique<FakeClock>(QDateTime(QDate(2026, 3, 1), QTime(10, 0)));
        books = std::make_unique<SignInBooks>();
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
    }
    ~AccountScreens() {
        if (GlassToast* toast = GlassToast::current()) delete toast;
        for (AppDialogWindow* dialog : dialogs()) delete dialog;
        AccountConfig::outflowPrompt() = nullptr;
        BooksStore::onReadOnlyWrite = nullptr;
        window.reset();
        books.reset();
        server.reset();
        clock.reset();
    }

    // The same books, now on the fake server.
    void useServer() {
        server = std::make_unique<FakeServer>();
        await(StorageService::saveConfig(StorageKind::postgres));
        SignInBooks::forget();
        SignInBooks::registerAll();
        await(Database::databaseInit(kPhone));
    }
    static PostgresBackend* serverBackend(DataController& controller) {
        return dynamic_cast<PostgresBackend*>(controller.store()->backend().get());
    }

    // Both money sections refuse every write from now on, quietly.
    static void refuseMoneyWrites() {
        serverBackend(Database::bankCTRL())->setReadOnly(true);
        serverBackend(Database::sandoghCTRL())->setReadOnly(true);
        BooksStore::onReadOnlyWrite = [](const QString&, const QString&) {};
    }
    // The visible toast's text when it is an error, else empty.
    static QString errorToast() {
        const GlassToast* toast = GlassToast::current();
        return toast && toast->icon() == GlassToast::kindIcon(GlassToastKind::error) ? toast->message() : QString();
    }

    static Json account(const char* tag, const char* name, double opening, const char* currency = "IRT") {
        Json record = Json::object();
        record["Tag"] = tag;
        record["ID"] = 1;
        record["Name"] = name;
        record["Currency"] = currency;
        record["OpeningBalance"] = opening;
        record["Movements"] = Json::array();
        record["CreateDate"] = 0;
        return record;
    }
    static Json movement(const char* tag, const char* type, double amount, qint64 createdAt,
                         const char* date = "1404/12/10", const char* refTag = "") {
        Json record = Json::object();
        record["Tag"] = tag;
        record["Type"] = type;
        record["Amount"] = amount;
        record["Date"] = date;
        record["Note"] = "";
        record["RefTag"] = refTag;
        record["CreatedAt"] = createdAt;
        return record;
    }
    static void setBanks(Json list) { await(AccountConfig::banks().persist(std::move(list))); }
    static void setBoxes(Json list) { await(AccountConfig::sandogh().persist(std::move(list))); }
    static const Json& banks() { return Database::bankCTRL().get(QStringLiteral("BanksList")); }
    static const Json& boxes() { return Database::sandoghCTRL().get(QStringLiteral("SandoghList")); }
    static Json storedBanks() {
        const Json* stored = Database::bankCTRL().store()->read(QStringLiteral("BanksList"));
        return stored ? *stored : Json();
    }
    static Json storedBoxes() {
        const Json* stored = Database::sandoghCTRL().store()->read(QStringLiteral("SandoghList"));
        return stored ? *stored : Json();
    }
    static std::size_t movesOf(const Json& account) {
        return account.contains("Movements") ? account["Movements"].size() : 0;
    }

    // Every dialog open now, the newest last.
    static QList<AppDialogWindow*> dialogs() {
        QList<AppDialogWindow*> open;
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* dialog = qobject_cast<AppDialogWindow*>(widget); dialog && dialog->isVisible())
                open.append(dialog);
        return open;
    }

    std::unique_ptr<FakeClock> clock;
    std::unique_ptr<FakeServer> server;
    std::unique_ptr<SignInBooks> books;
    std::unique_ptr<QWidget> window;
    Navigator* nav = nullptr;
};
