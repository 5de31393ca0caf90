// The stock movement entries an accounting invoice's rows write into their
// products while it is edited, and the stock check shown beside a row.
#include "invoice/InvoiceController.h"

#include "core/Database.h"
#include "core/JsonFields.h"
#include "core/ProductHelpers.h"
#include "core/Units.h"
#include "inventory/WarehouseService.h"
#include "platform/Clock.h"
#include "products/ProductRecord.h"

namespace {

Json warehouseJson(const QString& tag) { return Json(JsonFields::utf8(tag)); }

bool takesStockOut(const QString& mode) {
    return mode == QLatin1String("AccSell") || mode == QLatin1String("AccBuyReturn");
}

// The product's stock by warehouse without the row's own entries. They are
// set aside by moving, not by copying the product (a row recalculation reads
// every row's product), and the product is given back as it was.
WarehouseService::WarehouseStock stockWithoutRow(Json& product, const std::string& rowTag) {
    const auto exchange = product.is_object() ? product.find("Exchange") : product.end();
    if (exchange == product.end() || !exchange->is_array())
        return WarehouseService::stockByWarehouse(product);
    Json all = std::move(*exchange);
    const Json linked(rowTag);
    std::vector<std::size_t> keptAt;
    Json kept = Json::array();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (!(all[i].is_object() && all[i].value("linkedTag", Json()) == linked)) {
            keptAt.push_back(i);
            kept.push_back(std::move(all[i]));
        }
    *exchange = std::move(kept);
    const WarehouseService::WarehouseStock stock = WarehouseService::stockByWarehouse(product);
    for (std::size_t k = 0; k < keptAt.size(); ++k)
        all[keptAt[k]] = std::move((*exchange)[k]);
    *exchange = std::move(all);
    return stock;
}
} // namespace

std::optional<Json> InvoiceController::productOf(const QString& productTag) const {
    return ProductRecord::currentProduct(productTag);
}

QString InvoiceController::rowWarehouse(const InvoiceItem& row) const {
    if (!row.warehouse.isEmpty()) return WarehouseService::normalizeWarehouseTag(warehouseJson(row.warehouse));
    return warehouse.isEmpty() ? QString::fromLatin1(WarehouseService::centralTag) : warehouse;
}

QString InvoiceController::rowWarehouseName(const InvoiceItem& row) const {
    return WarehouseService::warehouseName(warehouseJson(rowWarehouse(row)));
}

void InvoiceController::setWarehouse(const QString& tagText) {
    const QString normalized = WarehouseService::normalizeWarehouseTag(warehouseJson(tagText));
    if (normalized == warehouse) return;
    warehouse = normalized;
    recalculateAll();
    markDirty();
}

void InvoiceController::setRowWarehouse(int index, const QString& tagText) {
    if (index < 0 || index >= int(items.size())) return;
    const QString normalized = WarehouseService::normalizeWarehouseTag(warehouseJson(tagText));
    items[index].warehouse = normalized == warehouse ? QString() : normalized;
    recalculate(index);
}

std::optional<StockCheckResult> InvoiceController::_stockResult(const InvoiceItem& row, const Json& product) const {
    if (!takesStockOut(mode) || !Database::productTracksStock(product)) return std::nullopt;
    Decimal whole;
    const auto stock = product.find("Stock");
    if (stock != product.end() && stock->is_number())
        whole = Database::quantityDec(*stock);
    else
        whole = Database::quantityDec(product.value("BaseStock", Json(0))) +
                Database::exchangeNetDec(product.value("Exchange", Json::array()));
    const Decimal minimum = Database::quantityDec(product.value("MinStock", Json(0)));
    const QString effective = rowWarehouse(row);
    const bool inPlay = WarehouseService::allWarehouses(true).size() >= 2 ||
                        !WarehouseService::isCentralWarehouse(warehouseJson(effective));
    const Decimal available = inPlay ? WarehouseService::warehouseStockDec(product, warehouseJson(effective)) : whole;
    StockCheckResult result;
    result.outOfStock = available <= Decimal();
    result.lowStock = available > Decimal() && minimum > Decimal() && whole <= minimum;
    result.available = available.toDouble();
    result.minStock = minimum.toDouble();
    result.name = JsonFields::textOf(product, "Name");
    result.warehouseName = inPlay ? WarehouseService::warehouseName(warehouseJson(effective)) : QString();
    return result;
}

