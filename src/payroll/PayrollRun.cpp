#include "payroll/PayrollRun.h"

#include "payroll/PayrollRecordFields.h"
#include "payroll/PayrollService.h"

#include <limits>

namespace {

namespace RunFields = PayrollRecordFields;

int smallInteger(JsonView record, const char* key) {
    const std::int64_t value = RunFields::integer(record, key);
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw RunFields::Malformed(key);
    return static_cast<int>(value);
}

} // namespace

QString payrollPaymentKindName(PayrollPaymentKind kind) {
    switch (kind) {
    case PayrollPaymentKind::salary:
        return QStringLiteral("salary");
    case PayrollPaymentKind::insurance:
        return QStringLiteral("insurance");
    case PayrollPaymentKind::tax:
        return QStringLiteral("tax");
    }
    return QString();
}

std::optional<PayrollRun> PayrollRun::fromJson(JsonView stored) {
    if (!stored.is_object()) return std::nullopt;
    try {
        PayrollRun run;
        run.tag = RunFields::text(stored, "Tag");
        run.id = RunFields::integer(stored, "ID");
        run.year = smallInteger(stored, "Year");
        run.month = smallInteger(stored, "Month");
        run.currency = RunFields::text(stored, "Currency", QStringLiteral("IRT"));
        for (const JsonView slip : RunFields::mapList(stored, "Payslips")) {
            std::optional<Payslip> read = Payslip::fromJson(slip);
            if (!read) return std::nullopt;
            run.payslips.push_back(std::move(*read));
        }
        for (const JsonView payment : RunFields::mapList(stored, "Payments"))
            run.payments.push_back(payment.toJson());
        run.note = RunFields::text(stored, "Note");
        run.createdAt = RunFields::integer(stored, "CreatedAt");
        run.editedAt = RunFields::integer(stored, "EditedAt");
        return run;
    } catch (const RunFields::Malformed&) {
        return std::nullopt;
    }
}

QString PayrollRun::periodLabel() const {
    return PayrollService::jalaliMonthName(month) + QLatin1Char(' ') + QString::number(year);
}

template <typename Part> Decimal PayrollRun::sumOver(Part part) const {
    Decimal sum;
    for (const Payslip& slip : payslips)
        sum = sum + part(slip);
    return sum;
}

double PayrollRun::totalGross() const {
    return sumOver([](const Payslip& s) { return s.grossDec(); }).toDouble();
}

double PayrollRun::totalNet() const {
    return sumOver([](const Payslip& s) { return s.netPayDec(); }).toDouble();
}

double PayrollRun::totalEmployeeInsurance() const {
    return sumOver([](const Payslip& s) { return DecimalMath::decOf(s.employeeInsurance); }).toDouble();
}

double PayrollRun::totalEmployerInsurance() const {
    return sumOver([](const Payslip& s) { return DecimalMath::decOf(s.employerInsurance); }).toDouble();
}

double PayrollRun::totalTax() const {
    return sumOver([](const Payslip& s) { return DecimalMath::decOf(s.tax); }).toDouble();
}

double PayrollRun::totalEmployerCost() const {
    return sumOver([](const Payslip& s) { return s.employerCostDec(); }).toDouble();
}

double PayrollRun::totalInsurance() const {
    return sumOver([](const Payslip& s) {
               return DecimalMath::decOf(s.employeeInsurance) + DecimalMath::decOf(s.employerInsurance);
           })
        .toDouble();
}

double PayrollRun::paidFor(PayrollPaymentKind kind) const {
    const std::string name = payrollPaymentKindName(kind).toStdString();
    Decimal sum;
    for (const Json& payment : payments) {
        const auto found = payment.find("Kind");
        if (found == payment.end() || !found->is_string() || found->get_ref<const std::string&>() != name)
            continue;
        const auto amount = payment.find("Amount");
        if (amount != payment.end() && amount->is_number()) sum = sum + DecimalMath::decOf(*amount);
    }
    return sum.toDouble();
}
