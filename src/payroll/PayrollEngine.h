// One employee's month as a payslip: the earnings lines, the insurance base
// and shares, the tax base and the income tax by brackets. Pure functions,
// exact decimals inside; amounts leave as doubles.
#pragma once

#include "core/DecimalMath.h"
#include "payroll/EmployeeProfile.h"
#include "payroll/PayrollInputs.h"
#include "payroll/PayrollRates.h"
#include "payroll/Payslip.h"

#include <vector>

class PayrollEngine {
  public:
    PayrollEngine() = delete;

    static Payslip computePayslip(const EmployeeProfile& employee, const PayrollInputs& inputs,
                                  const PayrollRates& rates);

    // The unrounded tax of a base under the brackets: sorted by bound (equal
    // bounds in stored order, only the first taxing; unbounded last), and
    // what lies above the highest bound taxed at the last rate.
    static Decimal _incomeTaxDecimal(const Decimal& taxBase, const std::vector<TaxBracket>& brackets);
};
