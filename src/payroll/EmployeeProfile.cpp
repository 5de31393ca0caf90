#include "payroll/EmployeeProfile.h"

#include "payroll/PayrollRecordFields.h"
#include "persons/PersonRecord.h"

namespace ProfileFields = PayrollRecordFields;

std::optional<EmployeeProfile> EmployeeProfile::fromJson(JsonView stored) {
    if (!stored.is_object()) return std::nullopt;
    try {
        EmployeeProfile p;
        p.personTag = ProfileFields::text(stored, "PersonTag");
        p.mode = payrollModeFromName(ProfileFields::text(stored, "Mode"));
        p.personName = ProfileFields::text(stored, "PersonName");
        p.baseSalary = ProfileFields::real(stored, "BaseSalary");
        p.seniorityPay = ProfileFields::real(stored, "SeniorityPay");
        p.fixedAllowance = ProfileFields::real(stored, "FixedAllowance");
        p.entitledToHousing = ProfileFields::flag(stored, "EntitledToHousing", true);
        p.entitledToFood = ProfileFields::flag(stored, "EntitledToFood", true);
        p.children = ProfileFields::integer(stored, "Children");
        p.insured = ProfileFields::flag(stored, "Insured", true);
        p.taxable = ProfileFields::flag(stored, "Taxable", true);
        p.insuranceNumber = ProfileFields::text(stored, "InsuranceNumber");
        p.nationalId = ProfileFields::text(stored, "NationalId");
        p.employmentDate = ProfileFields::text(stored, "EmploymentDate");
        p.bankAccount = ProfileFields::text(stored, "BankAccount");
        p.jobTitle = ProfileFields::text(stored, "JobTitle");
        p.active = ProfileFields::flag(stored, "Active", true);
        return p;
    } catch (const ProfileFields::Malformed&) {
        return std::nullopt;
    }
}

Json EmployeeProfile::toJson() const {
    Json j = Json::object();
    j["PersonTag"] = personTag.toStdString();
    j["Mode"] = payrollModeName(mode).toStdString();
    j["PersonName"] = personName.toStdString();
    j["BaseSalary"] = baseSalary;
    j["SeniorityPay"] = seniorityPay;
    j["FixedAllowance"] = fixedAllowance;
    j["EntitledToHousing"] = entitledToHousing;
    j["EntitledToFood"] = entitledToFood;
    j["Children"] = children;
    j["Insured"] = insured;
    j["Taxable"] = taxable;
    j["InsuranceNumber"] = insuranceNumber.toStdString();
    j["NationalId"] = nationalId.toStdString();
    j["EmploymentDate"] = employmentDate.toStdString();
    j["BankAccount"] = bankAccount.toStdString();
    j["JobTitle"] = jobTitle.toStdString();
    j["Active"] = active;
    return j;
}

QString EmployeeProfile::displayName(JsonView person, const QString& kept) {
    const QString full = PersonRecord::fullName(person);
    return full.isEmpty() ? kept.trimmed() : full;
}
