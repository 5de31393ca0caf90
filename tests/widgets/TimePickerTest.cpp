#include "widgets/IRTimePicker.h"

#include "platform/testing/FakeClock.h"
#include "support/AnimationClock.h"
#include "widgets/AppFonts.h"
#include "widgets/LoopingWheel.h"

#include <QAbstractButton>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

Q_DECLARE_METATYPE(IRTimeModel)

namespace {
// The picker in a window of its own, recording what it reports.
struct Window {
    explicit Window(const IRTimeModel& initial, int width = 420) : window(std::make_unique<QWidget>()) {
        window->setLayoutDirection(Qt::RightToLeft);
        auto* column = new QVBoxLayout(window.get());
        IRTimePicker::Options options;
        options.initialTime = initial;
        options.onSelected = [this](const IRTimeModel& time) { reports << time; };
        picker = new IRTimePicker(std::move(options));
        column->addWidget(picker);
        window->resize(width, 320);
        window->show();
    }
    QList<IRTimeModel> reports; // outlives the window
    std::unique_ptr<QWidget> window;
    IRTimePicker* picker = nullptr;
};
} // namespace

class TimePickerTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { AppFonts::load(); }
    void wheelsLoopBothWays_data();
    void wheelsLoopBothWays();
    void nowButtonTakesTheClocksTimeOnce();
    void textFormShowsHoursAndMinutes_data();
    void textFormShowsHoursAndMinutes();
    void sizesFollowTheWindowUpTo450_data();
    void sizesFollowTheWindowUpTo450();
};

void TimePickerTest::wheelsLoopBothWays_data() {
    QTest::addColumn<IRTimeModel>("initial");
    QTest::addColumn<QString>("wheel");
    QTest::addColumn<QString>(
        "moves"); // 'v' Down key, '^' Up key, 'w' mouse wheel rolled down, 'd' dragged up
    QTest::addColumn<QList<IRTimeModel>>("reports");
    QTest::newRow("hour 23 on gives 0") << IRTimeModel{23, 59, 59} << "hour"
                                        << "v" << QList<IRTimeModel>{{0, 59, 59}};
    QTest::newRow("hour 0 back gives 23") << IRTimeModel{0, 0, 0} << "hour"
                                          << "^" << QList<IRTimeModel>{{23, 0, 0}};
    QTest::newRow("minute 59 on gives 0") << IRTimeModel{23, 59, 59} << "minute"
                                          << "v" << QList<IRTimeModel>{{23, 0, 59}};
    QTest::newRow("second 0 back gives 59") << IRTimeModel{12, 0, 0} << "second"
                                            << "^" << QList<IRTimeModel>{{12, 0, 59}};
    QTest::newRow("mouse wheel") << IRTimeModel{23, 10, 10} << "hour"
                                 << "w" << QList<IRTimeModel>{{0, 10, 10}};
    QTest::newRow("drag") << IRTimeModel{23, 10, 10} << "hour"
                          << "d" << QList<IRTimeModel>{{0, 10, 10}};
    QTest::newRow("quick turns add up, each row reported")
        << IRTimeModel{22, 5, 5} << "hour"
        << "vvv" << QList<IRTimeModel>{{23, 5, 5}, {0, 5, 5}, {1, 5, 5}};
}

