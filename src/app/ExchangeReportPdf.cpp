#include "app/ExchangeReportPdf.h"

#include "core/Database.h"
#include "core/JsonFields.h"
#include "core/Log.h"
#include "pdf/PdfExchangeReportService.h"
#include "pdf/PdfFileWriter.h"
#include "pdf/ui/PdfExportUi.h"
#include "storage/StorageErrors.h"
#include "widgets/GlassToast.h"

#include <QPointer>

QCoro::Task<void> ExchangeReportPdf::printReport(QWidget* context, Json product) {
    const QColor accent = QColor::fromRgba(0xFF604E94);
    QPointer<QWidget> page(context);
    PdfPrintOptionsRequest request;
    request.title = QStringLiteral("خروجی گزارش کالا و خدمت");
    request.showSummaryOption = false;
    const std::optional<PdfPrintOptions> options =
        co_await PdfExportUi::showPdfPrintOptions(context, accent, request);
    if (!options || !PdfExportUi::stillShown(page)) co_return;

    std::exception_ptr failure;
    PdfOutput output;
    try {
        output = PdfExchangeReportService::generate(options->colorMode, options->landscape, options->size,
                                                    product);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        if (!PdfExportUi::stillShown(page)) co_return;
        try {
            co_await PdfExportUi::finishPdfExport(accent, options->action, page, output);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (!failure) co_return;
    // The product's tag only: the record itself stays out of the log.
    Database::logError(QStringLiteral("Product movements PDF failed (product ") +
                       JsonFields::textOf(product, "Tag") + QStringLiteral("): ") + describeFailure(failure));
    if (page)
        GlassToast::showGlassToast(PdfFileWriter::pdfErrorMessage(failure), {.caption = QStringLiteral("خطا"),
                                                                             .context = page,
                                                                             .duration = {},
                                                                             .icon = {},
                                                                             .kind = GlassToastKind::error});
}

void ExchangeReportPdf::install() {
    static ExchangeReportPdf printer;
    ExchangeReportPrinter::install(&printer);
}
