#include "app/PersonLedgerPdf.h"

#include "accounting/ui/AccBuySellFactorsList.h"
#include "core/JsonFields.h"
#include "pdf/PdfFileWriter.h"
#include "pdf/PdfPersonLedgerService.h"
#include "pdf/ui/PdfExportUi.h"
#include "platform/DevLog.h"

#include <QPointer>
#include <exception>

namespace {
void logLedgerPdfFailure(const Json& person, const char* step, std::exception_ptr error) {
    // The person's tag only: the record holds phone and bank numbers.
    DevLog::write(QStringLiteral("Person ledger PDF failed while ") + QLatin1String(step) + QStringLiteral(" (person ") +
                  JsonFields::textOf(person, "Tag") + QStringLiteral("): ") + PdfFileWriter::pdfErrorMessage(error));
}
} // namespace

QCoro::Task<bool> PersonLedgerPdf::printPersonLedger(QWidget* context, const PersonLedgerDialog::LedgerPrint& print) {
    QPointer<QWidget> guard(context);
    const QColor accent = QColor::fromRgba(kAccent);
    PdfPrintOptionsRequest request;
    request.showSummaryOption = true;
    request.title = QStringLiteral("خروجی کارتابل شخص");
    QCoro::Task<std::optional<PdfPrintOptions>> asking = PdfExportUi::showPdfPrintOptions(context, accent, request);
    const std::optional<PdfPrintOptions> options = co_await std::move(asking);
    if (!options || !PdfExportUi::stillShown(guard)) co_return true;

    std::exception_ptr failure;
    ::PdfOutput output;
    try {
        output = PdfPersonLedgerService::generate(options->colorMode, print.groupLabel, options->landscape, options->size,
                                                  print.person, print.showItems, options->showSummary, print.ledger);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        logLedgerPdfFailure(print.person, "building", failure);
        co_return false;
    }
    if (!PdfExportUi::stillShown(guard)) co_return true;
    try {
        QCoro::Task<void> finishing = PdfExportUi::finishPdfExport(accent, options->action, guard, output);
        co_await std::move(finishing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        logLedgerPdfFailure(print.person, "finishing", failure);
        co_return false;
    }
    co_return true;
}

QWidget* PersonLedgerPdf::invoicePage(const QString& mode, const QString& tag) {
    return new _BuySellFactorsListState(AccBuySellFactorsList{mode, {}, tag});
}

void PersonLedgerPdf::install() {
    PersonLedgerDialog::setPdfOutput(std::make_shared<PersonLedgerPdf>());
    PersonLedgerDialog::invoicePage() = &PersonLedgerPdf::invoicePage;
}
