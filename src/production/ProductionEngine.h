// How production reads and changes product records. The changing steps are
// the production rules of ProductRecord, composed over one products list so
// that a whole run is one rule in the products queue and one write. A
// product's base stock is always read through Database::productBase.
#pragma once

#include "container/Json.h"
#include "container/JsonTape.h"
#include "core/DecimalMath.h"
#include "storage/WriteOutcome.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace ProductionEngine {

inline constexpr const char* kConsume = "production-consume";
inline constexpr const char* kOutput = "production-output";

// The net of the product's invoice movements.
double productExchangeNet(const Json& product);
// Base stock plus the net of its invoice movements.
Decimal productLiveStockDec(const Json& product);
double productLiveStock(const Json& product);

// The product a recipe row stands for: its "ProductTag" when a product has
// that tag, else the first product whose name matches the row's (trimmed,
// case ignored); nothing otherwise.
std::optional<QString> resolveComponentProductTag(JsonView products, JsonView row);
std::optional<QString> resolveComponentProductTag(JsonView row);
// A recipe row taken from a product that is no longer in the books: it has
// a "ProductTag" and resolves to no product. A row never linked to a product
// is a cost line of its own, not a gone one.
bool componentProductGone(JsonView products, JsonView row);

// One signed change of a product's base stock.
struct StockStep {
    QString productTag;
    Decimal delta;
    QString reason;
    // As chosen; the log keeps it only for a warehouse other than the central one.
    QString warehouse;
};

// Every product change of one run.
struct RunSteps {
    QString runTag;
    QString date;
    std::int64_t now = 0;
    // Consumptions first, the output last.
    std::vector<StockStep> stock;
    // The unit cost written into the output's default purchase price.
    QString priceProductTag;
    QString currency;
    double unitCost = 0;
};

// Applies the run to the list; false when it changed nothing. Nothing is
// applied unless the output product is in the list.
bool applyRun(Json& products, const RunSteps& run);

// Single steps through the products queue: nothing when nothing changed,
// else the outcome of the one write.
QCoro::Task<std::optional<WriteOutcome>> adjustProductBaseStock(QString productTag, Decimal delta, QString reason,
                                                                QString runTag, QString date, QString warehouse);
QCoro::Task<std::optional<WriteOutcome>> updateProductPurchasePrice(QString currency, QString productTag,
                                                                    double unitCost);
QCoro::Task<std::optional<WriteOutcome>> reverseProductionStock(QString runTag);

} // namespace ProductionEngine
