// The two-level expense catalogue ("ExpencesGroups" of "ExpencesDB"): a map
// from category tag to {"Name", "Key", "Order", "Items"}, always written
// whole. Names are never compared; tags tell entries apart.
#pragma once

#include "container/Json.h"
#include "storage/WriteOutcome.h"

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace ExpenceCatalogue {

const Json& groups();

// The catalogue with the change, not yet written (empty tag: no change).
struct Change {
    Json groups;
    QString tag;
};
// New category: its tag made first, then the count taken as its "Order".
Change withCategory(Json groups, const QString& name);
Change withRename(Json groups, const QString& tag, const QString& name);
Change withoutCategory(Json groups, const QString& tag);
Change withItem(Json groups, const QString& categoryTag, const QString& name);
Change withoutItem(Json groups, const QString& categoryTag, const QString& itemTag);

// Writes the whole map (when the books are open) and redraws its readers.
QCoro::Task<WriteOutcome> persist(Json groups);

// Each changes the catalogue and persists it; the new tag, or empty when
// the name was blank (nothing changes).
QCoro::Task<QString> addCategory(QString name);
QCoro::Task<QString> addItem(QString categoryTag, QString name);
// What became of the write, or nullopt when there was nothing to change.
QCoro::Task<std::optional<WriteOutcome>> renameCategory(QString tag, QString name);
QCoro::Task<std::optional<WriteOutcome>> deleteCategory(QString tag);
QCoro::Task<std::optional<WriteOutcome>> deleteItem(QString categoryTag, QString itemTag);

// The delete question's message.
QString deleteCategoryQuestion(const QString& name);

} // namespace ExpenceCatalogue
