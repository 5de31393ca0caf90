#include "payroll/PayrollInputs.h"

#include "payroll/PayrollRecordFields.h"

namespace InputFields = PayrollRecordFields;

std::optional<PayrollInputs> PayrollInputs::fromJson(JsonView stored) {
    if (!stored.is_object()) return std::nullopt;
    try {
        PayrollInputs in;
        in.workedDays = InputFields::real(stored, "WorkedDays", 30);
        in.overtimeHours = InputFields::real(stored, "OvertimeHours");
        in.holidayHours = InputFields::real(stored, "HolidayHours");
        in.nightHours = InputFields::real(stored, "NightHours");
        in.missionDays = InputFields::real(stored, "MissionDays");
        in.bonus = InputFields::real(stored, "Bonus");
        in.eidi = InputFields::real(stored, "Eidi");
        in.leaveEncashment = InputFields::real(stored, "LeaveEncashment");
        in.otherEarning = InputFields::real(stored, "OtherEarning");
        in.loanInstallment = InputFields::real(stored, "LoanInstallment");
        in.advance = InputFields::real(stored, "Advance");
        in.otherDeduction = InputFields::real(stored, "OtherDeduction");
        return in;
    } catch (const InputFields::Malformed&) {
        return std::nullopt;
    }
}

Json PayrollInputs::toJson() const {
    Json j = Json::object();
    j["WorkedDays"] = workedDays;
    j["OvertimeHours"] = overtimeHours;
    j["HolidayHours"] = holidayHours;
    j["NightHours"] = nightHours;
    j["MissionDays"] = missionDays;
    j["Bonus"] = bonus;
    j["Eidi"] = eidi;
    j["LeaveEncashment"] = leaveEncashment;
    j["OtherEarning"] = otherEarning;
    j["LoanInstallment"] = loanInstallment;
    j["Advance"] = advance;
    j["OtherDeduction"] = otherDeduction;
    return j;
}
