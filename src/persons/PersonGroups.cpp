#include "persons/PersonGroups.h"

#include "core/Database.h"
#include "core/JsonFields.h"
#include "core/Tags.h"
#include "persons/PersonsService.h"

#include <QSet>
#include <algorithm>
#include <functional>

namespace PersonGroups {

namespace {
const QString kPersons = QStringLiteral("PersonsList");
const QString kGroups = QStringLiteral("PersonsGroup");

Json groupsNow() {
    const Json& groups = Database::personCTRL().get(kGroups);
    return groups.is_object() ? groups : Json::object();
}

// A rule over the persons list, run in its turn on a copy (the list is long
// and kept compact); always written, as every reader expects a new value.
QCoro::Task<WriteOutcome> changePersons(std::function<void(Json&)> edit) {
    std::function<bool(Json&)> rule = [edit = std::move(edit)](Json& persons) {
        if (!persons.is_array()) persons = Json::array();
        edit(persons);
        return true;
    };
    QCoro::Task<std::optional<WriteOutcome>> changing = Database::personCTRL().change(kPersons, std::move(rule));
    const std::optional<WriteOutcome> outcome = co_await std::move(changing);
    co_return outcome.value_or(WriteOutcome::stored());
}

Json rebuilt(const std::vector<std::pair<std::string, Json>>& entries) {
    Json map = Json::object();
    int position = 0;
    for (const auto& [key, record] : entries) {
        Json copy = record;
        if (!copy.is_object()) copy = Json::object();
        copy["Order"] = position++;
        map[key] = std::move(copy);
    }
    return map;
}

WriteOutcome firstFailure(const WriteOutcome& a, const WriteOutcome& b) {
    if (!a.isDone()) return a;
    if (!b.isDone()) return b;
    return a.isStored() ? b : a;
}
} // namespace

QString _groupName(JsonView person, JsonView groups) {
    const QString tag = JsonFields::anyTextOf(person, "GroupTag");
    if (tag.isEmpty() || !groups.is_object()) return QString();
    return JsonFields::anyTextOf(groups[tag.toStdString()], "Name");
}

std::vector<std::pair<std::string, Json>> listedGroups(const Json& groups) {
    std::vector<std::pair<std::string, Json>> out;
    if (!groups.is_object()) return out;
    for (const auto& [key, record] : groups.items())
        if (key != allKey) out.emplace_back(key, record);
    return out;
}

int _countForGroup(JsonView persons, const QString& key) {
    if (!persons.is_array()) return 0;
    if (key == QLatin1String(allKey)) return int(persons.size());
    int count = 0;
    for (const JsonView person : persons)
        if (JsonFields::anyTextOf(person, "GroupTag") == key) ++count;
    return count;
}

std::optional<Json> _reorder(const Json& groups, int oldIndex, int newIndex) {
    auto entries = listedGroups(groups);
    if (oldIndex < 0 || oldIndex >= int(entries.size())) return std::nullopt;
    auto moved = entries[std::size_t(oldIndex)];
    entries.erase(entries.begin() + oldIndex);
    newIndex = std::clamp(newIndex, 0, int(entries.size()));
    entries.insert(entries.begin() + newIndex, std::move(moved));
    return rebuilt(entries);
}

std::optional<Json> _reorderGroups(const Json& groups, int oldIndex, int newIndex) {
    if (oldIndex == 0 || newIndex == 0) return std::nullopt;
    return _reorder(groups, oldIndex - 1, newIndex - 1);
}

QCoro::Task<Created> create(QString name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) co_return Created{};
    const Json groups = groupsNow();
    const auto listed = listedGroups(groups);
    for (const auto& [key, record] : listed)
        if (JsonFields::anyTextOf(record, "Name") == trimmed) co_return Created{CreateResult::duplicate, {}, {}};
    const QString tag = Database::generateTag(TagPrefix::group);
    Json next = groups;
    Json record = Json::object();
    record["Name"] = trimmed.toStdString();
    record["Key"] = tag.toStdString();
    record["Order"] = int(listed.size());
    next[tag.toStdString()] = std::move(record);
    WriteOutcome outcome = co_await PersonsService::_saveGroups(std::move(next));
    co_return Created{CreateResult::created, tag, outcome};
}

QCoro::Task<std::optional<WriteOutcome>> rename(QString tag, QString currentName, QString newName) {
    const QString trimmed = newName.trimmed();
    if (trimmed.isEmpty() || trimmed == currentName) co_return std::nullopt;
    Json groups = groupsNow();
    const auto found = groups.find(tag.toStdString());
    if (found == groups.end()) co_return std::nullopt;
    if (!found->is_object()) *found = Json::object();
    (*found)["Name"] = trimmed.toStdString();
    WriteOutcome outcome = co_await PersonsService::_saveGroups(std::move(groups));
    co_return outcome;
}

QCoro::Task<WriteOutcome> remove(QString tag) {
    std::function<void(Json&)> clear = [tag](Json& persons) {
        for (Json& person : persons)
            if (JsonFields::anyTextOf(person, "GroupTag") == tag && person.is_object()) person["GroupTag"] = "";
    };
    // The persons reach the store first, so the books never hold members of
    // a group that is gone.
    QCoro::Task<WriteOutcome> personsWrite = changePersons(std::move(clear));
    const WriteOutcome first = co_await std::move(personsWrite);
    Json groups = groupsNow();
    groups.erase(tag.toStdString());
    QCoro::Task<WriteOutcome> groupsWrite = PersonsService::_saveGroups(std::move(groups));
    const WriteOutcome second = co_await std::move(groupsWrite);
    co_return firstFailure(first, second);
}

QCoro::Task<std::optional<WriteOutcome>> reorderChips(int oldIndex, int newIndex) {
    std::optional<Json> next = _reorderGroups(groupsNow(), oldIndex, newIndex);
    if (!next) co_return std::nullopt;
    WriteOutcome outcome = co_await PersonsService::_saveGroups(std::move(*next));
    co_return outcome;
}

QCoro::Task<std::optional<WriteOutcome>> reorderInManager(int oldIndex, int newIndex) {
    std::optional<Json> next = _reorder(groupsNow(), oldIndex, newIndex);
    if (!next) co_return std::nullopt;
    WriteOutcome outcome = co_await PersonsService::_saveGroups(std::move(*next));
    co_return outcome;
}

QCoro::Task<WriteOutcome> moveToGroup(QStringList personTags, QString groupTag) {
    const QSet<QString> chosen(personTags.begin(), personTags.end());
    std::function<void(Json&)> move = [chosen, groupTag](Json& persons) {
        for (Json& person : persons)
            if (person.is_object() && chosen.contains(JsonFields::textOf(person, "Tag")))
                person["GroupTag"] = groupTag.toStdString();
    };
    QCoro::Task<WriteOutcome> changing = changePersons(std::move(move));
    WriteOutcome outcome = co_await std::move(changing);
    co_return outcome;
}

} // namespace PersonGroups
