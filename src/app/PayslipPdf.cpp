#include "app/PayslipPdf.h"

#include "core/Database.h"
#include "payroll/ui/PayrollUi.h"
#include "pdf/PdfPayslipService.h"
#include "pdf/ui/PdfExportUi.h"


QCoro::Task<void> PayslipPdf::exportPayslips(QWidget* context, PayslipExportRequest request) {
    PdfPrintOptionsRequest sheet;
    sheet.title = request.title;
    sheet.initialFormat = PdfPageFormat::a4();
    sheet.initialLandscape = request.initialLandscape;
    sheet.showSummaryOption = false;
    auto shared = std::make_shared<const PayslipExportRequest>(std::move(request));
    PdfExportUi::DocumentMaker make = [shared](const PdfPrintOptions& options) {
        const PayslipExportRequest& r = *shared;
        std::optional<std::vector<Payslip>> payslips;
        if (r.only) payslips = std::vector<Payslip>{*r.only};
        const PayslipDocument document =
            r.kind == PayslipExportKind::summary ? PayslipDocument::summary : PayslipDocument::payslips;
        return PdfPayslipService::generate(options.colorMode, document, options.landscape, options.size, r.run,
                                           PdfPayslipService::profilesOf(r.run), payslips);
    };
    // The run's tag only: names and amounts stay out of the log.
    QCoro::Task<void> running = PdfExportUi::exportDocument(
        context, PayrollUi::kPayrollAccent(), sheet,
        QStringLiteral("Payslip PDF failed (") + shared->run.tag + QLatin1Char(')'), std::move(make));
    co_await std::move(running);
}

void PayslipPdf::install() {
    static PayslipPdf exporter;
    PayslipPdfExport::install(&exporter);
}
