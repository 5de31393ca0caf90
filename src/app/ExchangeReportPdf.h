// The movement history's print action in the running program: the options
// sheet, the movements document saved in the reports folder, then the chosen
// action on the file; a failure is told in a toast and the developer log.
#pragma once

#include "products/ui/ExchangeHistoryDialog.h"

class ExchangeReportPdf final : public ExchangeReportPrinter {
  public:
    QCoro::Task<void> printReport(QWidget* context, Json product) override;

    // The program's one printer, installed for its whole run.
    static void install();
};
