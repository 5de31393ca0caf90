#include "products/ProductList.h"

#include "core/AmountText.h"
#include "core/Database.h"
#include "core/JsonFields.h"
#include "core/ProductHelpers.h"
#include "core/SortKeys.h"
#include "core/Tags.h"
#include "core/Units.h"
#include "products/ProductRecord.h"

#include <QRegularExpression>
#include <algorithm>
#include <functional>

namespace ProductList {
namespace {
using JsonFields::field;
using JsonFields::textOrEmpty;

const QString kAll = QStringLiteral("All");

} // namespace

long long integerOf(JsonView record, const char* key) {
    if (!record.is_object() || !record.contains(key)) return 0;
    const JsonView v = record[key];
    if (v.is_number_integer()) return v.get<std::int64_t>();
    if (v.is_number()) return static_cast<long long>(v.get<double>());
    return 0;
}

bool _isService(JsonView product) {
    return field(product, "Type") == "service";
}

double _stock(JsonView product) {
    return Database::quantityDec(field(product, "Stock")).toDouble();
}

bool _isLowStock(JsonView product) {
    if (!Database::productTracksStock(product)) return false;
    const Decimal minimum = Database::quantityDec(field(product, "MinStock"));
    return minimum > Decimal() && Database::quantityDec(field(product, "Stock")) <= minimum;
}

QString _unitName(JsonView product) {
    const JsonView unit = field(product, "Unit");
    const QString code = unit.is_null()
                             ? (_isService(product) ? QStringLiteral("NOUNIT") : QStringLiteral("PCS"))
                             : textOrEmpty(unit);
    const Json& units = Database::theUnits();
    auto found = units.find(code.toStdString());
    if (found == units.end()) return QString();
    return textOrEmpty(field(*found, "NamePr")).trimmed();
}

std::optional<SalePrice> _defaultSalePrice(JsonView product) {
    const JsonView prices = field(product, "SalePrices");
    if (!prices.is_array()) return std::nullopt;
    std::optional<JsonView> chosen;
    for (JsonView entry : prices) {
        if (!entry.is_object()) continue;
        if (!chosen) chosen = entry;
        const JsonView isDefault = field(entry, "IsDefault");
        if (isDefault.is_boolean() && isDefault.get<bool>()) {
            chosen = entry;
            break;
        }
    }
    if (!chosen) return std::nullopt;
    const double amount = Database::quantityDec(field(*chosen, "Amount")).toDouble();
    if (amount == 0) return std::nullopt;
    const JsonView currency = field(*chosen, "Currency");
    return SalePrice{amount, currency.is_null() ? QStringLiteral("IRT") : textOrEmpty(currency)};
}

QString productCategoryName(JsonView product, JsonView categories) {
    const QString tag = textOrEmpty(field(product, "CategoryTag"));
    if (tag.isEmpty() || tag == kAll) return QString();
    return textOrEmpty(field(field(categories, tag.toStdString().c_str()), "Name"));
}

QString productCategoryName(JsonView product) {
    return productCategoryName(product, Database::productCTRL().get(QStringLiteral("ProductCategories")));
}

QString productInitials(const QString& name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) return QStringLiteral("?");
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList words = trimmed.split(blanks, Qt::SkipEmptyParts);
    if (words.size() == 1) return words.front().left(2);
    return words.front().left(1) + words.back().left(1);
}

