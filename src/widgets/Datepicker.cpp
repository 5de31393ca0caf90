#include "widgets/Datepicker.h"

#include "core/JalaliDates.h"
#include "widgets/AppDialog.h"
#include "widgets/DatePickerDialog.h"

#include <QWidget>

QCoro::Task<std::optional<JalaliDate>>
Datepicker::customShowPersianDatePicker(QWidget* context, JalaliDate firstDate, JalaliHolidays holidays,
                                        JalaliDate initialDate, JalaliDate lastDate) {
    DatePickerDialog::Options options;
    options.initialDate = initialDate;
    options.firstDate = firstDate;
    options.lastDate = lastDate;
    options.holidays = std::move(holidays);
    // Laid out for the window it covers; it follows later changes itself.
    const QWidget* window = context ? context->window() : nullptr;
    options.wide = !window || window->width() > window->height();
    auto* dialog = new DatePickerDialog(std::move(options));
    const std::optional<QVariant> closed = co_await AppDialog::showShell(context, dialog);
    std::optional<JalaliDate> picked;
    if (closed && closed->metaType() == QMetaType::fromType<QString>())
        picked = JalaliDates::parseJalali(closed->toString());
    co_return picked;
}
