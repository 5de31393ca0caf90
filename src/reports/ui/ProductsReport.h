// The products report: every product and service of the catalogue with its
// kind, unit, live stock, minimum stock, how much of a service was used and
// its default sale and purchase prices, goods at or below their minimum
// marked, on the report table screen. A row opens the product's movement
// history; printing hands the visible rows to the report documents.
#pragma once

#include "container/Json.h"
#include "container/JsonTape.h"
#include "core/DecimalMath.h"
#include "reports/ui/ReportTableScreen.h"

#include <QTimer>
#include <QWidget>
#include <memory>
#include <vector>

struct ProductsReportRow {
    // The record, in the products list the report keeps while it shows it.
    JsonView product;
    QString name;
    QString barcode;
    QString unit; // the unit's Persian name
    bool service = false;
    bool tracks = true;
    bool low = false;
    double stock = 0;
    double usage = 0;
    double minimum = 0;
    double sale = 0;
    double purchase = 0;

    // Goods that keep stock: the only rows with a stock figure.
    bool showsStock() const { return !service && tracks; }
    // A copy of the record with "_isService", "_tracks", "_unit", "_stock",
    // "_usage", "_min", "_low", "_sale" and "_purchase" added, as the
    // document takes it.
    Json toJson() const;
};

class ProductsReport final : public QWidget {
    Q_OBJECT
  public:
    static constexpr QRgb kAccent = 0xFF604E94;
    static constexpr char32_t kIcon = 0xE1A1;
    using Screen = ReportTableScreen<ProductsReportRow>;

    explicit ProductsReport(QWidget* parent = nullptr);
    ~ProductsReport() override;

    Screen* screen() const { return m_screen; }
    int builds() const { return m_builds; }

    // One row per product record, in the list's order, each figure from the
    // record alone.
    static std::vector<ProductsReportRow> _buildRows(JsonView products);

    static bool _isService(JsonView product);
    // "TrackStock" absent or true.
    static bool _tracks(JsonView product);
    static QString _unitName(JsonView product);
    static double _minStock(JsonView product);
    // The stock before the invoices (its base) and every invoice movement
    // since: the same reading every stock writer starts from.
    static Decimal _liveStock(JsonView product);
    // Goods that keep stock, with a minimum above 0, at or below it.
    static bool _lowStock(JsonView product);
    // Sales less sale returns.
    static double _serviceUsage(JsonView product);
    // The entry marked default, else the first; its amount's size.
    static double _defaultPrice(JsonView prices);

    static std::vector<ReportColumn<ProductsReportRow>> _columns();
    // The print action over the rows shown, in their order; `context` is the
    // page stack, so it may finish after the report closed.
    static QCoro::Task<void> _exportPdf(QWidget* context, std::vector<ProductsReportRow> rows);

  private:
    void recompute();
    Screen::Config config(std::vector<ProductsReportRow> rows);
    QWidget* navigationContext() const;

    // The products list the rows' views point into.
    JsonHold m_products;
    Screen* m_screen = nullptr;
    QTimer m_reload;
    int m_builds = 0;
};
