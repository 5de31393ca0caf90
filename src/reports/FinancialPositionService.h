// The financial position of the business. For now the cost of a good: its
// default purchase price and that price's money unit.
#pragma once

#include "container/Json.h"
#include "container/JsonTape.h"

#include <QString>
#include <optional>

namespace FinancialPositionService {

// The "Amount" of the purchase price marked default, else of the first one,
// as a magnitude; 0 without prices or amount.
double defaultPurchasePrice(JsonView product);
// The "Currency" of that same entry; nothing without purchase prices.
std::optional<QString> defaultPurchaseCurrency(JsonView product);

} // namespace FinancialPositionService
