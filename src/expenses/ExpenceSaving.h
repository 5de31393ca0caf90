// The writes of an expense: a save posts its payment to the paying bank
// account or cash box and writes the whole list; a deletion gives the
// payment back and drops the record. Each is one group of writes, so the
// books never hold an expense without its payment or a payment without it.
#pragma once

#include "container/Json.h"
#include "core/OpenedRecord.h"
#include "expenses/ExpenceRecords.h"

#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>

namespace ExpenceSaving {

struct SaveAnswer {
    enum class Status {
        saved,
        // The user kept the cash box from going below zero; nothing written.
        declined,
        // The paying account is gone; nothing written, the old payment kept.
        accountGone,
        // The books did not take the writes (read-only, unreachable …).
        notStored,
    };
    Status status = Status::notStored;
    // The record as built (also when it was not stored).
    Json record;
    // Persian, for the user, when not saved.
    QString reason;
    // The record may still reach the books (kept and being sent again): a
    // second save edits it instead of adding another.
    bool pending = false;
    // Saved, but kept whole on this computer for the server (told where
    // every kept change is, not by the page).
    bool kept = false;
};

// The stored expense with this tag, if any.
std::optional<Json> expenceByTag(const QString& tag);
// The form's keys with their names, for the question a save over an expense
// changed on another computer asks.
const FieldNames& expenceFieldNames();

// Steps after validation: the cash-box check, the record, the payment
// moved or changed, the list written.
QCoro::Task<SaveAnswer> saveExpence(ExpenceRecords::Form form);

// Asked before a deletion with the question; true to delete.
using Confirm = std::function<QCoro::Task<bool>(QString question)>;
// What a deletion came to: true once the user confirmed and the books hold it;
// a deletion that was not stored says why (the expense and its payment stay
// in the books, or come back once the stores send them again).
struct Deletion {
    enum class Status { declined, deleted, notStored };
    Status status = Status::declined;
    QString reason;
    explicit operator bool() const { return status == Status::deleted; }
};
QCoro::Task<Deletion> deleteExpenceRecord(Json record, Confirm confirm);

} // namespace ExpenceSaving
