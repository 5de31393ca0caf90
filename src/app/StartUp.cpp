#include "app/StartUp.h"

#include "app/CoreHooks.h"
#include "app/RoutePage.h"
#include "app/StartFailureDialog.h"
#include "auth/AccountService.h"
#include "core/Database.h"
#include "core/Log.h"
#include "storage/StorageErrors.h"
#include "widgets/Navigator.h"

#include <exception>

QCoro::Task<bool> startUp(std::unique_ptr<MainWindow>& window) {
    bool registered = false;
    for (;;) {
        std::exception_ptr failure;
        try {
            if (!registered) {
                registerControllers();
                registered = true;
            }
            co_await AccountService::init();
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure) break;
        Database::logError(QStringLiteral("The program did not start: ") + describeFailure(failure));
        // A remembered number whose books fail would fail every start the
        // same way: the user may leave it.
        const StartFailureDialog::Choice choice = co_await StartFailureDialog::ask(userFailureText(failure));
        if (choice == StartFailureDialog::Choice::close) co_return false;
        if (choice == StartFailureDialog::Choice::signOut) {
            try {
                co_await AccountService::signOut();
            } catch (...) {
                Database::logError(QStringLiteral("Leaving the phone number failed: ") +
                                   describeFailure(std::current_exception()));
            }
        }
    }
    // The connection guard comes with the shared server.
    const MainController& main = Database::mainCTRL();
    window = std::make_unique<MainWindow>(MainWindow::Settings{main.darkMode(), main.fontFamily()});
    installCoreHooks(*window);
    window->navigator()->push(new RoutePage);
    window->show();
    co_return true;
}
