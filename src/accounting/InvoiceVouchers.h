// The vouchers entered on an accounting invoice: stored at once, linked to
// the invoice, in the receipt or payment list of the invoice's side.
#pragma once

#include "container/Json.h"
#include "vouchers/VoucherBooks.h"

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class InvoiceManager;

namespace Accounting {

// What the invoice gives its vouchers.
struct InvoiceLink {
    QString mode;
    QString invoiceTag; // "Tag"
    int invoiceId = 0;  // current "ID"
    QString personName; // as typed in the editor
    QString personTag;  // "BuyerTag"
    QString moneyUnit;
};

// The voucher dialog's answer (trimmed texts; price as typed).
struct VoucherAnswer {
    QString voucherType;
    QString date;
    QString price;
    QString fromBank;
    QString bank;
    QString id;
    QString note;
    // The bank account or cash box the money went through; empty for none.
    QString accountTag;
};

// The chosen account as the voucher form stores it.
struct VoucherAccount {
    QString tag;
    QString name;
    QString kind; // "bank" or "cash"
};

// A new voucher of an invoice: its eighteen keys in their order. No cheque
// state, no "Type"; with an account, the form's three account keys before
// "moneyUnit" and the account's name as our side's bank.
Json newInvoiceVoucher(int number, const QString& voucherTag, const InvoiceLink& link, const VoucherAnswer& answer,
                       qint64 createdAtMs, const std::optional<VoucherAccount>& account = std::nullopt);
// An invoice's edit over a stored record: keys it had keep their place, the
// others are appended; keys of other writers stay. Without an account, a
// record that had one is left with empty account keys.
Json editedInvoiceVoucher(Json stored, const InvoiceLink& link, const VoucherAnswer& answer, qint64 updatedAtMs,
                          const std::optional<VoucherAccount>& account = std::nullopt);

struct SubmitResult {
    Vouchers::Result result;
    // The stored record, for the invoice's own copy; nothing when nothing
    // was stored (an edited voucher no longer in the list, a refused write).
    std::optional<Json> record;
};

// An edit (editingTag not empty) of a stored voucher, or a new one numbered
// by `numbers` (the side's manager, loaded). A voucher given an account has
// its movement posted (an edit's taken off the account it had and posted
// again with the new account, amount and date), in one group with the
// record, as the voucher form's save does.
QCoro::Task<SubmitResult> _submitVoucher(InvoiceLink link, VoucherAnswer answer, QString editingTag,
                                         InvoiceManager* numbers);

// Deletes the side's records with the tag together with the money they
// moved (the form's movement, a cheque's clearing and return, an
// endorsement's payment), in one group.
QCoro::Task<Vouchers::Result> _removeVoucherFromTransferDb(QString mode, QString voucherTag);

} // namespace Accounting
