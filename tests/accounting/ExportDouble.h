// Records what an invoice workspace hands to the PDF road, in place of the
// real document flow.
#pragma once

#include "accounting/ui/AccBuySellFactorsList.h"
#include "core/JsonFields.h"

#include <QStringList>
#include <vector>

class ExportDouble final : public InvoiceExportFlow {
  public:
    QStringList tags;
    std::vector<InvoiceExport> requests;
    std::vector<QWidget*> contexts;
    void exportInvoice(QWidget* context, const InvoiceExport& request) override {
        tags << JsonFields::anyTextOf(request.invoice, "Tag");
        requests.push_back(request);
        contexts.push_back(context);
    }
};