std::vector<JsonView> filteredProducts(JsonView products, const ProductFilters& filters) {
    std::vector<JsonView> result;
    if (!products.is_array()) return result;
    const QString query = AmountText::searchKey(filters.query.trimmed());
    for (JsonView p : products) {
        if (!p.is_object()) continue;
        const QString type = JsonFields::textOf(p, "Type").isEmpty() ? QStringLiteral("product") : JsonFields::textOf(p, "Type");
        if (filters.type != QStringLiteral("all") && type != filters.type) continue;
        if (filters.category != kAll && JsonFields::textOf(p, "CategoryTag") != filters.category) continue;
        if (!query.isEmpty() && !AmountText::searchKey(JsonFields::textOf(p, "Name")).contains(query) &&
            !AmountText::searchKey(JsonFields::textOf(p, "Code")).contains(query) &&
            !AmountText::searchKey(JsonFields::textOf(p, "Barcode")).contains(query))
            continue;
        result.push_back(p);
    }
    const QString key = filters.sortKey;
    const bool ascending = filters.ascending;
    // Each key made once per product (a price is read from its list), not at
    // every comparison.
    const auto sortBy = [&result, ascending](auto keyOf) {
        SortKeys::stableSortBy(result, keyOf, [ascending](const auto& a, const auto& b) { return ascending ? a < b : b < a; });
    };
    if (key == QStringLiteral("id")) {
        sortBy([](JsonView p) { return integerOf(p, "ID"); });
    } else if (key == QStringLiteral("price")) {
        sortBy([](JsonView p) {
            const auto price = _defaultSalePrice(p);
            return price ? price->amount : 0.0;
        });
    } else if (key == QStringLiteral("stock")) {
        sortBy([](JsonView p) { return _stock(p); });
    } else if (key == QStringLiteral("recent")) {
        sortBy([](JsonView p) { return p.contains("UpdatedAt") ? integerOf(p, "UpdatedAt") : integerOf(p, "CreatedAt"); });
    } else {
        sortBy([](JsonView p) { return JsonFields::textOf(p, "Name").toLower(); });
    }
    return result;
}

const std::array<std::uint32_t, 16>& avatarPalette() {
    static const std::array<std::uint32_t, 16> palette = {
        0xFF2A416A, 0xFF1699BA, 0xFF305955, 0xFF258786, 0xFFCA7558, 0xFFF07075, 0xFF907CCA, 0xFF604E94,
        0xFFDC9E2B, 0xFFD28A58, 0xFFA86034, 0xFFA07C60, 0xFF5C483C, 0xFF74A854, 0xFF42702C, 0xFF454545};
    return palette;
}

std::uint32_t avatarColor(const QString& name) {
    if (name.isEmpty()) return avatarGrey;
    return avatarPalette()[name.at(0).unicode() % 16];
}

QCoro::Task<WriteOutcome> _saveProducts(Json products) {
    WriteOutcome outcome =
        co_await Database::productCTRL().write(QStringLiteral("ProductsList"), std::move(products));
    co_return outcome;
}

QCoro::Task<WriteOutcome> _saveCategories(Json categories) {
    WriteOutcome outcome =
        co_await Database::productCTRL().write(QStringLiteral("ProductCategories"), std::move(categories));
    co_return outcome;
}

std::vector<Category> _categories(const Json& categories) {
    std::vector<Category> entries;
    if (!categories.is_object()) return entries;
    for (auto it = categories.begin(); it != categories.end(); ++it)
        if (it.key() != "All") entries.emplace_back(QString::fromStdString(it.key()), it.value());
    return entries;
}

std::vector<Category> _categories() {
    return _categories(Database::productCTRL().get(QStringLiteral("ProductCategories")));
}

int _members(JsonView products, const QString& tag) {
    if (!products.is_array()) return 0;
    const std::string wanted = tag.toStdString();
    int count = 0;
    for (JsonView product : products)
        if (textOrEmpty(field(product, "CategoryTag")).toStdString() == wanted) ++count;
    return count;
}

Json categoriesInOrder(const std::vector<Category>& categories) {
    Json map = Json::object();
    int place = 0;
    for (const auto& [tag, record] : categories) {
        Json copy = record.is_object() ? record : Json::object();
        copy["Order"] = place++;
        map[tag.toStdString()] = std::move(copy);
    }
    return map;
}

std::optional<Json> chipsReordered(const Json& categories, int oldIndex, int newIndex) {
    if (oldIndex <= 0 || newIndex <= 0) return std::nullopt;
    std::vector<Category> entries = _categories(categories);
    if (std::size_t(oldIndex - 1) >= entries.size()) return std::nullopt;
    Category moved = std::move(entries[std::size_t(oldIndex - 1)]);
    entries.erase(entries.begin() + (oldIndex - 1));
    const int place = std::clamp(newIndex - 1, 0, int(entries.size()));
    entries.insert(entries.begin() + place, std::move(moved));
    return categoriesInOrder(entries);
}

