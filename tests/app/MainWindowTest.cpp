#include "app/CoreHooks.h"
#include "app/ExchangeReportPdf.h"
#include "app/MainWindow.h"
#include "payroll/ui/PayslipExport.h"
#include "products/ui/ExchangeHistoryDialog.h"
#include "auth/UserService.h"
#include "core/ControllerRegistry.h"
#include "core/Database.h"
#include "support/Await.h"
#include "widgets/GlassToast.h"
#include "widgets/AppFonts.h"
#include "widgets/AppTheme.h"
#include "widgets/EscapeToBack.h"
#include "widgets/Navigator.h"

#include <QApplication>
#include <QLineEdit>
#include <QtTest>

class MainWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { AppFonts::load(); }
    void opensRightToLeftWindowTitledTovinelAroundAnEmptyPageStack();
    void settingsChooseTheFirstThemeAndTheTextFont_data();
    void settingsChooseTheFirstThemeAndTheTextFont();
    void escapeClosesTheTopPageOfTheWindow();
    void theBooksHubToastsSwitchesThemeAndPopsPagesInTheWindow();
    void theStartCheckNamesEachHookNotInstalled();
};

void MainWindowTest::opensRightToLeftWindowTitledTovinelAroundAnEmptyPageStack() {
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.windowTitle(), QString("Tovinel"));
    QCOMPARE(window.layoutDirection(), Qt::RightToLeft);
    // The read-only frame goes around the pages as the central widget.
    QVERIFY(window.centralWidget()->inherits("ViewerFrame"));
    QVERIFY(window.centralWidget()->isAncestorOf(window.escapeToBack()));
    QCOMPARE(window.centralWidget()->layoutDirection(), Qt::RightToLeft);
    QCOMPARE(window.escapeToBack()->navigator(), window.navigator());
    QVERIFY(window.escapeToBack()->isAncestorOf(window.navigator()));
    QCOMPARE(window.navigator()->count(), 0);
}

void MainWindowTest::settingsChooseTheFirstThemeAndTheTextFont_data() {
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("fontFamily");
    QTest::addColumn<uint>("pageBackground");
    QTest::addColumn<QString>("shownFamily");
    QTest::newRow("defaults") << false << AppTheme::defaultTextFamily() << 0xFFFEF7FFu
                              << AppFonts::persianFaNum();
    QTest::newRow("dark, Latin digits") << true << "IRANSansXLight" << 0xFF101010u << AppFonts::persian();
}

void MainWindowTest::settingsChooseTheFirstThemeAndTheTextFont() {
    QFETCH(bool, dark);
    QFETCH(QString, fontFamily);
    QFETCH(uint, pageBackground);
    QFETCH(QString, shownFamily);
    MainWindow::Settings settings;
    settings.darkMode = dark;
    settings.fontFamily = fontFamily;
    MainWindow window(settings);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(AppTheme::current().isDark(), dark);
    QCOMPARE(window.palette().color(QPalette::Window).rgba(), pageBackground);
    QCOMPARE(QFontInfo(window.font()).family(), shownFamily);
}

void MainWindowTest::escapeClosesTheTopPageOfTheWindow() {
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto* route = new QLineEdit;
    window.navigator()->push(route);
    auto* page = new QLineEdit;
    window.navigator()->push(page);
    QCOMPARE(QApplication::focusWidget(), page);
    QTest::keyClick(page, Qt::Key_Escape);
    QCOMPARE(window.navigator()->top(), route);
    QTest::keyClick(route, Qt::Key_Escape);
    QCOMPARE(window.navigator()->top(), route);
}

void MainWindowTest::theBooksHubToastsSwitchesThemeAndPopsPagesInTheWindow() {
    registerControllers();
    MainWindow window;
    window.show();
    installCoreHooks(window);
    // The movement history prints through the PDF documents.
    QVERIFY(dynamic_cast<ExchangeReportPdf*>(ExchangeReportPrinter::installed()));
    // A write refused in read-only mode is told in the window.
    Database::_onReadOnlyChange(QStringLiteral("SellDB"), QStringLiteral("AccSellFactorsList"));
    QVERIFY(GlassToast::current());
    QCOMPARE(GlassToast::current()->window(), &window);

    await(Database::mainCTRL().setDarkMode(true));
    QVERIFY(AppTheme::current().isDark());
    await(Database::mainCTRL().setDarkMode(false));
    QVERIFY(!AppTheme::current().isDark());

    // Ending a session pops the window's pages through the hub's one hook.
    window.navigator()->push(new QWidget);
    window.navigator()->push(new QWidget);
    window.navigator()->push(new QWidget);
    QCOMPARE(window.navigator()->count(), 3);
    UserService::endSession();
    QCOMPARE(window.navigator()->count(), 1);
    UserService::resetForTests();
    Database::resetForTests();
    Database::hooks() = {};
    MainController::onThemeMode = nullptr;
    ExchangeReportPrinter::install(nullptr);
    ControllerRegistry::clear();
}

QTEST_MAIN(MainWindowTest)
void MainWindowTest::theStartCheckNamesEachHookNotInstalled() {
    registerControllers();
    MainWindow window;
    installCoreHooks(window);
    QCOMPARE(missingHooks(), QStringList());
    // One taken out is named alone.
    PayslipPdfExport* payslips = PayslipPdfExport::installed();
    PayslipPdfExport::install(nullptr);
    QCOMPARE(missingHooks(), QStringList{QStringLiteral("PayslipPdfExport")});
    PayslipPdfExport::install(payslips);
    ExchangeReportPrinter::install(nullptr);
    QCOMPARE(missingHooks(), QStringList{QStringLiteral("ExchangeReportPrinter")});
    Database::resetForTests();
    Database::hooks() = {};
    MainController::onThemeMode = nullptr;
    ControllerRegistry::clear();
}

#include "MainWindowTest.moc"
