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
    // The name an employee is shown and printed under: the person's first
    // and family names; the name the profile keeps when the person has none.
    static QString displayName(JsonView person, const QString& kept = QString());
    Json toJson() const;
};
