// Books in a temporary folder with one bank account ("B1", 1000) and one cash
// box ("C1", 100) and a catalogue of one category with one item; on request
// the books live on the fake server instead.
#pragma once

#include "../persons/PersonsBooks.h"

#include "accounts/AccountConfig.h"
#include "expenses/ExpenceCatalogue.h"
#include "expenses/ExpenceRecords.h"

#include <string>
#include <vector>

class ExpensesBooks : public PersonsBooks {
  protected:
    QString category;
    QString item;

    void SetUp() override {
        PersonsBooks::SetUp();
        seed();
    }
    void TearDown() override {
        AccountConfig::outflowPrompt() = nullptr;
        PersonsBooks::TearDown();
    }
    static Json account(const char* tag, const char* name, double opening) {
        Json record = Json::object();
        record["Tag"] = tag;
        record["ID"] = 1;
        record["Name"] = name;
        record["Currency"] = "IRT";
        record["OpeningBalance"] = opening;
        record["Movements"] = Json::array();
        return record;
    }
    void seed(double cashOpening = 100) {
        ASSERT_TRUE(await(AccountConfig::banks().persist(Json::array({account("B1", "ملت", 1000)}))).isStored());
        ASSERT_TRUE(
            await(AccountConfig::sandogh().persist(Json::array({account("C1", "صندوق اصلی", cashOpening)}))).isStored());
        category = await(ExpenceCatalogue::addCategory(QStringLiteral("حمل و نقل")));
        item = await(ExpenceCatalogue::addItem(category, QStringLiteral("تاکسی")));
    }
    ExpenceRecords::Form form(const char* amount, const char* source,
                              std::optional<Json> editData = std::nullopt) const {
        ExpenceRecords::Form f;
        f.editData = std::move(editData);
        f.categoryTag = category;
        f.itemTag = item;
        f.sourceTag = QString::fromUtf8(source);
        f.amountText = QString::fromUtf8(amount);
        f.dateText = QStringLiteral(" 1405/01/10 ");
        f.noteText = QStringLiteral(" کرایه ");
        return f;
    }
    static const Json& expenses() { return Database::expenceCTRL().get("ExpencesList"); }
    static Json storedExpenses() { return *Database::expenceCTRL().store()->read("ExpencesList"); }
    static const Json& banks() { return Database::bankCTRL().get("BanksList"); }
    static const Json& boxes() { return Database::sandoghCTRL().get("SandoghList"); }
    static Json movesOf(const Json& list, std::size_t i = 0) { return list[i].value("Movements", Json::array()); }
    static double balanceOf(const Json& list, std::size_t i = 0) { return AccountConfig::accountBalance(list[i]); }
    static std::vector<std::string> keysOf(const Json& record) {
        std::vector<std::string> keys;
        for (const auto& [key, value] : record.items()) keys.push_back(key);
        return keys;
    }
};
