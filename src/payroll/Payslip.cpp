#include "payroll/Payslip.h"

#include "payroll/PayrollRecordFields.h"

namespace SlipFields = PayrollRecordFields;

std::optional<PayComponent> PayComponent::fromJson(JsonView stored) {
    if (!stored.is_object()) return std::nullopt;
    try {
        PayComponent line;
        line.key = SlipFields::text(stored, "Key");
        line.label = SlipFields::text(stored, "Label");
        line.amount = SlipFields::real(stored, "Amount");
        line.insurable = SlipFields::flag(stored, "Insurable", true);
        line.taxable = SlipFields::flag(stored, "Taxable", true);
        return line;
    } catch (const SlipFields::Malformed&) {
        return std::nullopt;
    }
}

std::optional<Payslip> Payslip::fromJson(JsonView stored) {
    if (!stored.is_object()) return std::nullopt;
    try {
        Payslip slip;
        slip.personTag = SlipFields::text(stored, "PersonTag");
        slip.personName = SlipFields::text(stored, "PersonName");
        slip.jobTitle = SlipFields::text(stored, "JobTitle");
        for (const JsonView line : SlipFields::mapList(stored, "Earnings")) {
            std::optional<PayComponent> read = PayComponent::fromJson(line);
            if (!read) return std::nullopt;
            slip.earnings.push_back(std::move(*read));
        }
        slip.dailyWage = SlipFields::real(stored, "DailyWage");
        slip.hourlyWage = SlipFields::real(stored, "HourlyWage");
        slip.insuranceBase = SlipFields::real(stored, "InsuranceBase");
        slip.employeeInsurance = SlipFields::real(stored, "EmployeeInsurance");
        slip.employerInsurance = SlipFields::real(stored, "EmployerInsurance");
        slip.taxBase = SlipFields::real(stored, "TaxBase");
        slip.tax = SlipFields::real(stored, "Tax");
        slip.loanInstallment = SlipFields::real(stored, "LoanInstallment");
        slip.advance = SlipFields::real(stored, "Advance");
        slip.otherDeduction = SlipFields::real(stored, "OtherDeduction");
        return slip;
    } catch (const SlipFields::Malformed&) {
        return std::nullopt;
    }
}

Decimal Payslip::grossDec() const {
    Decimal sum;
    for (const PayComponent& line : earnings)
        sum = sum + DecimalMath::decOf(line.amount);
    return sum;
}

Decimal Payslip::totalDeductionsDec() const {
    return DecimalMath::decOf(employeeInsurance) + DecimalMath::decOf(tax) +
           DecimalMath::decOf(loanInstallment) + DecimalMath::decOf(advance) +
           DecimalMath::decOf(otherDeduction);
}

Json PayComponent::toJson() const {
    Json j = Json::object();
    j["Key"] = key.toStdString();
    j["Label"] = label.toStdString();
    j["Amount"] = amount;
    j["Insurable"] = insurable;
    j["Taxable"] = taxable;
    return j;
}

Json Payslip::toJson() const {
    Json j = Json::object();
    j["PersonTag"] = personTag.toStdString();
    j["PersonName"] = personName.toStdString();
    j["JobTitle"] = jobTitle.toStdString();
    Json lines = Json::array();
    for (const PayComponent& line : earnings)
        lines.push_back(line.toJson());
    j["Earnings"] = std::move(lines);
    j["DailyWage"] = dailyWage;
    j["HourlyWage"] = hourlyWage;
    j["InsuranceBase"] = insuranceBase;
    j["EmployeeInsurance"] = employeeInsurance;
    j["EmployerInsurance"] = employerInsurance;
    j["TaxBase"] = taxBase;
    j["Tax"] = tax;
    j["LoanInstallment"] = loanInstallment;
    j["Advance"] = advance;
    j["OtherDeduction"] = otherDeduction;
    j["Gross"] = gross();
    j["NetPay"] = netPay();
    j["EmployerCost"] = employerCost();
    return j;
}
