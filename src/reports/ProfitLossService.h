// src/reports/ holds the report calculators, pure over JsonView lists, a period
// (ReportPeriod in core: inclusive epoch milliseconds, from
// JalaliDates::dayStartMs, the one reader of stored date texts) and a
// CurrencyConverter, each with a thin overload over the controllers:
// ProfitLossService (profit and loss with the cost of goods sold by moving
// weighted average), FinancialPositionService (the position, accounts with
// balances, stock and its value, default purchase price; cash flow and the cash
// each document moved; the detailed document ledger and its summary) and
// PersonBalanceIndex (every person's balance kept ready, following the lists).
//
// The income statement of a period: sales net of VAT, returns, the cost of
// the goods sold by moving weighted average, expenses by category and the
// purchases of what keeps no stock, each product's gross profit, and the
// notes that say how the figures were made. Pure over the lists it is given;
// nothing is stored or cached.
#pragma once

#include "container/Json.h"
#include "container/JsonTape.h"
#include "core/DecimalMath.h"
#include "core/JalaliDates.h"
#include "rates/CurrencyConverter.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <optional>
#include <utility>
#include <vector>

// One product's result over the period, in the report currency.
class ProductProfit {
  public:
    ProductProfit(QString name, double quantity, double revenue, double cogs)
        : m_name(std::move(name)), m_quantity(quantity), m_revenue(revenue), m_cogs(cogs) {}

    const QString& name() const { return m_name; }
    // Units sold less units returned.
    double quantity() const { return m_quantity; }
    double revenue() const { return m_revenue; }
    double cogs() const { return m_cogs; }
    double profit() const;
    // profit / revenue; nothing without revenue.
    std::optional<double> margin() const;

  private:
    QString m_name;
    double m_quantity;
    double m_revenue;
    double m_cogs;
};

// Category name -> the period's total, in the order each category was first met.
using CategoryTotals = std::vector<std::pair<QString, double>>;

class ProfitLossReport {
  public:
    struct Figures {
        double grossSales = 0;
        double salesReturns = 0; // positive
        double cogs = 0;
        CategoryTotals expensesByCategory;
        double untrackedPurchases = 0;
        std::vector<ProductProfit> productProfits; // largest profit first
        QStringList notes;                         // in display order
    };

    ProfitLossReport(Figures figures, CurrencyConverter converter)
        : m_figures(std::move(figures)), m_converter(std::move(converter)) {}

    double grossSales() const { return m_figures.grossSales; }
    double salesReturns() const { return m_figures.salesReturns; }
    double cogs() const { return m_figures.cogs; }
    const CategoryTotals& expensesByCategory() const { return m_figures.expensesByCategory; }
    double untrackedPurchases() const { return m_figures.untrackedPurchases; }
    const std::vector<ProductProfit>& productProfits() const { return m_figures.productProfits; }
    const QStringList& notes() const { return m_figures.notes; }
    // The report currency: the converter's target.
    const QString& currency() const { return m_converter.target(); }
    // Kept for the page's conversion banner.
    const CurrencyConverter& converter() const { return m_converter; }

    double netSales() const;
    double grossProfit() const;
    // Expenses of every category and the untracked purchases.
    double totalCosts() const;
    double netProfit() const;
    // netProfit / netSales; nothing without net sales.
    std::optional<double> netMargin() const;
    // A result of exactly 0 counts as profit.
    bool isProfit() const { return netProfit() >= 0; }

  private:
    Figures m_figures;
    CurrencyConverter m_converter;
};

namespace ProfitLossService {

// The moment a stored Jalali date text starts (see JalaliDates::dayStartMs).
std::optional<qint64> jalaliDateToEpoch(const QString& text);

// The report over the given lists ("AccSellFactorsList",
// "AccSellReturnFactorsList", "ProductsList", "ExpencesList"). The converter
// counts every conversion; the report keeps a copy of it.
ProfitLossReport computeProfitLoss(JsonView sellInvoices, JsonView sellReturns, JsonView products,
                                   JsonView expenses, const ReportPeriod& period,
                                   CurrencyConverter& converter);
// The same over the lists the controllers hold now, counting in the caller's
// converter; or, without a converter, ExchangeRates::reportConverter().
ProfitLossReport computeProfitLoss(const ReportPeriod& period, CurrencyConverter& converter);
ProfitLossReport computeProfitLoss(qint64 from, qint64 to,
                                   std::optional<CurrencyConverter> converter = std::nullopt);

// One product's walk of its stock events.
struct _WalkResult {
    Decimal cogs;
    Decimal revenue;
    Decimal soldQuantity;
    bool usedDefaultOpening = false;
};
_WalkResult _walkInventory(JsonView product, const ReportPeriod& period, CurrencyConverter& converter);
// In-period buys less buy returns of a product that keeps no stock.
Decimal _untrackedPurchaseCost(JsonView product, const ReportPeriod& period, CurrencyConverter& converter);
// The cost price production stored among the purchase prices; nothing when none.
std::optional<Decimal> _manufacturedUnitCost(JsonView product, CurrencyConverter& converter);

// Of a "PurchasePrices" list: the entry marked default, else the first;
// nothing for a missing or empty list.
std::optional<JsonView> _priceEntry(JsonView prices);
// That entry's "Amount" as a magnitude; 0 without an entry or amount.
double _priceFrom(JsonView prices);
double _defaultPurchaseUnitCost(JsonView product);
// That entry's "Currency" as text ("" when it has none); nothing without an entry.
std::optional<QString> _defaultPurchaseCurrency(JsonView product);

} // namespace ProfitLossService
