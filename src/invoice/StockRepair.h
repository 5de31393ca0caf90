// The products' stock movement entries brought back to the saved invoices
// when the books open. Editors write their rows' entries while the user
// edits; a program killed meanwhile leaves entries no saved invoice made, and
// stock must count only what saved invoices moved.
#pragma once

#include "container/Json.h"
#include "container/JsonTape.h"

#include <QString>
#include <cstdint>
#include <qcoro/qcorotask.h>
#include <set>
#include <utility>
#include <vector>

namespace StockRepair {

// One accounting mode's saved invoices.
struct SavedList {
    QString mode;
    JsonView invoices; // lives no longer than what it views
};

// Every product's entries of accounting invoices made equal to what the saved
// invoices ask for: entries of invoices not saved are removed, those of saved
// ones rebuilt (keeping their "updatedAt"). Invoices in `held` (open in an
// editor) are left alone. False when nothing changed.
bool reconcileSavedInvoices(Json& products, const std::vector<SavedList>& lists, const std::set<QString>& held,
                            std::int64_t now);
// The same without changing the list: each changed product's position and
// its rebuilt record. Safe on a pool thread over values nobody changes.
std::vector<std::pair<std::size_t, Json>> reconciledProducts(JsonView products, const std::vector<SavedList>& lists,
                                                             const std::set<QString>& held, std::int64_t now);

// The same over the open books, worked out on the pool and writing
// "ProductsList" once when anything changed; nothing unless the products and
// both invoice sections are open.
QCoro::Task<bool> reconcileOpenBooks();

} // namespace StockRepair
