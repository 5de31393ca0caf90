#include "payroll/PayrollRun.h"

#include "payroll/PayrollRecordFields.h"
#include "payroll/PayrollService.h"

#include <limits>

namespace {

namespace RunFields = PayrollRecordFields;

const Json kNoRates = Json::object();

int smallInteger(JsonView record, const char* key) {
    const std::int64_t value = RunFields::integer(record, key);
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw RunFields::Malformed(key);
    return static_cast<int>(value);
}

} // namespace

std::optional<PayrollRun> PayrollRun::fromJson(JsonView stored, QString* malformedKey) {
    if (!stored.is_object()) return std::nullopt;
    try {
        PayrollRun run;
        run.tag = RunFields::text(stored, "Tag");
        run.id = RunFields::integer(stored, "ID");
        run.year = smallInteger(stored, "Year");
        run.month = smallInteger(stored, "Month");
        run.currency = RunFields::text(stored, "Currency", QStringLiteral("IRT"));
        run.status = payrollRunStatusFromName(RunFields::text(stored, "Status"));
        for (const JsonView slip : RunFields::mapList(stored, "Payslips")) {
            std::optional<Payslip> read = Payslip::fromJson(slip);
            if (!read) throw RunFields::Malformed("Payslips");
            run.payslips.push_back(std::move(*read));
        }
        const JsonView inputs = stored["Inputs"];
        if (!inputs.is_null()) {
            if (!inputs.is_object()) throw RunFields::Malformed("Inputs");
            for (auto entry = inputs.begin(); entry != inputs.end(); ++entry) {
                std::optional<PayrollInputs> read = PayrollInputs::fromJson(entry.value());
                if (!read) throw RunFields::Malformed("Inputs");
                const std::string_view person = entry.key();
                run.inputs.emplace_back(QString::fromUtf8(person.data(), qsizetype(person.size())),
                                        std::move(*read));
            }
        }
        const JsonView rates = stored["Rates"];
        std::optional<PayrollRates> readRates = PayrollRates::fromJson(rates.is_null() ? JsonView(kNoRates) : rates);
        if (!readRates) throw RunFields::Malformed("Rates");
        run.rates = std::move(*readRates);
        for (const JsonView payment : RunFields::mapList(stored, "Payments"))
            run.payments.push_back(payment.toJson());
        run.note = RunFields::text(stored, "Note");
        run.createdAt = RunFields::integer(stored, "CreatedAt");
        run.editedAt = RunFields::integer(stored, "EditedAt");
        return run;
    } catch (const RunFields::Malformed& malformed) {
        if (malformedKey) *malformedKey = QString::fromUtf8(malformed.what());
        return std::nullopt;
    }
}

QString PayrollRun::periodLabel() const {
    return PayrollService::jalaliMonthName(month) + QLatin1Char(' ') + QString::number(year);
}

Json PayrollRun::toJson() const {
    Json j = Json::object();
    j["Tag"] = tag.toStdString();
    j["ID"] = id;
    j["Year"] = year;
    j["Month"] = month;
    j["Currency"] = currency.toStdString();
    j["Status"] = payrollRunStatusName(status).toStdString();
    Json slips = Json::array();
    for (const Payslip& slip : payslips)
        slips.push_back(slip.toJson());
    j["Payslips"] = std::move(slips);
    Json byPerson = Json::object();
    for (const auto& [person, values] : inputs)
        byPerson[person.toStdString()] = values.toJson();
    j["Inputs"] = std::move(byPerson);
    j["Rates"] = rates.toJson();
    j["Payments"] = payments.is_array() ? payments : Json::array();
    j["Note"] = note.toStdString();
    j["CreatedAt"] = createdAt;
    j["EditedAt"] = editedAt;
    return j;
}

PayrollRun PayrollRun::copyWith(const Changes& changes) const {
    PayrollRun copy = *this;
    if (changes.status) copy.status = *changes.status;
    if (changes.payments) copy.payments = changes.payments->is_array() ? *changes.payments : Json::array();
    if (changes.editedAt) copy.editedAt = *changes.editedAt;
    return copy;
}

PayrollInputs PayrollRun::inputsFor(const QString& personTag) const {
    for (const auto& [person, values] : inputs)
        if (person == personTag) return values;
    return PayrollInputs();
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
    return paidDec(kind).toDouble();
}

Decimal PayrollRun::paidDec(PayrollPaymentKind kind) const {
    const std::string name = payrollPaymentKindName(kind).toStdString();
    Decimal sum;
    if (!payments.is_array()) return sum;
    for (const Json& payment : payments) {
        if (!payment.is_object()) continue;
        const auto found = payment.find("Kind");
        if (found == payment.end() || !found->is_string() || found->get_ref<const std::string&>() != name)
            continue;
        const auto amount = payment.find("Amount");
        if (amount != payment.end() && amount->is_number()) sum = sum + DecimalMath::decOf(*amount);
    }
    return sum;
}

Decimal PayrollRun::amountDec(PayrollPaymentKind kind) const {
    switch (kind) {
    case PayrollPaymentKind::salary:
        return sumOver([](const Payslip& s) { return s.netPayDec(); });
    case PayrollPaymentKind::insurance:
        return sumOver([](const Payslip& s) {
            return DecimalMath::decOf(s.employeeInsurance) + DecimalMath::decOf(s.employerInsurance);
        });
    case PayrollPaymentKind::tax:
        return sumOver([](const Payslip& s) { return DecimalMath::decOf(s.tax); });
    }
    return Decimal();
}

Decimal PayrollRun::remainingDec(PayrollPaymentKind kind) const {
    const Decimal left = amountDec(kind) - paidDec(kind);
    // Half a unit or less is what rounding leaves, not a debt.
    if (left < *Decimal::parse("0.5")) return Decimal();
    return left;
}

bool PayrollRun::isSettled(PayrollPaymentKind kind) const {
    return remainingDec(kind) == Decimal();
}

bool PayrollRun::isFullyPaid() const {
    for (const PayrollPaymentKind kind : allPayrollPaymentKinds)
        if (!isSettled(kind)) return false;
    return true;
}

bool PayrollRun::isEmployeePaid(const QString& personTag) const {
    if (!payments.is_array()) return false;
    const std::string tag = personTag.toStdString();
    for (const Json& payment : payments) {
        if (!payment.is_object()) continue;
        const auto kind = payment.find("Kind");
        const auto person = payment.find("PersonTag");
        if (kind != payment.end() && kind->is_string() && kind->get_ref<const std::string&>() == "salary" &&
            person != payment.end() && person->is_string() && person->get_ref<const std::string&>() == tag)
            return true;
    }
    return false;
}
