// Where the persons and products reports go to paper. Each hands over the
// rows its table shows, in their order, each a copy of the record with the
// report's figures added; the program installs the export that turns them
// into documents.
#pragma once

#include "container/Json.h"

#include <qcoro/qcorotask.h>
#include <vector>

class QWidget;

class ReportTablePdfExport {
  public:
    virtual ~ReportTablePdfExport() = default;
    // `context` is the page stack the report stood on: the export may finish
    // after the report closed.
    virtual QCoro::Task<void> exportPersonsReport(QWidget* context, std::vector<Json> rows) = 0;
    virtual QCoro::Task<void> exportProductsReport(QWidget* context, std::vector<Json> rows) = 0;

    // Not owned; nullptr takes it out.
    static void install(ReportTablePdfExport* exporter);
    static ReportTablePdfExport* installed();
};

namespace ReportTablePrint {
// The toast of a report's print action when no row is shown.
void showNothingToPrint(QWidget* context);
} // namespace ReportTablePrint
