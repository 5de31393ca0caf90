#include "reports/ui/ProductsReport.h"

#include "core/AmountText.h"
#include "core/Database.h"
#include "core/DataController.h"
#include "core/JsonFields.h"
#include "core/ProductHelpers.h"
#include "core/Units.h"
#include "products/ui/ExchangeHistoryDialog.h"
#include "reports/ui/ReportTablePrint.h"
#include "widgets/Navigator.h"
#include "widgets/PageKit.h"
#include "widgets/ThemeRules.h"

#include <QVBoxLayout>
#include <cmath>
#include <limits>

namespace {

constexpr QRgb kProductsServiceTone = 0xFF258786;
constexpr QRgb kProductsGoodsTone = 0xFF42702C;
constexpr double kProductsNoKey = -std::numeric_limits<double>::infinity();

QColor productsThemed(QRgb dark, QRgb light) {
    return Database::themedAccent(QColor::fromRgba(dark), QColor::fromRgba(light));
}

// "—" in the muted colour, faded.
ReportCell productsFaintDash() {
    QColor muted = Database::mutedText();
    muted.setAlpha(150);
    return reportText(QStringLiteral("—"), {.colour = muted});
}

// A price as stored: a number, or a typed text (any digits, separators).
double productsAmountOf(JsonView amount) {
    if (amount.is_number()) return amount.get<double>();
    if (amount.is_string()) {
        const std::string_view text = amount.text();
        return AmountText::parseAmount(QString::fromUtf8(text.data(), qsizetype(text.size())));
    }
    return 0;
}

} // namespace

Json ProductsReportRow::toJson() const {
    Json record = product.is_object() ? product.toJson() : Json::object();
    record["_isService"] = service;
    record["_tracks"] = tracks;
    record["_unit"] = unit.toStdString();
    record["_stock"] = stock;
    record["_usage"] = usage;
    record["_min"] = minimum;
    record["_low"] = low;
    record["_sale"] = sale;
    record["_purchase"] = purchase;
    return record;
}

bool ProductsReport::_isService(JsonView product) {
    return JsonFields::anyTextOf(product, "Type", QStringLiteral("product")) == QLatin1String("service");
}

bool ProductsReport::_tracks(JsonView product) {
    const JsonView track = JsonFields::field(product, "TrackStock");
    return track.is_null() || (track.is_boolean() && track.get<bool>());
}

QString ProductsReport::_unitName(JsonView product) {
    return Database::unitLabel(JsonFields::anyTextOf(product, "Unit"));
}

double ProductsReport::_minStock(JsonView product) {
    return JsonFields::numberOf(product, "MinStock", 0);
}

Decimal ProductsReport::_liveStock(JsonView product) {
    // Older records without a base already count their movements in "Stock":
    // the base takes them out once, the movements bring them back once.
    return Database::productBase(product) + Database::exchangeNetDec(JsonFields::field(product, "Exchange"));
}

bool ProductsReport::_lowStock(JsonView product) {
    if (_isService(product) || !_tracks(product)) return false;
    const Decimal minimum = DecimalMath::decOf(_minStock(product));
    return minimum > Decimal() && _liveStock(product) <= minimum;
}

double ProductsReport::_serviceUsage(JsonView product) {
    Decimal sum;
    const JsonView entries = JsonFields::field(product, "Exchange");
    if (!entries.is_array()) return 0;
    for (const JsonView entry : entries) {
        const QString mode = JsonFields::anyTextOf(entry, "mode");
        const Decimal quantity = Database::quantityDec(JsonFields::field(entry, "quantity"));
        if (mode == QLatin1String("AccSell") || mode == QLatin1String("Sell"))
            sum = sum + quantity;
        else if (mode == QLatin1String("AccSellReturn"))
            sum = sum - quantity;
    }
    return sum.toDouble();
}

