// The settings page's logo area: the logo is drawn from its SVG once per logo,
// width and pixel ratio, however often the area is painted (a hover, a drag
// passing over it).
#include "settings/SettingsParts.h"
#include "widgets/AppFonts.h"

#include <QtTest>

namespace {
QByteArray square(const char* colour) {
    return QByteArray("<svg xmlns='http://www.w3.org/2000/svg' width='40' height='20'><rect width='40' height='20' fill='") +
           colour + "'/></svg>";
}
} // namespace

using SettingsUi::LogoArea;

class SettingsPartsTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { AppFonts::load(); }

    void theLogoIsDrawnOncePerLogoAndWidth() {
        LogoArea area;
        area.resize(400, 140);
        area.grab();
        QCOMPARE(area.logoRenders(), 0);
        area.setLogo(square("red"));
        for (int paint = 0; paint < 5; ++paint) area.grab();
        QCOMPARE(area.logoRenders(), 1);
        // The logo stands in the middle of the area.
        QCOMPARE(area.grab().toImage().pixelColor(200, 70), QColor(Qt::red));

        // The same bytes again keep the picture; a narrower area or another
        // logo draw it once more.
        area.setLogo(square("red"));
        area.grab();
        QCOMPARE(area.logoRenders(), 1);
        area.resize(300, 140);
        area.grab();
        area.grab();
        QCOMPARE(area.logoRenders(), 2);
        area.setLogo(square("blue"));
        area.grab();
        area.grab();
        QCOMPARE(area.logoRenders(), 3);
        QCOMPARE(area.grab().toImage().pixelColor(150, 70), QColor(Qt::blue));

        // A file that is not a drawable SVG is tried once.
        area.setLogo(QByteArray("not svg"));
        area.grab();
        area.grab();
        QCOMPARE(area.logoRenders(), 3);
    }

    // Without a logo the area asks for an SVG file in Persian word order
    // («فایل SVG را …» read from the right), whatever the direction around it.
    void theDropTextReadsRightToLeftInAnyDirection() {
        QImage drawn[2];
        for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
            LogoArea area;
            area.setLayoutDirection(direction);
            area.resize(400, 140);
            drawn[direction == Qt::RightToLeft] = area.grab().toImage();
        }
        QCOMPARE(drawn[0], drawn[1]);
    }
};

QTEST_MAIN(SettingsPartsTest)
#include "SettingsPartsTest.moc"
