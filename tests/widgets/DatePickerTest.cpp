#include "widgets/DatePickerDialog.h"
#include "WidgetTestTypes.h"

#include "platform/testing/FakeClock.h"
#include "support/AnimationClock.h"
#include "support/Await.h"
#include "support/TypeText.h"
#include "widgets/AppDialogWindow.h"
#include "widgets/AppFonts.h"
#include "widgets/Datepicker.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedWidget>
#include <QtTest>
#include <memory>


namespace {
const JalaliDate kFirst{1385, 8, 1};
const JalaliDate kLast{1450, 9, 1};
const JalaliDate kToday{1403, 5, 9}; // a Tuesday

QDateTime noonOf(const JalaliDate& date) {
    return Jalali::startOfDay(date).addSecs(12 * 3600);
}

// Neither Latin letters nor Latin digits: Persian through and through.
bool persianOnly(const QString& text) {
    static const QRegularExpression latin(QStringLiteral("[A-Za-z0-9]"));
    return !text.isEmpty() && !text.contains(latin);
}

// A window with the calendar open over it, as the date field opens it.
class Opened {
  public:
    Opened(const JalaliDate& initial, QSize windowSize = {800, 600}) : m_window(std::make_unique<QWidget>()) {
        m_window->resize(windowSize);
        m_window->show();
        const JalaliDate first = kFirst;
        const JalaliDate last = kLast;
        const JalaliHolidays holidays{.weekdays = {7}, .colour = QColor(0xFFF44336), .enabled = true};
        m_task.emplace(
            Datepicker::customShowPersianDatePicker(m_window.get(), first, holidays, initial, last));
        dialog = m_window->findChild<AppDialogWindow*>();
        picker = dialog ? qobject_cast<DatePickerDialog*>(dialog->card()) : nullptr;
    }

    // Waits for the dialog to close and gives its answer.
    std::optional<JalaliDate> result() { return await(std::move(*m_task)); }

    QPointer<AppDialogWindow> dialog;
    DatePickerDialog* picker = nullptr;

  private:
    std::unique_ptr<QWidget> m_window;
    std::optional<QCoro::Task<std::optional<JalaliDate>>> m_task;
};

// Which column a day stands in, counted from the right (0: Saturday).
int columnFromRight(const JalaliCalendarView* calendar, const JalaliCalendarView::DayCell& cell) {
    const qreal width = calendar->dayGrid()->width();
    return int((width - cell.rect.center().x()) / (width / 7));
}
} // namespace

class DatePickerTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { AppFonts::load(); }
    void monthGridFollowsTheOfficialCalendar_data();
    void monthGridFollowsTheOfficialCalendar();
    void pagingCrossesYearsAndStopsAtTheRange_data();
    void pagingCrossesYearsAndStopsAtTheRange();
    void yearListShowsTheChosenYearsMonth();
    void typedDatesAreReadOrRefused_data();
    void typedDatesAreReadOrRefused();
    void dialogSizeFollowsModeAndWindow_data();
    void dialogSizeFollowsModeAndWindow();
};

void DatePickerTest::monthGridFollowsTheOfficialCalendar_data() {
    QTest::addColumn<JalaliDate>("shown");
    QTest::addColumn<int>("days");
    QTest::addColumn<int>("firstColumn"); // -1: not checked
    QTest::newRow("Farvardin 1403 starts on a Wednesday") << JalaliDate{1403, 1, 1} << 31 << 4;
    QTest::newRow("Farvardin 1404 starts on a Friday") << JalaliDate{1404, 1, 1} << 31 << 6;
    QTest::newRow("Mehr has 30 days") << JalaliDate{1403, 7, 1} << 30 << -1;
    QTest::newRow("leap Esfand 1403") << JalaliDate{1403, 12, 1} << 30 << -1;
    QTest::newRow("common Esfand 1404") << JalaliDate{1404, 12, 1} << 29 << -1;
    QTest::newRow("leap Esfand 1436") << JalaliDate{1436, 12, 1} << 30 << -1;
    QTest::newRow("common Esfand 1437") << JalaliDate{1437, 12, 1} << 29 << -1;
}

