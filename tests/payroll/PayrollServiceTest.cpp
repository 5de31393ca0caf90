// The payroll service on real books: rates carried forward, run numbers,
// employees, rebuilt runs, the expense category, sources and statuses.
#include "PayrollBooks.h"

#include "core/JalaliDates.h"
#include "expenses/ExpenceCatalogue.h"

namespace {

using Result = PayrollChange::Result;

class PayrollServiceTest : public PayrollBooks {};

TEST_F(PayrollServiceTest, RatesCarryForwardUnconfirmed) {
    PayrollRates of1401 = rates1403();
    of1401.year = 1401;
    of1401.minimumWage = 1'000;
    of1401.confirmed = true;
    PayrollRates of1403 = rates1403();
    of1403.confirmed = true;
    ASSERT_TRUE(await(PayrollService::savePayrollRates(of1401)).isStored());
    ASSERT_TRUE(await(PayrollService::savePayrollRates(of1403)).isStored());
    Json all = Database::payrollCTRL().get(QStringLiteral("RatesByYear"));
    all["abc"] = Json::object();
    ASSERT_TRUE(await(Database::payrollCTRL().write(QStringLiteral("RatesByYear"), all)).isStored());

    const PayrollRates in1402 = PayrollService::ratesForYear(1402);
    EXPECT_EQ(in1402.year, 1402);
    EXPECT_EQ(in1402.minimumWage, 1'000.0);
    EXPECT_FALSE(in1402.confirmed);
    EXPECT_EQ(PayrollService::ratesForYear(1404).minimumWage, 10'000'000.0);
    EXPECT_FALSE(PayrollService::ratesForYear(1404).confirmed);
    EXPECT_EQ(PayrollService::ratesForYear(1403).toJson(), of1403.toJson());
    EXPECT_EQ(PayrollService::ratesForYear(1400).toJson(), PayrollService::defaultRatesFor(1400).toJson());
    EXPECT_EQ(PayrollService::yearsWithRates(), (std::vector<int>{1403, 1401}));
    const PayrollRates defaults = PayrollService::defaultRatesFor(1400);
    ASSERT_EQ(defaults.taxBrackets.size(), 2u);
    EXPECT_EQ(defaults.taxBrackets[0].upTo, 0.0);
    EXPECT_FALSE(defaults.taxBrackets[1].upTo);
}

TEST_F(PayrollServiceTest, EmployeesInCharacterCodeOrder) {
    EmployeeProfile inactive = employee("P4", "x", 1);
    inactive.active = false;
    Json persons = Database::personCTRL().get(QStringLiteral("PersonsList"));
    persons.push_back(person("P4", "ali", inactive));
    Json notAMap = person("P5", "Bad", std::nullopt);
    notAMap["Payroll"] = "yes";
    persons.push_back(notAMap);
    Json unnamed = person("P6", "", employee("P6", "Stored", 1));
    unnamed.erase("Name");
    persons.push_back(unnamed);
    ASSERT_TRUE(await(Database::personCTRL().write(QStringLiteral("PersonsList"), persons)).isStored());

    const auto names = [](const std::vector<EmployeeProfile>& list) {
        std::vector<QString> out;
        for (const EmployeeProfile& p : list)
            out.push_back(p.personName);
        return out;
    };
    EXPECT_EQ(names(PayrollService::payrollEmployees()),
              (std::vector<QString>{"Ali", "Reza", "Sara", "Stored"}));
    EXPECT_EQ(names(PayrollService::payrollEmployees(false)),
              (std::vector<QString>{"Ali", "Reza", "Sara", "Stored", "ali"}));
    EXPECT_EQ(PayrollService::employeeProfile(QStringLiteral("P4"))->personTag, "P4");

    EmployeeProfile changed = *PayrollService::employeeProfile(QStringLiteral("P2"));
    changed.children = 3;
    ASSERT_TRUE(await(PayrollService::saveEmployeeProfile(changed))->isStored());
    EXPECT_EQ(PayrollService::employeeProfile(QStringLiteral("P2"))->children, 3);
    EXPECT_EQ(Database::personCTRL().get(QStringLiteral("PersonsList"))[1]["EditDate"], clock.nowMillis());
    ASSERT_TRUE(await(PayrollService::removeEmployeeProfile(QStringLiteral("P2")))->isStored());
    EXPECT_FALSE(PayrollService::employeeProfile(QStringLiteral("P2")));
    EXPECT_EQ(Database::personCTRL().get(QStringLiteral("PersonsList")).size(), 6u);
    EXPECT_FALSE(await(PayrollService::removeEmployeeProfile(QStringLiteral("NOBODY"))));
}

TEST_F(PayrollServiceTest, RunNumbersNeverRestartAndARebuildKeepsItsIdentity) {
    std::vector<PayrollRun> made;
    for (int month = 1; month <= 3; ++month) {
        PayrollRun run = PayrollService::buildPayrollRun({}, std::nullopt, {}, month, rates1403(), 1403);
        EXPECT_EQ(run.id, month);
        made.push_back(*await(PayrollService::savePayrollRun(run)).run);
    }
    ASSERT_TRUE(await(PayrollService::deletePayrollRun(made[1])).isDone());
    EXPECT_EQ(PayrollService::nextPayrollRunId(), 4);
    EXPECT_EQ(PayrollService::payrollRuns().size(), 2u);
    EXPECT_EQ(PayrollService::payrollRuns()[0].month, 3);

    PayrollRun paid = storedRun();
    paid.note = QStringLiteral("یادداشت");
    paid = *await(PayrollService::savePayrollRun(paid)).run;
    paid = *post(paid, PayrollPaymentKind::tax, 1'000'000).run;
    std::vector<std::pair<QString, PayrollInputs>> inputs;
    PayrollInputs extra;
    extra.bonus = 1'000;
    inputs.emplace_back(QStringLiteral("P1"), extra);
    PayrollRates other = rates1403();
    other.roundingUnit = 10;
    clock.advanceMillis(5000);
    const PayrollRun rebuilt = PayrollService::buildPayrollRun(PayrollService::payrollEmployees(), paid, inputs,
                                                               paid.month, other, paid.year);
    EXPECT_EQ(rebuilt.tag, paid.tag);
    EXPECT_EQ(rebuilt.id, paid.id);
    EXPECT_EQ(rebuilt.status, paid.status);
    EXPECT_EQ(rebuilt.payments, paid.payments);
    EXPECT_EQ(rebuilt.createdAt, paid.createdAt);
    EXPECT_NE(rebuilt.editedAt, paid.createdAt);
    EXPECT_TRUE(rebuilt.note.isEmpty());
    EXPECT_EQ(rebuilt.rates.roundingUnit, 10.0);
    EXPECT_EQ(rebuilt.inputsFor(QStringLiteral("P1")).bonus, 1'000.0);
    // Ali first: employee order.
    EXPECT_EQ(rebuilt.payslips[0].personName, "Ali");
}

TEST_F(PayrollServiceTest, TheCategoryKeepsTheUsersChanges) {
    ASSERT_TRUE(await(PayrollService::ensurePayrollExpenseCategory()).isStored());
    Json groups = ExpenceCatalogue::groups();
    Json& category = groups["GRP_PAYROLL"];
    EXPECT_EQ(category.dump(),
              R"({"Tag":"GRP_PAYROLL","Name":"حقوق و دستمزد","Key":"GRP_PAYROLL","Order":0,"Items":[)"
              R"({"Tag":"EXI_PAYROLL_SALARY","Name":"حقوق و مزایا"},)"
              R"({"Tag":"EXI_PAYROLL_INSURANCE","Name":"بیمه تأمین اجتماعی"},)"
              R"({"Tag":"EXI_PAYROLL_TAX","Name":"مالیات حقوق"}]})");
    category["Name"] = "دستمزد";
    Json items = Json::array();
    items.push_back(Json::parse(R"({"Tag":"EXI_MINE","Name":"ناهار"})"));
    items.push_back(category["Items"][2]);
    category["Items"] = items;
    ASSERT_TRUE(await(ExpenceCatalogue::persist(groups)).isStored());
    ASSERT_TRUE(await(PayrollService::ensurePayrollExpenseCategory()).isStored());
    const Json& merged = ExpenceCatalogue::groups()["GRP_PAYROLL"];
    EXPECT_EQ(merged["Name"], "دستمزد");
    std::vector<std::string> tags;
    for (const Json& item : merged["Items"])
        tags.push_back(item["Tag"].get<std::string>());
    EXPECT_EQ(tags, (std::vector<std::string>{"EXI_MINE", "EXI_PAYROLL_TAX", "EXI_PAYROLL_SALARY",
                                              "EXI_PAYROLL_INSURANCE"}));
}

TEST_F(PayrollServiceTest, SourcesOfACurrency) {
    const Json irt = PayrollService::payrollSources(QStringLiteral("IRT"));
    ASSERT_EQ(irt.size(), 2u);
    EXPECT_EQ(irt[0]["Tag"], "B1");
    EXPECT_EQ(irt[0]["_kind"], "bank");
    EXPECT_EQ(irt[1]["Tag"], "C1");
    EXPECT_EQ(irt[1]["_kind"], "cash");
    const Json usd = PayrollService::payrollSources(QStringLiteral("USD"));
    ASSERT_EQ(usd.size(), 1u);
    EXPECT_EQ(usd[0]["Tag"], "B2");
}

TEST_F(PayrollServiceTest, StatusFollowsEveryPaymentAndReversal) {
    PayrollRun run = storedRun();
    EXPECT_EQ(run.status, PayrollRunStatus::draft);
    ASSERT_GT(run.amountFor(PayrollPaymentKind::tax), 0.0);
    const auto postAll = [&](PayrollPaymentKind kind) {
        if (kind != PayrollPaymentKind::salary) {
            const PayrollChange c = post(run, kind, run.remainingFor(kind));
            EXPECT_TRUE(c.isDone());
            run = *c.run;
            return;
        }
        for (const Payslip& slip : run.payslips) {
            const PayrollChange c = post(run, kind, slip.netPay(), "B1", slip.personTag);
            EXPECT_TRUE(c.isDone());
            run = *c.run;
        }
    };
    postAll(PayrollPaymentKind::tax);
    EXPECT_EQ(run.status, PayrollRunStatus::approved);
    postAll(PayrollPaymentKind::salary);
    postAll(PayrollPaymentKind::insurance);
    EXPECT_EQ(run.status, PayrollRunStatus::paid);
    EXPECT_EQ(PayrollService::storedRun(run.tag)->status, PayrollRunStatus::paid);
    const Json payments = run.payments;
    ASSERT_EQ(payments.size(), 5u);
    run = *await(PayrollService::reversePayrollPayment(
                     QString::fromStdString(payments[4]["ExpenceTag"].get<std::string>()), run))
               .run;
    EXPECT_EQ(run.status, PayrollRunStatus::approved);
    for (const Json& payment : payments)
        run = *await(PayrollService::reversePayrollPayment(
                         QString::fromStdString(payment["ExpenceTag"].get<std::string>()), run))
                   .run;
    EXPECT_EQ(run.status, PayrollRunStatus::approved);
    EXPECT_TRUE(run.payments.empty());
    EXPECT_TRUE(expenses().empty());
    EXPECT_EQ(balanceOf("B1"), 500'000'000.0);
}

TEST_F(PayrollServiceTest, APaymentIsAnExpenseAMovementAndAnEntry) {
    const PayrollRun run = storedRun();
    const Payslip& sara = run.payslips[2];
    const PayrollChange paid = post(run, PayrollPaymentKind::salary, sara.netPay(), "C1", sara.personTag, sara.personName);
    ASSERT_TRUE(paid.isDone());
    EXPECT_TRUE(paid.outcome.isStored());
    ASSERT_EQ(expenses().size(), 1u);
    const Json& expense = expenses()[0];
    std::vector<std::string> keys;
    for (const auto& [key, value] : expense.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"Tag", "ID", "CategoryTag", "CategoryName", "ItemTag", "ItemName",
                                              "Amount", "Currency", "SourceTag", "SourceName", "SourceKind", "Date",
                                              "Note", "PayrollRunTag", "PayrollKind", "PersonTag", "CreatedAt",
                                              "EditDate"}));
    EXPECT_EQ(expense["ID"], 1);
    EXPECT_EQ(expense["Amount"], sara.netPay());
    EXPECT_EQ(expense["SourceKind"], "cash");
    EXPECT_EQ(expense["Note"], "حقوق و مزایا — Sara — مهر 1403");
    EXPECT_EQ(expense["PayrollKind"], "salary");
    const Json moves = movesOf(boxes());
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0]["Type"], "expense");
    EXPECT_EQ(moves[0]["Amount"], -sara.netPay());
    EXPECT_EQ(moves[0]["RefTag"], expense["Tag"]);
    const Json& entry = paid.run->payments[0];
    EXPECT_EQ(entry["ExpenceTag"], expense["Tag"]);
    EXPECT_EQ(entry["SourceName"], "صندوق");
    EXPECT_TRUE(paid.run->isEmployeePaid(QStringLiteral("P1")));

    // Nothing for no amount, no source, or an account that is gone.
    for (const PayrollChange& refused : {post(run, PayrollPaymentKind::tax, 0), post(run, PayrollPaymentKind::tax, -3),
                                         post(run, PayrollPaymentKind::tax, 5, ""),
                                         post(run, PayrollPaymentKind::tax, 5, "NOPE")})
        EXPECT_FALSE(refused.isDone());
    EXPECT_EQ(expenses().size(), 1u);
    EXPECT_EQ(PayrollService::storedRun(run.tag)->payments.size(), 1u);
}

TEST_F(PayrollServiceTest, MonthNames) {
    const QStringList names = {"فروردین", "اردیبهشت", "خرداد", "تیر", "مرداد", "شهریور",
                               "مهر",     "آبان",     "آذر",   "دی",  "بهمن",  "اسفند"};
    for (int month = 1; month <= 12; ++month) {
        EXPECT_EQ(PayrollService::jalaliMonthName(month), names[month - 1]) << month;
        EXPECT_EQ(JalaliDates::monthName(month), names[month - 1]) << month;
    }
    EXPECT_EQ(PayrollService::jalaliMonthName(13), "13");
}

} // namespace
