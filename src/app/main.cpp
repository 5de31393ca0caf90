// Entry point: the toolkit, the bundled fonts, and the main window.
#include "app/MainWindow.h"
#include "container/VeskSecureStorage.h"
#include "widgets/AppFonts.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tovinel"));
    QApplication::setApplicationVersion(QStringLiteral(TOVINEL_VERSION));
    AppFonts::load();
    QApplication::setFont(AppFonts::fontFor(QStringLiteral("IRANSansXLightFaNum")));

    QObject::connect(&app, &QGuiApplication::applicationStateChanged, [](Qt::ApplicationState state) {
        if (state == Qt::ApplicationSuspended || state == Qt::ApplicationHidden) VeskSecureStorage::compactAll();
    });

    MainWindow window;
    window.show();
    return QApplication::exec();
}
