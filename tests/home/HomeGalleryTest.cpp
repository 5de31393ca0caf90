// Pictures of the home page for a reviewer, in the light and the dark theme:
// stacked sections, the table ("list"), the dock with a section open, the
// columns ("ttb"), a narrow window, and new books with nothing recorded yet.
#include "HomeTestSupport.h"

#include "home/HomeFiguresWiring.h"
#include "home/HomeLayouts.h"
#include "platform/testing/FakeClock.h"
#include "support/AnimationClock.h"
#include "support/Gallery.h"

using namespace HomeTest;

class HomeGalleryTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void screens_data();
    void screens();
};

void HomeGalleryTest::screens_data() {
    QTest::addColumn<QString>("direction");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("newBooks");
    QTest::newRow("stacked") << "rtl"
                             << "home-stacked" << QSize(1100, 860) << false;
    QTest::newRow("list") << "list"
                          << "home-list" << QSize(1100, 860) << false;
    QTest::newRow("dock") << "btt"
                          << "home-dock" << QSize(1100, 860) << false;
    QTest::newRow("columns") << "ttb"
                             << "home-columns" << QSize(1100, 860) << false;
    QTest::newRow("narrow") << "rtl"
                            << "home-narrow" << QSize(420, 860) << false;
    QTest::newRow("new books") << "rtl"
                               << "home-new-books" << QSize(1100, 860) << true;
}

void HomeGalleryTest::screens() {
    QFETCH(QString, direction);
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QFETCH(bool, newBooks);
    const QDateTime now(QDate(2026, 5, 12), QTime(11, 20));
    FakeClock clock(now);
    Run run;
    AnimationClock animations;
    Gallery::WarningCatcher catcher;
    setRequireLogin(true);
    signIn(user("مریم", true, true));
    setSetting("jobSpec", Json{{"Title", "فروشگاه لوازم خانگی سپهر"}});
    setSetting("homeDirection", direction.toStdString());
    setSetting("lastBackupAt", now.addDays(-3).toMSecsSinceEpoch());
    HomeServices services = newBooks ? standardHomeServices() : HomeServices{};
    if (!newBooks) {
        setList(Database::sellCTRL(), "AccSellFactorsList",
                Json::array(
                    {Json{{"CreateDate", now.addSecs(-3600).toMSecsSinceEpoch()}, {"FinalValue", 18450000}}}));
        services.figures.accountBalance = [](JsonView) { return 0.0; };
        services.figures.personBalance = [](JsonView, HomeConverter&) { return 0.0; };
        services.figures.netProfit = [](qint64, qint64, HomeConverter&) { return 42750000.0; };
    }
    Window w(services, size);
    if (direction == QLatin1String("btt")) w.home->dock()->_toggle(1);
    QVERIFY(Gallery::shootWindow(*w.window, name, [&] { animations.advance(400); }));
    QVERIFY2(catcher.warnings.isEmpty(), qPrintable(catcher.warnings.join('\n')));
}

QTEST_MAIN(HomeGalleryTest)
#include "HomeGalleryTest.moc"
