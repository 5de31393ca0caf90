// src/fastinvoices/ holds invoices without accounting document and
// pre-invoices: the save of the record alone (FastInvoices::save: no stock,
// account or voucher list changes), texts and unit words by mode, the totals
// lines, the pre-invoice's conversion problems and seed, the list's modes and
// deletion (FastFactorModes, FastFactorDeletion).
//
// The four kinds of invoice that post nothing ("Sell", "Buy") or are only
// offers ("PreSell", "PreBuy"): their page texts, tab tag prefix, list note
// and the sort choices their lists offer.
#pragma once

#include "accounting/InvoiceListQuery.h"
#include "core/Tags.h"
#include "fastinvoices/FastInvoices.h"

#include <QString>
#include <vector>

namespace FastInvoices {

struct FastFactorMode {
    QString pageTitle;     // the app bar's title while no tab is open
    QString listTabTitle;  // the list's chip
    QString newTabTitle;   // a new invoice's chip, and any tab whose name is blank
    QString phoneListName; // the narrow list's name
    TagPrefix tagPrefix = TagPrefix::invoice;
};

// The whole mode text is compared, case included; any other mode gets the
// placeholder texts and the invoice prefix.
FastFactorMode fastFactorMode(const QString& mode);

// The note above the list of "Sell" and "Buy"; empty for every other mode.
QString noVoucherNote(const QString& mode);

// Sort chips of the wide list, in their order.
std::vector<Accounting::SortField> wideSortFields(const QString& mode);
// Choices of the narrow list: pre-invoices leave out the remaining and the
// received or paid choice.
std::vector<Accounting::SortField> narrowSortFields(const QString& mode);
// The narrow choice names the seller on the buy side.
QString narrowSortLabel(Accounting::SortField field, const QString& mode);

} // namespace FastInvoices
