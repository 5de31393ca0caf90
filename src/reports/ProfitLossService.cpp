#include "reports/ProfitLossService.h"

#include "core/DataController.h"
#include "core/Database.h"
#include "core/ProductHelpers.h"
#include "inventory/WarehouseService.h"
#include "rates/ExchangeRates.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <string>

double ProductProfit::profit() const {
    return DecimalMath::decSubtract(m_revenue, m_cogs);
}

std::optional<double> ProductProfit::margin() const {
    return DecimalMath::decRatio(profit(), m_revenue);
}

double ProfitLossReport::netSales() const {
    return DecimalMath::decSubtract(grossSales(), salesReturns());
}

double ProfitLossReport::grossProfit() const {
    return (DecimalMath::decOf(grossSales()) - DecimalMath::decOf(salesReturns()) -
            DecimalMath::decOf(cogs()))
        .toDouble();
}

double ProfitLossReport::totalCosts() const {
    Decimal total = DecimalMath::decOf(untrackedPurchases());
    for (const auto& [category, amount] : expensesByCategory())
        total = total + DecimalMath::decOf(amount);
    return total.toDouble();
}

double ProfitLossReport::netProfit() const {
    return (DecimalMath::decOf(grossProfit()) - DecimalMath::decOf(totalCosts())).toDouble();
}

std::optional<double> ProfitLossReport::netMargin() const {
    return DecimalMath::decRatio(netProfit(), netSales());
}

