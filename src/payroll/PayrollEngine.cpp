#include "payroll/PayrollEngine.h"

#include <algorithm>

namespace {

Decimal engineDec(const char* text) { return *Decimal::parse(text); }

const Decimal& monthDays() {
    static const Decimal days = Decimal::fromInt(30);
    return days;
}

const Decimal& dayHours() {
    static const Decimal hours = engineDec("7.333333333333333");
    return hours;
}

struct EngineLines {
    const Decimal& unit;
    std::vector<PayComponent>& out;

    // Rounded to the unit; nothing when that leaves 0 or less.
    void add(const char* key, const QString& label, const Decimal& amount, bool insurable, bool taxable) {
        const Decimal rounded = DecimalMath::decRoundTo(amount, unit);
        if (!(rounded > Decimal())) return;
        PayComponent line;
        line.key = QString::fromLatin1(key);
        line.label = label;
        line.amount = rounded.toDouble();
        line.insurable = insurable;
        line.taxable = taxable;
        out.push_back(std::move(line));
    }
};

} // namespace

Payslip PayrollEngine::computePayslip(const EmployeeProfile& employee, const PayrollInputs& inputs,
                                      const PayrollRates& rates) {
    const auto decOf = [](double x) { return DecimalMath::decOf(x); };
    const Decimal unit = decOf(rates.roundingUnit);
    const Decimal zero;
    const Decimal worked = std::max(decOf(inputs.workedDays), zero);
    const Decimal factor = DecimalMath::decDiv(worked, monthDays());
    const bool fixed = employee.mode == PayrollMode::fixed;

    Decimal monthlyBase;
    if (fixed)
        monthlyBase = decOf(employee.baseSalary);
    else
        monthlyBase = (employee.baseSalary > 0 ? decOf(employee.baseSalary) : decOf(rates.minimumWage)) +
                      decOf(employee.seniorityPay);
    const Decimal daily = DecimalMath::decDiv(monthlyBase, monthDays());
    const Decimal hourly = DecimalMath::decDiv(daily, dayHours());

    Payslip slip;
    slip.personTag = employee.personTag;
    slip.personName = employee.personName;
    slip.jobTitle = employee.jobTitle;
    slip.dailyWage = daily.toDouble();
    slip.hourlyWage = hourly.toDouble();

    EngineLines lines{unit, slip.earnings};
    if (fixed) {
        lines.add("fixed", QStringLiteral("حقوق توافقی"), monthlyBase * factor, true, true);
    } else {
        lines.add("base", QStringLiteral("مزد پایه و سنوات"), monthlyBase * factor, true, true);
        if (employee.entitledToHousing)
            lines.add("housing", QStringLiteral("حق مسکن"), decOf(rates.housingAllowance) * factor, true, true);
        if (employee.entitledToFood)
            lines.add("food", QStringLiteral("بن کارگری"), decOf(rates.foodAllowance) * factor, true, true);
        lines.add("fixed_allowance", QStringLiteral("سایر مزایای مستمر"), decOf(employee.fixedAllowance) * factor,
                  true, true);
        lines.add("children",
                  QStringLiteral("حق اولاد (") + QString::number(employee.children) + QStringLiteral(" فرزند)"),
                  rates.childAllowanceDec() * Decimal::fromInt(employee.children) * factor, false, false);
        const Decimal overtimeFactor = engineDec("1.4");
        lines.add("overtime", QStringLiteral("اضافه‌کاری"), hourly * overtimeFactor * decOf(inputs.overtimeHours),
                  true, true);
        lines.add("holiday", QStringLiteral("جمعه‌کاری و تعطیل‌کاری"),
                  hourly * overtimeFactor * decOf(inputs.holidayHours), true, true);
        lines.add("night", QStringLiteral("فوق‌العاده شب‌کاری"),
                  hourly * engineDec("0.35") * decOf(inputs.nightHours), true, true);
        lines.add("mission", QStringLiteral("فوق‌العاده مأموریت"), daily * decOf(inputs.missionDays), false, false);
    }
    lines.add("eidi", QStringLiteral("عیدی و پاداش سال"), decOf(inputs.eidi), false, true);
    lines.add("bonus", QStringLiteral("پاداش"), decOf(inputs.bonus), false, true);
    lines.add("leave", QStringLiteral("بازخرید مرخصی"), decOf(inputs.leaveEncashment), false, true);
    lines.add("other", QStringLiteral("سایر پرداخت‌ها"), decOf(inputs.otherEarning), false, true);

    Decimal insuranceBase;
    if (employee.insured) {
        Decimal insurable;
        for (const PayComponent& line : slip.earnings)
            if (line.insurable) insurable = insurable + decOf(line.amount);
        const Decimal ceiling = rates.insuranceCeilingDec();
        insuranceBase = DecimalMath::decRoundTo(insurable < ceiling ? insurable : ceiling, unit);
    }
    const Decimal employeeShare = DecimalMath::decRoundTo(insuranceBase * decOf(rates.employeeInsuranceRate), unit);
    const Decimal employerShare = DecimalMath::decRoundTo(
        insuranceBase * (decOf(rates.employerInsuranceRate) + decOf(rates.unemploymentRate)), unit);

    Decimal taxable;
    if (employee.taxable)
        for (const PayComponent& line : slip.earnings)
            if (line.taxable) taxable = taxable + decOf(line.amount);
    Decimal taxBase = rates.insuranceReducesTaxBase ? taxable - employeeShare : taxable;
    if (taxBase < zero) taxBase = zero;
    taxBase = DecimalMath::decRoundTo(taxBase, unit);
    const Decimal tax = DecimalMath::decRoundTo(_incomeTaxDecimal(taxBase, rates.taxBrackets), unit);

    slip.insuranceBase = insuranceBase.toDouble();
    slip.employeeInsurance = employeeShare.toDouble();
    slip.employerInsurance = employerShare.toDouble();
    slip.taxBase = taxBase.toDouble();
    slip.tax = tax.toDouble();
    slip.loanInstallment = inputs.loanInstallment;
    slip.advance = inputs.advance;
    slip.otherDeduction = inputs.otherDeduction;
    return slip;
}

Decimal PayrollEngine::_incomeTaxDecimal(const Decimal& taxBase, const std::vector<TaxBracket>& brackets) {
    const Decimal zero;
    if (!(taxBase > zero) || brackets.empty()) return zero;
    std::vector<TaxBracket> sorted = brackets;
    std::stable_sort(sorted.begin(), sorted.end(), [](const TaxBracket& a, const TaxBracket& b) {
        if (!a.upTo) return false;
        if (!b.upTo) return true;
        return DecimalMath::decOf(*a.upTo) < DecimalMath::decOf(*b.upTo);
    });
    Decimal lower;
    Decimal tax;
    for (const TaxBracket& bracket : sorted) {
        if (!(taxBase > lower)) break;
        const Decimal upper = bracket.upTo ? DecimalMath::decOf(*bracket.upTo) : taxBase;
        const Decimal slice = (taxBase < upper ? taxBase : upper) - lower;
        if (slice > zero) tax = tax + slice * DecimalMath::decOf(bracket.rate);
        if (!bracket.upTo) break;
        lower = upper;
    }
    const TaxBracket& last = sorted.back();
    if (last.upTo) {
        const Decimal highest = DecimalMath::decOf(*last.upTo);
        if (taxBase > highest) tax = tax + (taxBase - highest) * DecimalMath::decOf(last.rate);
    }
    return tax;
}
