#include "app/StartUp.h"

#include "app/CoreHooks.h"
#include "app/RoutePage.h"
#include "auth/AccountService.h"
#include "core/Database.h"
#include "widgets/FailureText.h"
#include "widgets/Navigator.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <exception>

namespace {
void showStartFailure(const QString& reason) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Tovinel"), QStringLiteral("برنامه باز نشد."),
                    QMessageBox::Ok);
    box.setInformativeText(reason);
    box.setLayoutDirection(Qt::RightToLeft);
    box.exec();
}
} // namespace

QCoro::Task<void> startUp(std::unique_ptr<MainWindow>& window) {
    std::exception_ptr failure;
    try {
        registerControllers();
        co_await AccountService::init();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        showStartFailure(failureText(failure));
        QCoreApplication::exit(1);
        co_return;
    }
    // The connection guard comes with the shared server.
    const MainController& main = Database::mainCTRL();
    window = std::make_unique<MainWindow>(MainWindow::Settings{main.darkMode(), main.fontFamily()});
    installCoreHooks(*window);
    window->navigator()->push(new RoutePage);
    window->show();
}
