// Books in a temporary documents folder for the tests of the sign-in pages:
// the long-lived controllers registered as at start-up, and every controller,
// container and remembered state forgotten again when it goes.
#pragma once

#include "auth/AccountService.h"
#include "auth/AuthContainer.h"
#include "auth/UserService.h"
#include "container/VeskSecureStorage.h"
#include "core/ControllerRegistry.h"
#include "core/Database.h"
#include "core/ExchangeRateController.h"
#include "platform/Folders.h"
#include "storage/FileBackend.h"
#include "storage/StorageService.h"
#include "support/Await.h"
#include "support/BooksRun.h"
#include "widgets/AppTheme.h"

#include <QTemporaryDir>
#include <memory>

class SignInBooks {
  public:
    // Without `registered`, the controllers are left for the program's own
    // start-up to register.
    explicit SignInBooks(bool registered = true) : m_folders(std::make_unique<FixedFolders>(m_tmp.path())) {
        Folders::install(m_folders.get());
        if (registered) registerAll();
    }
    ~SignInBooks() {
        forget();
        Folders::install(nullptr);
        AppTheme::setDarkMode(false);
    }
    SignInBooks(const SignInBooks&) = delete;
    SignInBooks& operator=(const SignInBooks&) = delete;

    bool valid() const { return m_tmp.isValid(); }

    static void registerAll() {
        BooksRun::registerControllers();
        ControllerRegistry::make<AccountController>();
    }
    static void forget() {
        UserService::resetForTests();
        Database::hooks() = {};
        MainController::onThemeMode = nullptr;
        BooksRun::forget();
    }
    // The account service's start: the account container, the storage
    // settings and the remembered number's books.
    static void start() { await(AccountService::init()); }

    static void rememberLastPhone(const QString& phone) {
        AccountService::_db()->write(AuthContainer::lastPhone, Json(phone.toStdString()));
    }
    static void storePhone(const QString& phone) {
        AccountService::_db()->write(AuthContainer::activePhone, Json(phone.toStdString()));
    }

  private:
    QTemporaryDir m_tmp;
    std::unique_ptr<FixedFolders> m_folders;
};
