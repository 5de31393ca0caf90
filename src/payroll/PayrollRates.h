// The payroll rates of one Jalali year ("RatesByYear" of "PayrollDB", under
// the year's decimal text) and their income-tax brackets.
#pragma once

#include "container/Json.h"
#include "container/JsonTape.h"
#include "core/DecimalMath.h"

#include <cstdint>
#include <optional>
#include <vector>

// Taxes the part of the tax base above the previous bracket's bound and up
// to its own; no bound: everything above.
struct TaxBracket {
    std::optional<double> upTo;
    double rate = 0;

    static std::optional<TaxBracket> fromJson(JsonView stored);
    // An unbounded bracket is written with "upTo" null.
    Json toJson() const;
};

struct PayrollRates {
    std::int64_t year = 0;
    double minimumWage = 0;
    double housingAllowance = 0;
    double foodAllowance = 0;
    // Kept with the rates; the payslip does not read it.
    double seniorityDaily = 0;
    double employeeInsuranceRate = 0.07;
    double employerInsuranceRate = 0.2;
    double unemploymentRate = 0.03;
    double insuranceCeilingMultiple = 7;
    std::vector<TaxBracket> taxBrackets;
    // 0 or less: amounts stay unrounded.
    double roundingUnit = 1;
    bool insuranceReducesTaxBase = true;
    // Saved by the user from the rates page; carried-forward rates are not.
    bool confirmed = false;

    // Nothing when a key holds a value of the wrong kind. "Confirmed" is true
    // only for a stored true; any other value reads as false.
    static std::optional<PayrollRates> fromJson(JsonView stored);
    Json toJson() const;

    // The monthly insurance ceiling: MinimumWage × multiple, exact (dividing
    // by 30 and multiplying back in doubles lands just below the round figure).
    Decimal insuranceCeilingDec() const;
    // Three days of minimum wage per child: MinimumWage × 3 ÷ 30, exact.
    Decimal childAllowanceDec() const;
    double insuranceCeiling() const { return insuranceCeilingDec().toDouble(); }
    double childAllowance() const { return childAllowanceDec().toDouble(); }
};
