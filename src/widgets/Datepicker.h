// Opens the calendar dialog over a screen and completes with the picked date,
// or with nothing when it was cancelled or dismissed.
#pragma once

#include "storage/Jalali.h"
#include "widgets/JalaliCalendarView.h"

#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

class Datepicker {
  public:
    // A modal dialog over the window of `context`, starting in the calendar
    // on `initialDate`; only days from `firstDate` to `lastDate` can be
    // picked. A click beside the dialog closes it with nothing.
    static QCoro::Task<std::optional<JalaliDate>>
    customShowPersianDatePicker(QWidget* context, JalaliDate firstDate, JalaliHolidays holidays,
                                JalaliDate initialDate, JalaliDate lastDate);
};
