#include "reports/ui/ReportTablePrint.h"

#include "widgets/GlassToast.h"

namespace {

ReportTablePdfExport* g_reportTableExporter = nullptr;

// Until the report documents exist: says so, writes nothing.
class ReportTablePdfStandIn final : public ReportTablePdfExport {
  public:
    QCoro::Task<void> exportPersonsReport(QWidget* context, std::vector<Json>) override {
        ReportTablePrint::showPdfComesLater(context);
        co_return;
    }
    QCoro::Task<void> exportProductsReport(QWidget* context, std::vector<Json>) override {
        ReportTablePrint::showPdfComesLater(context);
        co_return;
    }
};

} // namespace

void ReportTablePdfExport::install(ReportTablePdfExport* exporter) {
    g_reportTableExporter = exporter;
}

ReportTablePdfExport* ReportTablePdfExport::installed() {
    return g_reportTableExporter;
}

ReportTablePdfExport& ReportTablePdfExport::current() {
    static ReportTablePdfStandIn standIn;
    return g_reportTableExporter ? *g_reportTableExporter : standIn;
}

namespace ReportTablePrint {

void showNothingToPrint(QWidget* context) {
    GlassToast::showGlassToast(QStringLiteral("موردی برای چاپ وجود ندارد"),
                               {.caption = QStringLiteral("گزارش خالی"), .context = context, .kind = GlassToastKind::info});
}

void showPdfComesLater(QWidget* context) {
    GlassToast::showGlassToast(QStringLiteral("خروجی PDF این گزارش در نسخه بعدی برنامه می‌آید."),
                               {.caption = QStringLiteral("چاپ"), .context = context, .kind = GlassToastKind::info});
}

} // namespace ReportTablePrint
