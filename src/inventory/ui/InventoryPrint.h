// The print tables of the inventory page: one per tab, all texts finished,
// with a few hints for the document that prints them. The document itself
// is made behind `InventoryPdfExport`, which the PDF area installs.
#pragma once

#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

class QWidget;

// The document picks its colours by this position: keep the order.
enum class InventoryPdfTone { normal, accent, inflow, outflow, danger, muted };

struct InventoryPdfColumn {
    QString label;
    double flex = 1;
    friend bool operator==(const InventoryPdfColumn&, const InventoryPdfColumn&) = default;
};

struct InventoryPdfCell {
    QString text{};
    bool bold = false;
    InventoryPdfTone tone = InventoryPdfTone::normal;
    bool alignStart = false;
    friend bool operator==(const InventoryPdfCell&, const InventoryPdfCell&) = default;
    static InventoryPdfCell empty() { return {}; }
};

struct InventoryPrintTable {
    QString title;
    QString subtitle;
    QString fileName;
    QList<InventoryPdfColumn> columns;
    QList<QList<InventoryPdfCell>> rows;
    QList<InventoryPdfCell> summary;
};

namespace InventoryPrint {
// Tab 1 the warehouses, tab 2 the transfers, any other the stock of the
// given warehouse (when it has a column) and search; from the open books.
InventoryPrintTable inventoryPrintTable(int tab, const QString& query, const QString& warehouse);
InventoryPrintTable stockTable(const QString& warehouse, const QString& query);
InventoryPrintTable warehousesTable();
InventoryPrintTable transfersTable();
} // namespace InventoryPrint

// The options sheet, the document and what is done with it; the window
// installs one at start-up.
class InventoryPdfExport {
  public:
    virtual ~InventoryPdfExport() = default;
    virtual QCoro::Task<void> exportTable(QWidget* context, InventoryPrintTable table) = 0;

    static void install(InventoryPdfExport* exporter);
    static InventoryPdfExport* installed();
};
