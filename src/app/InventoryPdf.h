// The inventory page's print action in the running program: the options
// sheet in the inventory accent, the inventory document saved in the reports
// folder, then the chosen action on the file; a failure is told in a toast
// and the developer log.
#pragma once

#include "inventory/ui/InventoryPrint.h"
#include "pdf/PdfInventoryReportService.h"

#include <optional>

class InventoryPdf final : public InventoryPdfExport {
  public:
    QCoro::Task<void> exportTable(QWidget* context, InventoryPrintTable table) override;

    // The page's table in the document's terms; the summary row only when
    // it is to be printed.
    static std::vector<PdfInventoryColumn> columnsOf(const InventoryPrintTable& table);
    static std::vector<PdfInventoryRow> rowsOf(const InventoryPrintTable& table);
    static std::optional<PdfInventoryRow> summaryOf(const InventoryPrintTable& table, bool showSummary);

    // The program's one exporter, installed for its whole run.
    static void install();
};
