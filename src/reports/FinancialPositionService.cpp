#include "reports/FinancialPositionService.h"

#include "reports/ProfitLossService.h"

// The entry rule lives with the profit and loss walk, which reads products
// through views; the position reads the same entry.
namespace FinancialPositionService {

double defaultPurchasePrice(JsonView product) {
    return ProfitLossService::_defaultPurchaseUnitCost(product);
}

std::optional<QString> defaultPurchaseCurrency(JsonView product) {
    return ProfitLossService::_defaultPurchaseCurrency(product);
}

} // namespace FinancialPositionService
