// The cheque book's state changes. Every operation reads the cheque's live
// record by its tag, refuses a change its status does not allow (nothing is
// written), and runs its postings and its patch as one group of writes: the
// status changes only when the money moved.
#pragma once

#include "container/Json.h"
#include "vouchers/VoucherBooks.h"

#include <QDate>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace CheckEngine {

using Vouchers::Result;

// Copies of every received cheque ("_direction" "Receipt"), then of every
// paid one that is not an endorsement payment ("Payment").
Json allChecks();
double checkAmount(const Json& cheque);
// "در جریان", "وصول شده", ...; any other status as it is.
QString statusLabel(const QString& status);

enum class Operation { clear, endorse, returnCheck, voidCheck, revertReturn, revertEndorse, remove };
// Whether the operation applies to a cheque of the status and direction.
bool allowed(Operation operation, const QString& status, const QString& direction);

// Awaited by every action once its checks passed, before it writes; tests
// hold an action there. Empty in the program.
std::function<QCoro::Task<void>()>& beforeWrites();

QCoro::Task<Result> clearCheck(QString accountTag, Json cheque, QString date);
QCoro::Task<Result> endorseCheck(Json cheque, QString date, QString receiverName, QString receiverTag);
QCoro::Task<Result> returnCheck(Json cheque, QString date);
QCoro::Task<Result> voidCheck(Json cheque);
QCoro::Task<Result> revertReturn(Json cheque);
QCoro::Task<Result> revertEndorse(Json cheque);
QCoro::Task<Result> deleteCheck(Json cheque);

} // namespace CheckEngine

// Whole calendar days from today (by the installed clock, local time) to
// the cheque's due date; negative when past, nothing when it does not parse.
std::optional<int> checkDaysToDue(const Json& cheque);
