#include "app/ProgramRun.h"

#include "app/StartUp.h"
#include "app/SystemDesktopShell.h"
#include "container/VeskSecureStorage.h"
#include "platform/Allocator.h"
#include "server/PgServerAccess.h"
#include "widgets/AppFonts.h"
#include "widgets/SystemFileChooser.h"
#include "widgets/TextEntryFilter.h"
#include "widgets/WheelGuard.h"

#include <QApplication>
#include <QTimer>

namespace {
// Ends the program when the user closed it after a failed start.
QCoro::Task<void> runStart(std::unique_ptr<MainWindow>& window) {
    const bool started = co_await startUp(window);
    if (!started) QCoreApplication::exit(1);
}
} // namespace

int runProgram(int argc, char* argv[], const std::function<void(QApplication&)>& beforeLoop) {
    Allocator::tune();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tovinel"));
    QApplication::setApplicationVersion(QStringLiteral(TOVINEL_VERSION));
    AppFonts::load();
    TextEntryFilter::install();
    WheelGuard::install();
    SystemDesktopShell desktop;
    DesktopShell::install(&desktop);
    SystemFileChooser fileChooser;
    FileChooser::install(&fileChooser);
    // The shared server's books: choosing "postgres" connects through it.
    PgServerAccess serverAccess;
    ServerAccess::install(&serverAccess);

    QObject::connect(&app, &QGuiApplication::applicationStateChanged, [](Qt::ApplicationState state) {
        if (state == Qt::ApplicationSuspended || state == Qt::ApplicationHidden) VeskSecureStorage::compactAll();
    });

    std::unique_ptr<MainWindow> window;
    QTimer::singleShot(0, [&window] { runStart(window); });
    if (beforeLoop) beforeLoop(app);
    const int code = QApplication::exec();
    // Everything the run made goes while the toolkit and the seams it uses
    // are still there.
    shutDown(window);
    ServerAccess::install(nullptr);
    FileChooser::install(nullptr);
    DesktopShell::install(nullptr);
    return code;
}
