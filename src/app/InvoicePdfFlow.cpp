#include "app/InvoicePdfFlow.h"

#include "invoice/InvoiceController.h"
#include "pdf/ui/InvoicePdfExport.h"

void PdfInvoiceExportFlow::exportInvoice(QWidget* context, const InvoiceExport& request) {
    // Runs on by itself; the editor keeps working on its own turns.
    InvoicePdfExport::runInvoiceExport(context, QPointer<const InvoiceController>(request.controller), request.mode,
                                       request.invoice, request.balanceAfter, request.balanceBefore,
                                       request.includeAccountStatus);
}

void PdfInvoiceExportFlow::install() {
    static PdfInvoiceExportFlow flow;
    _BuySellFactorsListState::setExportFlow(&flow);
}
