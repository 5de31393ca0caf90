#include "app/InventoryPdf.h"

#include "core/Database.h"
#include "core/JsonFields.h"
#include "core/MainController.h"
#include "inventory/ui/InventoryShared.h"
#include "pdf/ui/PdfExportUi.h"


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
    PdfPrintOptionsRequest request;
    request.title = QStringLiteral("خروجی ") + table.title;
    request.initialFormat = PdfPageFormat::a4();
    request.showSummaryOption = true;
    auto shared = std::make_shared<const InventoryPrintTable>(std::move(table));
    PdfExportUi::DocumentMaker make = [shared](const PdfPrintOptions& options) {
        const InventoryPrintTable& t = *shared;
        const Json& job = Database::mainCTRL().jobSpec();
        const QString shop = job.is_object() ? JsonFields::textOf(job, "Title") : QString();
        return PdfInventoryReportService::generate(options.colorMode, columnsOf(t), t.fileName, options.landscape,
                                                   options.size, rowsOf(t), shop, t.subtitle,
                                                   summaryOf(t, options.showSummary), t.title);
    };
    // The list's name only: its rows stay out of the log.
    QCoro::Task<void> running = PdfExportUi::exportDocument(
        context, Inventory::accent(), request,
        QStringLiteral("Inventory PDF failed (") + shared->fileName + QLatin1Char(')'), std::move(make));
    co_await std::move(running);
}

void InventoryPdf::install() {
    static InventoryPdf exporter;
    InventoryPdfExport::install(&exporter);
}
