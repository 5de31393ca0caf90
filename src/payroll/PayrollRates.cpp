#include "payroll/PayrollRates.h"

#include "payroll/PayrollRecordFields.h"

namespace RateFields = PayrollRecordFields;

std::optional<TaxBracket> TaxBracket::fromJson(JsonView stored) {
    if (!stored.is_object()) return std::nullopt;
    try {
        TaxBracket bracket;
        if (!stored["upTo"].is_null()) bracket.upTo = RateFields::real(stored, "upTo");
        bracket.rate = RateFields::real(stored, "rate");
        return bracket;
    } catch (const RateFields::Malformed&) {
        return std::nullopt;
    }
}

Json TaxBracket::toJson() const {
    Json j = Json::object();
    j["upTo"] = upTo ? Json(*upTo) : Json(nullptr);
    j["rate"] = rate;
    return j;
}

std::optional<PayrollRates> PayrollRates::fromJson(JsonView stored) {
    if (!stored.is_object()) return std::nullopt;
    try {
        PayrollRates r;
        r.year = RateFields::integer(stored, "Year");
        r.minimumWage = RateFields::real(stored, "MinimumWage");
        r.housingAllowance = RateFields::real(stored, "HousingAllowance");
        r.foodAllowance = RateFields::real(stored, "FoodAllowance");
        r.seniorityDaily = RateFields::real(stored, "SeniorityDaily");
        r.employeeInsuranceRate = RateFields::real(stored, "EmployeeInsuranceRate", 0.07);
        r.employerInsuranceRate = RateFields::real(stored, "EmployerInsuranceRate", 0.2);
        r.unemploymentRate = RateFields::real(stored, "UnemploymentRate", 0.03);
        r.insuranceCeilingMultiple = RateFields::real(stored, "InsuranceCeilingMultiple", 7);
        for (const JsonView element : RateFields::mapList(stored, "TaxBrackets")) {
            std::optional<TaxBracket> bracket = TaxBracket::fromJson(element);
            if (!bracket) return std::nullopt;
            r.taxBrackets.push_back(*bracket);
        }
        r.roundingUnit = RateFields::real(stored, "RoundingUnit", 1);
        r.insuranceReducesTaxBase = RateFields::flag(stored, "InsuranceReducesTaxBase", true);
        const JsonView confirmed = stored["Confirmed"];
        r.confirmed = confirmed.is_boolean() && confirmed.get<bool>();
        return r;
    } catch (const RateFields::Malformed&) {
        return std::nullopt;
    }
}

Json PayrollRates::toJson() const {
    Json j = Json::object();
    j["Year"] = year;
    j["MinimumWage"] = minimumWage;
    j["HousingAllowance"] = housingAllowance;
    j["FoodAllowance"] = foodAllowance;
    j["SeniorityDaily"] = seniorityDaily;
    j["EmployeeInsuranceRate"] = employeeInsuranceRate;
    j["EmployerInsuranceRate"] = employerInsuranceRate;
    j["UnemploymentRate"] = unemploymentRate;
    j["InsuranceCeilingMultiple"] = insuranceCeilingMultiple;
    Json brackets = Json::array();
    for (const TaxBracket& bracket : taxBrackets)
        brackets.push_back(bracket.toJson());
    j["TaxBrackets"] = std::move(brackets);
    j["RoundingUnit"] = roundingUnit;
    j["InsuranceReducesTaxBase"] = insuranceReducesTaxBase;
    j["Confirmed"] = confirmed;
    return j;
}

Decimal PayrollRates::insuranceCeilingDec() const {
    return DecimalMath::decOf(minimumWage) * DecimalMath::decOf(insuranceCeilingMultiple);
}

Decimal PayrollRates::childAllowanceDec() const {
    return DecimalMath::decDiv(DecimalMath::decOf(minimumWage) * Decimal::fromInt(3), Decimal::fromInt(30));
}
