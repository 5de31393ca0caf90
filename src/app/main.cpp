// Entry point: the toolkit and the bundled fonts, then the start-up sequence.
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
QCoro::Task<void> run(std::unique_ptr<MainWindow>& window) {
    const bool started = co_await startUp(window);
    if (!started) QCoreApplication::exit(1);
}
} // namespace

int main(int argc, char* argv[]) {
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
    QTimer::singleShot(0, [&window] { run(window); });
    const int code = QApplication::exec();
    window.reset();
    ServerAccess::install(nullptr);
    FileChooser::install(nullptr);
    DesktopShell::install(nullptr);
    return code;
}
