#include "production/ProductionWrites.h"

#include "accounts/AccountConfig.h"
#include "core/Database.h"
#include "core/JsonFields.h"
#include "platform/Clock.h"
#include "storage/StorageService.h"

#include <algorithm>
#include <initializer_list>

namespace ProductionWrites {

namespace {

bool writesHoldsRef(const Json& account, const QString& refTag) {
    const Json& moves = JsonFields::field(account, "Movements");
    if (!moves.is_array()) return false;
    for (const Json& move : moves)
        if (JsonFields::textOf(move, "RefTag") == refTag) return true;
    return false;
}

} // namespace

bool took(const std::optional<WriteOutcome>& outcome) {
    return !outcome || outcome->isDone();
}

bool booksRefuseWrites() {
    for (const DataController* controller : std::initializer_list<const DataController*>{
             &Database::productCTRL(), &Database::expenceCTRL(), &Database::productionCTRL(), &Database::bankCTRL(),
             &Database::sandoghCTRL()})
        if (controller->store() && StorageService::refusesWrites(controller->store())) return true;
    return false;
}

QString reasonOf(const WriteOutcome& outcome) {
    return outcome.reason.isEmpty() ? QStringLiteral("تغییر در دفتر ذخیره نشد.") : outcome.reason;
}

Placed recordsWithTags(JsonView list, const QStringList& tags) {
    Placed found;
    if (!list.is_array()) return found;
    std::size_t i = 0;
    for (JsonView record : list) {
        const QString tag = JsonFields::textOf(record, "Tag");
        if (!tag.isEmpty() && tags.contains(tag)) found.emplace_back(i, record.toJson());
        ++i;
    }
    return found;
}

bool dropTagged(Json& list, const QStringList& tags) {
    if (!list.is_array()) return false;
    const auto gone = std::remove_if(list.begin(), list.end(), [&tags](const Json& record) {
        const QString tag = JsonFields::textOf(record, "Tag");
        return !tag.isEmpty() && tags.contains(tag);
    });
    if (gone == list.end()) return false;
    list.erase(gone, list.end());
    return true;
}

bool putBack(Json& list, const Placed& records) {
    if (!list.is_array()) list = Json::array();
    bool changed = false;
    for (const auto& [place, record] : records) {
        const QString tag = JsonFields::textOf(record, "Tag");
        if (!recordsWithTags(list, QStringList{tag}).empty()) continue;
        const std::size_t at = std::min(place, list.size());
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), record);
        changed = true;
    }
    return changed;
}

Json movementsWithRef(const QString& accountTag, const QString& refTag) {
    Json found = Json::array();
    const std::optional<Json> account = AccountConfig::findAccountByTag(accountTag);
    if (!account || refTag.isEmpty()) return found;
    const Json& moves = JsonFields::field(*account, "Movements");
    if (moves.is_array())
        for (const Json& move : moves)
            if (JsonFields::textOf(move, "RefTag") == refTag) found.push_back(move);
    return found;
}

QCoro::Task<std::optional<WriteOutcome>> dropMovements(QString accountTag, QString refTag) {
    const std::optional<Json> account = AccountConfig::findAccountByTag(accountTag);
    if (!account || !writesHoldsRef(*account, refTag)) co_return std::nullopt;
    std::optional<WriteOutcome> outcome = co_await AccountConfig::removeAccountMovementByRef(accountTag, refTag);
    co_return outcome;
}

QCoro::Task<std::optional<WriteOutcome>> restoreMovements(QString accountTag, Json movements) {
    if (!movements.is_array() || movements.empty()) co_return std::nullopt;
    // Movements already back (a repeated restore) are not added twice.
    std::function<bool(Json&)> edit = [movements = std::move(movements)](Json& account) {
        if (!account.is_object()) return false;
        Json& moves = account["Movements"];
        if (!moves.is_array()) moves = Json::array();
        bool added = false;
        for (const Json& move : movements) {
            const QString tag = JsonFields::textOf(move, "Tag");
            bool present = false;
            for (const Json& held : moves) present = present || JsonFields::textOf(held, "Tag") == tag;
            if (present) continue;
            moves.push_back(move);
            added = true;
        }
        if (!added) return false;
        account["Balance"] = AccountConfig::accountBalance(account);
        account["EditDate"] = Clock::current().nowMillis();
        return true;
    };
    std::optional<WriteOutcome> outcome = co_await AccountConfig::changeAccount(accountTag, std::move(edit));
    co_return outcome;
}

QCoro::Task<std::optional<WriteOutcome>> dropRecords(DataController& controller, QString key, QStringList tags) {
    if (recordsWithTags(controller.view(key), tags).empty()) co_return std::nullopt;
    // Dropped from the list as it is when the change runs, never from a copy
    // made here: a year of records is not copied on this thread.
    std::function<bool(Json&)> rule = [tags](Json& list) { return dropTagged(list, tags); };
    std::optional<WriteOutcome> outcome = co_await controller.change(std::move(key), std::move(rule));
    co_return outcome;
}

QCoro::Task<std::optional<WriteOutcome>> restoreRecords(DataController& controller, QString key, Placed records) {
    if (records.empty()) co_return std::nullopt;
    std::function<bool(Json&)> rule = [records = std::move(records)](Json& list) { return putBack(list, records); };
    std::optional<WriteOutcome> outcome = co_await controller.change(std::move(key), std::move(rule));
    co_return outcome;
}

} // namespace ProductionWrites
