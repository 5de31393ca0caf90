// What one employee worked and was paid besides the profile in one month;
// the values of a run's "Inputs" map.
#pragma once

#include "container/Json.h"
#include "container/JsonTape.h"

#include <optional>

struct PayrollInputs {
    double workedDays = 30;
    double overtimeHours = 0;
    double holidayHours = 0;
    double nightHours = 0;
    double missionDays = 0;
    double bonus = 0;
    double eidi = 0;
    double leaveEncashment = 0;
    double otherEarning = 0;
    double loanInstallment = 0;
    double advance = 0;
    double otherDeduction = 0;

    // Nothing when a key holds a value of the wrong kind.
    static std::optional<PayrollInputs> fromJson(JsonView stored);
    Json toJson() const;
    bool operator==(const PayrollInputs&) const = default;
};
