// src/products/ holds product records and every writer's rule over them
// (ProductRecord, changeProducts; the product form saves an edit through
// saveEditedProduct, its opening stock moved on the live base by
// openingFromForm), the catalogue helpers and categories (ProductList), a
// product's movement history and its audit (ExchangeHistory); one base of a
// record for every stock reader and writer is Database::productBase in core.
//
// What the product pages share: small questions asked of one product record,
// the product colours, the categories map and its operations, and writing the
// products list. No widgets: the pages draw what these give.
#pragma once

#include "container/Json.h"
#include "container/JsonTape.h"
#include "storage/WriteOutcome.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <qcoro/qcorotask.h>
#include <utility>
#include <vector>

namespace ProductList {

// --- One product -----------------------------------------------------------

// A whole figure of the record (its ID, its times); a real one is cut to its
// whole part, anything else is 0.
long long integerOf(JsonView record, const char* key);

bool _isService(JsonView product);
double _stock(JsonView product);
bool _isLowStock(JsonView product);
// Persian name of the unit, trimmed; empty for an unknown code.
QString _unitName(JsonView product);
struct SalePrice {
    double amount = 0;
    QString currency;
    friend bool operator==(const SalePrice&, const SalePrice&) = default;
};
// The default sale price; nothing when there is none or it is 0.
std::optional<SalePrice> _defaultSalePrice(JsonView product);
QString productCategoryName(JsonView product, JsonView categories);
QString productCategoryName(JsonView product);
// "?" for a blank name; the first two UTF-16 code units of a single word;
// else the first unit of the first and of the last word.
QString productInitials(const QString& name);

// --- The catalogue's filters -------------------------------------------------

// The filters and order the catalogue shows the products in.
struct ProductFilters {
    QString type = QStringLiteral("all");
    QString category = QStringLiteral("All");
    QString query;
    QString sortKey = QStringLiteral("id");
    bool ascending = true;
};
// The products that pass the filters, in their order: the query is matched
// against name, code and barcode with digits of every script alike. Views
// into the list: they live no longer than it.
std::vector<JsonView> filteredProducts(JsonView products, const ProductFilters& filters);

// --- Colours (0xAARRGGBB) ----------------------------------------------------

const std::array<std::uint32_t, 16>& avatarPalette();
inline constexpr std::uint32_t avatarGrey = 0xFF9C9C9C;
// By the first UTF-16 code unit of the name; grey for an empty name.
std::uint32_t avatarColor(const QString& name);

struct Tone {
    std::uint32_t light;
    std::uint32_t dark;
    std::uint32_t of(bool darkMode) const { return darkMode ? dark : light; }
};
inline constexpr Tone productsTone{0xFF604E94, 0xFFC4B8E8};
inline constexpr Tone purchaseTone{0xFF1E6FA8, 0xFF8CC4F0};
inline constexpr Tone saleTone{0xFFB23A48, 0xFFF28B96};

// --- Writing -----------------------------------------------------------------

// Writes the whole list under "ProductsList"; with no open books it stays in
// memory and the outcome says it was not stored. Replaces whatever landed
// since the caller read it: writers of records go through
// ProductRecord::changeProducts, whose queued rules run on it afterwards.
QCoro::Task<WriteOutcome> _saveProducts(Json products);
QCoro::Task<WriteOutcome> _saveCategories(Json categories);

// --- Categories ----------------------------------------------------------------

using Category = std::pair<QString, Json>;
// The entries of the map in key order, without "All".
std::vector<Category> _categories(const Json& categories);
std::vector<Category> _categories();
// Number of products in a category.
int _members(JsonView products, const QString& tag);

// A map of these categories in this order, each "Order" its place.
Json categoriesInOrder(const std::vector<Category>& categories);
// A chips-bar reorder ("All" holds place 0); nothing when nothing moves.
std::optional<Json> chipsReordered(const Json& categories, int oldIndex, int newIndex);
// A reorder in the categories manager's list.
Json managerReordered(const Json& categories, int oldIndex, int newIndex);

struct AddedCategory {
    QString tag;
    WriteOutcome outcome;
};
// Nothing for a blank name, or a name taken (a warning toast says so).
QCoro::Task<std::optional<AddedCategory>> addProductCategory(QString name);
QCoro::Task<std::optional<WriteOutcome>> _reorderCategories(int oldIndex, int newIndex);
QCoro::Task<std::optional<WriteOutcome>> reorderCategoriesInManager(int oldIndex, int newIndex);
// Nothing when the new name is blank or unchanged.
QCoro::Task<std::optional<WriteOutcome>> renameCategory(QString tag, QString currentName, QString newName);
// Its products lose the category first, then the map loses it. A refused
// products write leaves the map as it was.
QCoro::Task<WriteOutcome> deleteCategory(QString tag);

} // namespace ProductList