std::optional<StockCheckResult> InvoiceController::stockCheck(int index) const {
    if (index < 0 || index >= int(items.size())) return std::nullopt;
    std::optional<Json> product = productOf(items[index].productTag);
    if (!product) return std::nullopt;
    return _stockResult(items[index], *product);
}

void InvoiceController::chooseRowWarehouse(InvoiceItem& row, Json& product,
                                           const Json& activeWarehouses) const {
    if (!row.warehouse.isEmpty() || !takesStockOut(mode) || activeWarehouses.size() < 2) return;
    // The stock before this row, in each active warehouse.
    const auto stock = stockWithoutRow(product, JsonFields::utf8(row.tag));
    const Decimal here = WarehouseService::stockIn(stock, warehouse);
    if (here >= DecimalMath::decOf(row.quantity)) return;
    QString best;
    Decimal bestStock;
    for (const Json& w : activeWarehouses) {
        const QString wTag = WarehouseService::normalizeWarehouseTag(w.value("Tag", Json()));
        const Decimal amount = WarehouseService::stockIn(stock, wTag);
        if (best.isEmpty() || amount > bestStock) {
            best = wTag;
            bestStock = amount;
        }
    }
    if (best != warehouse && bestStock > here) row.warehouse = best;
}

Json InvoiceController::stockEntry(const InvoiceItem& row, bool tracks, std::int64_t now) const {
    Json entry = Json::object();
    entry["linkedTag"] = JsonFields::utf8(row.tag);
    entry["invoiceTag"] = JsonFields::utf8(tag);
    entry["invoiceID"] = number;
    entry["personName"] = JsonFields::utf8(buyerNameText);
    entry["personTag"] = JsonFields::utf8(buyerTag);
    entry["mode"] = JsonFields::utf8(mode);
    entry["quantity"] = row.quantity;
    if (tracks)
        if (std::optional<QString> field = WarehouseService::warehouseFieldFor(warehouseJson(rowWarehouse(row))))
            entry["warehouse"] = JsonFields::utf8(*field);
    entry["unit"] = JsonFields::utf8(row.unit);
    entry["price"] = row.price;
    entry["totalPrice"] = row.totalPrice;
    entry["discount"] = row.discount;
    entry["finalPrice"] = row.finalPrice;
    entry["currency"] =
        JsonFields::utf8(Database::normalizeMoneyUnit(row.currency.trimmed().isEmpty() ? factorMoneyUnit : row.currency));
    entry["note"] = JsonFields::utf8(row.note);
    entry["updatedAt"] = now;
    return entry;
}

QCoro::Task<std::optional<StockCheckResult>> InvoiceController::syncStockExchange(int index) {
    if (index < 0 || index >= int(items.size())) co_return std::nullopt;
    InvoiceItem& row = items[index];
    std::optional<Json> product = productOf(row.productTag);
    if (!product) co_return std::nullopt;
    const bool tracks = Database::productTracksStock(*product);
    if (tracks) chooseRowWarehouse(row, *product, WarehouseService::allWarehouses(true));
    const std::int64_t now = Clock::current().nowMillis();
    Json entry = stockEntry(row, tracks, now);
    const QString productTag = row.productTag;
    const InvoiceItem rowCopy = row;
    std::function<bool(Json&)> change = [productTag, entry, now](Json& products) {
        return ProductRecord::syncStockExchange(products, productTag, entry, now);
    };
    // The change is queued now (the list itself is copied off this thread);
    // the check reads the one product as the queued changes leave it.
    std::function<bool(JsonView)> picks = ProductRecord::productsTagged({productTag});
    QCoro::Task<std::optional<WriteOutcome>> write = ProductRecord::changeProducts(std::move(picks), std::move(change));
    std::optional<StockCheckResult> result;
    if (tracks)
        if (std::optional<Json> edited = productOf(productTag)) result = _stockResult(rowCopy, *edited);
    co_await std::move(write);
    co_return result;
}

