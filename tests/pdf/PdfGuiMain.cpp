// GoogleTest main with a QGuiApplication: laying text out needs the font
// database.
#include <QGuiApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // CTest lists the cases without the test environment; no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
