// Questions many pages ask of a product record: whether it keeps stock, which
// units it may be sold in, how its stock movements add up, and how products
// look as components of a production recipe.
//
// The forms here take the products list itself; the wrappers that read the
// products controller's list sit beside that controller.
#pragma once

#include "container/Json.h"
#include "container/JsonTape.h"
#include "core/DecimalMath.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace Database {
// Unit code -> {"sign", "pairUnit", "pairSign", "toPair"} for the three pairs
// (m/cm, m²/cm², m³/cm³) whose prices are offered in both units. "toPair"
// turns a price per this unit into a price per the paired unit.
const Json& pairedUnits();

// A stored quantity as a decimal: a number through its shortest text; absent,
// null, non-numeric or non-finite values count 0. Stock data comes from other
// versions and computers, so no reader of it may fail on an odd value.
Decimal quantityDec(JsonView value);

// +1 for AccBuy and AccSellReturn, -1 for AccSell and AccBuyReturn, 0 for any
// other mode (or none).
inline int exchangeSign(JsonView mode) {
    const std::string_view text = mode.text(); // empty unless a string
    if (text == "AccSell" || text == "AccBuyReturn") return -1;
    if (text == "AccBuy" || text == "AccSellReturn") return 1;
    return 0;
}

// Net stock change of movement entries ({"mode", "quantity"}): AccSell and
// AccBuyReturn take stock out, AccBuy and AccSellReturn bring it in, other
// modes do not count. Summed exactly. Anything but a list gives 0; entries
// that are not records and quantities that are not numbers count 0.
Decimal exchangeNetDec(JsonView entries);
double exchangeNet(JsonView entries);

// The stock a product had before its invoices: "BaseStock"; without it,
// "Stock" less the net of "Exchange", since older records that never stored
// a base already count their entries in "Stock"; 0 when neither is stored.
// Every writer that recomputes "Stock" and every stock reader starts here.
Decimal productBase(JsonView product);

// What production runs added to (or, as negatives, took from) the base: the
// sum of "ProductionLog" deltas. Runs keep their share inside "BaseStock".
Decimal productionNetDec(JsonView product);
// The opening stock the user entered: the base less the runs' share. What
// the product form shows and edits as «موجودی اول دوره».
Decimal productOpening(JsonView product);

// False for services; otherwise whether "TrackStock" is absent or true.
bool productTracksStock(JsonView product);

// Unit codes a product may take on an invoice row: its own unit when that is a
// known code, "NOUNIT" for a service without one, otherwise every code.
QStringList productUnitOptions(JsonView product);

// A copy of the first product whose "Tag" is this tag; nothing for the empty tag.
std::optional<Json> productByTagIn(JsonView products, const QString& tag);

// One production component record per product, in list order:
// {"Name", "Price", "Prices", "Unit", "Units", "Sign", "Signs", "Currency",
//  "Currencies", "Note", "ProductTag"}. Throws std::invalid_argument for a
// purchase price whose "Amount" is not a number.
Json productionComponentsFrom(JsonView products);
} // namespace Database
