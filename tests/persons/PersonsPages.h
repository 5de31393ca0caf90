// Books in a temporary folder (or on the fake server) and a window with a
// page stack, for the persons pages driven through their widgets.
#pragma once

#include "core/ControllerRegistry.h"
#include "core/Database.h"
#include "persons/PersonsService.h"
#include "platform/Folders.h"
#include "platform/testing/FakeClock.h"
#include "storage/BooksStore.h"
#include "storage/StorageService.h"
#include "storage/testing/FakeServer.h"
#include "support/Await.h"
#include "support/BooksRun.h"
#include "widgets/AppDialogWindow.h"
#include "widgets/EscapeToBack.h"
#include "widgets/GlassToast.h"
#include "widgets/Navigator.h"

#include <QAbstractButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

class PersonsPages {
  public:
    static inline const QString kPhone = QStringLiteral("+989121234567");

    void start() {
        tmp = std::make_unique<QTemporaryDir>();
        folders = std::make_unique<FixedFolders>(tmp->path());
        Folders::install(folders.get());
        clock = std::make_unique<FakeClock>(QDateTime(QDate(2026, 3, 1), QTime(10, 0)));
        BooksRun::registerControllers();
        await(Database::databaseInit(kPhone));
        window = new QWidget;
        window->setLayoutDirection(Qt::RightToLeft);
        nav = new Navigator;
        auto* frame = new QVBoxLayout(window);
        frame->setSizeConstraint(QLayout::SetNoConstraint);
        frame->setContentsMargins(0, 0, 0, 0);
        frame->addWidget(new EscapeToBack(nav));
        nav->push(new QWidget);
        window->resize(1100, 800);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }
    void stop() {
        if (GlassToast* toast = GlassToast::current()) delete toast;
        delete window;
        window = nullptr;
        BooksStore::onReadOnlyWrite = nullptr;
        BooksRun::forget();
        server.reset();
        Folders::install(nullptr);
        clock.reset();
        folders.reset();
        tmp.reset();
    }
    // The same books, now on the fake server, which refuses writes once
    // made read-only.
    void useServer() {
        server = std::make_unique<FakeServer>();
        await(StorageService::saveConfig(StorageKind::postgres));
        BooksRun::forget();
        BooksRun::registerControllers();
        await(Database::databaseInit(kPhone));
    }
    void makeReadOnly() {
        auto* backend = dynamic_cast<PostgresBackend*>(Database::personCTRL().store()->backend().get());
        QVERIFY(backend);
        backend->setReadOnly(true);
        BooksStore::onReadOnlyWrite = [](const QString&, const QString&) {};
    }

    static Json persons() { return Database::personCTRL().get("PersonsList"); }
    static Json groups() { return Database::personCTRL().get("PersonsGroup"); }
    static void setPersons(Json list) { await(PersonsService::_savePersons(std::move(list))); }
    static void setGroups(Json map) { await(PersonsService::_saveGroups(std::move(map))); }
    // A stored person as the form writes one.
    static Json person(const char* tag, long long id, const char* name, const char* family = "") {
        return Json::object({{"Tag", tag}, {"CreatedAt", 1}, {"ID", id}, {"Name", name}, {"Family", family},
                             {"ParentName", ""}, {"GroupTag", ""}, {"StartBalance", 0.0},
                             {"StartBalanceCurrency", "IRT"}, {"Mobiles", Json::array()},
                             {"Phones", Json::array()}, {"Emails", Json::array()}, {"PostalCodes", Json::array()},
                             {"Addresses", Json::array()}, {"BankAccounts", Json::array()}});
    }
    static Json byTag(const char* tag) {
        for (const Json& p : persons())
            if (p.value("Tag", std::string()) == tag) return p;
        return Json();
    }

    template <typename Page> Page* open(Page* page) {
        nav->push(page);
        QCoreApplication::processEvents();
        return page;
    }
    AppDialogWindow* dialog() const { return window->findChild<AppDialogWindow*>(); }
    static QString toastCaption() { return GlassToast::current() ? GlassToast::current()->caption() : QString(); }
    static QString toastText() { return GlassToast::current() ? GlassToast::current()->message() : QString(); }
    static void click(QWidget* root, const QString& name) {
        auto* button = root->findChild<QAbstractButton*>(name);
        QVERIFY2(button, qPrintable(name));
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }

    std::unique_ptr<QTemporaryDir> tmp;
    std::unique_ptr<FixedFolders> folders;
    std::unique_ptr<FakeClock> clock;
    std::unique_ptr<FakeServer> server;
    QWidget* window = nullptr;
    Navigator* nav = nullptr;
};