QCoro::Task<std::map<QString, std::optional<StockCheckResult>>>
InvoiceController::syncStockExchanges(std::vector<QString> rowTags) {
    std::map<QString, std::optional<StockCheckResult>> results;
    std::vector<QString> productTags;
    for (const QString& rowTag : rowTags)
        if (const int index = indexOfRow(rowTag); index >= 0)
            productTags.push_back(items[size_t(index)].productTag);
    // The rows' products with the queued rules run once over all of them;
    // each row's entry then goes into this copy as well, so a row sees the
    // rows before it, as one write per row would show it.
    Json part = ProductRecord::currentProducts(productTags);
    // The first product of each tag, as the rules find it.
    std::map<std::string, std::size_t> at;
    for (std::size_t i = 0; i < part.size(); ++i)
        if (const Json& productTag = JsonFields::field(part[i], "Tag"); productTag.is_string())
            at.emplace(productTag.get<std::string>(), i);
    const Json active = WarehouseService::allWarehouses(true);
    const std::int64_t now = Clock::current().nowMillis();
    std::vector<std::pair<QString, Json>> entries;
    for (const QString& rowTag : rowTags) {
        const int index = indexOfRow(rowTag);
        if (index < 0) continue;
        InvoiceItem& row = items[size_t(index)];
        const auto found = row.productTag.isEmpty() ? at.end() : at.find(row.productTag.toStdString());
        if (found == at.end()) {
            results[rowTag] = std::nullopt;
            continue;
        }
        Json& product = part[found->second];
        const bool tracks = Database::productTracksStock(product);
        if (tracks) chooseRowWarehouse(row, product, active);
        Json entry = stockEntry(row, tracks, now);
        ProductRecord::syncStockEntry(product, entry, now);
        entries.emplace_back(row.productTag, std::move(entry));
        results[rowTag] = tracks ? _stockResult(row, product) : std::nullopt;
    }
    if (entries.empty()) co_return results;
    std::vector<QString> changedTags;
    for (const auto& [productTag, entry] : entries) changedTags.push_back(productTag);
    std::function<bool(JsonView)> picks = ProductRecord::productsTagged(changedTags);
    std::function<bool(Json&)> change = [entries = std::move(entries), now](Json& products) {
        return ProductRecord::syncStockExchanges(products, entries, now);
    };
    QCoro::Task<std::optional<WriteOutcome>> write = ProductRecord::changeProducts(std::move(picks), std::move(change));
    co_await std::move(write);
    co_return results;
}

QCoro::Task<void> InvoiceController::cleanExchangeForItem(QString rowTag, QString productTag) {
    if (rowTag.isEmpty() || productTag.isEmpty()) co_return;
    const std::int64_t now = Clock::current().nowMillis();
    std::function<bool(Json&)> change = [rowTag, productTag, now](Json& products) {
        return ProductRecord::cleanExchangeForItem(products, rowTag, productTag, now);
    };
    std::function<bool(JsonView)> picks = ProductRecord::productsTagged({productTag});
    co_await ProductRecord::changeProducts(std::move(picks), std::move(change));
}

QCoro::Task<void> InvoiceController::syncBuyerToExchanges() {
    const std::int64_t now = Clock::current().nowMillis();
    std::function<bool(Json&)> change = [invoiceTag = tag, name = buyerNameText, person = buyerTag, now](Json& products) {
        return ProductRecord::syncBuyerToExchanges(products, invoiceTag, name, person, now);
    };
    std::function<bool(JsonView)> picks = ProductRecord::productsOfInvoice(Json(), tag);
    co_await ProductRecord::changeProducts(std::move(picks), std::move(change));
}

QCoro::Task<void> InvoiceController::reconcileFactorExchanges(std::optional<Json> record, QString invoiceTag,
                                                              QString mode) {
    if (invoiceTag.isEmpty()) co_return;
    const std::int64_t now = Clock::current().nowMillis();
    const Json invoice = record.value_or(Json());
    std::function<bool(JsonView)> picks = ProductRecord::productsOfInvoice(invoice, invoiceTag);
    std::function<bool(Json&)> change = [invoice, invoiceTag, mode, now](Json& products) {
        return ProductRecord::reconcileFactorExchanges(products, invoice, invoiceTag, mode, now);
    };
    co_await ProductRecord::changeProducts(std::move(picks), std::move(change));
}
