// What the inventory page, the stock card, the print tables and the transfer
// form share: the accent, which warehouses get a stock column, which products
// a search keeps, a product's value and unit, quantity texts and the note an
// empty list shows.
#pragma once

#include "container/Json.h"
#include "container/JsonTape.h"
#include "core/DecimalMath.h"
#include "inventory/WarehouseService.h"
#include "widgets/LedgerTones.h"
#include "widgets/PageKit.h"

#include <QColor>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

class CurrencyConverter;
class QWidget;

namespace Inventory {

inline constexpr QRgb kAccentLight = 0xFF5C483C;
inline constexpr QRgb kAccentDark = 0xFFD2B9A5;
// The ledger tones around the inventory accent, in the current theme.
LedgerTones tones();
// The accent of the current theme.
QColor accent();

// The warehouses (in the given order) that get a column: the active ones and
// any other that some product holds a non-zero quantity in.
std::vector<Json> stockColumns(const Json& warehouses, const WarehouseService::StockIndex& index);
// The products whose name, code, barcode or number holds the query (digits
// of any script), by name.
std::vector<JsonView> stockRows(const std::vector<JsonView>& products, const QString& query);
// The search text of a product, lower-cased.
QString searchText(JsonView product);
// The query as the search compares it: trimmed, lower-cased, Latin digits.
QString normalizedQuery(const QString& query);

// The worth of a positive quantity at the default purchase price, in the
// converter's currency; 0 otherwise.
Decimal valueOf(JsonView product, const Decimal& quantity, CurrencyConverter& converter);
// The Persian unit label of the product, empty for none or "-".
QString unitOf(JsonView product);
// The unit name of a stored unit code, empty when it reads "-".
QString unitName(const QString& code);

// A quantity shown left to right in Persian digits, coloured by its sign
// unless a colour is given.
QWidget* quantityText(const Decimal& quantity, bool bold = false, std::optional<QColor> colour = {});
// A centred note: a large icon in the accent, a bold title, a muted text.
QWidget* emptyNote(char32_t icon, const QString& title, const QString& text);

// A transfer's date read as one number (Persian digits made Latin, every
// other character dropped); 0 when nothing is left.
std::int64_t dateKey(JsonView transfer);
// The transfers that are records, newest first (equal dates: higher "ID").
// Views into the list: they live no longer than it.
std::vector<JsonView> sortedTransfers(JsonView transfers);

// A scrolling area whose column takes the whole width up to `maxWidth`,
// centred beyond it.
PageKit::Column wideColumn(int maxWidth);

// Persian digits for showing.
QString persian(const QString& text);

} // namespace Inventory
