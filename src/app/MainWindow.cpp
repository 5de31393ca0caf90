#include "app/MainWindow.h"

#include "container/VeskSecureStorage.h"

#include <QWidget>

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Tovinel"));
    setLayoutDirection(Qt::RightToLeft);
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("pageHost"));
    central->setLayoutDirection(Qt::RightToLeft);
    setCentralWidget(central);
    resize(1200, 800);
}

void MainWindow::hideEvent(QHideEvent* event) {
    // A hidden window may be the last thing before the process is ended:
    // fold every container's journal now.
    VeskSecureStorage::compactAll();
    QMainWindow::hideEvent(event);
}
