// src/vouchers/ holds receipts and payments (VoucherRecords: the writers in
// their key orders, the invoice a voucher settles and its copy there;
// VoucherBooks: the form's save, deleting a voucher with its invoice copy, and
// removeMoneyEffects, the one routine that takes away every movement and record
// a voucher caused, for every deleter; each operation one group of writes
// answering Result), the list's view and totals (VoucherList), the cheque
// engine (CheckEngine: reads the live record, refuses what its status does not
// allow, moves money before the status) and the cheque book's filters and due
// days (CheckBook, checkDaysToDue by calendar days).
//
// Writing vouchers into the open books: saving one from the voucher form,
// deleting one, keeping the invoice it settles in step, and removing the
// money a voucher moved. Each public operation runs as one group of writes
// (StorageService::batch) and answers whether every write was stored.
#pragma once

#include "container/Json.h"
#include "container/JsonTape.h"
#include "core/SharedBooks.h"
#include "storage/WriteOutcome.h"
#include "vouchers/VoucherRecords.h"

#include <functional>

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class InvoiceManager;

namespace Vouchers {

// Whether an operation took effect; message is Persian, for the user.
struct Result {
    bool ok = true;
    QString message;
    // Done, but kept whole on this computer for the server: told where
    // every kept change is, not by the page.
    bool kept = false;
    static Result done() { return {}; }
    static Result failed(QString message) { return {false, std::move(message), false}; }
};

// The direction's list as the transfers controller holds it, for the writers
// that rebuild it.
const Json& listOf(const QString& direction);
// The same to read, kept alive by the hold.
JsonHold viewOf(const QString& direction);
// A copy of the first record of the direction's list with the tag.
std::optional<Json> findVoucher(const QString& direction, const QString& voucherTag);

// Removes every account movement and record a voucher caused: the form's
// movement ("RefTag" voucherTag on "accountTag"), a cheque's clearing and
// return ("RefTag" voucherTag and voucherTag + "#return" on
// "checkAccountTag") and the payment its endorsement made. Not grouped by
// itself: callers run it inside their own group.
QCoro::Task<Result> removeMoneyEffects(Json voucher);

// Puts the saved voucher's values into the invoice's copy and recomputes
// the invoice's paid and remaining amounts; an open editor of the invoice
// takes the new copies. Done (nothing written) when the invoice or the copy
// is missing.
QCoro::Task<Result> syncVoucherInInvoice(QString invoiceTag, Json voucher, QString voucherTag);

// Takes the voucher's copy off its invoice and recomputes the invoice's
// amounts.
enum class Unlink { notLinked, removed, invoiceMissing, noVoucherList, copyMissing, failed };
struct UnlinkResult {
    Unlink what = Unlink::notLinked;
    QString message; // the error toast, empty unless it failed
    bool ok() const { return what == Unlink::notLinked || what == Unlink::removed; }
};
QCoro::Task<UnlinkResult> removeFromLinkedInvoice(QString invoiceTag, QString voucherTag);

// Deletes the voucher with the tag from the direction's list together with
// its invoice copy and its money effects, in one group. A voucher whose
// invoice or copy cannot be found goes too; the result's message says so.
QCoro::Task<Result> deleteVoucher(QString direction, QString voucherTag);
QString orphanDeletedText();

// The form's save. A new voucher (editingTag empty) takes its number from
// `numbers` (the direction's manager, loaded). The record, its movement and
// its invoice copy are written in one group.
struct SaveRequest {
    QString direction;
    QString editingTag;
    VoucherFields fields;
};
QCoro::Task<Result> saveVoucher(SaveRequest request, InvoiceManager* numbers);

// The form's movement for a voucher: taken off `previousAccount` and posted
// again on fields.accountTag when the amount is above 0. Not grouped by itself.
QCoro::Task<Result> syncAccountMovement(QString direction, QString voucherTag, QString previousAccount,
                                        VoucherFields fields);

// The message when an edit would change a settled cheque's amount or kind.
QString settledChequeMessage();

// Internal, shared with the cheque engine: runs `work` as one group of writes
// and answers failed when a write inside was not stored; `held`'s refusal
// when another computer deleted a record the group's document names.
QCoro::Task<Result> inOneGroup(std::function<QCoro::Task<Result>()> work, SharedBooks::NamedHold held = {});
// Whether a write inside a group took: stored, or queued for the group's end.
bool took(const WriteOutcome& outcome);
// Writes the direction's list as given.
QCoro::Task<Result> writeList(QString direction, Json list);
// The voucher saved in the direction's list: the one with its "voucherTag"
// replaced in place, or added at the end. A long list is not copied for it.
QCoro::Task<Result> putVoucher(QString direction, Json voucher);
// The voucher with the tag changed by `edit` (false: nothing to change) in
// its place; nothing comes back when the list has no such voucher or nothing
// changed.
QCoro::Task<std::optional<Result>> changeVoucher(QString direction, QString voucherTag,
                                                 std::function<bool(Json& voucher)> edit);
// Every voucher of the direction's list with the tag removed; done when
// there is none.
QCoro::Task<Result> removeVouchers(QString direction, QString voucherTag);

} // namespace Vouchers
