// The payslip of one employee's month: the worked example field by field,
// the other rules as a table, the insurance ceiling and the tax brackets.
#include "payroll/PayrollEngine.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

PayrollRates exampleRates() {
    PayrollRates rates;
    rates.minimumWage = 10'000'000;
    rates.housingAllowance = 900'000;
    rates.foodAllowance = 1'100'000;
    rates.taxBrackets = {TaxBracket{24'000'000.0, 0}, TaxBracket{30'000'000.0, 0.1}, TaxBracket{std::nullopt, 0.15}};
    return rates;
}

EmployeeProfile exampleEmployee() {
    EmployeeProfile p;
    p.personTag = QStringLiteral("P1");
    p.personName = QStringLiteral("مریم");
    p.jobTitle = QStringLiteral("حسابدار");
    p.seniorityPay = 500'000;
    p.children = 2;
    return p;
}

std::vector<std::pair<std::string, double>> linesOf(const Payslip& slip) {
    std::vector<std::pair<std::string, double>> lines;
    for (const PayComponent& line : slip.earnings)
        lines.emplace_back(line.key.toStdString(), line.amount);
    return lines;
}

using Lines = std::vector<std::pair<std::string, double>>;

TEST(PayslipComputation, TheWorkedExampleFieldByField) {
    PayrollInputs inputs;
    inputs.overtimeHours = 10;
    const Payslip slip = PayrollEngine::computePayslip(exampleEmployee(), inputs, exampleRates());
    EXPECT_EQ(slip.personTag, "P1");
    EXPECT_EQ(slip.jobTitle, "حسابدار");
    EXPECT_EQ(slip.dailyWage, 350'000.0);
    EXPECT_EQ(slip.hourlyWage, 47727.272727272729);
    EXPECT_EQ(linesOf(slip), (Lines{{"base", 10'500'000},
                                    {"housing", 900'000},
                                    {"food", 1'100'000},
                                    {"children", 2'000'000},
                                    {"overtime", 668'182}}));
    EXPECT_EQ(slip.earnings[3].label, "حق اولاد (2 فرزند)");
    EXPECT_FALSE(slip.earnings[3].insurable);
    EXPECT_FALSE(slip.earnings[3].taxable);
    EXPECT_EQ(slip.insuranceBase, 13'168'182.0);
    EXPECT_EQ(slip.employeeInsurance, 921'773.0);
    EXPECT_EQ(slip.employerInsurance, 3'028'682.0);
    EXPECT_EQ(slip.taxBase, 12'246'409.0);
    EXPECT_EQ(slip.tax, 0.0);
    EXPECT_EQ(slip.gross(), 15'168'182.0);
    EXPECT_EQ(slip.netPay(), 14'246'409.0);
    EXPECT_EQ(slip.employerCost(), 18'196'864.0);
}

struct SlipCase {
    const char* name;
    std::function<void(EmployeeProfile&, PayrollInputs&, PayrollRates&)> setUp;
    Lines lines;
    double insuranceBase;
    double employeeInsurance;
    double employerInsurance;
    double taxBase;
    double tax;
};

TEST(PayslipComputation, TheOtherRules) {
    const auto plain = [](EmployeeProfile& e) {
        e.seniorityPay = 0;
        e.children = 0;
        e.entitledToHousing = false;
        e.entitledToFood = false;
    };
    const std::vector<SlipCase> cases = {
        {"fixed mode under the rates of a year without rates, 20 days",
         [](EmployeeProfile& e, PayrollInputs& in, PayrollRates& r) {
             r = PayrollRates();
             r.taxBrackets = {TaxBracket{0.0, 0}, TaxBracket{std::nullopt, 0.1}};
             e.mode = PayrollMode::fixed;
             e.baseSalary = 12'000'000;
             in.workedDays = 20;
             in.overtimeHours = 10;
             in.missionDays = 2;
         },
         {{"fixed", 8'000'000}}, 0, 0, 0, 8'000'000, 800'000},
        {"unit 1,000, 31 days and 3 overtime hours",
         [plain](EmployeeProfile& e, PayrollInputs& in, PayrollRates& r) {
             plain(e);
             r.roundingUnit = 1000;
             in.workedDays = 31;
             in.overtimeHours = 3;
         },
         {{"base", 10'333'000}, {"overtime", 191'000}}, 10'524'000, 737'000, 2'421'000, 9'787'000, 0},
        {"0 days keeps only the overtime",
         [](EmployeeProfile& e, PayrollInputs& in, PayrollRates&) {
             e.fixedAllowance = 100;
             in.workedDays = 0;
             in.overtimeHours = 10;
         },
         {{"overtime", 668'182}}, 668'182, 46'773, 153'682, 621'409, 0},
        {"fixed mode lines: only the four of both modes",
         [](EmployeeProfile& e, PayrollInputs& in, PayrollRates&) {
             e.mode = PayrollMode::fixed;
             e.baseSalary = 1'000;
             in.overtimeHours = 5;
             in.holidayHours = 5;
             in.nightHours = 5;
             in.missionDays = 5;
             in.eidi = 10;
             in.bonus = 20;
             in.leaveEncashment = 30;
             in.otherEarning = 40;
         },
         {{"fixed", 1'000}, {"eidi", 10}, {"bonus", 20}, {"leave", 30}, {"other", 40}}, 1'000, 70, 230, 1'030, 0},
        {"uninsured",
         [plain](EmployeeProfile& e, PayrollInputs&, PayrollRates&) {
             plain(e);
             e.insured = false;
         },
         {{"base", 10'000'000}}, 0, 0, 0, 10'000'000, 0},
        {"untaxable, insurance still reducing the base",
         [plain](EmployeeProfile& e, PayrollInputs&, PayrollRates&) {
             plain(e);
             e.taxable = false;
         },
         {{"base", 10'000'000}}, 10'000'000, 700'000, 2'300'000, 0, 0},
        {"a bonus of -5 adds no line",
         [plain](EmployeeProfile& e, PayrollInputs& in, PayrollRates&) {
             plain(e);
             in.bonus = -5;
         },
         {{"base", 10'000'000}}, 10'000'000, 700'000, 2'300'000, 9'300'000, 0},
        {"unit 0 keeps the overtime's fraction",
         [](EmployeeProfile&, PayrollInputs& in, PayrollRates& r) {
             r.roundingUnit = 0;
             in.workedDays = 0;
             in.overtimeHours = 10;
         },
         {{"overtime", 668181.8181818182}}, 668181.8181818182, 46772.72727272727, 153681.81818181818,
         621409.0909090909, 0},
        {"both tax bases: insurance not reducing it",
         [plain](EmployeeProfile& e, PayrollInputs&, PayrollRates& r) {
             plain(e);
             e.baseSalary = 35'000'000;
             e.insured = false;
             r.insuranceReducesTaxBase = false;
         },
         {{"base", 35'000'000}}, 0, 0, 0, 35'000'000, 1'350'000},
        {"the same base reduced by the insurance",
         [plain](EmployeeProfile& e, PayrollInputs&, PayrollRates&) {
             plain(e);
             e.baseSalary = 35'000'000;
         },
         {{"base", 35'000'000}}, 35'000'000, 2'450'000, 8'050'000, 32'550'000, 982'500},
    };
    for (const SlipCase& c : cases) {
        EmployeeProfile e = exampleEmployee();
        PayrollInputs in;
        PayrollRates r = exampleRates();
        c.setUp(e, in, r);
        const Payslip slip = PayrollEngine::computePayslip(e, in, r);
        EXPECT_EQ(linesOf(slip), c.lines) << c.name;
        EXPECT_EQ(slip.insuranceBase, c.insuranceBase) << c.name;
        EXPECT_EQ(slip.employeeInsurance, c.employeeInsurance) << c.name;
        EXPECT_EQ(slip.employerInsurance, c.employerInsurance) << c.name;
        EXPECT_EQ(slip.taxBase, c.taxBase) << c.name;
        EXPECT_EQ(slip.tax, c.tax) << c.name;
    }
}

// The ceiling is the minimum wage times the multiple, exactly: doubles give
// 69,999,999.99999999, which unit 0 would keep.
TEST(PayslipComputation, AnInsurableSumAboveTheCeilingIsCappedAtExactlySeventyMillion) {
    for (const double unit : {1.0, 0.0}) {
        EmployeeProfile e = exampleEmployee();
        e.baseSalary = 90'000'000;
        PayrollRates r = exampleRates();
        r.roundingUnit = unit;
        const Payslip slip = PayrollEngine::computePayslip(e, PayrollInputs(), r);
        EXPECT_EQ(slip.insuranceBase, 70'000'000.0) << unit;
        EXPECT_EQ(slip.employeeInsurance, 4'900'000.0) << unit;
        EXPECT_EQ(slip.employerInsurance, 16'100'000.0) << unit;
    }
    const PayrollRates r = exampleRates();
    EXPECT_EQ(r.insuranceCeiling(), 70'000'000.0);
    EXPECT_EQ(r.childAllowance(), 1'000'000.0);
}

TEST(PayslipComputation, IncomeTaxByBrackets) {
    const auto dec = [](double x) { return DecimalMath::decOf(x); };
    const auto tax = [&](double base, std::vector<TaxBracket> brackets) {
        return PayrollEngine::_incomeTaxDecimal(dec(base), brackets).toDouble();
    };
    const std::vector<TaxBracket> three = exampleRates().taxBrackets;
    EXPECT_EQ(tax(35'000'000, three), 1'350'000.0);
    // Stored out of order, the unbounded one first: sorted the same.
    EXPECT_EQ(tax(35'000'000, {three[2], three[1], three[0]}), 1'350'000.0);
    // Above the highest bound: the last rate.
    EXPECT_EQ(tax(25'000'000, {TaxBracket{10'000'000.0, 0}, TaxBracket{20'000'000.0, 0.1}}), 1'500'000.0);
    // Equal bounds tax once, the first stored one.
    EXPECT_EQ(tax(15'000'000, {TaxBracket{10'000'000.0, 0.1}, TaxBracket{10'000'000.0, 0.5},
                               TaxBracket{std::nullopt, 0.2}}),
              2'000'000.0);
    EXPECT_EQ(tax(0, three), 0.0);
    EXPECT_EQ(tax(-5, three), 0.0);
    EXPECT_EQ(tax(1'000, {}), 0.0);
}

} // namespace
