#include "app/PayslipPdf.h"

#include "core/Database.h"
#include "core/Log.h"
#include "payroll/ui/PayrollUi.h"
#include "pdf/PdfFileWriter.h"
#include "pdf/PdfPayslipService.h"
#include "pdf/ui/PdfExportUi.h"
#include "storage/StorageErrors.h"
#include "widgets/GlassToast.h"

#include <QPointer>
#include <exception>

QCoro::Task<void> PayslipPdf::exportPayslips(QWidget* context, PayslipExportRequest request) {
    const QColor accent = PayrollUi::kPayrollAccent();
    QPointer<QWidget> page(context);
    PdfPrintOptionsRequest sheet;
    sheet.title = request.title;
    sheet.initialFormat = PdfPageFormat::a4();
    sheet.initialLandscape = request.initialLandscape;
    sheet.showSummaryOption = false;
    QCoro::Task<std::optional<PdfPrintOptions>> asking = PdfExportUi::showPdfPrintOptions(context, accent, sheet);
    const std::optional<PdfPrintOptions> options = co_await std::move(asking);
    if (!options || !PdfExportUi::stillShown(page)) co_return;

    std::exception_ptr failure;
    PdfOutput output;
    try {
        std::optional<std::vector<Payslip>> payslips;
        if (request.only) payslips = std::vector<Payslip>{*request.only};
        const PayslipDocument document =
            request.kind == PayslipExportKind::summary ? PayslipDocument::summary : PayslipDocument::payslips;
        output = PdfPayslipService::generate(options->colorMode, document, options->landscape, options->size,
                                             request.run, PdfPayslipService::profilesOf(request.run), payslips);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        if (!PdfExportUi::stillShown(page)) co_return;
        try {
            QCoro::Task<void> finishing = PdfExportUi::finishPdfExport(accent, options->action, page, output);
            co_await std::move(finishing);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (!failure) co_return;
    // The run's tag only: names and amounts stay out of the log.
    Database::logError(QStringLiteral("Payslip PDF failed (") + request.run.tag + QStringLiteral("): ") +
                       describeFailure(failure));
    if (page)
        GlassToast::showGlassToast(PdfFileWriter::pdfErrorMessage(failure), {.caption = QStringLiteral("خطا"),
                                                                             .context = page,
                                                                             .duration = {},
                                                                             .icon = {},
                                                                             .kind = GlassToastKind::error});
}

void PayslipPdf::install() {
    static PayslipPdf exporter;
    PayslipPdfExport::install(&exporter);
}
