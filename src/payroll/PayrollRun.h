// The payroll of one Jalali month as stored in "PayrollRuns" of "PayrollDB":
// its payslips, its payments and the totals read from them. Records read
// here are copies; a change is written back by the payroll's own service.
#pragma once

#include "container/Json.h"
#include "container/JsonTape.h"
#include "core/DecimalMath.h"
#include "payroll/Payslip.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

// What a payment of a run pays; stored by its name.
enum class PayrollPaymentKind { salary, insurance, tax };

// "salary", "insurance" or "tax".
QString payrollPaymentKindName(PayrollPaymentKind kind);

struct PayrollRun {
    QString tag;
    std::int64_t id = 0;
    int year = 0;
    int month = 0;
    // The money unit of every amount of the run.
    QString currency = QStringLiteral("IRT");
    std::vector<Payslip> payslips;
    // Payment entries ("Kind", "Amount", "Date", ...), oldest first, as stored.
    Json payments = Json::array();
    QString note;
    std::int64_t createdAt = 0;
    std::int64_t editedAt = 0;

    // Nothing when a key holds a value of the wrong kind, or a payslip or a
    // payment is not a map.
    static std::optional<PayrollRun> fromJson(JsonView stored);

    // The month's name, a blank and the year: "مهر 1403".
    QString periodLabel() const;

    // Exact sums over the payslips.
    double totalGross() const;
    double totalNet() const;
    double totalEmployeeInsurance() const;
    double totalEmployerInsurance() const;
    double totalTax() const;
    double totalEmployerCost() const;
    // Employee and employer insurance together.
    double totalInsurance() const;
    // The payments of that kind, added exactly; a payment without an amount counts 0.
    double paidFor(PayrollPaymentKind kind) const;

  private:
    template <typename Part> Decimal sumOver(Part part) const;
};
