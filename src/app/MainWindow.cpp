#include "app/MainWindow.h"

#include "backup/ui/ExitGuard.h"
#include "container/VeskSecureStorage.h"
#include "server/ui/ConnectionGuard.h"
#include "server/ui/ViewerFrame.h"
#include "widgets/EscapeToBack.h"
#include "widgets/Navigator.h"

#include <QCloseEvent>

MainWindow::MainWindow(QWidget* parent) : MainWindow(Settings{}, parent) {}

MainWindow::MainWindow(const Settings& settings, QWidget* parent)
    : QMainWindow(parent), navigator_(new Navigator), escapeToBack_(new EscapeToBack(navigator_)) {
    AppTheme::setTextFamily(settings.fontFamily);
    AppTheme::setDarkMode(settings.darkMode);

    setWindowTitle(QStringLiteral("Tovinel"));
    setLayoutDirection(Qt::RightToLeft);

    // The frames around the pages, outermost first: the read-only frame (its
    // banner above every page and dialog) around escapeToBack_, as the
    // central widget. The route (the phone and sign-in gates around the home
    // page) is the first page pushed.
    setCentralWidget(new ViewerFrame(escapeToBack_));
    resize(1200, 800);
}

MainWindow::~MainWindow() { ConnectionGuard::stop(); }

void MainWindow::hideEvent(QHideEvent* event) {
    // A hidden window may be the last thing before the process is ended:
    // fold every container's journal now.
    VeskSecureStorage::compactAll();
    QMainWindow::hideEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (ExitGuard* guard = ExitGuard::of(this)) {
        event->ignore();
        guard->closeRequested();
        return;
    }
    QMainWindow::closeEvent(event);
}

#include "moc_MainWindow.cpp"
