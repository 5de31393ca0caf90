// What a write on books shared on the server settles with the server first:
// a record's «شناسه» claimed there, so that two computers never give one
// number twice. On local books it does nothing.
#pragma once

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>
#include <set>

namespace SharedBooks {

// The «شناسه» a new record is stored with: `wanted` when no other computer
// holds it, else the first one free of `used` (this computer's records) and
// of the numbers other computers claimed. `wanted` on local books, and when
// the server could not be asked (logged).
QCoro::Task<long long> claimId(QString claimKey, QString tag, std::set<long long> used, long long wanted);
// What the save's toast says when another computer had taken the wanted
// «شناسه»; `subject` is "این شخص", "این کالا".
QString idMovedText(long long wanted, long long saved, const QString& subject);

} // namespace SharedBooks
