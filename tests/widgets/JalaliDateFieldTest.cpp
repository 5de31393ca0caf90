#include "widgets/JalaliDateField.h"

#include "core/JalaliDates.h"
#include "platform/testing/FakeClock.h"
#include "support/TypeText.h"
#include "widgets/AppDialogWindow.h"
#include "widgets/AppFonts.h"
#include "widgets/DatePickerDialog.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

namespace {
// Today in these tests: 1404/02/15, away from every value below.
QDateTime todayNoon() {
    return Jalali::startOfDay({1404, 2, 15}).addSecs(12 * 3600);
}

// A page holding the field and a second control to move the focus to. The
// owner stores every reported text and passes it back, as pages do.
struct Page {
    explicit Page(const QString& value, bool allowEmpty) {
        window = std::make_unique<QWidget>();
        window->setLayoutDirection(Qt::RightToLeft);
        auto* column = new QVBoxLayout(window.get());
        JalaliDateField::Options options;
        options.value = value;
        options.allowEmpty = allowEmpty;
        options.showKeyHint = true;
        options.onChanged = [this](const QString& text) {
            reports << text;
            field->setValue(text);
        };
        field = new JalaliDateField(std::move(options));
        other = new QLineEdit;
        column->addWidget(field);
        column->addWidget(other);
        window->show();
    }

    bool activate() {
        if (!QTest::qWaitForWindowActive(window.get())) return false;
        field->setFocus(Qt::TabFocusReason);
        return field->hasFocus();
    }

    // Letters and digits are typed; {L} {R} {U} {D} are the arrows, {B}
    // Backspace, {E} Enter, {F} leaving the field, {T} coming back by Tab.
    void press(const QString& keys) {
        for (qsizetype i = 0; i < keys.size(); ++i) {
            if (keys[i] == u'{') {
                const qsizetype end = keys.indexOf(u'}', i);
                const QString token = keys.mid(i + 1, end - i - 1);
                i = end;
                if (token == u"L") QTest::keyClick(field, Qt::Key_Left);
                if (token == u"R") QTest::keyClick(field, Qt::Key_Right);
                if (token == u"U") QTest::keyClick(field, Qt::Key_Up);
                if (token == u"D") QTest::keyClick(field, Qt::Key_Down);
                if (token == u"B") QTest::keyClick(field, Qt::Key_Backspace);
                if (token == u"E") QTest::keyClick(field, Qt::Key_Return);
                if (token == u"F") other->setFocus(Qt::TabFocusReason);
                if (token == u"T") field->setFocus(Qt::TabFocusReason);
                continue;
            }
            typeText(field, QString(keys[i]));
        }
    }

    QStringList reports; // outlives the window
    std::unique_ptr<QWidget> window;
    JalaliDateField* field = nullptr;
    QLineEdit* other = nullptr;
};
} // namespace

class JalaliDateFieldTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { AppFonts::load(); }
    void keysTypeAndReportDates_data();
    void keysTypeAndReportDates();
    void anOwnersEqualValueKeepsAHalfTypedSegment_data();
    void anOwnersEqualValueKeepsAHalfTypedSegment();
    void shortcutsPassThroughTheField();
    void aClickActivatesTheSegmentUnderIt();
    void calendarButtonPicksADateOrLeavesItAlone_data();
    void calendarButtonPicksADateOrLeavesItAlone();
};

