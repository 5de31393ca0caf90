// The payroll records as stored: round trips keep the text and key order,
// defaults and odd values, malformed records left out beside good ones, and
// what a run still owes.
#include "payroll/PayrollRun.h"
#include "payroll/PayrollService.h"

#include <gtest/gtest.h>

namespace {

template <typename Record> std::string roundTrip(const char* text) {
    const Json stored = Json::parse(text);
    const std::optional<Record> read = Record::fromJson(stored);
    EXPECT_TRUE(read) << text;
    return read ? read->toJson().dump() : std::string();
}

TEST(PayrollRecords, WrittenBackAsStored) {
    const char* profile =
        R"({"PersonTag":"P1","Mode":"fixed","PersonName":"Sara","BaseSalary":30.0,"SeniorityPay":0.5,)"
        R"("FixedAllowance":0.0,"EntitledToHousing":false,"EntitledToFood":true,"Children":2,"Insured":true,)"
        R"("Taxable":false,"InsuranceNumber":"12","NationalId":"0012","EmploymentDate":"1400/01/01",)"
        R"("BankAccount":"IR1","JobTitle":"x","Active":false})";
    EXPECT_EQ(roundTrip<EmployeeProfile>(profile), profile);
    const char* rates =
        R"({"Year":1403,"MinimumWage":10000000.0,"HousingAllowance":900000.0,"FoodAllowance":1100000.0,)"
        R"("SeniorityDaily":0.0,"EmployeeInsuranceRate":0.07,"EmployerInsuranceRate":0.2,"UnemploymentRate":0.03,)"
        R"("InsuranceCeilingMultiple":7.0,"TaxBrackets":[{"upTo":24000000.0,"rate":0.0},{"upTo":null,"rate":0.1}],)"
        R"("RoundingUnit":1.0,"InsuranceReducesTaxBase":true,"Confirmed":true})";
    EXPECT_EQ(roundTrip<PayrollRates>(rates), rates);
    const char* inputs = R"({"WorkedDays":30.0,"OvertimeHours":1.5,"HolidayHours":0.0,"NightHours":0.0,)"
                         R"("MissionDays":0.0,"Bonus":0.0,"Eidi":0.0,"LeaveEncashment":0.0,"OtherEarning":0.0,)"
                         R"("LoanInstallment":0.0,"Advance":0.0,"OtherDeduction":0.0})";
    EXPECT_EQ(roundTrip<PayrollInputs>(inputs), inputs);

    // A whole run: reals as reals, the inputs and rates nested, payments kept.
    PayrollRun run;
    run.tag = QStringLiteral("PRL_1");
    run.id = 3;
    run.year = 1403;
    run.month = 7;
    run.status = PayrollRunStatus::approved;
    Payslip slip;
    slip.personTag = QStringLiteral("P1");
    PayComponent line;
    line.key = QStringLiteral("base");
    line.amount = 30;
    slip.earnings.push_back(line);
    run.payslips.push_back(slip);
    run.inputs.emplace_back(QStringLiteral("P1"), PayrollInputs());
    Json payment = Json::object();
    payment["Kind"] = "tax";
    payment["Amount"] = 5.0;
    run.payments.push_back(payment);
    run.createdAt = 7;
    const std::string text = run.toJson().dump();
    EXPECT_NE(text.find(R"("Amount":30.0)"), std::string::npos);
    EXPECT_NE(text.find(R"("Status":"approved")"), std::string::npos);
    const std::optional<PayrollRun> read = PayrollRun::fromJson(Json::parse(text));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->toJson().dump(), text);
    std::vector<std::string> keys;
    const Json written = run.toJson();
    for (const auto& [key, value] : written.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"Tag", "ID", "Year", "Month", "Currency", "Status", "Payslips",
                                              "Inputs", "Rates", "Payments", "Note", "CreatedAt", "EditedAt"}));
    // Written only: the totals are always worked out again.
    Json stored = slip.toJson();
    EXPECT_EQ(stored["Gross"], 30.0);
    stored["Gross"] = 100.0;
    EXPECT_EQ(Payslip::fromJson(stored)->gross(), 30.0);
}