void DatePickerTest::monthGridFollowsTheOfficialCalendar() {
    QFETCH(JalaliDate, shown);
    QFETCH(int, days);
    QFETCH(int, firstColumn);
    FakeClock clock(noonOf(kToday));
    Opened opened(shown);
    QVERIFY(opened.picker);
    JalaliCalendarView* calendar = opened.picker->calendar();
    const QList<JalaliCalendarView::DayCell> cells = calendar->dayCells();
    QCOMPARE(cells.size(), days);
    if (firstColumn >= 0) QCOMPARE(columnFromRight(calendar, cells.first()), firstColumn);
    // The days follow on, a week to a row, from the right.
    for (qsizetype i = 1; i < cells.size(); ++i) {
        const int before = columnFromRight(calendar, cells[i - 1]);
        const int column = columnFromRight(calendar, cells[i]);
        QCOMPARE(column, (before + 1) % 7);
        QCOMPARE(cells[i].rect.top() > cells[i - 1].rect.top(), column == 0);
        // Fridays are holidays; any day but the selected one.
        QCOMPARE(cells[i].holiday, column == 6 && !cells[i].selected);
    }
    // The month's last day is picked by a click and shown in the header.
    const JalaliCalendarView::DayCell last = cells.last();
    QTest::mouseClick(calendar->dayGrid(), Qt::LeftButton, {}, last.rect.center().toPoint());
    QCOMPARE(opened.picker->selectedDate(), (JalaliDate{shown.year, shown.month, days}));
    QVERIFY(opened.picker->headerTitle()
                .replace(QChar(0xA0), QLatin1Char(' '))
                .contains(JalaliCalendarView::monthTitle(shown.year, shown.month)));
    QTest::mouseClick(opened.picker->okButton(), Qt::LeftButton);
    QCOMPARE(opened.result(), std::optional<JalaliDate>(JalaliDate{shown.year, shown.month, days}));
}

void DatePickerTest::pagingCrossesYearsAndStopsAtTheRange_data() {
    QTest::addColumn<JalaliDate>("initial");
    QTest::addColumn<QString>("pages"); // '>' next month, '<' previous
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("canPrevious");
    QTest::addColumn<bool>("canNext");
    QTest::addColumn<int>("enabledDays");
    QTest::addColumn<bool>("todayShown");
    QTest::newRow("Esfand to Farvardin of the next year") << JalaliDate{1403, 12, 15} << ">"
                                                          << "فروردین ۱۴۰۴" << true << true << 31 << false;
    QTest::newRow("back across the year") << JalaliDate{1404, 1, 15} << "<<"
                                          << "بهمن ۱۴۰۳" << true << true << 30 << false;
    QTest::newRow("today's month") << JalaliDate{1403, 4, 2} << ">"
                                   << "مرداد ۱۴۰۳" << true << true << 31 << true;
    QTest::newRow("the last month: one day") << JalaliDate{1450, 8, 20} << ">>>"
                                             << "آذر ۱۴۵۰" << true << false << 1 << false;
    QTest::newRow("the first month") << JalaliDate{1385, 9, 20} << "<<<"
                                     << "آبان ۱۳۸۵" << false << true << 30 << false;
    QTest::newRow("a date before the range shows the first month")
        << JalaliDate{1300, 1, 1} << ""
        << "آبان ۱۳۸۵" << false << true << 30 << false;
}

void DatePickerTest::pagingCrossesYearsAndStopsAtTheRange() {
    QFETCH(JalaliDate, initial);
    QFETCH(QString, pages);
    QFETCH(QString, title);
    QFETCH(bool, canPrevious);
    QFETCH(bool, canNext);
    QFETCH(int, enabledDays);
    QFETCH(bool, todayShown);
    FakeClock clock(noonOf(kToday));
    Opened opened(initial);
    QVERIFY(opened.picker);
    JalaliCalendarView* calendar = opened.picker->calendar();
    QCOMPARE(calendar->previousButton()->toolTip(), QStringLiteral("ماه قبل"));
    QCOMPARE(calendar->nextButton()->toolTip(), QStringLiteral("ماه بعد"));
    for (QChar page : pages)
        QTest::mouseClick(page == u'>' ? calendar->nextButton() : calendar->previousButton(), Qt::LeftButton);
    QCOMPARE(calendar->titleButton()->text(), title);
    QCOMPARE(calendar->previousButton()->isEnabled(), canPrevious);
    QCOMPARE(calendar->nextButton()->isEnabled(), canNext);
    int enabled = 0;
    int today = 0;
    for (const JalaliCalendarView::DayCell& cell : calendar->dayCells()) {
        enabled += cell.enabled;
        today += cell.today;
        if (cell.today) QCOMPARE(cell.date, kToday);
    }
    QCOMPARE(enabled, enabledDays);
    QCOMPARE(today, todayShown ? 1 : 0);
    // A disabled day does not take a click.
    for (const JalaliCalendarView::DayCell& cell : calendar->dayCells()) {
        if (cell.enabled) continue;
        QTest::mouseClick(calendar->dayGrid(), Qt::LeftButton, {}, cell.rect.center().toPoint());
        QCOMPARE(opened.picker->selectedDate(), initial);
    }
    // Paging alone picks nothing: OK gives the initial date back.
    QTest::mouseClick(opened.picker->okButton(), Qt::LeftButton);
    QCOMPARE(opened.result(), std::optional<JalaliDate>(initial));
}

