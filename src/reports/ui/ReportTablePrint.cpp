#include "reports/ui/ReportTablePrint.h"

#include "core/Log.h"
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

void showNoExport(QWidget* context, const char* report) {
    Database::logError(QStringLiteral("No PDF export installed for the ") + QLatin1String(report) +
                       QStringLiteral(" report"));
    GlassToast::showGlassToast(QStringLiteral("خروجی PDF در دسترس نیست."),
                               {.caption = QStringLiteral("خطا"), .context = context, .kind = GlassToastKind::error});
}

} // namespace ReportTablePrint
