#include "expenses/ExpenceCatalogue.h"

#include "core/Database.h"
#include "core/JsonFields.h"
#include "core/Tags.h"
#include "expenses/ExpenceRecords.h"

namespace ExpenceCatalogue {

namespace {

Json plain(Json groups) { return groups.is_object() ? std::move(groups) : Json::object(); }

} // namespace

const Json& groups() { return Database::expenceCTRL().get(ExpenceRecords::kGroupsKey); }

Change withCategory(Json all, const QString& name) {
    all = plain(std::move(all));
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) return {std::move(all), {}};
    const QString tag = Database::generateTag(TagPrefix::group);
    const long long count = static_cast<long long>(all.size());
    Json entry = Json::object();
    entry["Name"] = trimmed.toStdString();
    entry["Key"] = tag.toStdString();
    entry["Order"] = count;
    entry["Items"] = Json::array();
    all[tag.toStdString()] = std::move(entry);
    return {std::move(all), tag};
}

Change withRename(Json all, const QString& tag, const QString& name) {
    all = plain(std::move(all));
    const QString trimmed = name.trimmed();
    const auto it = all.find(tag.toStdString());
    if (trimmed.isEmpty() || it == all.end()) return {std::move(all), {}};
    if (!it->is_object()) *it = Json::object();
    (*it)["Name"] = trimmed.toStdString();
    return {std::move(all), tag};
}

Change withoutCategory(Json all, const QString& tag) {
    all = plain(std::move(all));
    if (all.erase(tag.toStdString()) == 0) return {std::move(all), {}};
    return {std::move(all), tag};
}

Change withItem(Json all, const QString& categoryTag, const QString& name) {
    all = plain(std::move(all));
    const QString trimmed = name.trimmed();
    const auto it = all.find(categoryTag.toStdString());
    if (trimmed.isEmpty() || categoryTag.isEmpty() || it == all.end()) return {std::move(all), {}};
    if (!it->is_object()) *it = Json::object();
    Json items = it->contains("Items") && (*it)["Items"].is_array() ? (*it)["Items"] : Json::array();
    const QString tag = Database::generateTag(TagPrefix::expenseItem);
    Json item = Json::object();
    item["Tag"] = tag.toStdString();
    item["Name"] = trimmed.toStdString();
    items.push_back(std::move(item));
    (*it)["Items"] = std::move(items);
    return {std::move(all), tag};
}

Change withoutItem(Json all, const QString& categoryTag, const QString& itemTag) {
    all = plain(std::move(all));
    const auto it = all.find(categoryTag.toStdString());
    if (it == all.end() || !it->is_object()) return {std::move(all), {}};
    Json kept = Json::array();
    const Json& items = JsonFields::field(*it, "Items");
    if (items.is_array())
        for (const Json& item : items)
            if (JsonFields::anyTextOf(item, "Tag") != itemTag) kept.push_back(item);
    (*it)["Items"] = std::move(kept);
    return {std::move(all), itemTag};
}

QCoro::Task<WriteOutcome> persist(Json all) {
    WriteOutcome outcome = co_await Database::expenceCTRL().write(ExpenceRecords::kGroupsKey, plain(std::move(all)));
    co_return outcome;
}

QCoro::Task<QString> addCategory(QString name) {
    Change change = withCategory(groups(), name);
    if (change.tag.isEmpty()) co_return QString();
    const QString tag = change.tag;
    co_await persist(std::move(change.groups));
    co_return tag;
}

QCoro::Task<std::optional<WriteOutcome>> renameCategory(QString tag, QString name) {
    Change change = withRename(groups(), tag, name);
    if (change.tag.isEmpty()) co_return std::nullopt;
    WriteOutcome outcome = co_await persist(std::move(change.groups));
    co_return outcome;
}

QCoro::Task<std::optional<WriteOutcome>> deleteCategory(QString tag) {
    Change change = withoutCategory(groups(), tag);
    if (change.tag.isEmpty()) co_return std::nullopt;
    WriteOutcome outcome = co_await persist(std::move(change.groups));
    co_return outcome;
}

QCoro::Task<QString> addItem(QString categoryTag, QString name) {
    Change change = withItem(groups(), categoryTag, name);
    if (change.tag.isEmpty()) co_return QString();
    const QString tag = change.tag;
    co_await persist(std::move(change.groups));
    co_return tag;
}

QCoro::Task<std::optional<WriteOutcome>> deleteItem(QString categoryTag, QString itemTag) {
    Change change = withoutItem(groups(), categoryTag, itemTag);
    if (change.tag.isEmpty()) co_return std::nullopt;
    WriteOutcome outcome = co_await persist(std::move(change.groups));
    co_return outcome;
}

QString deleteCategoryQuestion(const QString& name) {
    return QStringLiteral("دسته \"") + name + QStringLiteral("\" و آیتم‌های آن حذف شود؟\n") +
           QStringLiteral("(هزینه‌های ثبت‌شده دست‌نخورده می‌مانند)");
}

} // namespace ExpenceCatalogue
