// Books for the payroll tests: two IRT accounts and a dollar account, a cash
// box, three employees, the rates of 1403, on local files or the fake server.
#pragma once

#include "persons/PersonsBooks.h"

#include "accounts/AccountConfig.h"
#include "payroll/PayrollService.h"

#include <gtest/gtest.h>

class PayrollBooks : public PersonsBooks {
  protected:
    void SetUp() override {
        PersonsBooks::SetUp();
        seed();
    }
    void TearDown() override {
        AccountConfig::outflowPrompt() = nullptr;
        PersonsBooks::TearDown();
    }

    static Json account(const char* tag, const char* name, double opening, const char* currency = nullptr) {
        Json record = Json::object();
        record["Tag"] = tag;
        record["Name"] = name;
        if (currency) record["Currency"] = currency;
        record["OpeningBalance"] = opening;
        record["Balance"] = opening;
        record["Movements"] = Json::array();
        return record;
    }
    static EmployeeProfile employee(const char* tag, const char* name, double base) {
        EmployeeProfile p;
        p.personTag = QString::fromUtf8(tag);
        p.personName = QString::fromUtf8(name);
        p.baseSalary = base;
        p.entitledToHousing = false;
        p.entitledToFood = false;
        return p;
    }
    static Json person(const char* tag, const char* name, std::optional<EmployeeProfile> profile) {
        Json record = Json::object();
        record["Tag"] = tag;
        record["Name"] = name;
        if (profile) record["Payroll"] = profile->toJson();
        return record;
    }
    static PayrollRates rates1403() {
        PayrollRates rates = PayrollService::defaultRatesFor(1403);
        rates.minimumWage = 10'000'000;
        rates.taxBrackets = {TaxBracket{10'000'000.0, 0}, TaxBracket{std::nullopt, 0.1}};
        return rates;
    }
    static void seed() {
        ASSERT_TRUE(await(AccountConfig::banks().persist(Json::array(
                              {account("B1", "ملت", 500'000'000), account("B2", "ارزی", 500, "USD")})))
                        .isStored());
        ASSERT_TRUE(
            await(AccountConfig::sandogh().persist(Json::array({account("C1", "صندوق", 1'000'000)}))).isStored());
        ASSERT_TRUE(await(Database::personCTRL().write(
                              QStringLiteral("PersonsList"),
                              Json::array({person("P1", "Sara", employee("P1", "Sara", 20'000'000)),
                                           person("P2", "Ali", employee("P2", "Ali", 15'000'000)),
                                           person("P3", "Reza", employee("P3", "Reza", 12'000'000))})))
                        .isStored());
    }

    // A run of the three employees for month 7 of 1403, stored.
    static PayrollRun storedRun() {
        const PayrollRun built = PayrollService::buildPayrollRun(PayrollService::payrollEmployees(), std::nullopt,
                                                                 {}, 7, rates1403(), 1403);
        const PayrollChange saved = await(PayrollService::savePayrollRun(built));
        EXPECT_TRUE(saved.isDone());
        return *saved.run;
    }
    static PayrollChange post(const PayrollRun& run, PayrollPaymentKind kind, double amount,
                              const char* source = "B1", QString person = QString(), QString name = QString()) {
        return await(PayrollService::postPayrollPayment(QStringLiteral("1403/07/30"), kind, run,
                                                        QString::fromUtf8(source), amount, person, name));
    }

    static const Json& banks() { return Database::bankCTRL().get(QStringLiteral("BanksList")); }
    static const Json& boxes() { return Database::sandoghCTRL().get(QStringLiteral("SandoghList")); }
    static const Json& expenses() { return Database::expenceCTRL().get(QStringLiteral("ExpencesList")); }
    static const Json& runs() { return Database::payrollCTRL().get(QStringLiteral("PayrollRuns")); }
    static Json movesOf(const Json& list, std::size_t i = 0) { return list[i].value("Movements", Json::array()); }
    static double balanceOf(const char* tag) {
        return AccountConfig::accountBalance(*AccountConfig::findAccountByTag(QString::fromUtf8(tag)));
    }
};
