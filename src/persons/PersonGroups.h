// Person groups: the map "PersonsGroup" from group tag to {"Name", "Key",
// "Order"}. The map's entry order is the display order; "Order" is written
// and never read. The key "All" belongs to the chip of all persons and is
// never listed, counted or offered.
#pragma once

#include "container/Json.h"
#include "container/JsonTape.h"
#include "storage/WriteOutcome.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>
#include <utility>
#include <vector>

namespace PersonGroups {

inline constexpr const char* allKey = "All";

// The group name of a person; empty for no group or a group that is gone.
QString _groupName(JsonView person, JsonView groups);
// The stored entries except "All", in stored order.
std::vector<std::pair<std::string, Json>> listedGroups(const Json& groups);
// Persons of a group; every person for "All".
int _countForGroup(JsonView persons, const QString& key);

// The map rebuilt from the listed groups in their new order, each "Order"
// its position. Chip positions count "All" as 0: a drop on or from it, or
// an old position past the groups, gives nullopt (nothing changes).
std::optional<Json> _reorderGroups(const Json& groups, int oldIndex, int newIndex);
// The same with positions among the listed groups.
std::optional<Json> _reorder(const Json& groups, int oldIndex, int newIndex);

// The operations of the manager and the persons list; each changes the
// controller's values first, then writes them.
enum class CreateResult { created, empty, duplicate };
struct Created {
    CreateResult result = CreateResult::empty;
    QString tag;
    std::optional<WriteOutcome> outcome;
};
// A trimmed name no listed group has exactly (other letter case is another name).
QCoro::Task<Created> create(QString name);
// nullopt when nothing changes (empty, the same name, a group that is gone).
QCoro::Task<std::optional<WriteOutcome>> rename(QString tag, QString currentName, QString newName);
// Its members lose their group, then the group goes: the persons are written
// before the groups. The first outcome that is not stored, else stored.
QCoro::Task<WriteOutcome> remove(QString tag);
// Chip reorder (positions with "All" at 0) and manager reorder.
QCoro::Task<std::optional<WriteOutcome>> reorderChips(int oldIndex, int newIndex);
QCoro::Task<std::optional<WriteOutcome>> reorderInManager(int oldIndex, int newIndex);
// Sets "GroupTag" of the persons with the given tags ("" for no group).
QCoro::Task<WriteOutcome> moveToGroup(QStringList personTags, QString groupTag);

} // namespace PersonGroups
