#include "app/InventoryPdf.h"

#include "core/Database.h"
#include "core/JsonFields.h"
#include "core/Log.h"
#include "core/MainController.h"
#include "inventory/ui/InventoryShared.h"
#include "pdf/PdfFileWriter.h"
#include "pdf/ui/PdfExportUi.h"
#include "storage/StorageErrors.h"
#include "widgets/GlassToast.h"

#include <QPointer>

namespace {

PdfInventoryTone inventoryToneOf(InventoryPdfTone tone) {
    switch (tone) {
    case InventoryPdfTone::normal:
        return PdfInventoryTone::normal;
    case InventoryPdfTone::accent:
        return PdfInventoryTone::accent;
    case InventoryPdfTone::inflow:
        return PdfInventoryTone::inflow;
    case InventoryPdfTone::outflow:
        return PdfInventoryTone::outflow;
    case InventoryPdfTone::danger:
        return PdfInventoryTone::danger;
    case InventoryPdfTone::muted:
        return PdfInventoryTone::muted;
    }
    return PdfInventoryTone::normal;
}

PdfInventoryRow inventoryRowOf(const QList<InventoryPdfCell>& cells) {
    PdfInventoryRow row;
    row.reserve(std::size_t(cells.size()));
    for (const InventoryPdfCell& cell : cells)
        row.push_back({cell.text, cell.bold, inventoryToneOf(cell.tone), cell.alignStart});
    return row;
}

} // namespace

std::vector<PdfInventoryColumn> InventoryPdf::columnsOf(const InventoryPrintTable& table) {
    std::vector<PdfInventoryColumn> columns;
    for (const InventoryPdfColumn& column : table.columns)
        columns.push_back({column.label, column.flex});
    return columns;
}

std::vector<PdfInventoryRow> InventoryPdf::rowsOf(const InventoryPrintTable& table) {
    std::vector<PdfInventoryRow> rows;
    rows.reserve(std::size_t(table.rows.size()));
    for (const QList<InventoryPdfCell>& cells : table.rows)
        rows.push_back(inventoryRowOf(cells));
    return rows;
}

std::optional<PdfInventoryRow> InventoryPdf::summaryOf(const InventoryPrintTable& table, bool showSummary) {
    if (!showSummary) return std::nullopt;
    return inventoryRowOf(table.summary);
}

QCoro::Task<void> InventoryPdf::exportTable(QWidget* context, InventoryPrintTable table) {
    const QColor accent = Inventory::accent();
    QPointer<QWidget> page(context);
    PdfPrintOptionsRequest request;
    request.title = QStringLiteral("خروجی ") + table.title;
    request.initialFormat = PdfPageFormat::a4();
    request.showSummaryOption = true;
    QCoro::Task<std::optional<PdfPrintOptions>> asking =
        PdfExportUi::showPdfPrintOptions(context, accent, request);
    const std::optional<PdfPrintOptions> options = co_await std::move(asking);
    if (!options || !PdfExportUi::stillShown(page)) co_return;

    std::exception_ptr failure;
    PdfOutput output;
    try {
        const Json& job = Database::mainCTRL().jobSpec();
        const QString shop = job.is_object() ? JsonFields::textOf(job, "Title") : QString();
        output = PdfInventoryReportService::generate(
            options->colorMode, columnsOf(table), table.fileName, options->landscape, options->size,
            rowsOf(table), shop, table.subtitle, summaryOf(table, options->showSummary), table.title);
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
    // The list's name only: its rows stay out of the log.
    Database::logError(QStringLiteral("Inventory PDF failed (") + table.fileName + QStringLiteral("): ") +
                       describeFailure(failure));
    if (page)
        GlassToast::showGlassToast(PdfFileWriter::pdfErrorMessage(failure), {.caption = QStringLiteral("خطا"),
                                                                             .context = page,
                                                                             .duration = {},
                                                                             .icon = {},
                                                                             .kind = GlassToastKind::error});
}

void InventoryPdf::install() {
    static InventoryPdf exporter;
    InventoryPdfExport::install(&exporter);
}
