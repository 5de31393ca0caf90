// Where the persons and products reports go to paper. Each hands over the
// rows its table shows, in their order, each a copy of the record with the
// report's figures added; the PDF area installs the documents. Until then a
// stand-in says that PDF output comes later and writes nothing.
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

    static void install(ReportTablePdfExport* exporter);
    static ReportTablePdfExport* installed();
    // The installed one, else the stand-in.
    static ReportTablePdfExport& current();
};

namespace ReportTablePrint {
// The toasts of a report's print action: nothing to print, and the one
// the stand-in shows.
void showNothingToPrint(QWidget* context);
void showPdfComesLater(QWidget* context);
} // namespace ReportTablePrint
