#include "accounts/AccountRecords.h"

#include "core/Database.h"
#include "core/JsonFields.h"
#include "platform/Clock.h"

#include <algorithm>
#include <functional>
#include <memory>

namespace AccountRecords {

namespace {

const char* const kBankKeys[] = {"BankName", "Branch", "AccountNumber", "CardNumber", "Sheba"};

// Transient keys live on copies only.
void dropTransientKeys(Json& record) {
    if (!record.is_object()) return;
    for (auto it = record.begin(); it != record.end();) {
        if (!it.key().empty() && it.key().front() == '_')
            it = record.erase(it);
        else
            ++it;
    }
}

void putFields(Json& record, bool isBank, const AccountFields& fields, std::int64_t now) {
    record["Name"] = fields.name.toStdString();
    record["Currency"] = fields.currency.toStdString();
    record["OpeningBalance"] = fields.opening;
    record["EditDate"] = now;
    if (isBank)
        for (const char* key : kBankKeys) {
            const auto typed = fields.bank.find(key);
            record[key] = typed == fields.bank.end() ? std::string() : typed->second.toStdString();
        }
}

} // namespace

DataController& controllerOf(const AccountConfig& config) {
    return config.isBank ? static_cast<DataController&>(Database::bankCTRL())
                         : static_cast<DataController&>(Database::sandoghCTRL());
}

int nextAccountId(JsonView accounts) {
    long long largest = 0;
    if (accounts.is_array())
        for (const JsonView account : accounts)
            if (const JsonView id = account["ID"]; account.is_object() && id.is_number_integer())
                largest = std::max<long long>(largest, id.get<std::int64_t>());
    return static_cast<int>(largest + 1);
}

void plainAccount(Json& account) {
    dropTransientKeys(account);
    if (account.is_object())
        if (auto moves = account.find("Movements"); moves != account.end() && moves->is_array())
            for (Json& move : *moves) dropTransientKeys(move);
}

Json plainAccounts(Json accounts) {
    if (!accounts.is_array()) return Json::array();
    for (Json& account : accounts) plainAccount(account);
    return accounts;
}

QString putAccount(Json& accounts, bool isBank, TagPrefix prefix, const std::optional<Json>& opened,
                   const AccountFields& fields, std::int64_t now) {
    if (!accounts.is_array()) accounts = Json::array();
    const QString tag = opened ? JsonFields::textOf(*opened, "Tag") : QString();
    std::optional<std::size_t> at;
    if (!tag.isEmpty())
        for (std::size_t i = 0; i < accounts.size(); ++i)
            if (JsonFields::textOf(accounts[i], "Tag") == tag) {
                at = i;
                break;
            }

    Json record;
    if (at && accounts[*at].is_object()) {
        // The record as it stands now: movements posted while the form was
        // open, "CreateDate" and keys this form does not know all stay.
        record = accounts[*at];
        putFields(record, isBank, fields, now);
        record.erase("Balance");
    } else {
        record = Json::object();
        record["Tag"] = (opened ? tag : Database::generateTag(prefix)).toStdString();
        record["ID"] = opened && opened->contains("ID") ? (*opened)["ID"] : Json(nextAccountId(accounts));
        record["Name"] = fields.name.toStdString();
        record["Currency"] = fields.currency.toStdString();
        record["OpeningBalance"] = fields.opening;
        record["Movements"] = opened && opened->contains("Movements") ? (*opened)["Movements"] : Json::array();
        record["CreateDate"] = opened && opened->contains("CreateDate") ? (*opened)["CreateDate"] : Json(now);
        putFields(record, isBank, fields, now);
    }
    record["Balance"] = AccountConfig::accountBalance(record);
    const QString saved = JsonFields::textOf(record, "Tag");
    if (at)
        accounts[*at] = std::move(record);
    else
        accounts.push_back(std::move(record));
    return saved;
}

bool removeMovement(Json& accounts, const QString& accountTag, const QString& movementTag, std::int64_t now) {
    if (!accounts.is_array()) return false;
    for (Json& record : accounts) {
        if (JsonFields::textOf(record, "Tag") != accountTag) continue;
        Json kept = Json::array();
        if (record.contains("Movements") && record["Movements"].is_array())
            for (const Json& move : record["Movements"])
                if (JsonFields::textOf(move, "Tag") != movementTag) kept.push_back(move);
        record["Movements"] = std::move(kept);
        record["Balance"] = AccountConfig::accountBalance(record);
        record["EditDate"] = now;
        return true;
    }
    return false;
}

QCoro::Task<SavedAccount> saveAccount(AccountConfig config, std::optional<Json> opened, AccountFields fields) {
    const std::int64_t now = Clock::current().nowMillis();
    auto saved = std::make_shared<QString>();
    auto unchanged = std::make_shared<bool>(false);
    // Run in its turn on the list as the writes before it left it.
    std::function<bool(Json&)> rule = [isBank = config.isBank, prefix = config.tagPrefix,
                                       opened = std::move(opened), fields = std::move(fields), now,
                                       saved, unchanged](Json& accounts) {
        *unchanged = false;
        Json before = accounts;
        *saved = putAccount(accounts, isBank, prefix, opened, fields, now);
        accounts = plainAccounts(std::move(accounts));
        // An account stored as it stands, but for its edit time: nothing is
        // written (the list goes back as it was, keys in their places).
        const auto at = [&saved](const Json& list) -> const Json* {
            if (list.is_array())
                for (const Json& account : list)
                    if (JsonFields::textOf(account, "Tag") == *saved) return &account;
            return nullptr;
        };
        const Json* was = at(before);
        const Json* after = at(accounts);
        if (was && after && before.size() == accounts.size() &&
            JsonFields::sameApartFrom(*was, *after, {"EditDate"})) {
            accounts = std::move(before);
            *unchanged = true;
            return false;
        }
        return true;
    };
    QCoro::Task<std::optional<WriteOutcome>> changing = controllerOf(config).change(config.listKey, std::move(rule));
    const std::optional<WriteOutcome> outcome = co_await std::move(changing);
    co_return SavedAccount{*saved, outcome.value_or(WriteOutcome::stored()), *unchanged};
}

QCoro::Task<std::optional<WriteOutcome>> deleteMovement(AccountConfig config, QString accountTag,
                                                        QString movementTag) {
    const std::int64_t now = Clock::current().nowMillis();
    std::function<bool(Json&)> rule = [accountTag, movementTag, now](Json& accounts) {
        if (!removeMovement(accounts, accountTag, movementTag, now)) return false;
        accounts = plainAccounts(std::move(accounts));
        return true;
    };
    QCoro::Task<std::optional<WriteOutcome>> changing = controllerOf(config).change(config.listKey, std::move(rule));
    const std::optional<WriteOutcome> outcome = co_await std::move(changing);
    co_return outcome;
}

} // namespace AccountRecords
