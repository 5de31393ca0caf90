// One employee's computed payroll month as stored in a run's "Payslips", and
// its earnings lines. The totals are always worked out again from the lines
// and deductions, exactly; the stored "Gross", "NetPay" and "EmployerCost"
// are only written for other readers and never read back.
#pragma once

#include "container/Json.h"
#include "container/JsonTape.h"
#include "core/DecimalMath.h"

#include <QString>
#include <optional>
#include <vector>

// One earnings line of a payslip.
struct PayComponent {
    QString key;
    QString label;
    double amount = 0;
    bool insurable = true;
    bool taxable = true;

    // Nothing when a key holds a value of the wrong kind.
    static std::optional<PayComponent> fromJson(JsonView stored);
    Json toJson() const;
};

struct Payslip {
    QString personTag;
    QString personName;
    QString jobTitle;
    std::vector<PayComponent> earnings;
    double dailyWage = 0;
    double hourlyWage = 0;
    double insuranceBase = 0;
    double employeeInsurance = 0;
    // The employer's share, unemployment insurance included.
    double employerInsurance = 0;
    double taxBase = 0;
    // Income tax withheld.
    double tax = 0;
    double loanInstallment = 0;
    double advance = 0;
    double otherDeduction = 0;

    // Nothing when a key holds a value of the wrong kind (a text in a number
    // key, a line that is not a map).
    static std::optional<Payslip> fromJson(JsonView stored);
    // The fourteen read keys, then "Gross", "NetPay" and "EmployerCost".
    Json toJson() const;

    // The sum of the earnings lines.
    double gross() const { return grossDec().toDouble(); }
    // Employee insurance, tax, loan instalment, advance and other deductions.
    double totalDeductions() const { return totalDeductionsDec().toDouble(); }
    // Gross less the deductions; may be negative.
    double netPay() const { return netPayDec().toDouble(); }
    // Gross plus the employer's insurance.
    double employerCost() const { return employerCostDec().toDouble(); }

    // The same, exact, for sums over many payslips.
    Decimal grossDec() const;
    Decimal totalDeductionsDec() const;
    Decimal netPayDec() const { return grossDec() - totalDeductionsDec(); }
    Decimal employerCostDec() const { return grossDec() + DecimalMath::decOf(employerInsurance); }
};