void JalaliDateFieldTest::keysTypeAndReportDates_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("allowEmpty");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QStringList>("reported");
    QTest::addColumn<QString>("shown"); // the segments joined with "/"
    QTest::addColumn<int>("active");

    const QString v = QStringLiteral("1403/05/09");
    // The day is active and fresh when the field is entered.
    QTest::newRow("day: 4 completes at once")
        << v << false << "4" << QStringList{"1403/05/04"} << "1403/05/04" << 2;
    QTest::newRow("day: 3 waits for a second digit")
        << v << false << "3" << QStringList{} << "1403/05/3" << 2;
    QTest::newRow("day: 3 then 1 in a 31-day month")
        << v << false << "31" << QStringList{"1403/05/31"} << "1403/05/31" << 2;
    QTest::newRow("day: 31 in month 7 is held at 30")
        << "1403/07/09" << false << "31" << QStringList{"1403/07/30"} << "1403/07/30" << 2;
    QTest::newRow("day: the completed day stays fresh")
        << v << false << "56" << QStringList{"1403/05/05", "1403/05/06"} << "1403/05/06" << 2;
    QTest::newRow("day: 30 of Esfand in leap 1403")
        << "1403/12/01" << false << "30" << QStringList{"1403/12/30"} << "1403/12/30" << 2;
    QTest::newRow("day: 30 of Esfand in common 1437 is held at 29")
        << "1437/12/01" << false << "30" << QStringList{"1437/12/29"} << "1437/12/29" << 2;
    QTest::newRow("month: 1 waits, 2 completes 12 and moves on")
        << v << false << "{L}12" << QStringList{"1403/12/09"} << "1403/12/09" << 2;
    QTest::newRow("month: 0 then 7") << v << false << "{L}07" << QStringList{"1403/07/09"} << "1403/07/09"
                                     << 2;
    QTest::newRow("month: 2 completes at once")
        << v << false << "{L}2" << QStringList{"1403/02/09"} << "1403/02/09" << 2;
    QTest::newRow("month: 13 keeps the month") << v << false << "{L}13" << QStringList{} << "1403/05/09" << 2;
    QTest::newRow("month: a change holds the day at the month's length")
        << "1403/01/31" << false << "{L}7" << QStringList{"1403/07/30"} << "1403/07/30" << 2;
    QTest::newRow("month: Esfand of common 1404 holds day 30 at 29")
        << "1404/01/30" << false << "{L}12" << QStringList{"1404/12/29"} << "1404/12/29" << 2;
    QTest::newRow("month: Persian digits")
        << v << false << "{L}۱۲" << QStringList{"1403/12/09"} << "1403/12/09" << 2;
    QTest::newRow("month: Arabic-Indic digits")
        << v << false << "{L}٠٨" << QStringList{"1403/08/09"} << "1403/08/09" << 2;
    QTest::newRow("year: two digits and / give this century")
        << "1398/05/09" << false << "{R}03/" << QStringList{"1403/05/09"} << "1403/05/09" << 1;
    QTest::newRow("year: four digits move on")
        << "1398/05/09" << false << "{R}1401" << QStringList{"1401/05/09"} << "1401/05/09" << 1;
    QTest::newRow("year: one digit falls back")
        << "1398/05/09" << false << "{R}3/" << QStringList{} << "1398/05/09" << 1;
    QTest::newRow("year: three digits fall back")
        << "1398/05/09" << false << "{R}140/" << QStringList{} << "1398/05/09" << 1;
    QTest::newRow("year: 1250 falls back")
        << "1398/05/09" << false << "{R}1250" << QStringList{} << "1398/05/09" << 1;
    QTest::newRow("year: 1500 falls back")
        << "1398/05/09" << false << "{R}1500" << QStringList{} << "1398/05/09" << 1;
    QTest::newRow("separators . - and blank move on")
        << "1398/05/09" << false << "{R}02.4- " << QStringList{"1402/05/09", "1402/04/09"} << "1402/04/09"
        << 1;
    QTest::newRow("right on the day wraps to the year") << v << false << "{R}" << QStringList{} << v << 0;
    QTest::newRow("left on the year wraps to the day") << v << false << "{R}{L}" << QStringList{} << v << 2;
    QTest::newRow("up on month 12 gives month 1")
        << "1403/12/10" << false << "{L}{U}" << QStringList{"1403/01/10"} << "1403/01/10" << 1;
    QTest::newRow("down on day 1 of a 29-day Esfand")
        << "1404/12/01" << false << "{D}" << QStringList{"1404/12/29"} << "1404/12/29" << 2;
    QTest::newRow("up on the last day gives day 1, same month")
        << "1403/12/30" << false << "{U}" << QStringList{"1403/12/01"} << "1403/12/01" << 2;
    QTest::newRow("a year on from leap Esfand 30 is held at 29")
        << "1403/12/30" << false << "{R}{U}" << QStringList{"1404/12/29"} << "1404/12/29" << 0;
    QTest::newRow("from 1436 Esfand 30 to 1437")
        << "1436/12/30" << false << "{R}{U}" << QStringList{"1437/12/29"} << "1437/12/29" << 0;
    QTest::newRow("up on year 1499 stays")
        << "1499/01/01" << false << "{R}{U}" << QStringList{} << "1499/01/01" << 0;
    QTest::newRow("down on year 1300 stays")
        << "1300/01/01" << false << "{R}{D}" << QStringList{} << "1300/01/01" << 0;
    QTest::newRow("backspace: fresh month, empty month, empty year")
        << v << false << "{L}{B}{B}{B}" << QStringList{} << "//09" << 0;
    QTest::newRow("backspace inside a typed segment")
        << v << false << "{L}1{B}7" << QStringList{"1403/07/09"} << "1403/07/09" << 2;
    QTest::newRow("erased segments come back from the value on leaving")
        << v << false << "{L}{B}{B}{F}" << QStringList{} << v << 0;
    QTest::newRow("erased segments take a typed month on leaving")
        << v << false << "{L}{B}{B}{R}{R}{L}8{F}" << QStringList{"1403/08/09"} << "1403/08/09" << 2;
    QTest::newRow("enter commits a half-typed month")
        << v << false << "{L}1{E}" << QStringList{"1403/01/09"} << "1403/01/09" << 1;
    QTest::newRow("an edited field comes back on its last segment")
        << v << false << "{L}{F}{T}7" << QStringList{"1403/07/09"} << "1403/07/09" << 2;
    QTest::newRow("empty value without allowEmpty: leaving reports today")
        << "" << false << "{F}" << QStringList{"1404/02/15"} << "1404/02/15" << 2;
    QTest::newRow("malformed value shows today")
        << "1403/13/01" << false << "{F}" << QStringList{"1404/02/15"} << "1404/02/15" << 2;
    QTest::newRow("allowEmpty: all erased, leaving reports empty once")
        << v << true << "{B}{B}{B}{F}{T}{F}" << QStringList{""} << "//" << 0;
    QTest::newRow("allowEmpty: empty value stays empty") << "" << true << "{F}" << QStringList{} << "//" << 2;
    QTest::newRow("allowEmpty: up on empty starts at today")
        << "" << true << "{U}" << QStringList{"1404/02/15"} << "1404/02/15" << 2;
    QTest::newRow("allowEmpty: a partly typed date takes the rest from today")
        << "" << true << "{L}3{F}" << QStringList{"1404/03/15"} << "1404/03/15" << 2;
}

