// The payroll's three enumerations, stored by their value names: how an
// employee's pay is computed, the state of a month's run, and the three
// payments of a run with the expense items they are booked under.
#pragma once

#include <QString>
#include <array>

enum class PayrollMode { formula, fixed };
enum class PayrollRunStatus { draft, approved, paid };
// What a payment of a run pays; stored by its name.
enum class PayrollPaymentKind { salary, insurance, tax };

inline constexpr std::array<PayrollPaymentKind, 3> allPayrollPaymentKinds = {
    PayrollPaymentKind::salary, PayrollPaymentKind::insurance, PayrollPaymentKind::tax};

// "formula" or "fixed".
QString payrollModeName(PayrollMode mode);
// Any other text (or none) reads as formula.
PayrollMode payrollModeFromName(const QString& name);
QString payrollModeLabel(PayrollMode mode);
QString payrollModeDescription(PayrollMode mode);

// "draft", "approved" or "paid".
QString payrollRunStatusName(PayrollRunStatus status);
// Any other text (or none) reads as draft.
PayrollRunStatus payrollRunStatusFromName(const QString& name);
QString payrollRunStatusLabel(PayrollRunStatus status);

// "salary", "insurance" or "tax".
QString payrollPaymentKindName(PayrollPaymentKind kind);
// Any other text (or none) reads as salary.
PayrollPaymentKind payrollPaymentKindFromName(const QString& name);
QString payrollPaymentKindLabel(PayrollPaymentKind kind);
QString payrollPaymentKindHint(PayrollPaymentKind kind);
// The expense item of the payroll category the kind is booked under.
QString payrollPaymentKindItemTag(PayrollPaymentKind kind);
