#include "core/ProductHelpers.h"

#include "core/DecimalMath.h"
#include "core/JsonFields.h"
#include "core/Units.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {
using JsonFields::field;
Json absoluteNumber(const Json& amount) {
    if (amount.is_null()) return 0;
    if (amount.is_number_unsigned()) return amount;
    if (amount.is_number_integer()) {
        const auto v = amount.get<std::int64_t>();
        if (v >= 0) return v;
        return static_cast<std::uint64_t>(0) - static_cast<std::uint64_t>(v);
    }
    if (amount.is_number_float()) return std::fabs(amount.get<double>());
    throw std::invalid_argument(std::string("price amount must be a number, got ") + amount.type_name());
}

double absoluteDouble(const Json& amount) {
    return absoluteNumber(amount).get<double>();
}

bool isProductService(JsonView product) {
    return field(product, "Type") == "service";
}
} // namespace

const Json& Database::pairedUnits() {
    static const Json table = [] {
        auto pair = [](const char* sign, const char* pairUnit, const char* pairSign, Json toPair) {
            Json p = Json::object();
            p["sign"] = sign;
            p["pairUnit"] = pairUnit;
            p["pairSign"] = pairSign;
            p["toPair"] = std::move(toPair);
            return p;
        };
        Json t = Json::object();
        t["M"] = pair("m", "CM", "cm", 0.01);
        t["CM"] = pair("cm", "M", "m", 100);
        t["M2"] = pair("m^2", "CM2", "cm^2", 0.0001);
        t["CM2"] = pair("cm^2", "M2", "m^2", 10000);
        t["M3"] = pair("m^3", "CM3", "cm^3", 0.000001);
        t["CM3"] = pair("cm^3", "M3", "m^3", 1000000);
        return t;
    }();
    return table;
}

Decimal Database::quantityDec(JsonView value) {
    if (value.is_number_float()) return DecimalMath::decOf(value.get<double>());
    if (value.is_number()) return DecimalMath::decOf(value);
    return Decimal();
}

Decimal Database::exchangeNetDec(JsonView entries) {
    Decimal sum;
    if (!entries.is_array()) return sum;
    for (const JsonView entry : entries) {
        const int sign = exchangeSign(field(entry, "mode"));
        if (sign == 0) continue;
        const Decimal quantity = quantityDec(field(entry, "quantity"));
        sum = sign > 0 ? sum + quantity : sum - quantity;
    }
    return sum;
}

double Database::exchangeNet(JsonView entries) { return exchangeNetDec(entries).toDouble(); }

Decimal Database::productBase(JsonView product) {
    const JsonView base = field(product, "BaseStock");
    if (base.is_number()) return quantityDec(base);
    const Decimal stock = quantityDec(field(product, "Stock"));
    return stock - exchangeNetDec(field(product, "Exchange"));
}

Decimal Database::productionNetDec(JsonView product) {
    Decimal net;
    const JsonView log = field(product, "ProductionLog");
    if (log.is_array())
        for (const JsonView entry : log)
            if (entry.is_object()) net = net + quantityDec(entry["Delta"]);
    return net;
}

Decimal Database::productOpening(JsonView product) { return productBase(product) - productionNetDec(product); }

bool Database::productTracksStock(JsonView product) {
    if (isProductService(product)) return false;
    const JsonView track = field(product, "TrackStock");
    return track.is_null() || (track.is_boolean() && track.get<bool>());
}

QStringList Database::productUnitOptions(JsonView product) {
    const Json& units = theUnits();
    const QString unit = JsonFields::anyTextOf(product, "Unit", QString()).trimmed();
    if (units.contains(unit.toStdString())) return {unit};
    if (isProductService(product)) return {QStringLiteral("NOUNIT")};
    QStringList all;
    for (auto it = units.begin(); it != units.end(); ++it)
        all << QString::fromStdString(it.key());
    return all;
}

std::optional<Json> Database::productByTagIn(JsonView products, const QString& tag) {
    if (tag.isEmpty() || !products.is_array()) return std::nullopt;
    const std::string wanted = tag.toStdString();
    for (const JsonView product : products)
        if (field(product, "Tag") == wanted) return product.toJson();
    return std::nullopt;
}

Json Database::productionComponentsFrom(JsonView products) {
    Json components = Json::array();
    if (!products.is_array()) return components;
    for (const JsonView record : products) {
        const Json product = record.toJson(); // one product at a time
        const QString unitCode = JsonFields::anyTextOf(product, "Unit", QStringLiteral("PCS"));
        const Json& pairs = pairedUnits();
        auto pairIt = pairs.find(unitCode.toStdString());
        const Json* pair = pairIt == pairs.end() ? nullptr : &*pairIt;
        const std::string sign = pair ? (*pair)["sign"].get<std::string>() : std::string();

        Json units = Json::array({unitLabel(unitCode).toStdString()});
        Json signs = Json::array({sign});
        if (pair) {
            units.push_back(
                unitLabel(QString::fromStdString((*pair)["pairUnit"].get<std::string>())).toStdString());
            signs.push_back((*pair)["pairSign"]);
        }

        Json prices = Json::object();
        Json currencies = Json::array();
        auto addPrice = [&](const std::string& currency, const Json& price) {
            Json& perSign = prices[currency];
            if (!perSign.is_object()) perSign = Json::object();
            perSign[sign] = price;
            if (pair)
                perSign[(*pair)["pairSign"].get<std::string>()] =
                    (DecimalMath::decOf(price) * DecimalMath::decOf((*pair)["toPair"])).toDouble();
        };

        const Json& purchasePrices = field(product, "PurchasePrices");
        const Json* defaultRecord = nullptr;
        if (purchasePrices.is_array()) {
            for (const Json& record : purchasePrices) {
                const std::string currency =
                    JsonFields::anyTextOf(record, "Currency", QStringLiteral("IRT")).toStdString();
                addPrice(currency, absoluteDouble(field(record, "Amount")));
                if (std::find(currencies.begin(), currencies.end(), currency) == currencies.end())
                    currencies.push_back(currency);
                if (field(record, "IsDefault") == true) defaultRecord = &record;
            }
            if (!defaultRecord && !purchasePrices.empty()) defaultRecord = &purchasePrices.front();
        }

        const Json noRecord;
        const Json& chosen = defaultRecord ? *defaultRecord : noRecord;
        const QString firstCurrency = currencies.empty()
                                          ? QStringLiteral("IRT")
                                          : QString::fromStdString(currencies.front().get<std::string>());
        const std::string mainCurrency =
            JsonFields::anyTextOf(chosen, "Currency", firstCurrency).toStdString();
        const Json mainPrice = absoluteNumber(field(chosen, "Amount"));
        if (currencies.empty()) {
            currencies.push_back(mainCurrency);
            addPrice(mainCurrency, mainPrice);
        }

        Json component = Json::object();
        component["Name"] = JsonFields::anyTextOf(product, "Name", QString()).toStdString();
        component["Price"] = mainPrice;
        component["Prices"] = std::move(prices);
        component["Unit"] = units.front();
        component["Units"] = std::move(units);
        component["Sign"] = sign;
        component["Signs"] = std::move(signs);
        component["Currency"] = mainCurrency;
        component["Currencies"] = std::move(currencies);
        component["Note"] = JsonFields::anyTextOf(product, "Description", QString()).toStdString();
        component["ProductTag"] = field(product, "Tag");
        components.push_back(std::move(component));
    }
    return components;
}
