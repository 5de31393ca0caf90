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
};

// A new voucher of an invoice: its eighteen keys in their order. No account,
// no cheque state, no "Type".
Json newInvoiceVoucher(int number, const QString& voucherTag, const InvoiceLink& link, const VoucherAnswer& answer,
                       qint64 createdAtMs);
// An invoice's edit over a stored record: keys it had keep their place, the
// others are appended; keys of other writers stay.
Json editedInvoiceVoucher(Json stored, const InvoiceLink& link, const VoucherAnswer& answer, qint64 updatedAtMs);

struct SubmitResult {
    Vouchers::Result result;
    // The stored record, for the invoice's own copy; nothing when nothing
    // was stored (an edited voucher no longer in the list, a refused write).
    std::optional<Json> record;
};

// An edit (editingTag not empty) of a stored voucher, or a new one numbered
// by `numbers` (the side's manager, loaded). An edited voucher that the
// voucher form gave an account has its movement posted again with the new
// amount and date, in the same group as the record.
QCoro::Task<SubmitResult> _submitVoucher(InvoiceLink link, VoucherAnswer answer, QString editingTag,
                                         InvoiceManager* numbers);

// Deletes the side's records with the tag together with the money they
// moved (the form's movement, a cheque's clearing and return, an
// endorsement's payment), in one group.
QCoro::Task<Vouchers::Result> _removeVoucherFromTransferDb(QString mode, QString voucherTag);

} // namespace Accounting
