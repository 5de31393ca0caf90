#include "app/ProgramRun.h"

#include "app/StartUp.h"
#include "app/SystemDesktopShell.h"
#include "container/VeskSecureStorage.h"
#include "core/BooksFolder.h"
#include "core/Database.h"
#include "core/Log.h"
#include "platform/Allocator.h"
#include "platform/ProgramLock.h"
#include "server/PgServerAccess.h"
#include "widgets/AppFonts.h"
#include "widgets/GlassToast.h"
#include "widgets/SystemFileChooser.h"
#include "widgets/TextEntryFilter.h"
#include "widgets/WheelGuard.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTimer>

namespace {
// Ends the program when the user closed it after a failed start.
QCoro::Task<void> runStart(std::unique_ptr<MainWindow>& window) {
    const bool started = co_await startUp(window);
    if (!started) QCoreApplication::exit(1);
}

// Beside the books folder, so that nothing that reads or replaces the books
// meets it.
QString booksLockFile() { return QDir::cleanPath(Database::booksFolder()) + QStringLiteral(".lock"); }

// A second start on the books brings the running program's window forward,
// or what is open in front of it (a dialog, the failure window), and the
// window says why.
bool bringForward(MainWindow* window) {
    if (window && window->isVisible()) {
        window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        window->raise();
        window->activateWindow();
    }
    QWidget* front = QApplication::activeModalWidget();
    if (!front && window && window->isVisible()) front = window;
    if (!front) return false;
    front->raise();
    front->activateWindow();
    if (window && window->isVisible())
        GlassToast::showGlassToast(QStringLiteral("توینل همین حالا باز است؛ همین پنجره را به کار ببرید."),
                                   {.context = window, .kind = GlassToastKind::info});
    Database::logInfo(QStringLiteral("A second start on these books brought this window forward"));
    return true;
}

// The books are open in another running copy of the program: this start
// opens nothing and ends.
int endSecondStart(const QString& lockFile) {
    Database::logWarning(QStringLiteral("The books are open in another running copy of the program; this start ends"));
    if (!ProgramLock::askHolderForward(lockFile))
        QMessageBox::information(
            nullptr, QStringLiteral("توینل"),
            QStringLiteral("توینل با همین دفاتر از پیش باز است و بار دوم باز نمی‌شود. پنجره‌ی باز آن را به کار ببرید."));
    return 0;
}
} // namespace

int runProgram(int argc, char* argv[], const std::function<void(QApplication&)>& beforeLoop) {
    Allocator::tune();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tovinel"));
    QApplication::setApplicationVersion(QStringLiteral(TOVINEL_VERSION));
    AppFonts::load();
    // One running program per books: taken before anything of the books is
    // read, so the start-up's clean-up never meets another running copy.
    const QString lockFile = booksLockFile();
    const std::unique_ptr<ProgramLock> lock = ProgramLock::take(lockFile);
    if (!lock) return endSecondStart(lockFile);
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
    lock->onForwardAsked([&window] { return bringForward(window.get()); });
    QTimer::singleShot(0, [&window] { runStart(window); });
    if (beforeLoop) beforeLoop(app);
    const int code = QApplication::exec();
    // Everything the run made goes while the toolkit and the seams it uses
    // are still there.
    shutDown(window);
    lock->onForwardAsked(nullptr);
    ServerAccess::install(nullptr);
    FileChooser::install(nullptr);
    DesktopShell::install(nullptr);
    return code;
}
