// A Jalali month calendar: one month at a time as a grid of days (Saturday
// first, right to left), paging to the previous and next month, and a list
// of years reached from the month's title. Days outside the first and last
// date are disabled, today is ringed and holiday weekdays are coloured.
// Month lengths and weekdays come from the official calendar (Jalali).
#pragma once

#include "storage/Jalali.h"

#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <functional>

class QAbstractButton;
class QScrollArea;
class QStackedLayout;

// Weekdays (1 Saturday … 7 Friday) whose day numbers are drawn in a colour.
struct JalaliHolidays {
    QList<int> weekdays{};
    QColor colour{};
    bool enabled = false;
};

class JalaliCalendarView final : public QWidget {
    Q_OBJECT
  public:
    enum class Mode { days, years };

    struct Options {
        JalaliDate initialDate{}; // selected at first
        JalaliDate firstDate{};
        JalaliDate lastDate{};
        JalaliDate currentDate{}; // today, ringed
        JalaliHolidays holidays{};
        QColor accent{};
        std::function<void(const JalaliDate&)> onDateChanged{}; // a day the user picked
    };

    // One day of the shown month as the grid draws it.
    struct DayCell {
        JalaliDate date{};
        QRectF rect{}; // in dayGrid()'s coordinates
        bool enabled = false;
        bool holiday = false; // drawn in the holiday colour
        bool today = false;
        bool selected = false;
    };

    static const QStringList& monthNames();
    // Saturday first.
    static const QStringList& weekdayLetters();
    // "مرداد ۱۴۰۳": the month's name, a blank and the year in Persian digits.
    static QString monthTitle(int year, int month);

    explicit JalaliCalendarView(Options options, QWidget* parent = nullptr);

    JalaliDate selectedDate() const { return m_options.initialDate; }
    // Selects a date and shows its month (the nearest month in range when it
    // lies outside).
    void setSelectedDate(const JalaliDate& date);

    int shownYear() const { return m_year; }
    int shownMonth() const { return m_month; }
    // Shows a month, held within the months of the range.
    void showMonth(int year, int month);
    bool canShowPrevious() const;
    bool canShowNext() const;
    void showPrevious();
    void showNext();

    Mode mode() const { return m_mode; }
    void setMode(Mode mode);

    QList<DayCell> dayCells() const;
    QWidget* dayGrid() const { return m_days; }
    // The year list, its years and where one stands (in yearGrid()'s
    // coordinates); a click there shows that year in the day grid.
    QWidget* yearGrid() const { return m_years; }
    QScrollArea* yearScroll() const { return m_yearScroll; }
    QRectF yearRect(int year) const;
    QAbstractButton* titleButton() const { return m_title; }
    QAbstractButton* previousButton() const { return m_previous; }
    QAbstractButton* nextButton() const { return m_next; }

    // Picks a day as a click on it does: refused outside the range.
    bool pick(const JalaliDate& date);
    // Shows a year's month in the day grid, as a click in the year list does.
    void pickYear(int year);

    QColor accent() const { return m_options.accent; }
    const Options& options() const { return m_options; }
    // The day the keyboard stands on in the day grid.
    JalaliDate focusedDay() const { return m_focusDay; }
    void moveFocusDay(int days);

  private:
    void refresh();
    bool inRange(const JalaliDate& date) const;

    Options m_options;
    int m_year = 0;
    int m_month = 0;
    JalaliDate m_focusDay{};
    Mode m_mode = Mode::days;
    QAbstractButton* m_title;
    QAbstractButton* m_previous;
    QAbstractButton* m_next;
    QWidget* m_days;
    QWidget* m_years;
    QScrollArea* m_yearScroll;
    QStackedLayout* m_stack;
};
