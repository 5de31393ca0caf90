// src/persons/ holds person records and groups, their writes (PersonsService,
// with the list's bulk delete deletePersons, answering for each person), the
// person ledger (_buildLedger) and PersonMovements, the one reading of which
// documents move a person's balance.
//
// The writes of the persons section: the whole "PersonsList" and
// "PersonsGroup" handed back to the store, the person form's saves and the
// deletes of the list. Each answers whether the store took it. Runs on the
// window's thread.
#pragma once

#include "container/Json.h"
#include "core/OpenedRecord.h"
#include "storage/WriteOutcome.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace PersonsService {

// The stored person with this tag, if any.
std::optional<Json> personByTag(const QString& tag);

// The person form's keys with their names, for the question a save over a
// record changed on another computer asks.
const FieldNames& personFieldNames();

// Replace the controller's value and write it when the books are open.
QCoro::Task<WriteOutcome> _savePersons(Json persons);
QCoro::Task<WriteOutcome> _saveGroups(Json groups);

// The form's thirteen keys become a new record appended to the list; its
// tag is made here (four random groups). On server books its «شناسه» is
// claimed on the server first: one another computer holds becomes the first
// free one.
struct Added {
    QString tag;
    WriteOutcome outcome;
    long long id = 0;                   // the «شناسه» it was stored with
    std::optional<long long> movedFrom; // the form's, when another computer had it
};
QCoro::Task<Added> addPerson(Json form);
// Merges the form into the record with the tag, in place. nullopt when the
// tag is gone: nothing is written (and the log says so).
QCoro::Task<std::optional<WriteOutcome>> savePersonEdit(QString tag, Json form);
// Removes every record with the tag; refused, with nothing written, while
// posted documents use the person or it holds a balance
// (RecordReferences::personsRefusal), checked once the documents other
// computers saved are read in.
QCoro::Task<WriteOutcome> deletePerson(QString tag);

// Takes every record whose "Tag" is one of the tags out of the list, the
// others keeping their order; the tags that were found.
QSet<QString> removePersons(Json& persons, const QSet<QString>& tags);
// What became of one person of a bulk delete: found and removed, with the
// outcome of the one write; or not found (gone already), with the outcome
// of writing the list as it was, which says whether the books take writes.
struct PersonDeleted {
    QString tag;
    bool found = false;
    WriteOutcome outcome;
};
// The persons with these tags removed in one write; one answer per tag, in
// the order given. While any of them is held, none is removed and every
// answer is the refusal.
QCoro::Task<std::vector<PersonDeleted>> deletePersons(QStringList tags);

} // namespace PersonsService
