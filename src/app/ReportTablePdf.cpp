#include "app/ReportTablePdf.h"

#include "pdf/PdfReportTables.h"
#include "pdf/ui/PdfExportUi.h"

#include <functional>

namespace {

using ReportTableDocument = std::function<PdfOutput(const PdfPrintOptions&)>;

// The road both reports take: sheet, document, last step; `document` makes
// the file from the options chosen.
QCoro::Task<void> runReportTableExport(QWidget* context, QRgb accentRgb, QString title, const char* what,
                                       ReportTableDocument document) {
    PdfPrintOptionsRequest request;
    request.initialFormat = PdfPageFormat::a4();
    request.showSummaryOption = true;
    request.title = title;
    QCoro::Task<void> running =
        PdfExportUi::exportDocument(context, QColor::fromRgba(accentRgb), request,
                                    QStringLiteral("Report PDF failed (") + QLatin1String(what) + QLatin1Char(')'),
                                    std::move(document));
    co_await std::move(running);
}

} // namespace

QCoro::Task<void> ReportTablePdf::exportPersonsReport(QWidget* context, std::vector<Json> rows) {
    auto shared = std::make_shared<const std::vector<Json>>(std::move(rows));
    QCoro::Task<void> running = runReportTableExport(
        context, kPersonsAccent, QStringLiteral("خروجی گزارش اشخاص"), "persons", [shared](const PdfPrintOptions& o) {
            return PdfPersonsReportService::generate(o.colorMode, o.landscape, o.size, *shared, o.showSummary);
        });
    co_await std::move(running);
}

QCoro::Task<void> ReportTablePdf::exportProductsReport(QWidget* context, std::vector<Json> rows) {
    auto shared = std::make_shared<const std::vector<Json>>(std::move(rows));
    QCoro::Task<void> running = runReportTableExport(
        context, kProductsAccent, QStringLiteral("خروجی گزارش کالا و خدمات"), "products",
        [shared](const PdfPrintOptions& o) {
            return PdfProductsReportService::generate(o.colorMode, o.landscape, o.size, *shared, o.showSummary);
        });
    co_await std::move(running);
}

void ReportTablePdf::install() {
    static ReportTablePdf exporter;
    ReportTablePdfExport::install(&exporter);
}
