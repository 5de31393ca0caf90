// The account status of the invoice an editor holds: its balances as the
// editor has it now (possibly unsaved), for the card and the PDF.
#pragma once

#include "accounting/AccountBalances.h"
#include "container/Json.h"

class InvoiceController;

namespace Accounting {

// The controller's figures, with the tag and moment of the editor's record.
OpenInvoice openInvoiceOf(const InvoiceController& ctrl, const Json& record);

// In the invoice's money unit with the books' rates, at the clock's now.
Balances editorBalances(const InvoiceController& ctrl, const Json& record);

// Whether the PDF prints the balances: the switch on and a person linked.
bool printsAccountStatus(const InvoiceController& ctrl);

} // namespace Accounting