void JalaliDateFieldTest::keysTypeAndReportDates() {
    QFETCH(QString, value);
    QFETCH(bool, allowEmpty);
    QFETCH(QString, keys);
    QFETCH(QStringList, reported);
    QFETCH(QString, shown);
    QFETCH(int, active);
    FakeClock clock(todayNoon());
    Page page(value, allowEmpty);
    QVERIFY(page.activate());
    page.press(keys);
    QCOMPARE(page.reports, reported);
    QCOMPARE(page.field->composed(), shown);
    QCOMPARE(page.field->activeSegment(), active);
    // Whatever was reported is a whole date in the stored form, or "".
    for (const QString& text : page.reports)
        QVERIFY(text.isEmpty() || JalaliDates::formatJalali(*JalaliDates::parseJalali(text)) == text);
}

void JalaliDateFieldTest::anOwnersEqualValueKeepsAHalfTypedSegment_data() {
    QTest::addColumn<QString>("newValue");
    QTest::addColumn<QString>("shown");
    QTest::newRow("the same value") << "1403/05/09"
                                    << "1403/1/09";
    QTest::newRow("the segments' own text") << "1403/1/09"
                                            << "1403/1/09";
    QTest::newRow("another date") << "1402/02/02"
                                  << "1402/02/02";
    QTest::newRow("another malformed text shows today") << "x"
                                                        << "1404/02/15";
}

void JalaliDateFieldTest::anOwnersEqualValueKeepsAHalfTypedSegment() {
    QFETCH(QString, newValue);
    QFETCH(QString, shown);
    FakeClock clock(todayNoon());
    Page page(QStringLiteral("1403/05/09"), false);
    QVERIFY(page.activate());
    page.press(QStringLiteral("{L}1"));
    page.field->setValue(newValue);
    QCOMPARE(page.field->composed(), shown);
    QVERIFY(page.reports.isEmpty());
}

