#include "reports/ui/ReportTablePrint.h"

#include "widgets/GlassToast.h"

namespace {

ReportTablePdfExport* g_reportTableExporter = nullptr;

} // namespace

void ReportTablePdfExport::install(ReportTablePdfExport* exporter) {
    g_reportTableExporter = exporter;
}

ReportTablePdfExport* ReportTablePdfExport::installed() {
    return g_reportTableExporter;
}

namespace ReportTablePrint {

void showNothingToPrint(QWidget* context) {
    GlassToast::showGlassToast(QStringLiteral("موردی برای چاپ وجود ندارد"),
                               {.caption = QStringLiteral("گزارش خالی"), .context = context, .kind = GlassToastKind::info});
}

} // namespace ReportTablePrint
