#include "app/StartUp.h"

#include "app/CoreHooks.h"
#include "app/OpeningPage.h"
#include "app/RoutePage.h"
#include "app/StartFailureDialog.h"
#include "auth/AccountService.h"
#include "container/VeskSecureStorage.h"
#include "core/ControllerRegistry.h"
#include "core/Database.h"
#include "core/Log.h"
#include "server/ui/ConnectionGuard.h"
#include "storage/FileBackend.h"
#include "storage/StorageErrors.h"
#include "storage/StorageShutDown.h"
#include "widgets/BooksOpeningView.h"
#include "widgets/Navigator.h"

#include <QMessageBox>
#include <QPointer>
#include <exception>

QCoro::Task<bool> startUp(std::unique_ptr<MainWindow>& window) {
    // The window comes first: large books take a while to open, and the user
    // watches them open rather than wait for a window. Its theme and font
    // follow once the books (which hold them) are open.
    window = std::make_unique<MainWindow>();
    installCoreHooks(*window);
    // A page whose hook is missing would answer its buttons with nothing.
    if (const QStringList missing = missingHooks(); !missing.isEmpty()) {
        Database::logError(QStringLiteral("Hooks not installed: ") + missing.join(QStringLiteral(", ")));
        window.reset();
        QMessageBox::critical(nullptr, QStringLiteral("توینل"),
                              QStringLiteral("برنامه ناقص ساخته شده است و باز نمی‌شود. بخش‌های نصب‌نشده: ") +
                                  missing.join(QStringLiteral("، ")));
        co_return false;
    }
    QPointer<RoutePage> route = new RoutePage;
    window->navigator()->push(route);
    window->show();
    QPointer<BooksOpeningView> progress = route->openingPage()->progress();

    bool registered = false;
    for (;;) {
        std::exception_ptr failure;
        if (progress) progress->follow();
        try {
            if (!registered) {
                registerControllers();
                registered = true;
            }
            co_await AccountService::init();
        } catch (...) {
            failure = std::current_exception();
        }
        if (progress) progress->stopFollowing();
        if (!failure) break;
        Database::logError(QStringLiteral("The program did not start: ") + describeFailure(failure));
        // A remembered number whose books fail would fail every start the
        // same way: the user may leave it.
        const StartFailureDialog::Choice choice = co_await StartFailureDialog::ask(userFailureText(failure));
        if (choice == StartFailureDialog::Choice::close) {
            window.reset();
            co_return false;
        }
        if (choice == StartFailureDialog::Choice::signOut) {
            try {
                co_await AccountService::signOut();
            } catch (...) {
                Database::logError(QStringLiteral("Leaving the phone number failed: ") +
                                   describeFailure(std::current_exception()));
            }
        }
    }
    // After the account service tried the stored phone's books: a first
    // check follows at once.
    ConnectionGuard::start();
    const QString family = Database::mainCTRL().fontFamily();
    if (family != AppTheme::textFamily()) AppTheme::setTextFamily(family);
    if (route) route->showGates();
    co_return true;
}

void shutDown(std::unique_ptr<MainWindow>& window) {
    // Pages hold controllers' stores and keys: they go first.
    window.reset();
    Database::hooks() = {};
    ControllerRegistry::clear();
    shutDownStorage();
    // Shut at the loop's end already; anything opened since goes now.
    VeskSecureStorage::shutdownAll();
    FileBackend::forgetOpenContainers();
}