double ProductsReport::_defaultPrice(JsonView prices) {
    if (!prices.is_array() || prices.empty()) return 0;
    JsonView chosen = prices[0];
    for (const JsonView entry : prices)
        if (entry["IsDefault"].is_boolean() && entry["IsDefault"].get<bool>()) {
            chosen = entry;
            break;
        }
    return std::abs(productsAmountOf(chosen["Amount"]));
}

std::vector<ProductsReportRow> ProductsReport::_buildRows(JsonView products) {
    std::vector<ProductsReportRow> rows;
    if (!products.is_array()) return rows;
    rows.reserve(products.size());
    for (const JsonView product : products) {
        if (!product.is_object()) continue;
        ProductsReportRow row;
        row.product = product;
        row.name = JsonFields::anyTextOf(product, "Name");
        row.barcode = JsonFields::anyTextOf(product, "Barcode");
        row.unit = _unitName(product);
        row.service = _isService(product);
        row.tracks = _tracks(product);
        row.stock = _liveStock(product).toDouble();
        row.usage = _serviceUsage(product);
        row.minimum = _minStock(product);
        row.low = _lowStock(product);
        row.sale = _defaultPrice(JsonFields::field(product, "SalePrices"));
        row.purchase = _defaultPrice(JsonFields::field(product, "PurchasePrices"));
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<ReportColumn<ProductsReportRow>> ProductsReport::_columns() {
    using Row = ProductsReportRow;
    std::vector<ReportColumn<Row>> columns;
    columns.push_back({QStringLiteral("نام کالا / خدمت"), 200, [](const Row& r) -> ReportSortKey { return r.name; },
                       [](const Row& r) {
                           return reportText(r.product["Name"].is_null() ? QStringLiteral("—") : r.name,
                                             {.bold = true, .family = QStringLiteral("IRANSansXVF")});
                       },
                       ReportAlign::start, ReportCardRole::title});
    columns.push_back({QStringLiteral("نوع"), 90,
                       [](const Row& r) -> ReportSortKey { return r.service ? QStringLiteral("خدمت") : QStringLiteral("کالا"); },
                       [](const Row& r) {
                           return r.service ? reportBadge(QStringLiteral("خدمت"), QColor::fromRgba(kProductsServiceTone))
                                            : reportBadge(QStringLiteral("کالا"), QColor::fromRgba(kProductsGoodsTone));
                       },
                       ReportAlign::centre, ReportCardRole::badge});
    columns.push_back({QStringLiteral("واحد"), 90, [](const Row& r) -> ReportSortKey { return r.unit; },
                       [](const Row& r) { return reportText(r.unit.isEmpty() ? QStringLiteral("—") : r.unit); },
                       ReportAlign::centre, ReportCardRole::secondary});
    columns.push_back({QStringLiteral("موجودی"), 120,
                       [](const Row& r) -> ReportSortKey { return r.showsStock() ? r.stock : kProductsNoKey; },
                       [](const Row& r) {
                           if (!r.showsStock()) return productsFaintDash();
                           const QColor tone = r.low ? productsThemed(0xFFFFB74D, 0xFFEF6C00)
                                                     : productsThemed(0xFF4DB6AC, 0xFF00796B);
                           return reportNumber(tone, r.stock, {.bold = true});
                       },
                       ReportAlign::centre, ReportCardRole::primary});
    columns.push_back({QStringLiteral("میزان استفاده"), 120,
                       [](const Row& r) -> ReportSortKey { return r.service ? r.usage : kProductsNoKey; },
                       [](const Row& r) {
                           if (!r.service) return productsFaintDash();
                           if (r.usage == 0)
                               return reportText(QStringLiteral("استفاده نشده"),
                                                 {.colour = Database::mutedText(), .size = 11.5});
                           return reportNumber(QColor::fromRgba(kProductsServiceTone), r.usage, {.bold = true});
                       },
                       ReportAlign::centre, ReportCardRole::secondary});
    columns.push_back({QStringLiteral("حداقل موجودی"), 120, [](const Row& r) -> ReportSortKey { return r.minimum; },
                       [](const Row& r) {
                           if (!r.showsStock() || r.minimum == 0) return productsFaintDash();
                           return reportNumber(Database::mutedText(), r.minimum);
                       },
                       ReportAlign::centre, ReportCardRole::secondary});
    columns.push_back({QStringLiteral("قیمت فروش"), 140, [](const Row& r) -> ReportSortKey { return r.sale; },
                       [](const Row& r) {
                           if (r.sale == 0) return productsFaintDash();
                           return reportNumber(productsThemed(0xFFFF8A65, 0xFFE64A19), r.sale, {.bold = true});
                       },
                       ReportAlign::centre, ReportCardRole::primary});
    columns.push_back({QStringLiteral("قیمت خرید"), 140, [](const Row& r) -> ReportSortKey { return r.purchase; },
                       [](const Row& r) {
                           if (r.purchase == 0) return productsFaintDash();
                           return reportNumber(productsThemed(0xFF20AACD, 0xFF1699BA), r.purchase, {.bold = true});
                       },
                       ReportAlign::centre, ReportCardRole::primary});
    return columns;
}

QCoro::Task<void> ProductsReport::_exportPdf(QWidget* context, std::vector<ProductsReportRow> rows) {
    if (rows.empty()) {
        ReportTablePrint::showNothingToPrint(context);
        co_return;
    }
    std::vector<Json> records;
    records.reserve(rows.size());
    for (const ProductsReportRow& row : rows) records.push_back(row.toJson());
    rows.clear();
    ReportTablePdfExport* exporter = ReportTablePdfExport::installed();
    // Installed at start; a page shown alone may have none.
    if (!exporter) co_return;
    QCoro::Task<void> exported = exporter->exportProductsReport(context, std::move(records));
    co_await std::move(exported);
}

ProductsReport::ProductsReport(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ProductsReport"));
    setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_reload.setSingleShot(true);
    m_reload.setInterval(0);
    connect(&m_reload, &QTimer::timeout, this, &ProductsReport::recompute);
    connect(&Database::productCTRL(), &DataController::changed, this, [this](const QString& key) {
        if (key == QLatin1String("ProductsList")) m_reload.start();
    });
    recompute();
    layout->addWidget(m_screen);
}

ProductsReport::~ProductsReport() = default;

QWidget* ProductsReport::navigationContext() const {
    if (Navigator* navigator = PageKit::navigatorOf(this)) return navigator;
    return window();
}

ProductsReport::Screen::Config ProductsReport::config(std::vector<ProductsReportRow> rows) {
    Screen::Config c;
    c.title = QStringLiteral("گزارش کالا و خدمت");
    c.icon = kIcon;
    c.accent = QColor::fromRgba(kAccent);
    c.rows = std::move(rows);
    c.columns = _columns();
    c.searchText = [](const ProductsReportRow& r) {
        return r.name + QLatin1Char(' ') + r.barcode + QLatin1Char(' ') + r.unit;
    };
    c.onRowTap = [this](const ProductsReportRow& r) {
        ExchangeHistory::showProductExchangeHistory(this, r.product.toJson());
    };
    c.onExport = [this](std::vector<ProductsReportRow> rows) {
        return _exportPdf(navigationContext(), std::move(rows));
    };
    return c;
}

void ProductsReport::recompute() {
    ++m_builds;
    JsonHold products = Database::productCTRL().view(QStringLiteral("ProductsList"));
    std::vector<ProductsReportRow> rows = products.holdsValue() ? _buildRows(products) : std::vector<ProductsReportRow>();
    Screen::Config next = config(std::move(rows));
    if (m_screen)
        m_screen->setConfig(std::move(next));
    else
        m_screen = new Screen(std::move(next), this);
    // The old rows are gone from the screen: their list may go.
    m_products = std::move(products);
}

#include "moc_ProductsReport.cpp"
