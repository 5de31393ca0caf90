// Deleting a saved accounting invoice: its rows' stock entries leave their
// products, its vouchers are deleted (with the money they moved) or kept
// unlinked, and the invoice leaves its list, all as one group of writes.
// Also taking back an editor's save that the books never stored.
#pragma once

#include "container/Json.h"
#include "container/JsonTape.h"
#include "vouchers/VoucherBooks.h"

#include <QString>
#include <qcoro/qcorotask.h>

class DataController;

namespace Accounting {

// Where a mode's invoices live.
struct InvoiceListPlace {
    QString section; // "SellDB" or "BuyDB"
    QString key;     // "AccSellFactorsList", ...
};
InvoiceListPlace invoiceListOf(const QString& mode);
// The controller of the section that holds the list.
DataController& controllerOf(const InvoiceListPlace& place);
// The mode's saved invoices as their controller holds them, kept alive while
// the hold lives.
JsonHold invoicesOf(const QString& mode);
// A copy of the saved invoice with the tag; nothing when it is gone.
std::optional<Json> findInvoice(const QString& mode, const QString& invoiceTag);

// The invoice is found again by its "Tag" when the deletion runs (the list
// may have been reloaded while the dialog was open); gone, nothing changes
// and the answer says so. Rows and voucher copies are those it holds then.
QCoro::Task<Vouchers::Result> _executeFactorDelete(bool deleteVouchers, QString mode, QString invoiceTag);

// A save the list holds in memory although the books did not store it (the
// store sends it again by itself) is taken back when its edits are dropped:
// the list is written with the copy stored before (without the invoice when
// it had none), which supersedes the pending write, and the invoice's stock
// entries follow that copy. One group of writes.
QCoro::Task<Vouchers::Result> takeBackUnstoredSave(QString mode, QString invoiceTag,
                                                   std::optional<Json> storedBefore);

// The message when the invoice is no longer in its list.
QString invoiceGoneMessage();

} // namespace Accounting
