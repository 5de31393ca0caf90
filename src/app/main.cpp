// Entry point: the toolkit, the bundled fonts, and the main window (which puts
// the theme and the text font in force).
#include "app/CoreHooks.h"
#include "app/MainWindow.h"
#include "core/Database.h"
#include "container/VeskSecureStorage.h"
#include "widgets/AppFonts.h"

#include <QApplication>
#include <QMessageBox>
#include <exception>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tovinel"));
    QApplication::setApplicationVersion(QStringLiteral(TOVINEL_VERSION));
    AppFonts::load();

    QObject::connect(&app, &QGuiApplication::applicationStateChanged, [](Qt::ApplicationState state) {
        if (state == Qt::ApplicationSuspended || state == Qt::ApplicationHidden) VeskSecureStorage::compactAll();
    });

    try {
        registerControllers();
        const MainController& main = Database::mainCTRL();
        MainWindow window(MainWindow::Settings{main.darkMode(), main.fontFamily()});
        installCoreHooks(window);
        window.show();
        return QApplication::exec();
    } catch (const std::exception& e) {
        // Never end without telling why.
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Tovinel"),
                        QStringLiteral("برنامه باز نشد."), QMessageBox::Ok);
        box.setInformativeText(QString::fromUtf8(e.what()));
        box.setLayoutDirection(Qt::RightToLeft);
        box.exec();
        return 1;
    }
}
