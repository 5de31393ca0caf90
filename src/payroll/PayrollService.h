// The payroll's service. For now the Jalali month names its periods are
// labelled with.
#pragma once

#include <QString>

class PayrollService {
  public:
    PayrollService() = delete;

    // "فروردین" … "اسفند" for 1 to 12; any other number as its digits.
    static QString jalaliMonthName(int month);
};