void DatePickerTest::yearListShowsTheChosenYearsMonth() {
    FakeClock clock(noonOf(kToday));
    Opened opened({1403, 12, 15});
    QVERIFY(opened.picker);
    JalaliCalendarView* calendar = opened.picker->calendar();
    QTest::mouseClick(calendar->titleButton(), Qt::LeftButton);
    QCOMPARE(calendar->mode(), JalaliCalendarView::Mode::years);
    QVERIFY(calendar->yearScroll()->isVisible());
    QTest::mouseClick(calendar->yearGrid(), Qt::LeftButton, {}, calendar->yearRect(1436).center().toPoint());
    QCOMPARE(calendar->mode(), JalaliCalendarView::Mode::days);
    QCOMPARE(calendar->titleButton()->text(), QStringLiteral("اسفند ۱۴۳۶"));
    QCOMPARE(calendar->dayCells().size(), 30);
    // A year whose month lies past the range shows its last month.
    QTest::mouseClick(calendar->titleButton(), Qt::LeftButton);
    QTest::mouseClick(calendar->yearGrid(), Qt::LeftButton, {}, calendar->yearRect(1450).center().toPoint());
    QCOMPARE(calendar->titleButton()->text(), QStringLiteral("آذر ۱۴۵۰"));
    QCOMPARE(opened.picker->selectedDate(), (JalaliDate{1403, 12, 15}));
    QTest::mouseClick(opened.picker->cancelButton(), Qt::LeftButton);
    QCOMPARE(opened.result(), std::nullopt);
}

void DatePickerTest::typedDatesAreReadOrRefused_data() {
    QTest::addColumn<QString>("text"); // "=": the pre-filled text as it is
    QTest::addColumn<JalaliDate>("accepted");
    QTest::addColumn<QString>("error"); // "format", "range" or "" when accepted
    const JalaliDate none{};
    QTest::newRow("the pre-filled text reads back") << "=" << kToday << "";
    QTest::newRow("without zero padding") << "1404/2/3" << JalaliDate{1404, 2, 3} << "";
    QTest::newRow("Persian digits") << "۱۴۰۴/۲/۳" << JalaliDate{1404, 2, 3} << "";
    QTest::newRow("leap Esfand 30") << "1403/12/30" << JalaliDate{1403, 12, 30} << "";
    QTest::newRow("the last date") << "1450/09/01" << kLast << "";
    QTest::newRow("dashes do not separate") << "1403-05-09" << none << "format";
    QTest::newRow("two parts") << "1403/05" << none << "format";
    QTest::newRow("an empty part") << "1403//09" << none << "format";
    QTest::newRow("month 13") << "1403/13/01" << none << "format";
    QTest::newRow("Esfand 30 of common 1404") << "1404/12/30" << none << "format";
    QTest::newRow("Esfand 30 of common 1437") << "1437/12/30" << none << "format";
    QTest::newRow("a sign") << "+1403/05/09" << none << "format";
    QTest::newRow("a day after the last date") << "1450/09/02" << none << "range";
    QTest::newRow("a day before the first date") << "1385/07/30" << none << "range";
}