void JalaliDateFieldTest::shortcutsPassThroughTheField() {
    FakeClock clock(todayNoon());
    Page page(QStringLiteral("1403/05/09"), false);
    int saves = 0;
    auto* save = new QShortcut(QKeySequence(QStringLiteral("Ctrl+S")), page.window.get());
    connect(save, &QShortcut::activated, [&] { ++saves; });
    // A page shortcut on a key the field types with does not take it away.
    int stolen = 0;
    auto* digit = new QShortcut(QKeySequence(Qt::Key_4), page.window.get());
    connect(digit, &QShortcut::activated, [&] { ++stolen; });
    QVERIFY(page.activate());
    QTest::keyClick(page.field, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(saves, 1);
    QCOMPARE(page.field->composed(), QStringLiteral("1403/05/09"));
    QTest::keyClick(page.field, Qt::Key_4);
    QCOMPARE(stolen, 0);
    QCOMPARE(page.reports, QStringList{QStringLiteral("1403/05/04")});
    // The key hint shows only while the field has the focus.
    QCOMPARE(page.field->helpLine(), JalaliDateField::keyHint());
    page.other->setFocus();
    QVERIFY(page.field->helpLine().isEmpty());
}

void JalaliDateFieldTest::aClickActivatesTheSegmentUnderIt() {
    FakeClock clock(todayNoon());
    Page page(QStringLiteral("1403/05/09"), false);
    QVERIFY(QTest::qWaitForWindowActive(page.window.get()));
    page.other->setFocus();
    // The segments run left to right in a right-to-left page.
    QVERIFY(page.field->segmentRect(0).right() < page.field->segmentRect(1).left());
    QVERIFY(page.field->segmentRect(1).right() < page.field->segmentRect(2).left());
    for (const int segment : {0, 1, 2}) {
        QTest::mouseClick(page.field, Qt::LeftButton, {},
                          page.field->segmentRect(segment).center().toPoint());
        QVERIFY(page.field->hasFocus());
        QCOMPARE(page.field->activeSegment(), segment);
        QVERIFY(page.field->isFresh());
    }
}

void JalaliDateFieldTest::calendarButtonPicksADateOrLeavesItAlone_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("reported");
    QTest::newRow("a Friday picked, then OK") << "pick" << QStringList{"1403/05/12"};
    QTest::newRow("cancel") << "cancel" << QStringList{};
    QTest::newRow("a click beside the dialog") << "barrier" << QStringList{};
}

void JalaliDateFieldTest::calendarButtonPicksADateOrLeavesItAlone() {
    QFETCH(QString, action);
    QFETCH(QStringList, reported);
    FakeClock clock(todayNoon());
    Page page(QStringLiteral("1403/05/09"), false);
    page.window->resize(800, 600);
    QVERIFY(page.activate());
    QAbstractButton* button = page.field->calendarButton();
    QCOMPARE(button->toolTip(), QStringLiteral("انتخاب از تقویم"));
    QCOMPARE(button->focusPolicy(), Qt::NoFocus);
    QTest::mouseClick(button, Qt::LeftButton);

    auto* dialog = page.window->findChild<AppDialogWindow*>();
    QVERIFY(dialog);
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    auto* picker = qobject_cast<DatePickerDialog*>(dialog->card());
    QVERIFY(picker);
    QCOMPARE(picker->selectedDate(), (JalaliDate{1403, 5, 9}));
    const JalaliCalendarView::Options& shown = picker->calendar()->options();
    QCOMPARE(shown.firstDate, (JalaliDate{1385, 8, 1}));
    QCOMPARE(shown.lastDate, (JalaliDate{1450, 9, 1}));
    QCOMPARE(shown.holidays.weekdays, QList<int>{7});
    QVERIFY(shown.holidays.enabled);

    // Meanwhile the page's own focus went elsewhere.
    page.other->setFocus();
    QCOMPARE(page.window->focusWidget(), page.other);
    if (action == QLatin1String("pick")) {
        const QList<JalaliCalendarView::DayCell> cells = picker->calendar()->dayCells();
        const JalaliCalendarView::DayCell friday = cells[11]; // 1403/05/12
        QVERIFY(friday.holiday);
        QTest::mouseClick(picker->calendar()->dayGrid(), Qt::LeftButton, {}, friday.rect.center().toPoint());
        QTest::mouseClick(picker->okButton(), Qt::LeftButton);
    } else if (action == QLatin1String("cancel")) {
        QTest::mouseClick(picker->cancelButton(), Qt::LeftButton);
    } else {
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(3, 3));
    }
    QTRY_VERIFY(!page.window->findChild<AppDialogWindow*>());
    // The field takes the focus back (the window's own, since no window is
    // made active again here).
    QTRY_COMPARE(page.window->focusWidget(), page.field);
    QCOMPARE(page.reports, reported);
}

QTEST_MAIN(JalaliDateFieldTest)
#include "JalaliDateFieldTest.moc"
