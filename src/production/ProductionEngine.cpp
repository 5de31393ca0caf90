#include "production/ProductionEngine.h"

#include "core/Database.h"
#include "core/JsonFields.h"
#include "core/ProductHelpers.h"
#include "platform/Clock.h"
#include "products/ProductRecord.h"

#include <functional>

namespace ProductionEngine {

namespace {

QString engineText(JsonView value) {
    if (!value.is_string()) return QString();
    const std::string_view text = value.text();
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QString engineNameKey(const QString& name) { return name.trimmed().toLower(); }

} // namespace

double productExchangeNet(const Json& product) {
    return Database::exchangeNet(JsonFields::field(product, "Exchange"));
}

Decimal productLiveStockDec(const Json& product) {
    return Database::productBase(product) + Database::exchangeNetDec(JsonFields::field(product, "Exchange"));
}

double productLiveStock(const Json& product) { return productLiveStockDec(product).toDouble(); }

std::optional<QString> resolveComponentProductTag(JsonView products, JsonView row) {
    const QString tag = JsonFields::textOf(row, "ProductTag");
    if (!tag.isEmpty())
        for (const JsonView product : products)
            if (engineText(product["Tag"]) == tag) return tag;
    const QString name = engineNameKey(JsonFields::textOf(row, "Name"));
    if (name.isEmpty()) return std::nullopt;
    for (const JsonView product : products)
        if (engineNameKey(engineText(product["Name"])) == name) {
            if (!product["Tag"].is_string()) return std::nullopt;
            return engineText(product["Tag"]);
        }
    return std::nullopt;
}

std::optional<QString> resolveComponentProductTag(JsonView row) {
    return resolveComponentProductTag(Database::productCTRL().view(QStringLiteral("ProductsList")), row);
}

bool componentProductGone(JsonView products, JsonView row) {
    return !JsonFields::textOf(row, "ProductTag").isEmpty() && !resolveComponentProductTag(products, row);
}

bool applyRun(Json& products, const RunSteps& run) {
    if (!products.is_array() || !Database::productByTagIn(products, run.priceProductTag)) return false;
    bool changed = false;
    for (const StockStep& step : run.stock)
        changed |= ProductRecord::adjustProductBaseStock(products, run.date, step.productTag, step.reason, run.runTag,
                                                         Json(step.warehouse.toStdString()), step.delta, run.now);
    changed |= ProductRecord::updateProductPurchasePrice(products, run.currency, run.priceProductTag, run.unitCost,
                                                         run.now);
    return changed;
}

QCoro::Task<std::optional<WriteOutcome>> adjustProductBaseStock(QString productTag, Decimal delta, QString reason,
                                                                QString runTag, QString date, QString warehouse) {
    const std::int64_t now = Clock::current().nowMillis();
    std::function<bool(Json&)> rule = [=](Json& products) {
        return ProductRecord::adjustProductBaseStock(products, date, productTag, reason, runTag,
                                                     Json(warehouse.toStdString()), delta, now);
    };
    std::optional<WriteOutcome> outcome = co_await ProductRecord::changeProducts(std::move(rule));
    co_return outcome;
}

QCoro::Task<std::optional<WriteOutcome>> updateProductPurchasePrice(QString currency, QString productTag,
                                                                    double unitCost) {
    const std::int64_t now = Clock::current().nowMillis();
    std::function<bool(Json&)> rule = [=](Json& products) {
        return ProductRecord::updateProductPurchasePrice(products, currency, productTag, unitCost, now);
    };
    std::optional<WriteOutcome> outcome = co_await ProductRecord::changeProducts(std::move(rule));
    co_return outcome;
}

QCoro::Task<std::optional<WriteOutcome>> reverseProductionStock(QString runTag) {
    const std::int64_t now = Clock::current().nowMillis();
    std::function<bool(Json&)> rule = [=](Json& products) {
        return ProductRecord::reverseProductionStock(products, runTag, now);
    };
    std::optional<WriteOutcome> outcome = co_await ProductRecord::changeProducts(std::move(rule));
    co_return outcome;
}

} // namespace ProductionEngine