void DatePickerTest::typedDatesAreReadOrRefused() {
    QFETCH(QString, text);
    QFETCH(JalaliDate, accepted);
    QFETCH(QString, error);
    FakeClock clock(noonOf(kToday));
    Opened opened(kToday);
    QVERIFY(opened.picker);
    DatePickerDialog* picker = opened.picker;
    QVERIFY(QTest::qWaitForWindowActive(opened.dialog));
    QCOMPARE(picker->modeButton()->toolTip(), QStringLiteral("تغییر به ورودی"));
    QTest::mouseClick(picker->modeButton(), Qt::LeftButton);
    QCOMPARE(picker->entryMode(), DatePickerDialog::EntryMode::input);
    QCOMPARE(picker->modeButton()->toolTip(), QStringLiteral("تغییر به تقویم"));
    QLineEdit* input = picker->dateInput();
    QCOMPARE(input->text(), QStringLiteral("1403/5/9"));
    QCOMPARE(input->selectedText(), input->text());
    QCOMPARE(input->placeholderText(), QStringLiteral("سال/ماه/روز"));
    // Typing replaces the selected text.
    if (text != QLatin1String("=")) typeText(input, text);
    QTest::mouseClick(picker->okButton(), Qt::LeftButton);

    if (error.isEmpty()) {
        QCOMPARE(opened.result(), std::optional<JalaliDate>(accepted));
        return;
    }
    // Refused: the dialog stays, shows why, and from now on checks every key.
    QVERIFY(opened.dialog && opened.dialog->isVisible());
    QVERIFY(picker->validatesWhileTyping());
    if (error == QLatin1String("format")) {
        QCOMPARE(picker->inputError(), QStringLiteral("فرمت اشتباه."));
    } else {
        QCOMPARE(picker->inputError(), DatePickerDialog::outOfRangeMessage(kFirst, kLast));
        QVERIFY2(persianOnly(picker->inputError()), qPrintable(picker->inputError()));
    }
    // Back in the calendar the selection is the one before.
    QTest::mouseClick(picker->modeButton(), Qt::LeftButton);
    QCOMPARE(picker->selectedDate(), kToday);
    QTest::mouseClick(picker->modeButton(), Qt::LeftButton);
    QVERIFY(!picker->validatesWhileTyping());
    QVERIFY(picker->inputError().isEmpty());
    // A wrong text, refused by OK, then mended key by key.
    input->selectAll();
    typeText(input, QStringLiteral("1404/2/"));
    QTest::mouseClick(picker->okButton(), Qt::LeftButton);
    QCOMPARE(picker->inputError(), QStringLiteral("فرمت اشتباه."));
    typeText(input, QStringLiteral("3"));
    QVERIFY(picker->inputError().isEmpty());
    // Enter moves on to the buttons; it does not confirm.
    QTest::keyClick(input, Qt::Key_Return);
    QVERIFY(opened.dialog && opened.dialog->isVisible());
    QVERIFY(picker->cancelButton()->hasFocus());
    QTest::mouseClick(picker->okButton(), Qt::LeftButton);
    QCOMPARE(opened.result(), std::optional<JalaliDate>(JalaliDate{1404, 2, 3}));
}

void DatePickerTest::dialogSizeFollowsModeAndWindow_data() {
    QTest::addColumn<QSize>("window");
    QTest::addColumn<bool>("typing");
    QTest::addColumn<QSize>("card");
    QTest::addColumn<bool>("onlyHeader");
    QTest::newRow("wide, calendar") << QSize(800, 600) << false << QSize(496, 346) << false;
    QTest::newRow("wide, typing") << QSize(800, 600) << true << QSize(496, 160) << false;
    QTest::newRow("upright, calendar") << QSize(500, 900) << false << QSize(328, 512) << false;
    QTest::newRow("upright, typing") << QSize(500, 900) << true << QSize(328, 270) << false;
    QTest::newRow("upright and low: the header alone") << QSize(300, 310) << false << QSize(220, 262) << true;
    QTest::newRow("desktop, typing") << QSize(1280, 800) << true << QSize(496, 160) << false;
    QTest::newRow("phone, typing") << QSize(420, 800) << true << QSize(328, 270) << false;
}

void DatePickerTest::dialogSizeFollowsModeAndWindow() {
    QFETCH(QSize, window);
    QFETCH(bool, typing);
    QFETCH(QSize, card);
    QFETCH(bool, onlyHeader);
    FakeClock clock(noonOf(kToday));
    AnimationClock animations;
    Opened opened(kToday, window);
    QVERIFY(opened.picker);
    DatePickerDialog* picker = opened.picker;
    QTRY_VERIFY(picker->isVisible());
    QCOMPARE(picker->isWide(), window.width() > window.height());
    if (typing) QTest::mouseClick(picker->modeButton(), Qt::LeftButton);
    animations.advance(DatePickerDialog::kSizeAnimationMs + 20);
    QCOMPARE(picker->size(), card);
    QCOMPARE(picker->showsOnlyHeader(), onlyHeader);
    // The page shown gets the height it needs and the parts keep apart:
    // the hidden page's needs do not count.
    auto* content = picker->findChild<QStackedWidget*>();
    if (!onlyHeader) {
        QVERIFY2(content->height() >= content->minimumSizeHint().height(),
                 qPrintable(QStringLiteral("%1 < %2").arg(content->height()).arg(content->minimumSizeHint().height())));
        for (QWidget* part : picker->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (part != content && part->isVisibleTo(picker))
                QVERIFY2(!part->geometry().intersects(content->geometry()), part->metaObject()->className());
    }
    // The header names the selected day in Persian.
    QCOMPARE(picker->headerTitle(), QStringLiteral("سه\u200cشنبه، ۹\u00a0مرداد\u00a0۱۴۰۳"));
    QVERIFY(persianOnly(picker->headerTitle()));
    opened.dialog->close();
    QCOMPARE(opened.result(), std::nullopt);
}

QTEST_MAIN(DatePickerTest)
#include "DatePickerTest.moc"
