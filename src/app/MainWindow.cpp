#include "app/MainWindow.h"

#include "container/VeskSecureStorage.h"
#include "widgets/EscapeToBack.h"
#include "widgets/Navigator.h"

MainWindow::MainWindow(QWidget* parent) : MainWindow(Settings{}, parent) {}

MainWindow::MainWindow(const Settings& settings, QWidget* parent)
    : QMainWindow(parent), navigator_(new Navigator), escapeToBack_(new EscapeToBack(navigator_)) {
    AppTheme::setTextFamily(settings.fontFamily);
    AppTheme::setDarkMode(settings.darkMode);

    setWindowTitle(QStringLiteral("Tovinel"));
    setLayoutDirection(Qt::RightToLeft);

    // The frames around the pages, outermost first: the system-bars theme and
    // the read-only frame (neither built yet) go around escapeToBack_ here,
    // and the outermost one becomes the central widget. The route (the
    // phone and sign-in gates around the home page) is the first page pushed.
    setCentralWidget(escapeToBack_);
    resize(1200, 800);
}

void MainWindow::hideEvent(QHideEvent* event) {
    // A hidden window may be the last thing before the process is ended:
    // fold every container's journal now.
    VeskSecureStorage::compactAll();
    QMainWindow::hideEvent(event);
}
