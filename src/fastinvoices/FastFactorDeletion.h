// Deleting an invoice of the four kinds without accounting effect: its record
// leaves the mode's list and nothing else changes (no stock, person account,
// voucher or number reservation).
#pragma once

#include "storage/WriteOutcome.h"

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace FastInvoices {

// The record is found by "Tag" when the write runs (the list may have been
// reloaded meanwhile). Nothing when no record has the tag; otherwise how the
// list without it was written. A refused write leaves the list as it was.
QCoro::Task<std::optional<WriteOutcome>> deleteFastFactor(QString mode, QString invoiceTag);

} // namespace FastInvoices
