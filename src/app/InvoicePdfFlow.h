// The invoice workspaces' PDF button, Ctrl+P and narrow PDF action lead to
// the real document through this adapter.
#pragma once

#include "accounting/ui/AccBuySellFactorsList.h"

class PdfInvoiceExportFlow final : public InvoiceExportFlow {
public:
    // Hands the request on as it is: the editor computed the balances.
    void exportInvoice(QWidget* context, const InvoiceExport& request) override;
    // Installs one for the program's life.
    static void install();
};
