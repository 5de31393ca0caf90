#include "inventory/ui/InventoryPrint.h"

#include "core/AmountText.h"
#include "core/Database.h"
#include "core/DataController.h"
#include "core/JsonFields.h"
#include "core/ProductHelpers.h"
#include "core/Units.h"
#include "inventory/WarehouseService.h"
#include "inventory/ui/InventoryShared.h"
#include "rates/CurrencyConverter.h"
#include "rates/ExchangeRates.h"

#include <map>

namespace InventoryPrint {

namespace {

using WarehouseService::formatQuantity;
using Tone = InventoryPdfTone;

const QString kBullet = QStringLiteral("   •   ");

InventoryPdfCell qtyCell(const Decimal& quantity, bool bold = false) {
    const Tone tone = quantity < Decimal() ? Tone::danger : quantity == Decimal() ? Tone::muted : Tone::normal;
    return {formatQuantity(quantity), bold, tone, false};
}

// Views into the list: they live no longer than it.
std::vector<JsonView> records(JsonView list) {
    std::vector<JsonView> out;
    if (list.is_array())
        for (JsonView item : list)
            if (item.is_object()) out.push_back(item);
    return out;
}

QString valueSubtitle(const CurrencyConverter& converter) {
    return QStringLiteral("ارزش به قیمت خرید پیش‌فرض (") + Database::moneyUnitName(converter.target()) +
           QStringLiteral(")");
}

} // namespace

InventoryPrintTable stockTable(const QString& warehouse, const QString& query) {
    const ProductsController& books = Database::productCTRL();
    const JsonHold productList = books.view(QStringLiteral("ProductsList"));
    const std::vector<JsonView> products = records(productList);
    const Json warehouses = WarehouseService::allWarehouses();
    const WarehouseService::StockIndex index =
        WarehouseService::stockIndexOfRecords(products, books.view(QStringLiteral("WarehouseTransfers")));
    CurrencyConverter converter = ExchangeRates::reportConverter();

    std::vector<Json> columns = Inventory::stockColumns(warehouses, index);
    std::optional<Json> selected;
    for (const Json& c : columns)
        if (!warehouse.isEmpty() && JsonFields::anyTextOf(c, "Tag") == warehouse) selected = c;
    if (selected) columns = {*selected};
    const bool total = !selected && columns.size() >= 2;

    std::vector<JsonView> tracked;
    for (JsonView p : products)
        if (Database::productTracksStock(p)) tracked.push_back(p);
    const std::vector<JsonView> rows = Inventory::stockRows(tracked, query);

    InventoryPrintTable table;
    table.title = QStringLiteral("موجودی انبار");
    table.fileName = QStringLiteral("موجودی_انبار");
    std::vector<Decimal> columnTotals(columns.size());
    Decimal grand, grandValue;
    for (JsonView p : rows) {
        const auto it = index.find(JsonFields::anyTextOf(p, "Tag"));
        QList<InventoryPdfCell> cells{{JsonFields::textOf(p, "Name"), true, Tone::normal, true},
                                      {Inventory::unitOf(p), false, Tone::normal, false}};
        Decimal sum, value;
        for (size_t i = 0; i < columns.size(); ++i) {
            const QString tag = WarehouseService::normalizeWarehouseTag(JsonFields::field(columns[i], "Tag"));
            const Decimal q = it == index.end() ? Decimal() : WarehouseService::stockIn(it->second, tag);
            cells.append(qtyCell(q));
            sum = sum + q;
            columnTotals[i] = columnTotals[i] + q;
            value = value + Inventory::valueOf(p, q, converter);
        }
        if (total) cells.append(qtyCell(sum, true));
        grand = grand + sum;
        grandValue = grandValue + value;
        cells.append({value == Decimal() ? QStringLiteral("-") : AmountText::formatWhole(value), false, Tone::accent, false});
        table.rows.append(cells);
    }

    QStringList subtitle{QStringLiteral("انبار: ") +
                         (selected ? WarehouseService::warehouseName(JsonFields::field(*selected, "Tag"))
                                   : QStringLiteral("همه انبارها"))};
    if (!query.trimmed().isEmpty()) subtitle << QStringLiteral("جستجو: ") + query.trimmed();
    subtitle << valueSubtitle(converter);
    table.subtitle = subtitle.join(kBullet);

    table.columns = {{QStringLiteral("کالا"), 5.0}, {QStringLiteral("واحد"), 1.6}};
    for (const Json& c : columns) table.columns.append({JsonFields::textOf(c, "Name"), 2.0});
    if (total) table.columns.append({QStringLiteral("جمع"), 2.0});
    table.columns.append({QStringLiteral("ارزش تقریبی"), 2.6});

    table.summary = {{QStringLiteral("جمع: ") + formatQuantity(Decimal::fromInt(static_cast<long long>(rows.size()))) +
                          QStringLiteral(" کالا"),
                      true, Tone::normal, true},
                     InventoryPdfCell::empty()};
    for (const Decimal& t : columnTotals) table.summary.append(qtyCell(t, true));
    if (total) table.summary.append(qtyCell(grand, true));
    table.summary.append({AmountText::formatWhole(grandValue), true, Tone::accent, false});
    return table;
}

InventoryPrintTable warehousesTable() {
    const ProductsController& books = Database::productCTRL();
    const JsonHold productList = books.view(QStringLiteral("ProductsList"));
    const std::vector<JsonView> products = records(productList);
    std::map<QString, JsonView> byTag;
    for (JsonView p : products) byTag.emplace(JsonFields::anyTextOf(p, "Tag"), p);
    const WarehouseService::StockIndex index =
        WarehouseService::stockIndexOfRecords(products, books.view(QStringLiteral("WarehouseTransfers")));
    CurrencyConverter converter = ExchangeRates::reportConverter();
    const Json warehouses = WarehouseService::allWarehouses();

    InventoryPrintTable table;
    table.title = QStringLiteral("فهرست انبارها");
    table.fileName = QStringLiteral("فهرست_انبارها");
    table.subtitle = valueSubtitle(converter);
    Decimal grandValue;
    for (const Json& w : warehouses) {
        const QString tag = WarehouseService::normalizeWarehouseTag(JsonFields::field(w, "Tag"));
        long long positive = 0, negative = 0;
        Decimal value;
        for (const auto& [productTag, stock] : index) {
            const Decimal q = WarehouseService::stockIn(stock, tag);
            if (q > Decimal()) ++positive;
            if (q < Decimal()) ++negative;
            if (const auto it = byTag.find(productTag); it != byTag.end())
                value = value + Inventory::valueOf(it->second, q, converter);
        }
        grandValue = grandValue + value;
        const QString rawTag = JsonFields::anyTextOf(w, "Tag").trimmed();
        const bool active = JsonFields::boolOf(w, "IsActive", true);
        const QString status = rawTag.isEmpty() || rawTag == QLatin1String(WarehouseService::centralTag)
                                   ? QStringLiteral("پیش‌فرض")
                               : active ? QStringLiteral("فعال")
                                        : QStringLiteral("غیرفعال");
        table.rows.append({{JsonFields::textOf(w, "Name"), true, Tone::normal, true},
                           {status, false, active ? Tone::normal : Tone::muted, false},
                           {JsonFields::textOf(w, "Keeper")},
                           {JsonFields::textOf(w, "Phone")},
                           {JsonFields::textOf(w, "Address"), false, Tone::normal, true},
                           {formatQuantity(Decimal::fromInt(positive))},
                           negative == 0 ? InventoryPdfCell{QStringLiteral("-"), false, Tone::muted, false}
                                         : InventoryPdfCell{formatQuantity(Decimal::fromInt(negative)), false,
                                                            Tone::danger, false},
                           {AmountText::formatWhole(value), false, Tone::accent, false}});
    }
    table.columns = {{QStringLiteral("انبار"), 3.4},         {QStringLiteral("وضعیت"), 1.6},
                     {QStringLiteral("انباردار"), 2.4},      {QStringLiteral("تلفن"), 2.2},
                     {QStringLiteral("نشانی"), 5.0},         {QStringLiteral("کالاهای موجود"), 1.8},
                     {QStringLiteral("موجودی منفی"), 1.8}, {QStringLiteral("ارزش تقریبی"), 2.6}};
    table.summary = {{QStringLiteral("جمع: ") + formatQuantity(Decimal::fromInt(static_cast<long long>(warehouses.size()))) +
                          QStringLiteral(" انبار"),
                      true, Tone::normal, true}};
    for (int i = 0; i < 6; ++i) table.summary.append(InventoryPdfCell::empty());
    table.summary.append({AmountText::formatWhole(grandValue), true, Tone::accent, false});
    return table;
}

InventoryPrintTable transfersTable() {
    const JsonHold transferList = Database::productCTRL().view(QStringLiteral("WarehouseTransfers"));
    const std::vector<JsonView> transfers = Inventory::sortedTransfers(transferList);
    InventoryPrintTable table;
    table.title = QStringLiteral("حواله‌های انتقال");
    table.fileName = QStringLiteral("حواله_های_انتقال");
    auto nameOf = [](JsonView tag) {
        const std::optional<Json> w = WarehouseService::warehouseByTag(tag.toJson());
        return w ? JsonFields::textOf(*w, "Name") : WarehouseService::deletedWarehouseName();
    };
    for (JsonView t : transfers) {
        bool first = true;
        for (JsonView item : records(JsonFields::field(t, "Items"))) {
            const QString unit = Inventory::unitName(JsonFields::textOf(item, "Unit"));
            const QString quantity =
                (formatQuantity(JsonFields::field(item, "Quantity")) + QLatin1Char(' ') + unit).trimmed();
            table.rows.append(
                {{first ? JsonFields::anyTextOf(t, "ID") : QString(), true, Tone::normal, false},
                 {first ? JsonFields::anyTextOf(t, "Date") : QString()},
                 {first ? nameOf(JsonFields::field(t, "FromTag")) : QString(), false, Tone::outflow, false},
                 {first ? nameOf(JsonFields::field(t, "ToTag")) : QString(), false, Tone::inflow, false},
                 {JsonFields::textOf(item, "ProductName"), false, Tone::normal, true},
                 {quantity, true, Tone::normal, false},
                 {first ? JsonFields::textOf(t, "Note") : QString(), false, Tone::muted, true}});
            first = false;
        }
    }
    table.columns = {{QStringLiteral("شماره"), 1.3},   {QStringLiteral("تاریخ"), 2.0},
                     {QStringLiteral("از انبار"), 2.6}, {QStringLiteral("به انبار"), 2.6},
                     {QStringLiteral("کالا"), 4.0},     {QStringLiteral("مقدار"), 2.0},
                     {QStringLiteral("توضیحات"), 4.0}};
    table.summary = {{QStringLiteral("جمع: ") + formatQuantity(Decimal::fromInt(static_cast<long long>(transfers.size()))) +
                          QStringLiteral(" حواله، ") +
                          formatQuantity(Decimal::fromInt(static_cast<long long>(table.rows.size()))) + QStringLiteral(" ردیف"),
                      true, Tone::normal, true}};
    return table;
}

InventoryPrintTable inventoryPrintTable(int tab, const QString& query, const QString& warehouse) {
    if (tab == 1) return warehousesTable();
    if (tab == 2) return transfersTable();
    return stockTable(warehouse, query);
}

} // namespace InventoryPrint

namespace {
InventoryPdfExport* g_exporter = nullptr;
}

void InventoryPdfExport::install(InventoryPdfExport* exporter) {
    g_exporter = exporter;
}

InventoryPdfExport* InventoryPdfExport::installed() {
    return g_exporter;
}