Json managerReordered(const Json& categories, int oldIndex, int newIndex) {
    std::vector<Category> entries = _categories(categories);
    if (oldIndex >= 0 && std::size_t(oldIndex) < entries.size()) {
        Category moved = std::move(entries[std::size_t(oldIndex)]);
        entries.erase(entries.begin() + oldIndex);
        const int place = std::clamp(newIndex, 0, int(entries.size()));
        entries.insert(entries.begin() + place, std::move(moved));
    }
    return categoriesInOrder(entries);
}

QCoro::Task<std::optional<AddedCategory>> addProductCategory(QString name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) co_return std::nullopt;
    const Json& stored = Database::productCTRL().get(QStringLiteral("ProductCategories"));
    const std::vector<Category> existing = _categories(stored);
    for (const auto& [tag, record] : existing)
        if (textOrEmpty(field(record, "Name")) == trimmed) {
            if (const auto& toast = Database::hooks().warningToast)
                toast(QStringLiteral("تکراری"),
                      QStringLiteral("دستهبندی «") + trimmed + QStringLiteral("» از قبل وجود دارد"), 3000);
            co_return std::nullopt;
        }
    const QString tag = Database::generateTag(TagPrefix::group, 3);
    Json map = stored.is_object() ? stored : Json::object();
    Json record = Json::object();
    record["Name"] = trimmed.toStdString();
    record["Key"] = tag.toStdString();
    record["Order"] = int(existing.size());
    map[tag.toStdString()] = std::move(record);
    WriteOutcome outcome = co_await _saveCategories(std::move(map));
    std::optional<AddedCategory> added = AddedCategory{tag, outcome};
    co_return added;
}

QCoro::Task<std::optional<WriteOutcome>> _reorderCategories(int oldIndex, int newIndex) {
    std::optional<Json> map =
        chipsReordered(Database::productCTRL().get(QStringLiteral("ProductCategories")), oldIndex, newIndex);
    if (!map) co_return std::nullopt;
    WriteOutcome outcome = co_await _saveCategories(std::move(*map));
    std::optional<WriteOutcome> result = outcome;
    co_return result;
}

QCoro::Task<std::optional<WriteOutcome>> reorderCategoriesInManager(int oldIndex, int newIndex) {
    Json map = managerReordered(Database::productCTRL().get(QStringLiteral("ProductCategories")), oldIndex,
                                newIndex);
    WriteOutcome outcome = co_await _saveCategories(std::move(map));
    std::optional<WriteOutcome> result = outcome;
    co_return result;
}

QCoro::Task<std::optional<WriteOutcome>> renameCategory(QString tag, QString currentName, QString newName) {
    const QString name = newName.trimmed();
    if (name.isEmpty() || name == currentName) co_return std::nullopt;
    const Json& stored = Database::productCTRL().get(QStringLiteral("ProductCategories"));
    const std::string key = tag.toStdString();
    if (!stored.is_object() || !stored.contains(key)) co_return std::nullopt;
    Json map = stored;
    if (!map[key].is_object()) map[key] = Json::object();
    map[key]["Name"] = name.toStdString();
    WriteOutcome outcome = co_await _saveCategories(std::move(map));
    std::optional<WriteOutcome> result = outcome;
    co_return result;
}

QCoro::Task<WriteOutcome> deleteCategory(QString tag) {
    ProductsController& controller = Database::productCTRL();
    const std::string key = tag.toStdString();
    std::function<bool(Json&)> leave = [key](Json& products) {
        bool moved = false;
        for (Json& product : products)
            if (product.is_object() && textOrEmpty(field(product, "CategoryTag")).toStdString() == key) {
                product["CategoryTag"] = "";
                moved = true;
            }
        return moved;
    };
    const std::optional<WriteOutcome> moved = co_await ProductRecord::changeProducts(std::move(leave));
    const WriteOutcome productsOutcome = moved.value_or(WriteOutcome::stored());
    // Refused by open books (read only): the products kept their category,
    // so the category stays too.
    if (productsOutcome.status == WriteOutcome::Status::refused && controller.store())
        co_return productsOutcome;
    const Json& stored = controller.get(QStringLiteral("ProductCategories"));
    Json map = stored.is_object() ? stored : Json::object();
    map.erase(key);
    WriteOutcome outcome = co_await _saveCategories(std::move(map));
    if (!productsOutcome.isStored()) co_return productsOutcome;
    co_return outcome;
}

} // namespace ProductList
