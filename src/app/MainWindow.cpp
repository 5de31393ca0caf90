#include "app/MainWindow.h"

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
