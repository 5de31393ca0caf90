// The read side of payroll runs and payslips: keys, defaults, malformed
// records and the totals read from the lines.
#include "payroll/PayrollRun.h"
#include "payroll/PayrollService.h"

#include <gtest/gtest.h>

namespace {

Json line(const char* label, double amount) {
    Json l = Json::object();
    l["Key"] = "base";
    l["Label"] = label;
    l["Amount"] = amount;
    return l;
}

Json slip(Json earnings, double employeeInsurance, double employerInsurance, double tax) {
    Json s = Json::object();
    s["PersonTag"] = "PER_1";
    s["PersonName"] = "مریم";
    s["Earnings"] = std::move(earnings);
    s["EmployeeInsurance"] = employeeInsurance;
    s["EmployerInsurance"] = employerInsurance;
    s["Tax"] = tax;
    s["LoanInstallment"] = 0.1;
    s["Advance"] = 0.2;
    s["OtherDeduction"] = 0;
    return s;
}

TEST(PayrollRun, MissingKeysReadAsTheirDefaults) {
    const std::optional<PayrollRun> run = PayrollRun::fromJson(Json::object());
    ASSERT_TRUE(run);
    EXPECT_EQ(run->currency, "IRT");
    EXPECT_EQ(run->year, 0);
    EXPECT_TRUE(run->payslips.empty());
    EXPECT_TRUE(run->payments.empty());
    EXPECT_EQ(run->totalNet(), 0.0);

    const std::optional<Payslip> bare = Payslip::fromJson(Json::object());
    ASSERT_TRUE(bare);
    EXPECT_TRUE(bare->personTag.isEmpty());
    EXPECT_EQ(bare->gross(), 0.0);
    const std::optional<PayComponent> component = PayComponent::fromJson(Json::object());
    ASSERT_TRUE(component);
    EXPECT_TRUE(component->insurable);
    EXPECT_TRUE(component->taxable);
}

TEST(PayrollRun, NumbersDropTheirFractionAndTextsTakeAnyValue) {
    Json stored = Json::object();
    stored["Tag"] = 42;
    stored["Year"] = 1403.9;
    stored["Month"] = 7;
    stored["Currency"] = nullptr;
    const std::optional<PayrollRun> run = PayrollRun::fromJson(stored);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->tag, "42");
    EXPECT_EQ(run->year, 1403);
    EXPECT_EQ(run->currency, "IRT");
    EXPECT_EQ(run->periodLabel(), QStringLiteral("مهر 1403"));
}

TEST(PayrollRun, AValueOfTheWrongKindMakesTheRecordMalformed) {
    const auto withKey = [](const char* key, Json value) {
        Json stored = Json::object();
        stored["Year"] = 1403;
        stored[key] = std::move(value);
        return stored;
    };
    EXPECT_FALSE(PayrollRun::fromJson(withKey("Year", "1403")));
    EXPECT_FALSE(PayrollRun::fromJson(withKey("Month", true)));
    EXPECT_FALSE(PayrollRun::fromJson(withKey("Payslips", Json::object())));
    EXPECT_FALSE(PayrollRun::fromJson(withKey("Payslips", Json::array({1}))));
    EXPECT_FALSE(PayrollRun::fromJson(withKey("Payments", Json::array({"tax"}))));
    Json badSlip = slip(Json::array({line("پایه", 100)}), 0, 0, 0);
    badSlip["Tax"] = "12";
    EXPECT_FALSE(PayrollRun::fromJson(withKey("Payslips", Json::array({badSlip}))));
    Json badLine = line("پایه", 100);
    badLine["Taxable"] = "yes";
    EXPECT_FALSE(
        PayrollRun::fromJson(withKey("Payslips", Json::array({slip(Json::array({badLine}), 0, 0, 0)}))));
    EXPECT_FALSE(PayrollRun::fromJson(Json::array()));
}

TEST(PayrollRun, TotalsAreWorkedOutAgainFromTheLinesExactly) {
    Json first = slip(Json::array({line("پایه", 0.1), line("مسکن", 0.2)}), 0.07, 0.23, 0.05);
    first["Gross"] = 100; // written for other readers, never read back
    const Json second = slip(Json::array({line("پایه", 1000)}), 70, 230, 50);
    Json stored = Json::object();
    stored["Year"] = 1403;
    stored["Month"] = 8;
    stored["Payslips"] = Json::array({first, second});
    Json tax = Json::object();
    tax["Kind"] = "tax";
    tax["Amount"] = 30.5;
    Json salary = Json::object();
    salary["Kind"] = "salary";
    salary["Amount"] = 900;
    Json noAmount = Json::object();
    noAmount["Kind"] = "tax";
    stored["Payments"] = Json::array({tax, salary, noAmount, tax});

    const std::optional<PayrollRun> run = PayrollRun::fromJson(stored);
    ASSERT_TRUE(run);
    ASSERT_EQ(run->payslips.size(), 2u);
    const Payslip& s = run->payslips[0];
    EXPECT_EQ(s.gross(), 0.3);
    // 0.07 + 0.05 + 0.1 + 0.2 + 0
    EXPECT_EQ(s.totalDeductions(), 0.42);
    EXPECT_EQ(s.netPay(), -0.12);
    EXPECT_EQ(s.employerCost(), 0.53);
    EXPECT_EQ(run->totalGross(), 1000.3);
    EXPECT_EQ(run->totalNet(), 879.58);
    EXPECT_EQ(run->totalEmployerCost(), 1230.53);
    EXPECT_EQ(run->totalInsurance(), 300.3);
    EXPECT_EQ(run->totalTax(), 50.05);
    EXPECT_EQ(run->paidFor(PayrollPaymentKind::tax), 61.0);
    EXPECT_EQ(run->paidFor(PayrollPaymentKind::salary), 900.0);
    EXPECT_EQ(run->paidFor(PayrollPaymentKind::insurance), 0.0);
}

TEST(PayrollRun, MonthNamesAndPeriodLabels) {
    const QStringList names = {"فروردین", "اردیبهشت", "خرداد", "تیر", "مرداد", "شهریور",
                               "مهر",     "آبان",     "آذر",   "دی",  "بهمن",  "اسفند"};
    for (int month = 1; month <= 12; ++month)
        EXPECT_EQ(PayrollService::jalaliMonthName(month), names[month - 1]) << month;
    EXPECT_EQ(PayrollService::jalaliMonthName(0), "0");
    EXPECT_EQ(PayrollService::jalaliMonthName(13), "13");
    PayrollRun run;
    run.year = 1403;
    run.month = 13;
    EXPECT_EQ(run.periodLabel(), "13 1403");
}

} // namespace
