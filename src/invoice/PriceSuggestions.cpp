// Prices offered for a row's product: the last price this person got on
// either side, then the product's named prices for the invoice's side.
#include "invoice/InvoiceController.h"

#include "core/Database.h"
#include "core/InvoiceModes.h"
#include "core/JsonFields.h"
#include "core/ProductHelpers.h"

namespace {
const std::set<QString>& sellSet() {
    static const std::set<QString> modes{QStringLiteral("Sell"), QStringLiteral("AccSell")};
    return modes;
}
const std::set<QString>& buySet() {
    static const std::set<QString> modes{QStringLiteral("Buy"), QStringLiteral("AccBuy")};
    return modes;
}

Json lastPriceSuggestion(const Json& entry, const char* label, bool sameSide) {
    Json s = Json::object();
    s["Name"] = label;
    s["Amount"] = JsonFields::numberOf(entry, "price");
    s["Currency"] = JsonFields::textOf(entry, "currency").toStdString();
    s["IsDefault"] = false;
    s["IsLastPrice"] = sameSide;
    const auto at = entry.find("updatedAt");
    s["Date"] = at != entry.end() && at->is_number() ? Json(at->get<std::int64_t>()) : Json(0);
    return s;
}
} // namespace

std::optional<Json> InvoiceController::lastPersonExchange(const Json& entries, const QString& invoiceTag,
                                                          const std::set<QString>& modes, const QString& personTag) {
    if (personTag.isEmpty() || !entries.is_array()) return std::nullopt;
    const Json* best = nullptr;
    double bestAt = -1;
    for (const Json& entry : entries) {
        if (!entry.is_object()) continue;
        if (JsonFields::textOf(entry, "personTag") != personTag) continue;
        if (!modes.count(JsonFields::textOf(entry, "mode"))) continue;
        if (!invoiceTag.isEmpty() && JsonFields::textOf(entry, "invoiceTag") == invoiceTag) continue;
        if (JsonFields::numberOf(entry, "price") <= 0) continue;
        const double at = JsonFields::numberOf(entry, "updatedAt");
        if (at >= bestAt) {
            bestAt = at;
            best = &entry;
        }
    }
    if (!best) return std::nullopt;
    return *best;
}

Json InvoiceController::productPriceSuggestions(const Json& product, const QString& invoiceTag, const QString& mode,
                                                const QString& personTag) {
    const bool sellSide = Database::isSellSideMode(mode);
    Json named = Json::array();
    if (product.is_object())
        if (auto prices = product.find(sellSide ? "SalePrices" : "PurchasePrices");
            prices != product.end() && prices->is_array())
            named = *prices;
    if (Database::isReturnMode(mode) || personTag.isEmpty()) return named;
    static const Json none = Json::array();
    const auto exchange = product.is_object() ? product.find("Exchange") : product.end();
    const Json& entries = product.is_object() && exchange != product.end() ? *exchange : none;
    const char* sellLabel = "آخرین فروش";
    const char* buyLabel = "آخرین خرید";
    Json result = Json::array();
    if (auto same = lastPersonExchange(entries, invoiceTag, sellSide ? sellSet() : buySet(), personTag))
        result.push_back(lastPriceSuggestion(*same, sellSide ? sellLabel : buyLabel, true));
    if (auto other = lastPersonExchange(entries, invoiceTag, sellSide ? buySet() : sellSet(), personTag))
        result.push_back(lastPriceSuggestion(*other, sellSide ? buyLabel : sellLabel, false));
    for (const Json& price : named)
        result.push_back(price);
    return result;
}

void InvoiceController::refreshPriceSuggestions() {
    for (InvoiceItem& item : items) {
        if (item.productTag.isEmpty()) continue;
        if (std::optional<Json> product = productOf(item.productTag))
            item.priceSuggestions = productPriceSuggestions(*product, tag, mode, buyerTag);
    }
}
