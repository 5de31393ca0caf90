// Questions many pages ask of a product record: whether it keeps stock, which
// units it may be sold in, how its stock movements add up, and how products
// look as components of a production recipe.
//
// The forms here take the products list itself; the wrappers that read the
// products controller's list sit beside that controller.
#pragma once

#include "container/Json.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace Database {
// Unit code -> {"sign", "pairUnit", "pairSign", "toPair"} for the three pairs
// (m/cm, m²/cm², m³/cm³) whose prices are offered in both units. "toPair"
// turns a price per this unit into a price per the paired unit.
const Json& pairedUnits();

// Net stock change of movement entries ({"mode", "quantity"}): AccSell and
// AccBuyReturn take stock out, AccBuy and AccSellReturn bring it in, other
// modes do not count. Summed exactly. Null gives 0. Throws
// std::invalid_argument for a non-array, an entry that is not a record, or a
// quantity that is not a number.
double exchangeNet(const Json& entries);

// False for services; otherwise whether "TrackStock" is absent or true.
bool productTracksStock(const Json& product);

// Unit codes a product may take on an invoice row: its own unit when that is a
// known code, "NOUNIT" for a service without one, otherwise every code.
QStringList productUnitOptions(const Json& product);

// A copy of the first product whose "Tag" is this tag; nothing for the empty tag.
std::optional<Json> productByTagIn(const Json& products, const QString& tag);

// One production component record per product, in list order:
// {"Name", "Price", "Prices", "Unit", "Units", "Sign", "Signs", "Currency",
//  "Currencies", "Note", "ProductTag"}. Throws std::invalid_argument for a
// purchase price whose "Amount" is not a number.
Json productionComponentsFrom(const Json& products);
} // namespace Database
