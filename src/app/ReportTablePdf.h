// The persons and products reports' print action in the running program:
// the options sheet, the report document saved in the reports folder, then
// the chosen action on the file; a failure is told in an error toast.
#pragma once

#include "reports/ui/ReportTablePrint.h"

#include <QRgb>

class ReportTablePdf final : public ReportTablePdfExport {
  public:
    static constexpr QRgb kPersonsAccent = 0xFFCA7558;
    static constexpr QRgb kProductsAccent = 0xFF604E94;

    QCoro::Task<void> exportPersonsReport(QWidget* context, std::vector<Json> rows) override;
    QCoro::Task<void> exportProductsReport(QWidget* context, std::vector<Json> rows) override;

    // The program's one export, installed for its whole run.
    static void install();
};
