#include "widgets/SystemFileChooser.h"

#include <QApplication>
#include <QFileDialog>
#include <QWidget>

std::optional<QString> SystemFileChooser::chooseFile(const QString& title, const QString& extension) {
    const QString filter = QStringLiteral("*.") + extension;
    const QString path =
        QFileDialog::getOpenFileName(QApplication::activeWindow(), title, QString(), filter + QStringLiteral(" (") +
                                                                                         filter + QLatin1Char(')'));
    if (path.isEmpty()) return std::nullopt;
    return path;
}
