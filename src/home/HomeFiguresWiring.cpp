#include "home/HomeFiguresWiring.h"

#include "accounts/AccountConfig.h"
#include "reports/PersonBalances.h"
#include "reports/ProfitLossService.h"

#include <memory>

HomeServices standardHomeServices() {
    HomeServices services;
    services.figures.accountBalance = &AccountConfig::accountBalance;
    // One index per home page: built at the page's first figures, then it
    // follows the lists, so a redraw costs a lookup per person.
    auto index = std::make_shared<std::unique_ptr<PersonBalanceIndex>>();
    services.figures.personBalance = [index](const Json& person, HomeConverter& converter) -> double {
        CurrencyConverter* rates = converter.currencyConverter();
        if (!rates) return 0;
        if (!*index) *index = std::make_unique<PersonBalanceIndex>();
        return (*index)->balance(person, *rates);
    };
    // The month's result is the profit and loss report's, over the same lists.
    services.figures.netProfit = [](qint64 from, qint64 to, HomeConverter& converter) -> double {
        CurrencyConverter* rates = converter.currencyConverter();
        if (!rates) return 0;
        return ProfitLossService::computeProfitLoss(ReportPeriod{from, to}, *rates).netProfit();
    };
    return services;
}