namespace ProfitLossService {
namespace {

// A stored number as a decimal through its shortest text; anything else 0.
Decimal viewDec(JsonView value) {
    if (const Json* tree = value.tree()) return Database::quantityDec(*tree);
    if (value.is_number_float()) return DecimalMath::decOf(value.get<double>());
    if (value.is_number_unsigned())
        return Decimal::parse(std::to_string(value.get<std::uint64_t>())).value_or(Decimal());
    if (value.is_number_integer())
        return DecimalMath::decOf(static_cast<long long>(value.get<std::int64_t>()));
    return Decimal();
}

// A stored moment in milliseconds, a fraction cut off; nothing when it is
// not a finite number.
std::optional<qint64> viewMoment(JsonView value) {
    if (value.is_number_unsigned()) {
        const std::uint64_t big = value.get<std::uint64_t>();
        return big > std::uint64_t(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                                       : qint64(big);
    }
    if (value.is_number_integer()) return qint64(value.get<std::int64_t>());
    if (!value.is_number_float()) return std::nullopt;
    const double real = std::trunc(value.get<double>());
    if (!std::isfinite(real)) return std::nullopt;
    if (real >= 9.2e18) return std::numeric_limits<qint64>::max();
    if (real <= -9.2e18) return std::numeric_limits<qint64>::min();
    return qint64(real);
}

// A text field as stored; empty when it is not a text.
QString viewText(JsonView value) {
    const std::string_view text = value.text();
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Decimal-to-converter: amounts enter the converter as doubles, through
// their shortest text again, so one decimal difference converts as one
// amount (and is counted once in the notes).
Decimal converted(CurrencyConverter& converter, const Decimal& amount, const QString& unit) {
    return converter.dec(amount, unit);
}

Decimal magnitude(const Decimal& value) {
    return value < Decimal() ? -value : value;
}

// The product as an ordinary record for the stock helpers of other areas:
// the record itself, or a copy of this one record when it lives on a tape.
const Json& recordOf(JsonView product, Json& scratch) {
    if (const Json* tree = product.tree()) return *tree;
    scratch = product.toJson();
    return scratch;
}

enum class EventKind { sell, buy, sellReturn, buyReturn, production };

struct StockEvent {
    qint64 at = 0;
    Decimal delta; // signed: into stock when positive
    Decimal lineFinal;
    EventKind kind = EventKind::production;
};

std::optional<EventKind> exchangeKind(JsonView mode) {
    const std::string_view text = mode.text();
    if (text == "AccSell") return EventKind::sell;
    if (text == "AccBuy") return EventKind::buy;
    if (text == "AccSellReturn") return EventKind::sellReturn;
    if (text == "AccBuyReturn") return EventKind::buyReturn;
    return std::nullopt;
}

// Costs asked of a product only when the walk needs them, so a price that
// never enters a figure is never converted and never reaches the notes.
class UnitCosts {
  public:
    UnitCosts(JsonView product, CurrencyConverter& converter) : m_product(product), m_converter(converter) {}

    const Decimal& defaultCost() {
        if (!m_default) {
            const QString unit = _defaultPurchaseCurrency(m_product).value_or(QString());
            m_default = m_converter.dec(_defaultPurchaseUnitCost(m_product), unit);
        }
        return *m_default;
    }
    const Decimal& productionCost() {
        if (!m_production) {
            const std::optional<Decimal> manufactured = _manufacturedUnitCost(m_product, m_converter);
            m_production = manufactured ? *manufactured : defaultCost();
        }
        return *m_production;
    }

  private:
    JsonView m_product;
    CurrencyConverter& m_converter;
    std::optional<Decimal> m_default;
    std::optional<Decimal> m_production;
};

const QString& otherCategory() {
    static const QString name = QStringLiteral("سایر");
    return name;
}

// Sum of "FinalValue" less "TaxValue" over the period's invoices.
Decimal salesOf(JsonView invoices, const ReportPeriod& period, CurrencyConverter& converter) {
    Decimal total;
    if (!invoices.is_array()) return total;
    for (JsonView invoice : invoices) {
        const std::optional<qint64> created = viewMoment(invoice["CreateDate"]);
        if (!created || !period.contains(*created)) continue;
        const Decimal net = viewDec(invoice["FinalValue"]) - viewDec(invoice["TaxValue"]);
        total = total + converted(converter, net, viewText(invoice["FactorMoneyUnit"]));
    }
    return total;
}

} // namespace

std::optional<qint64> jalaliDateToEpoch(const QString& text) {
    return JalaliDates::dayStartMs(text);
}

std::optional<JsonView> _priceEntry(JsonView prices) {
    if (!prices.is_array() || prices.empty()) return std::nullopt;
    for (JsonView entry : prices)
        if (const JsonView flag = entry["IsDefault"]; flag.is_boolean() && flag.get<bool>()) return entry;
    return prices[std::size_t(0)];
}

double _priceFrom(JsonView prices) {
    const std::optional<JsonView> entry = _priceEntry(prices);
    if (!entry) return 0;
    return magnitude(viewDec((*entry)["Amount"])).toDouble();
}

double _defaultPurchaseUnitCost(JsonView product) {
    return _priceFrom(product["PurchasePrices"]);
}

std::optional<QString> _defaultPurchaseCurrency(JsonView product) {
    const std::optional<JsonView> entry = _priceEntry(product["PurchasePrices"]);
    if (!entry) return std::nullopt;
    const JsonView currency = (*entry)["Currency"];
    if (currency.is_null()) return QString();
    if (currency.is_string()) return viewText(currency);
    return QString::fromStdString(currency.dump());
}

std::optional<Decimal> _manufacturedUnitCost(JsonView product, CurrencyConverter& converter) {
    const JsonView prices = product["PurchasePrices"];
    if (!prices.is_array()) return std::nullopt;
    // Production stores the name without a non-joiner; a typed one may have it.
    static const QString costPrice = QStringLiteral("بهای تمامشده");
    for (JsonView entry : prices) {
        if (!viewText(entry["Name"]).remove(QChar(0x200C)).contains(costPrice)) continue;
        const Decimal amount = magnitude(viewDec(entry["Amount"]));
        return converted(converter, amount, viewText(entry["Currency"]));
    }
    return std::nullopt;
}

_WalkResult _walkInventory(JsonView product, const ReportPeriod& period, CurrencyConverter& converter) {
    _WalkResult result;
    UnitCosts costs(product, converter);
    Json scratch;
    // The stock before every invoice and production run; without "BaseStock"
    // it is taken back from "Stock", which already holds every movement.
    const Decimal opening = WarehouseService::productOpeningStock(recordOf(product, scratch));
    Decimal quantity = opening;
    Decimal value;
    if (opening != Decimal()) {
        value = opening * costs.defaultCost();
        result.usedDefaultOpening = opening > Decimal() && costs.defaultCost() > Decimal();
    }

    std::vector<StockEvent> events;
    const JsonView exchange = product["Exchange"];
    if (exchange.is_array())
        for (JsonView entry : exchange) {
            const std::optional<EventKind> kind = exchangeKind(entry["mode"]);
            if (!kind) continue;
            const Decimal moved = viewDec(entry["quantity"]);
            if (!(moved > Decimal())) continue;
            StockEvent event;
            event.at = viewMoment(entry["updatedAt"]).value_or(0);
            event.kind = *kind;
            const bool out = *kind == EventKind::sell || *kind == EventKind::buyReturn;
            event.delta = out ? -moved : moved;
            event.lineFinal = converted(converter, viewDec(entry["finalPrice"]), viewText(entry["currency"]));
            events.push_back(std::move(event));
        }
    const JsonView log = product["ProductionLog"];
    if (log.is_array())
        for (JsonView entry : log) {
            StockEvent event;
            event.delta = viewDec(entry["Delta"]);
            if (event.delta == Decimal()) continue;
            event.at = viewMoment(entry["At"]).value_or(0);
            events.push_back(std::move(event));
        }
    // Ties keep the order above: invoice movements before production.
    std::stable_sort(events.begin(), events.end(),
                     [](const StockEvent& a, const StockEvent& b) { return a.at < b.at; });

    for (const StockEvent& event : events) {
        const bool held = quantity > Decimal();
        const bool inPeriod = period.contains(event.at);
        if (!(event.delta > Decimal())) {
            const Decimal n = -event.delta;
            // All of it at the running average, even beyond what is held.
            const Decimal cost = held ? DecimalMath::decDiv(value * n, quantity) : n * costs.defaultCost();
            quantity = quantity - n;
            value = value - cost;
            if (!(quantity > Decimal())) {
                quantity = Decimal();
                value = Decimal();
            }
            if (event.kind == EventKind::sell && inPeriod) {
                result.cogs = result.cogs + cost;
                result.revenue = result.revenue + event.lineFinal;
                result.soldQuantity = result.soldQuantity + n;
            }
            continue;
        }
        Decimal added;
        if (event.kind == EventKind::sellReturn) {
            // Back at the running average, not at the price it was sold for.
            added =
                held ? DecimalMath::decDiv(value * event.delta, quantity) : event.delta * costs.defaultCost();
            // The goods are back in stock at this value, so it leaves the
            // period's cost of sales; else their cost would count twice.
            if (inPeriod) {
                result.cogs = result.cogs - added;
                result.revenue = result.revenue - event.lineFinal;
                result.soldQuantity = result.soldQuantity - event.delta;
            }
        } else if (event.kind == EventKind::production) {
            added = event.delta * costs.productionCost();
        } else {
            // The line total itself, not quantity times a unit price cut
            // after 12 places.
            added = event.lineFinal;
        }
        quantity = quantity + event.delta;
        value = value + added;
    }
    return result;
}

Decimal _untrackedPurchaseCost(JsonView product, const ReportPeriod& period, CurrencyConverter& converter) {
    Decimal total;
    const JsonView exchange = product["Exchange"];
    if (!exchange.is_array()) return total;
    for (JsonView entry : exchange) {
        const std::optional<EventKind> kind = exchangeKind(entry["mode"]);
        if (kind != EventKind::buy && kind != EventKind::buyReturn) continue;
        const std::optional<qint64> at = viewMoment(entry["updatedAt"]);
        if (!at || !period.contains(*at)) continue;
        const Decimal line = converted(converter, viewDec(entry["finalPrice"]), viewText(entry["currency"]));
        total = kind == EventKind::buy ? total + line : total - line;
    }
    return total;
}

ProfitLossReport computeProfitLoss(JsonView sellInvoices, JsonView sellReturns, JsonView products,
                                   JsonView expenses, const ReportPeriod& period,
                                   CurrencyConverter& converter) {
    ProfitLossReport::Figures figures;
    figures.grossSales = salesOf(sellInvoices, period, converter).toDouble();
    figures.salesReturns = salesOf(sellReturns, period, converter).toDouble();

    Decimal cogs;
    Decimal untracked;
    bool usedDefaultOpening = false;
    struct Line {
        Decimal profit;
        ProductProfit product;
    };
    std::vector<Line> lines;
    if (products.is_array())
        for (JsonView product : products) {
            Json scratch;
            const Json& record = recordOf(product, scratch);
            if (!Database::productTracksStock(record)) {
                untracked = untracked + _untrackedPurchaseCost(record, period, converter);
                continue;
            }
            const _WalkResult walk = _walkInventory(record, period, converter);
            cogs = cogs + walk.cogs;
            usedDefaultOpening = usedDefaultOpening || walk.usedDefaultOpening;
            if (walk.soldQuantity > Decimal())
                lines.push_back({walk.revenue - walk.cogs,
                                 ProductProfit(viewText(product["Name"]), walk.soldQuantity.toDouble(),
                                               walk.revenue.toDouble(), walk.cogs.toDouble())});
        }
    std::stable_sort(lines.begin(), lines.end(),
                     [](const Line& a, const Line& b) { return a.profit > b.profit; });
    for (Line& line : lines)
        figures.productProfits.push_back(std::move(line.product));
    figures.cogs = cogs.toDouble();
    figures.untrackedPurchases = untracked.toDouble();

    std::vector<std::pair<QString, Decimal>> categories;
    std::map<QString, std::size_t> categoryAt;
    if (expenses.is_array())
        for (JsonView expense : expenses) {
            const JsonView date = expense["Date"];
            std::optional<qint64> at = date.is_string() ? jalaliDateToEpoch(viewText(date)) : std::nullopt;
            if (!at) at = viewMoment(expense["CreatedAt"]);
            if (!at || !period.contains(*at)) continue;
            const JsonView name = expense["CategoryName"];
            const QString category = name.is_null()     ? otherCategory()
                                     : name.is_string() ? viewText(name)
                                                        : QString::fromStdString(name.dump());
            const Decimal amount =
                converted(converter, viewDec(expense["Amount"]), viewText(expense["Currency"]));
            const auto [found, added] = categoryAt.emplace(category, categories.size());
            if (added) categories.emplace_back(category, Decimal());
            categories[found->second].second = categories[found->second].second + amount;
        }
    for (const auto& [category, amount] : categories)
        figures.expensesByCategory.emplace_back(category, amount.toDouble());

    figures.notes = converter.notes();
    if (usedDefaultOpening)
        figures.notes << QStringLiteral("موجودی اول دوره با «قیمت خرید پیش‌فرض» کالا ارزش‌گذاری شده است، چون "
                                        "بهای تمام‌شده اولیه ثبت نشده.");
    figures.notes << QStringLiteral("درآمد بر مبنای تاریخ فاکتور محاسبه می‌شود، نه تاریخ دریافت وجه. "
                                    "دریافت‌ها و پرداخت‌ها در سود و زیان اثری ندارند.")
                  << QStringLiteral(
                         "خرید کالای انبارشده هزینه نیست؛ فقط هنگام فروش، در بهای تمام‌شده منظور می‌شود.");
    return ProfitLossReport(std::move(figures), converter);
}

ProfitLossReport computeProfitLoss(const ReportPeriod& period, CurrencyConverter& converter) {
    const JsonHold sell = Database::sellCTRL().view(QStringLiteral("AccSellFactorsList"));
    const JsonHold sellReturns = Database::sellCTRL().view(QStringLiteral("AccSellReturnFactorsList"));
    const JsonHold products = Database::productCTRL().view(QStringLiteral("ProductsList"));
    const JsonHold expenses = Database::expenceCTRL().view(QStringLiteral("ExpencesList"));
    return computeProfitLoss(sell, sellReturns, products, expenses, period, converter);
}

ProfitLossReport computeProfitLoss(qint64 from, qint64 to, std::optional<CurrencyConverter> converter) {
    CurrencyConverter used = converter ? std::move(*converter) : ExchangeRates::reportConverter();
    return computeProfitLoss(ReportPeriod{from, to}, used);
}

} // namespace ProfitLossService
