// What a production run and its reversal share when they write: which books
// they touch, whether a write took, and the small steps that take a write
// back by its tag.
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

class DataController;

namespace ProductionWrites {

inline const QString kProductions = QStringLiteral("ProductionsList");
inline const QString kExpences = QStringLiteral("ExpencesList");

// Stored, or queued inside a group whose end tells.
bool took(const std::optional<WriteOutcome>& outcome);
// The run's books (products, expenses, runs, banks, cash boxes) refuse
// writes: nothing may be tried.
bool booksRefuseWrites();
QString reasonOf(const WriteOutcome& outcome);

// The list's records whose "Tag" is one of the tags, with their places.
using Placed = std::vector<std::pair<std::size_t, Json>>;
Placed recordsWithTags(JsonView list, const QStringList& tags);
// Removes the tagged records; false when the list held none.
bool dropTagged(Json& list, const QStringList& tags);
// Puts records back at their places, those not there already; false when
// all were there.
bool putBack(Json& list, const Placed& records);

// The movements of the account (bank or cash box) with this reference.
Json movementsWithRef(const QString& accountTag, const QString& refTag);
// Removes them only when the account holds some, so nothing is written
// for nothing.
QCoro::Task<std::optional<WriteOutcome>> dropMovements(QString accountTag, QString refTag);
// Appends the movements to the account again (those it lacks) and
// recomputes its balance.
QCoro::Task<std::optional<WriteOutcome>> restoreMovements(QString accountTag, Json movements);
// Writes the controller's list without the tagged records, when it holds any.
QCoro::Task<std::optional<WriteOutcome>> dropRecords(DataController& controller, QString key, QStringList tags);
// Puts the records back in the controller's list at their places, those it
// lacks.
QCoro::Task<std::optional<WriteOutcome>> restoreRecords(DataController& controller, QString key, Placed records);

} // namespace ProductionWrites
