// The payroll of one Jalali month as stored in "PayrollRuns" of "PayrollDB":
// its payslips, its payments and the totals read from them. Records read
// here are copies; a change is written back by the payroll's own service.
#pragma once

#include "container/Json.h"
#include "container/JsonTape.h"
#include "core/DecimalMath.h"
#include "payroll/PayrollEnums.h"
#include "payroll/PayrollInputs.h"
#include "payroll/PayrollRates.h"
#include "payroll/Payslip.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

struct PayrollRun {
    QString tag;
    std::int64_t id = 0;
    int year = 0;
    int month = 0;
    // The money unit of every amount of the run.
    QString currency = QStringLiteral("IRT");
    PayrollRunStatus status = PayrollRunStatus::draft;
    std::vector<Payslip> payslips;
    // The month's inputs per person tag, in stored order.
    std::vector<std::pair<QString, PayrollInputs>> inputs;
    // The rates the payslips were computed with.
    PayrollRates rates;
    // Payment entries ("Kind", "Amount", "Date", ...), oldest first, as stored.
    Json payments = Json::array();
    QString note;
    std::int64_t createdAt = 0;
    std::int64_t editedAt = 0;

    // Nothing when a key holds a value of the wrong kind, or a payslip or a
    // payment is not a map.
    // malformedKey, when given, receives the key that was of the wrong kind.
    static std::optional<PayrollRun> fromJson(JsonView stored, QString* malformedKey = nullptr);
    Json toJson() const;

    // The same run with the values given.
    struct Changes {
        std::optional<PayrollRunStatus> status = std::nullopt;
        std::optional<Json> payments = std::nullopt;
        std::optional<std::int64_t> editedAt = std::nullopt;
    };
    PayrollRun copyWith(const Changes& changes) const;

    // The person's inputs, or the defaults (30 days, nothing else).
    PayrollInputs inputsFor(const QString& personTag) const;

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
    // What the run owes for the kind: the net pay, the insurance or the tax.
    double amountFor(PayrollPaymentKind kind) const { return amountDec(kind).toDouble(); }
    // Owed less paid; 0 when that is below 0.5 (an overpayment included).
    double remainingFor(PayrollPaymentKind kind) const { return remainingDec(kind).toDouble(); }
    bool isSettled(PayrollPaymentKind kind) const;
    // Settled for all three kinds.
    bool isFullyPaid() const;
    // A salary payment names the person.
    bool isEmployeePaid(const QString& personTag) const;

    // The same, exact.
    Decimal amountDec(PayrollPaymentKind kind) const;
    Decimal paidDec(PayrollPaymentKind kind) const;
    Decimal remainingDec(PayrollPaymentKind kind) const;

  private:
    template <typename Part> Decimal sumOver(Part part) const;
};
