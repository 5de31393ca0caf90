// What the home tests share: the controllers registered without opening any
// books (a write then only sets the observable), users in every sign-in
// state, and a window with the page stack and Escape.
#pragma once

#include "auth/Permissions.h"
#include "auth/UserService.h"
#include "core/Database.h"
#include "home/HomePage.h"
#include "support/Await.h"
#include "support/BooksRun.h"
#include "platform/Folders.h"
#include "widgets/AppDialogWindow.h"
#include "widgets/AppFonts.h"
#include "widgets/GlassToast.h"
#include "widgets/EscapeToBack.h"
#include "widgets/Navigator.h"

#include <QApplication>
#include <QStringList>
#include <QVBoxLayout>
#include <QWidget>
#include <QtTest>
#include <memory>

namespace HomeTest {

inline Json keyList(const QStringList& keys) {
    Json list = Json::array();
    for (const QString& key : keys)
        list.push_back(key.toStdString());
    return list;
}

inline Json user(const char* name, bool admin, bool active, const QStringList& keys = {}) {
    Json record = Json::object();
    record["Tag"] = std::string("USR_") + name;
    record["Username"] = name;
    record["DisplayName"] = std::string(name) + " N";
    record["IsAdmin"] = admin;
    record["IsActive"] = active;
    record["Permissions"] = keyList(admin ? Permissions::allPermissionKeys() : keys);
    return record;
}

inline void setRequireLogin(bool on) {
    await(Database::usersCTRL().write(QStringLiteral("RequireLogin"), on));
}

inline void signIn(std::optional<Json> record) {
    Database::usersCTRL().setCurrentUser(std::move(record));
}

inline void setSetting(const char* key, Json value) {
    await(Database::mainCTRL().writeSetting(QString::fromLatin1(key), std::move(value)));
}

inline void setList(DataController& controller, const char* key, Json value) {
    await(controller.write(QString::fromLatin1(key), std::move(value)));
}

// The program's state for one test: controllers registered, nobody signed in,
// signing in not required.
struct Run {
    Run() {
        AppFonts::load();
        BooksRun::registerControllers();
        setRequireLogin(false);
    }
    ~Run() {
        UserService::resetForTests();
        BooksRun::forget();
    }
};

// What a page walk leaves behind, gone: the toast, open dialogs, the signed-in
// user, the books' hooks and controllers, the folders.
inline void closeWalkedBooks() {
    if (GlassToast* toast = GlassToast::current()) delete toast;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<AppDialogWindow*>(widget)) delete dialog;
    UserService::resetForTests();
    Database::hooks() = {};
    BooksRun::forget();
    Folders::install(nullptr);
}

// A window with the page stack under the Escape frame, the home page its
// first page.
struct Window {
    explicit Window(HomeServices services = {}, QSize size = {1000, 800}) {
        window = std::make_unique<QWidget>();
        window->setLayoutDirection(Qt::RightToLeft);
        nav = new Navigator;
        auto* frame = new QVBoxLayout(window.get());
        frame->setSizeConstraint(QLayout::SetNoConstraint);
        frame->setContentsMargins(0, 0, 0, 0);
        frame->addWidget(new EscapeToBack(nav));
        home = new HomePage(std::move(services));
        nav->push(home);
        Database::hooks().popToFirstPage = [nav = nav] { nav->popToFirst(); };
        window->resize(size);
        window->show();
        if (!QTest::qWaitForWindowActive(window.get())) qWarning("the window did not become active");
    }
    std::unique_ptr<QWidget> window;
    Navigator* nav;
    HomePage* home;
};

} // namespace HomeTest
