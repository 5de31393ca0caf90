// What a write on books shared on the server settles with the server first:
// a record's «شناسه» claimed there, so that two computers never give one
// number twice, and the other computers' saved documents read in, so that a
// rule checked before a delete sees them. On local books both do nothing.
#pragma once

#include "storage/ServerBackends.h"
#include "storage/WriteOutcome.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <set>
#include <vector>

namespace SharedBooks {

// The «شناسه» a new record is stored with: `wanted` when no other computer
// holds it, else the first one free of `used` (this computer's records) and
// of the numbers other computers claimed. `wanted` on local books, and when
// the server could not be asked (logged).
QCoro::Task<long long> claimId(QString claimKey, QString tag, std::set<long long> used, long long wanted);
// What the save's toast says when another computer had taken the wanted
// «شناسه»; `subject` is "این شخص", "این کالا".
QString idMovedText(long long wanted, long long saved, const QString& subject);

// On server books, every section another computer changed since this one
// read it is read again now (a section whose own write is still on its way
// is read once that is stored).
QCoro::Task<void> readOthersNow();

// A delete that documents may forbid: `refusal` is checked once the other
// computers' documents are read in, then `write` runs. On server books the
// write carries the versions of the `read` sections the check saw; when
// another computer changed one before the write was stored, nothing is
// written, and the sections are read and checked again.
QCoro::Task<std::optional<WriteOutcome>> deleteUnlessUsed(
    QString written, std::set<QString> read, std::function<std::optional<QString>()> refusal,
    std::function<QCoro::Task<std::optional<WriteOutcome>>()> write);

// A record a document about to be saved names, with the name it shows.
struct Named {
    enum class Kind { person, product, account };
    Kind kind = Kind::person;
    QString tag;
    QString name;
};
// On server books, other computers' changes are read first; then the
// refusal naming the first record (of those with a tag) the books no longer
// hold, so that no document is stored naming a deleted record. Nothing on
// local books.
QCoro::Task<std::optional<QString>> namedGone(std::vector<Named> named);

// The records a document names, held while its group of writes is stored:
// on server books the commit writing `written` then goes through only while
// the server still holds each of them. Made after namedGone, dropped once the
// group returned. Nothing on local books.
class NamedHold {
  public:
    NamedHold() = default;
    NamedHold(QString written, std::vector<Named> named);
    // Another computer deleted a named record first: nothing of the group
    // was stored.
    bool lost() const;
    // After a lost group: what it left refused is read back as the server
    // holds it, and the refusal naming the deleted record answered
    // (`otherwise` when none is found).
    QCoro::Task<QString> refusal(QString otherwise) const;

  private:
    std::vector<Named> m_named;
    std::shared_ptr<PostgresBackend::ReadGuard> m_guard;
};

} // namespace SharedBooks