TEST(PayrollRecords, DefaultsAndOddValues) {
    const std::optional<PayrollRun> bare = PayrollRun::fromJson(Json::parse(R"({"Status":"closed"})"));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->status, PayrollRunStatus::draft);
    EXPECT_EQ(bare->rates.year, 0);
    EXPECT_EQ(bare->rates.employeeInsuranceRate, 0.07);
    EXPECT_EQ(bare->rates.employerInsuranceRate, 0.2);
    EXPECT_EQ(bare->rates.unemploymentRate, 0.03);
    EXPECT_EQ(bare->rates.insuranceCeilingMultiple, 7.0);
    EXPECT_EQ(bare->rates.roundingUnit, 1.0);
    EXPECT_TRUE(bare->rates.taxBrackets.empty());
    EXPECT_EQ(PayrollRun::fromJson(Json::object())->status, PayrollRunStatus::draft);
    EXPECT_EQ(EmployeeProfile::fromJson(Json::parse(R"({"Mode":""})"))->mode, PayrollMode::formula);
    EXPECT_EQ(EmployeeProfile::fromJson(Json::parse(R"({"Children":3.9})"))->children, 3);
    EXPECT_EQ(PayrollInputs::fromJson(Json::object())->workedDays, 30.0);

    const std::optional<PayrollRates> texts =
        PayrollRates::fromJson(Json::parse(R"({"Confirmed":"true","TaxBrackets":[{"upTo":null,"rate":0.1}]})"));
    ASSERT_TRUE(texts);
    EXPECT_FALSE(texts->confirmed);
    ASSERT_EQ(texts->taxBrackets.size(), 1u);
    EXPECT_FALSE(texts->taxBrackets[0].upTo);
    EXPECT_EQ(texts->taxBrackets[0].toJson().dump(), R"({"upTo":null,"rate":0.1})");
    EXPECT_FALSE(PayrollRates::fromJson(Json::parse(R"({"Confirmed":1})"))->confirmed);

    // A text in a number key, even of digits, is malformed; so is a bracket not a map.
    EXPECT_FALSE(EmployeeProfile::fromJson(Json::parse(R"({"BaseSalary":"100"})")));
    EXPECT_FALSE(EmployeeProfile::fromJson(Json::parse(R"({"Active":"yes"})")));
    EXPECT_FALSE(PayrollRates::fromJson(Json::parse(R"({"TaxBrackets":[0.1]})")));
    EXPECT_FALSE(PayrollInputs::fromJson(Json::parse(R"({"Bonus":"5"})")));
    EXPECT_FALSE(PayrollRun::fromJson(Json::parse(R"({"Inputs":{"P1":{"Bonus":"5"}}})")));
    EXPECT_FALSE(PayrollRun::fromJson(Json::parse(R"({"Rates":[]})")));

    EXPECT_EQ(payrollPaymentKindItemTag(PayrollPaymentKind::insurance), "EXI_PAYROLL_INSURANCE");
    EXPECT_EQ(payrollPaymentKindFromName(QStringLiteral("tax")), PayrollPaymentKind::tax);
    EXPECT_EQ(payrollRunStatusLabel(PayrollRunStatus::paid), "پرداخت شده");
}

TEST(PayrollRecords, AMalformedRunIsLeftOutBesideAGoodOne) {
    const Json stored = Json::parse(R"([{"Tag":"PRL_GOOD","Year":1403,"Month":2},)"
                                    R"({"Tag":"PRL_BAD","Year":1403,"Month":3,"Payslips":[{"Tax":"12"}]},)"
                                    R"({"Tag":"PRL_NEWER","Year":1403,"Month":5}])");
    const std::vector<PayrollRun> runs = PayrollService::payrollRuns(stored);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].tag, "PRL_NEWER");
    EXPECT_EQ(runs[1].tag, "PRL_GOOD");
    QString why;
    EXPECT_FALSE(PayrollRun::fromJson(stored[1], &why));
    EXPECT_EQ(why, "Payslips");
}

TEST(PayrollRecords, WhatARunStillOwes) {
    const auto runOwing = [](double tax, double paid) {
        PayrollRun run;
        Payslip slip;
        slip.tax = tax;
        run.payslips.push_back(slip);
        Json payment = Json::object();
        payment["Kind"] = "tax";
        payment["Amount"] = paid;
        run.payments.push_back(payment);
        return run;
    };
    struct Case {
        double tax, paid, remaining;
    };
    for (const Case c : {Case{100.4, 100, 0}, Case{100.5, 100, 0.5}, Case{100, 150, 0}, Case{0.3, 0.1, 0}}) {
        const PayrollRun run = runOwing(c.tax, c.paid);
        EXPECT_EQ(run.remainingFor(PayrollPaymentKind::tax), c.remaining) << c.tax << " " << c.paid;
        EXPECT_EQ(run.isSettled(PayrollPaymentKind::tax), c.remaining == 0) << c.tax;
    }
    EXPECT_TRUE(PayrollRun().isFullyPaid());

    PayrollRun run = runOwing(0, 0);
    Json salary = Json::object();
    salary["Kind"] = "salary";
    salary["PersonTag"] = "P1";
    salary["Amount"] = 5.0;
    run.payments.push_back(salary);
    EXPECT_TRUE(run.isEmployeePaid(QStringLiteral("P1")));
    EXPECT_FALSE(run.isEmployeePaid(QStringLiteral("P2")));
    const PayrollRun paid = run.copyWith({.status = PayrollRunStatus::paid, .editedAt = 9});
    EXPECT_EQ(paid.status, PayrollRunStatus::paid);
    EXPECT_EQ(paid.editedAt, 9);
    EXPECT_EQ(paid.payments, run.payments);
}

} // namespace
