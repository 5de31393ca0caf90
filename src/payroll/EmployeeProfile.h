// An employee's payroll profile, kept under "Payroll" in the person record.
#pragma once

#include "container/Json.h"
#include "container/JsonTape.h"
#include "payroll/PayrollEnums.h"

#include <QString>
#include <cstdint>
#include <optional>

struct EmployeeProfile {
    QString personTag;
    PayrollMode mode = PayrollMode::formula;
    QString personName;
    // Formula mode: the monthly base wage (0: the year's minimum wage);
    // fixed mode: the agreed monthly amount.
    double baseSalary = 0;
    double seniorityPay = 0;
    double fixedAllowance = 0;
    bool entitledToHousing = true;
    bool entitledToFood = true;
    std::int64_t children = 0;
    bool insured = true;
    bool taxable = true;
    QString insuranceNumber;
    QString nationalId;
    QString employmentDate;
    QString bankAccount;
    QString jobTitle;
    bool active = true;

    // Nothing when a key holds a value of the wrong kind.
    static std::optional<EmployeeProfile> fromJson(JsonView stored);
    Json toJson() const;
};
