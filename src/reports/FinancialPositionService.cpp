#include "reports/FinancialPositionService.h"

#include "core/JsonFields.h"
#include "core/ProductHelpers.h"

namespace FinancialPositionService {
namespace {
using JsonFields::field;

// The entry marked default, else the first; nothing for an empty list.
const Json* defaultEntry(const Json& product) {
    const Json& prices = field(product, "PurchasePrices");
    if (!prices.is_array() || prices.empty()) return nullptr;
    for (const Json& entry : prices)
        if (field(entry, "IsDefault") == true) return &entry;
    return &prices.front();
}

} // namespace

double defaultPurchasePrice(const Json& product) {
    const Json* entry = defaultEntry(product);
    if (!entry) return 0;
    const Decimal amount = Database::quantityDec(field(*entry, "Amount"));
    return (amount < Decimal() ? -amount : amount).toDouble();
}

std::optional<QString> defaultPurchaseCurrency(const Json& product) {
    const Json* entry = defaultEntry(product);
    if (!entry) return std::nullopt;
    const Json& currency = field(*entry, "Currency");
    return currency.is_null() ? QString() : JsonFields::asText(currency);
}

} // namespace FinancialPositionService
