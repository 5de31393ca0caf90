#include "products/ProductRecord.h"
#include "accounts/RecordReferences.h"

#include "core/AmountText.h"
#include "core/ControllerRegistry.h"
#include "core/Database.h"
#include "core/JsonFields.h"
#include "core/ProductHelpers.h"
#include "core/SharedBooks.h"
#include "core/Units.h"
#include "inventory/WarehouseService.h"
#include "platform/Clock.h"
#include "products/ProductList.h"

#include <map>
#include <memory>
#include <set>
#include <string>

namespace ProductRecord {
namespace {
using JsonFields::field;
using JsonFields::textOrEmpty;

double realOf(const Json& value) {
    return Database::quantityDec(value).toDouble();
}

Json* productIn(Json& products, const QString& tag) {
    if (tag.isEmpty() || !products.is_array()) return nullptr;
    const std::string wanted = tag.toStdString();
    for (Json& product : products)
        if (field(product, "Tag") == wanted) return &product;
    return nullptr;
}

Json& listIn(Json& product, const char* key) {
    Json& list = product[key];
    if (!list.is_array()) list = Json::array();
    return list;
}

bool isEntryOf(const Json& entry, const char* key, const std::string& value) {
    return field(entry, key) == value;
}

// Removes the entries of a list that match; true when any went.
template <typename Match> bool removeEntries(Json& list, Match match) {
    if (!list.is_array()) return false;
    Json kept = Json::array();
    bool removed = false;
    for (Json& entry : list) {
        if (match(entry))
            removed = true;
        else
            kept.push_back(std::move(entry));
    }
    list = std::move(kept);
    return removed;
}

Json formValue(const char* key, const Json& fields) {
    const Json& given = field(fields, key);
    const std::string name = key;
    if (name == "BaseStock" || name == "MinStock") return realOf(given);
    if (!given.is_null()) return given;
    if (name == "ID") return 0;
    if (name == "Type") return "product";
    if (name == "SalePrices" || name == "PurchasePrices" || name == "ImageUrls" || name == "CustomFields")
        return Json::array();
    if (name == "Unit") return field(fields, "Type") == "service" ? "NOUNIT" : "PCS";
    if (name == "TrackStock") return true;
    return "";
}

} // namespace

long long firstFreeId(JsonView products) {
    std::set<long long> used;
    if (products.is_array())
        for (JsonView p : products)
            if (p.is_object()) used.insert(ProductList::integerOf(p, "ID"));
    long long candidate = 1;
    while (used.count(candidate)) ++candidate;
    return candidate;
}

long long nextProductId(JsonView products) {
    if (!products.is_array() || products.empty()) return 1;
    long long largest = 0;
    bool first = true;
    for (JsonView p : products) {
        const long long id = ProductList::integerOf(p, "ID");
        if (first || id > largest) largest = id;
        first = false;
    }
    return largest + 1;
}

void storeStock(Json& product, const Decimal& base, bool writeBase) {
    if (writeBase) product["BaseStock"] = base.toDouble();
    product["Stock"] = (base + Database::exchangeNetDec(JsonFields::field(product, "Exchange"))).toDouble();
}

const std::vector<const char*>& formKeys() {
    static const std::vector<const char*> keys = {
        "ID",          "Type",       "Name",           "Code",      "Barcode",
        "Description", "SalePrices", "PurchasePrices", "BaseStock", "MinStock",
        "Unit",        "TrackStock", "CategoryTag",    "ImageUrls", "CustomFields"};
    return keys;
}

const FieldNames& formFieldNames() {
    static const FieldNames names = {
        {"ID", QStringLiteral("شناسه")},
        {"Type", QStringLiteral("نوع")},
        {"Name", QStringLiteral("نام کالا / خدمت")},
        {"Code", QStringLiteral("کد کالا")},
        {"Barcode", QStringLiteral("بارکد")},
        {"Description", QStringLiteral("توضیحات")},
        {"SalePrices", QStringLiteral("قیمت فروش")},
        {"PurchasePrices", QStringLiteral("قیمت خرید")},
        {"MinStock", QStringLiteral("حداقل موجودی")},
        {"Unit", QStringLiteral("واحد اندازه‌گیری")},
        {"TrackStock", QStringLiteral("ردیابی موجودی")},
        {"CategoryTag", QStringLiteral("دسته‌بندی")},
        {"ImageUrls", QStringLiteral("تصاویر")},
        {"CustomFields", QStringLiteral("مشخصات فنی")},
    };
    return names;
}

QString formCaption(std::string_view key) {
    for (const auto& [name, caption] : formFieldNames())
        if (name == key) return caption;
    return {};
}

Json newProduct(const QString& tag, std::int64_t now, const Json& fields) {
    Json record = Json::object();
    record["Tag"] = tag.toStdString();
    record["CreatedAt"] = now;
    for (const char* key : formKeys())
        record[key] = formValue(key, fields);
    record["Stock"] = record["BaseStock"];
    record["Exchange"] = Json::array();
    return record;
}

Json editedProduct(const Json& stored, const Json& fields, std::int64_t now) {
    Json record = stored.is_object() ? stored : Json::object();
    for (const char* key : formKeys())
        if (fields.is_object() && fields.contains(key)) record[key] = formValue(key, fields);
    const Decimal base = fields.is_object() && fields.contains("BaseStock")
                             ? Database::quantityDec(field(fields, "BaseStock"))
                             : Database::productBase(stored);
    storeStock(record, base, false);
    record["UpdatedAt"] = now;
    return record;
}

bool applyEdit(Json& products, const QString& tag, const Json& fields, std::int64_t now) {
    Json* product = productIn(products, tag);
    if (!product) return false;
    *product = editedProduct(*product, fields, now);
    return true;
}

bool removeProduct(Json& products, const QString& tag) {
    const std::string wanted = tag.toStdString();
    return removeEntries(products, [&](const Json& p) { return isEntryOf(p, "Tag", wanted); });
}

bool moveToCategory(Json& products, const QStringList& productTags, const QString& categoryTag) {
    bool changed = false;
    for (const QString& tag : productTags)
        if (Json* product = productIn(products, tag)) {
            (*product)["CategoryTag"] = categoryTag.toStdString();
            changed = true;
        }
    return changed;
}

bool syncStockEntry(Json& product, Json entry, std::int64_t now) {
    const bool tracks = Database::productTracksStock(product);
    const Decimal base = Database::productBase(product);
    if (!tracks && entry.is_object()) entry.erase("warehouse");
    const Json linked = field(entry, "linkedTag");
    Json& exchange = listIn(product, "Exchange");
    bool replaced = false;
    for (Json& existing : exchange)
        if (field(existing, "linkedTag") == linked) {
            existing = entry;
            replaced = true;
            break;
        }
    if (!replaced) exchange.push_back(std::move(entry));
    if (tracks) storeStock(product, base, true);
    product["UpdatedAt"] = now;
    return true;
}

bool syncStockExchange(Json& products, const QString& productTag, Json entry, std::int64_t now) {
    Json* product = productIn(products, productTag);
    if (!product) return false;
    return syncStockEntry(*product, std::move(entry), now);
}

bool syncStockExchanges(Json& products, const std::vector<std::pair<QString, Json>>& entries,
                        std::int64_t now) {
    if (!products.is_array() || entries.empty()) return false;
    std::map<std::string, Json*> byTag;
    for (const auto& [tag, entry] : entries)
        if (!tag.isEmpty()) byTag.emplace(tag.toStdString(), nullptr);
    std::size_t found = 0;
    for (Json& product : products) {
        const Json& tag = field(product, "Tag");
        if (!tag.is_string()) continue;
        const auto slot = byTag.find(tag.get_ref<const std::string&>());
        // The first product of a tag, as productIn finds it.
        if (slot == byTag.end() || slot->second) continue;
        slot->second = &product;
        if (++found == byTag.size()) break;
    }
    bool changed = false;
    for (const auto& [tag, entry] : entries) {
        const auto slot = tag.isEmpty() ? byTag.end() : byTag.find(tag.toStdString());
        if (slot != byTag.end() && slot->second)
            changed = syncStockEntry(*slot->second, entry, now) || changed;
    }
    return changed;
}

Json exchangeEntryFromFactorItem(const Json& invoice, const Json& item, const QString& mode,
                                 std::int64_t now) {
    auto text = [](const Json& record, const char* key) { return textOrEmpty(field(record, key)).toStdString(); };
    Json entry = Json::object();
    entry["linkedTag"] = text(item, "Tag");
    entry["invoiceTag"] = text(invoice, "Tag");
    const Json& id = field(invoice, "ID");
    entry["invoiceID"] = id.is_number() ? id : Json(0);
    entry["personName"] = text(invoice, "BuyerName");
    entry["personTag"] = text(invoice, "BuyerTag");
    entry["mode"] = mode.toStdString();
    entry["quantity"] = realOf(field(item, "Quantity"));
    const Json& rowWarehouse = field(item, "Warehouse");
    const Json& warehouse =
        textOrEmpty(rowWarehouse).trimmed().isEmpty() ? field(invoice, "Warehouse") : rowWarehouse;
    if (std::optional<QString> tag = WarehouseService::warehouseFieldFor(warehouse))
        entry["warehouse"] = tag->toStdString();
    entry["unit"] = text(item, "Unit");
    entry["price"] = realOf(field(item, "Price"));
    entry["totalPrice"] = realOf(field(item, "Total Price"));
    entry["discount"] = realOf(field(item, "Discount"));
    entry["finalPrice"] = realOf(field(item, "Final Price"));
    const Json& rowCurrency = field(item, "Currency");
    entry["currency"] = Database::normalizeMoneyUnit(textOrEmpty(rowCurrency).trimmed().isEmpty()
                                                         ? field(invoice, "FactorMoneyUnit")
                                                         : rowCurrency)
                            .toStdString();
    entry["note"] = text(item, "Note");
    const Json& edited = field(invoice, "EditDate");
    const Json& created = field(invoice, "CreateDate");
    entry["updatedAt"] = edited.is_number() ? edited : created.is_number() ? created : Json(now);
    return entry;
}

Json reconcileExchangeEntries(const Json& current, const Json& desired, const QString& invoiceTag) {
    const std::string tag = invoiceTag.toStdString();
    std::set<std::string> wanted;
    if (desired.is_array())
        for (const Json& entry : desired)
            wanted.insert(textOrEmpty(field(entry, "linkedTag")).toStdString());
    Json merged = Json::array();
    if (current.is_array())
        for (const Json& entry : current) {
            if (isEntryOf(entry, "invoiceTag", tag) &&
                !wanted.count(textOrEmpty(field(entry, "linkedTag")).toStdString()))
                continue;
            merged.push_back(entry);
        }
    if (desired.is_array())
        for (const Json& entry : desired) {
            const Json& linked = field(entry, "linkedTag");
            bool replaced = false;
            for (Json& kept : merged)
                if (field(kept, "linkedTag") == linked) {
                    Json replacement = entry;
                    const Json& oldMoment = field(kept, "updatedAt");
                    if (!oldMoment.is_null()) replacement["updatedAt"] = oldMoment;
                    kept = std::move(replacement);
                    replaced = true;
                    break;
                }
            if (!replaced) merged.push_back(entry);
        }
    return merged;
}

bool reconcileFactorExchanges(Json& products, const Json& invoice, const QString& tag, const QString& mode,
                              std::int64_t now) {
    if (tag.isEmpty() || !products.is_array()) return false;
    const std::string invoiceTag = tag.toStdString();
    std::map<std::string, Json> desired;
    const Json& items = field(invoice, "Items");
    if (items.is_array())
        for (const Json& item : items) {
            const QString productTag = textOrEmpty(field(item, "ProductTag"));
            if (productTag.isEmpty() || textOrEmpty(field(item, "Tag")).isEmpty()) continue;
            Json& list = desired[productTag.toStdString()];
            if (!list.is_array()) list = Json::array();
            list.push_back(exchangeEntryFromFactorItem(invoice, item, mode, now));
        }
    bool changed = false;
    for (Json& product : products) {
        const std::string productTag = textOrEmpty(field(product, "Tag")).toStdString();
        auto found = desired.find(productTag);
        Json wanted = found == desired.end() ? Json::array() : found->second;
        const Json& current = field(product, "Exchange");
        bool hasEntries = false;
        if (current.is_array())
            for (const Json& entry : current)
                hasEntries = hasEntries || isEntryOf(entry, "invoiceTag", invoiceTag);
        if (wanted.empty() && !hasEntries) continue;
        const bool tracks = Database::productTracksStock(product);
        if (!tracks)
            for (Json& entry : wanted)
                entry.erase("warehouse");
        Json merged = reconcileExchangeEntries(current, wanted, tag);
        // Compared as stored text (5 and 5.0 differ); a stray byte must not throw.
        const auto text = [](const Json& value) {
            return value.dump(-1, ' ', false, Json::error_handler_t::replace);
        };
        if (text(merged) == text(current.is_array() ? current : Json::array())) continue;
        const Decimal base = Database::productBase(product);
        product["Exchange"] = std::move(merged);
        if (tracks) storeStock(product, base, true);
        product["UpdatedAt"] = now;
        changed = true;
    }
    return changed;
}

namespace {
// Removes matching entries of one product, keeping "Stock" on its base.
template <typename Match> bool removeFrom(Json& product, Match match, std::int64_t now) {
    if (!product.is_object() || !field(product, "Exchange").is_array()) return false;
    const Decimal base = Database::productBase(product);
    if (!removeEntries(product["Exchange"], match)) return false;
    if (Database::productTracksStock(product)) storeStock(product, base, false);
    product["UpdatedAt"] = now;
    return true;
}
} // namespace

bool cleanExchangeForItem(Json& products, const QString& rowTag, const QString& productTag,
                          std::int64_t now) {
    if (rowTag.isEmpty()) return false;
    Json* product = productIn(products, productTag);
    if (!product) return false;
    const std::string row = rowTag.toStdString();
    return removeFrom(
        *product, [&](const Json& e) { return isEntryOf(e, "linkedTag", row); }, now);
}

bool removeInvoiceExchanges(Json& products, const QString& invoiceTag, std::int64_t now) {
    if (invoiceTag.isEmpty() || !products.is_array()) return false;
    const std::string tag = invoiceTag.toStdString();
    bool changed = false;
    for (Json& product : products)
        changed = removeFrom(
                      product, [&](const Json& e) { return isEntryOf(e, "invoiceTag", tag); }, now) ||
                  changed;
    return changed;
}

bool removeExchangeEntries(Json& products, const QString& productTag, const QStringList& linkedTags,
                           std::int64_t now) {
    Json* product = productIn(products, productTag);
    if (!product) return false;
    return removeFrom(
        *product, [&](const Json& e) { return linkedTags.contains(textOrEmpty(field(e, "linkedTag"))); }, now);
}

bool syncBuyerToExchanges(Json& products, const QString& invoiceTag, const QString& personName,
                          const QString& personTag, std::int64_t now) {
    if (invoiceTag.isEmpty() || !products.is_array()) return false;
    const std::string tag = invoiceTag.toStdString();
    bool changed = false;
    for (Json& product : products) {
        if (!product.is_object() || !field(product, "Exchange").is_array()) continue;
        bool touched = false;
        for (Json& entry : product["Exchange"])
            if (isEntryOf(entry, "invoiceTag", tag)) {
                entry["personName"] = personName.toStdString();
                entry["personTag"] = personTag.toStdString();
                entry["updatedAt"] = now;
                touched = true;
            }
        if (!touched) continue;
        product["UpdatedAt"] = now;
        changed = true;
    }
    return changed;
}

bool adjustProductBaseStock(Json& products, const QString& date, const QString& productTag,
                            const QString& reason, const QString& runTag, const Json& warehouse,
                            const Decimal& delta, std::int64_t now) {
    Json* product = productIn(products, productTag);
    if (!product || !Database::productTracksStock(*product)) return false;
    const Decimal base = Database::productBase(*product) + delta;
    Json entry = Json::object();
    entry["Delta"] = delta.toDouble();
    entry["Reason"] = reason.toStdString();
    entry["RefTag"] = runTag.toStdString();
    entry["Date"] = date.toStdString();
    entry["At"] = now;
    if (std::optional<QString> tag = WarehouseService::warehouseFieldFor(warehouse))
        entry["Warehouse"] = tag->toStdString();
    listIn(*product, "ProductionLog").push_back(std::move(entry));
    storeStock(*product, base, true);
    (*product)["UpdatedAt"] = now;
    return true;
}

bool reverseProductionStock(Json& products, const QString& runTag, std::int64_t now) {
    if (runTag.isEmpty() || !products.is_array()) return false;
    const std::string tag = runTag.toStdString();
    bool changed = false;
    for (Json& product : products) {
        const Json& log = field(product, "ProductionLog");
        if (!log.is_array()) continue;
        Decimal undone;
        bool found = false;
        for (const Json& entry : log)
            if (isEntryOf(entry, "RefTag", tag)) {
                undone = undone + Database::quantityDec(field(entry, "Delta"));
                found = true;
            }
        if (!found) continue;
        const Decimal base = Database::productBase(product) - undone;
        removeEntries(product["ProductionLog"], [&](const Json& e) { return isEntryOf(e, "RefTag", tag); });
        storeStock(product, base, true);
        product["UpdatedAt"] = now;
        changed = true;
    }
    return changed;
}

bool updateProductPurchasePrice(Json& products, const QString& currency, const QString& productTag,
                                double unitCost, std::int64_t now) {
    Json* product = productIn(products, productTag);
    if (!product || !Database::productTracksStock(*product)) return false;
    Json& prices = listIn(*product, "PurchasePrices");
    if (prices.empty()) {
        Json entry = Json::object();
        entry["Name"] = "بهای تمامشده";
        entry["Amount"] = unitCost;
        entry["Currency"] = currency.toStdString();
        entry["IsDefault"] = true;
        prices.push_back(std::move(entry));
    } else {
        Json* chosen = &prices.front();
        for (Json& entry : prices)
            if (field(entry, "IsDefault") == true) {
                chosen = &entry;
                break;
            }
        if (!chosen->is_object()) *chosen = Json::object();
        (*chosen)["Amount"] = unitCost;
        (*chosen)["Currency"] = currency.toStdString();
    }
    (*product)["UpdatedAt"] = now;
    return true;
}

QCoro::Task<std::optional<WriteOutcome>> changeProducts(std::function<bool(Json&)> change) {
    // No selection: the whole list is copied, off this thread.
    std::function<bool(JsonView)> wholeList;
    std::optional<WriteOutcome> outcome = co_await changeProducts(std::move(wholeList), std::move(change));
    co_return outcome;
}

QCoro::Task<std::optional<WriteOutcome>> changeProducts(std::function<bool(JsonView)> select,
                                                        std::function<bool(Json&)> change) {
    // A list of another kind is replaced.
    std::function<bool(Json&)> rule = [change = std::move(change)](Json& products) {
        if (!products.is_array()) products = Json::array();
        return change(products);
    };
    std::optional<WriteOutcome> outcome = co_await Database::productCTRL().change(
        QStringLiteral("ProductsList"), std::move(select), std::move(rule));
    co_return outcome;
}

namespace {
using TagSet = std::set<std::string, std::less<>>;

bool taggedIn(JsonView product, const TagSet& tags) {
    const JsonView tag = product["Tag"];
    return tag.is_string() && tags.count(tag.text()) > 0;
}
} // namespace

std::function<bool(JsonView)> productsTagged(const std::vector<QString>& tags) {
    TagSet wanted;
    for (const QString& tag : tags)
        if (!tag.isEmpty()) wanted.insert(tag.toStdString());
    return [wanted = std::move(wanted)](JsonView product) { return taggedIn(product, wanted); };
}

std::function<bool(JsonView)> productsOfInvoice(const Json& invoice, const QString& invoiceTag) {
    TagSet rows;
    const Json& items = field(invoice, "Items");
    if (items.is_array())
        for (const Json& item : items)
            if (const QString tag = textOrEmpty(field(item, "ProductTag")); !tag.isEmpty())
                rows.insert(tag.toStdString());
    return [rows = std::move(rows), invoice = invoiceTag.toStdString()](JsonView product) {
        if (taggedIn(product, rows)) return true;
        const JsonView exchange = product["Exchange"];
        if (!exchange.is_array()) return false;
        for (const JsonView entry : exchange) {
            const JsonView of = entry["invoiceTag"];
            if (of.is_string() && of.text() == invoice) return true;
        }
        return false;
    };
}

Json currentProducts(const std::vector<QString>& tags) {
    Json part = Json::array();
    if (!ControllerRegistry::has<ProductsController>()) return part;
    std::set<std::string, std::less<>> wanted;
    for (const QString& tag : tags)
        if (!tag.isEmpty()) wanted.insert(tag.toStdString());
    if (wanted.empty()) return part;
    ProductsController& controller = Database::productCTRL();
    const QString key = QStringLiteral("ProductsList");
    const JsonHold live = controller.view(key);
    if (live.is_array()) {
        std::set<std::string, std::less<>> taken;
        for (JsonView product : live) {
            const JsonView tag = field(product, "Tag");
            if (!tag.is_string() || !wanted.count(tag.text())) continue;
            if (taken.insert(std::string(tag.text())).second) part.push_back(product.toJson());
            if (taken.size() == wanted.size()) break;
        }
    }
    if (controller.queuedChanges(key) > 0) controller.applyQueued(key, part);
    return part;
}

std::optional<Json> currentProduct(const QString& tag) {
    if (!ControllerRegistry::has<ProductsController>()) return std::nullopt;
    ProductsController& controller = Database::productCTRL();
    const QString key = QStringLiteral("ProductsList");
    Json part = Json::array();
    if (std::optional<Json> live = Database::productByTagIn(controller.view(key), tag))
        part.push_back(std::move(*live));
    if (controller.queuedChanges(key) == 0) return part.empty() ? std::nullopt : std::optional<Json>(part[0]);
    controller.applyQueued(key, part);
    return Database::productByTagIn(part, tag);
}

QCoro::Task<WriteOutcome> saveNewProduct(Json record) {
    Added added = co_await addProduct(std::move(record));
    co_return added.outcome;
}

QCoro::Task<Added> addProduct(Json record) {
    Added added;
    const bool numbered = record.is_object() && record.contains("ID");
    added.id = numbered ? ProductList::integerOf(record, "ID") : 0;
    if (numbered) {
        std::set<long long> used;
        {
            const JsonHold products = Database::productCTRL().view(QStringLiteral("ProductsList"));
            if (products.is_array())
                for (const JsonView product : products)
                    if (product.is_object() && product.contains("ID")) used.insert(ProductList::integerOf(product, "ID"));
        }
        QCoro::Task<long long> claiming = SharedBooks::claimId(QStringLiteral("ProductsList"),
                                                               JsonFields::textOf(record, "Tag"), std::move(used), added.id);
        const long long id = co_await std::move(claiming);
        if (id != added.id) {
            added.movedFrom = added.id;
            added.id = id;
            record["ID"] = id;
        }
    }
    std::function<bool(Json&)> add = [record = std::move(record)](Json& products) {
        products.push_back(record);
        return true;
    };
    std::optional<WriteOutcome> outcome = co_await changeProducts(std::move(add));
    added.outcome = outcome.value_or(WriteOutcome::refused(WriteOutcome::notOpenText()));
    co_return added;
}

OpeningStock openingFromForm(const QString& loaded, const QString& typed) {
    if (AmountText::normalizeNumbers(typed.trimmed()) == AmountText::normalizeNumbers(loaded.trimmed()))
        return {OpeningStock::Kind::kept, Decimal()};
    return {OpeningStock::Kind::moved, DecimalMath::decOf(AmountText::parseAmount(typed.trimmed())) -
                                           DecimalMath::decOf(AmountText::parseAmount(loaded.trimmed()))};
}

Json fieldsWithOpening(Json fields, const Json& live, const OpeningStock& opening) {
    switch (opening.kind) {
    case OpeningStock::Kind::given:
        break;
    case OpeningStock::Kind::kept:
        fields.erase("BaseStock");
        break;
    case OpeningStock::Kind::moved:
        fields["BaseStock"] = (Database::productBase(live) + opening.change).toDouble();
        break;
    }
    return fields;
}

QCoro::Task<std::optional<WriteOutcome>> saveEditedProduct(QString tag, Json fields, OpeningStock opening) {
    const std::int64_t now = Clock::current().nowMillis();
    // Built before the call: GCC 12 mishandles a temporary closure's lifetime
    // as an argument of an awaited coroutine.
    std::function<bool(Json&)> change = [tag, fields, opening, now](Json& products) {
        if (opening.kind == OpeningStock::Kind::given) return applyEdit(products, tag, fields, now);
        const std::optional<Json> live = Database::productByTagIn(products, tag);
        if (!live) return false;
        return applyEdit(products, tag, fieldsWithOpening(fields, *live, opening), now);
    };
    std::optional<WriteOutcome> outcome = co_await changeProducts(std::move(change));
    co_return outcome;
}

QCoro::Task<std::optional<WriteOutcome>> deleteProduct(QString tag) {
    QStringList tags(tag);
    std::optional<WriteOutcome> outcome = co_await deleteProducts(std::move(tags));
    co_return outcome;
}

QCoro::Task<std::optional<WriteOutcome>> deleteProducts(QStringList tags) {
    // A product the books still use stays: its documents and stock would
    // point at nothing and past figures would change. Documents another
    // computer saved a moment ago count too.
    co_await SharedBooks::readOthersNow();
    if (const std::optional<QString> refusal = RecordReferences::productsRefusal(tags))
        co_return WriteOutcome::refused(*refusal);
    // Checked again when the rule's turn comes: a document saved meanwhile
    // holds the product as well.
    auto refused = std::make_shared<std::optional<QString>>();
    std::function<bool(Json&)> change = [tags, refused](Json& products) {
        *refused = RecordReferences::productsRefusal(tags);
        if (*refused) return false;
        bool changed = false;
        for (const QString& tag : tags) changed = removeProduct(products, tag) || changed;
        return changed;
    };
    std::optional<WriteOutcome> outcome = co_await changeProducts(std::move(change));
    if (*refused) co_return WriteOutcome::refused(**refused);
    co_return outcome;
}

} // namespace ProductRecord
