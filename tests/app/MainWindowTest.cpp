#include "app/MainWindow.h"
#include "widgets/AppFonts.h"

#include <QtTest>

class MainWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void opensEmptyRightToLeftWindowTitledTovinel() {
        AppFonts::load();
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.windowTitle(), QString("Tovinel"));
        QCOMPARE(window.layoutDirection(), Qt::RightToLeft);
        QVERIFY(window.centralWidget() != nullptr);
        QCOMPARE(window.centralWidget()->layoutDirection(), Qt::RightToLeft);
    }
};

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