void TimePickerTest::wheelsLoopBothWays() {
    QFETCH(IRTimeModel, initial);
    QFETCH(QString, wheel);
    QFETCH(QString, moves);
    QFETCH(QList<IRTimeModel>, reports);
    AnimationClock animations;
    Window window(initial);
    IRTimePicker* picker = window.picker;
    LoopingWheel* turned = wheel == u"hour"     ? picker->hourWheel()
                           : wheel == u"minute" ? picker->minuteWheel()
                                                : picker->secondWheel();
    // Each wheel starts on its value.
    QCOMPARE(picker->hourWheel()->currentText().toInt(), initial.hour);
    QCOMPARE(picker->minuteWheel()->currentText().toInt(), initial.minute);
    QCOMPARE(picker->secondWheel()->currentText().toInt(), initial.second);
    const QPoint centre = turned->rect().center();
    for (QChar move : moves) {
        if (move == u'v') QTest::keyClick(turned, Qt::Key_Down);
        if (move == u'^') QTest::keyClick(turned, Qt::Key_Up);
        if (move == u'w') {
            QWheelEvent roll(centre, turned->mapToGlobal(QPointF(centre)), {}, QPoint(0, -120), Qt::NoButton,
                             Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(turned, &roll);
        }
        if (move == u'd') {
            // A little more than one row near the centre, then let go.
            const int rise = int(1.2 * turned->rowHeight() / 1.3);
            QTest::mousePress(turned, Qt::LeftButton, {}, centre);
            QTest::mouseMove(turned, centre - QPoint(0, rise / 2));
            QTest::mouseMove(turned, centre - QPoint(0, rise));
            QTest::mouseRelease(turned, Qt::LeftButton, {}, centre - QPoint(0, rise));
        }
    }
    animations.advance(LoopingWheel::kSettleMs + 40);
    QCOMPARE(window.reports, reports);
    QCOMPARE(picker->time(), reports.last());
    // It comes to rest on a whole row.
    QCOMPARE(turned->position(), std::round(turned->position()));
}

void TimePickerTest::nowButtonTakesTheClocksTimeOnce() {
    FakeClock clock(QDateTime(QDate(2024, 7, 30), QTime(14, 7, 33)));
    AnimationClock animations;
    Window window({23, 59, 59});
    IRTimePicker* picker = window.picker;
    QCOMPARE(picker->nowButton()->text(), QStringLiteral("انتخاب اکنون"));
    QTest::keyClick(picker->minuteWheel(), Qt::Key_Up);
    animations.advance(LoopingWheel::kSettleMs + 40);
    QCOMPARE(window.reports.size(), 1);
    QTest::mouseClick(picker->nowButton(), Qt::LeftButton);
    QCOMPARE(window.reports.size(), 2);
    QCOMPARE(window.reports.last(), (IRTimeModel{14, 7, 33}));
    QCOMPARE(picker->hourWheel()->currentText(), QStringLiteral("14"));
    QCOMPARE(picker->minuteWheel()->currentText(), QStringLiteral("07"));
    QCOMPARE(picker->secondWheel()->currentText(), QStringLiteral("33"));
    // The wheels go on from there.
    clock.advanceMillis(60'000);
    QTest::keyClick(picker->hourWheel(), Qt::Key_Down);
    animations.advance(LoopingWheel::kSettleMs + 40);
    QCOMPARE(window.reports.last(), (IRTimeModel{15, 7, 33}));
}

void TimePickerTest::textFormShowsHoursAndMinutes_data() {
    QTest::addColumn<IRTimeModel>("time");
    QTest::addColumn<QString>("text");
    QTest::newRow("padded, seconds left out") << IRTimeModel{9, 5, 30} << "09:05";
    QTest::newRow("midnight") << IRTimeModel{0, 0, 0} << "00:00";
    QTest::newRow("last minute") << IRTimeModel{23, 59, 59} << "23:59";
}

void TimePickerTest::textFormShowsHoursAndMinutes() {
    QFETCH(IRTimeModel, time);
    QFETCH(QString, text);
    QCOMPARE(time.toString(), text);
}

void TimePickerTest::sizesFollowTheWindowUpTo450_data() {
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<int>("wheelWidth");
    QTest::addColumn<double>("rowHeight");
    QTest::newRow("narrow") << 300 << 51 << 25.5;
    QTest::newRow("450") << 450 << 76 << 38.25;
    QTest::newRow("wider keeps the sizes of 450") << 1200 << 76 << 38.25;
}

void TimePickerTest::sizesFollowTheWindowUpTo450() {
    QFETCH(int, windowWidth);
    QFETCH(int, wheelWidth);
    QFETCH(double, rowHeight);
    Window window({8, 30, 0}, windowWidth);
    QCoreApplication::processEvents();
    for (LoopingWheel* wheel :
         {window.picker->hourWheel(), window.picker->minuteWheel(), window.picker->secondWheel()}) {
        QCOMPARE(wheel->width(), wheelWidth);
        QCOMPARE(wheel->rowHeight(), rowHeight);
        QCOMPARE(wheel->height(), 160);
    }
    // Hours, minutes and seconds stand left to right in a right-to-left window.
    QVERIFY(window.picker->hourWheel()->x() < window.picker->minuteWheel()->x());
    QVERIFY(window.picker->minuteWheel()->x() < window.picker->secondWheel()->x());
    // A window resized later resizes the wheels.
    window.window->resize(windowWidth == 300 ? 1000 : 300, 320);
    QCoreApplication::processEvents();
    QCOMPARE(window.picker->hourWheel()->width(), windowWidth == 300 ? 76 : 51);
}

QTEST_MAIN(TimePickerTest)
#include "TimePickerTest.moc"
