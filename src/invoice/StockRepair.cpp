#include "invoice/StockRepair.h"

#include "core/Database.h"
#include "core/JsonFields.h"
#include "core/Log.h"
#include "core/ProductHelpers.h"
#include "core/SharedBooks.h"
#include "invoice/InvoiceController.h"
#include "platform/Clock.h"
#include "products/ProductList.h"
#include "products/ProductRecord.h"
#include "storage/Background.h"
#include "storage/StorageService.h"

#include <QElapsedTimer>
#include <algorithm>
#include <map>
#include <optional>
#include <unordered_map>

namespace StockRepair {
namespace {
std::string textIn(JsonView record, const char* key) {
    return std::string(record[key].text());
}

// A saved row that moves a product, not yet made into its entry.
struct RowRef {
    JsonView invoice;
    JsonView item;
    const QString* mode;
};

// The invoice fields a row's entry is made from, as a small record of its
// own when the invoice is not held as a tree.
Json invoiceHead(JsonView invoice) {
    Json head = Json::object();
    for (const char* key : {"Tag", "ID", "BuyerName", "BuyerTag", "Warehouse", "FactorMoneyUnit", "EditDate", "CreateDate"})
        if (invoice.contains(key)) head[key] = invoice[key].toJson();
    return head;
}

Json entryOf(const RowRef& row, std::int64_t now) {
    const Json* invoice = row.invoice.tree();
    const Json* item = row.item.tree();
    if (invoice && item) return ProductRecord::exchangeEntryFromFactorItem(*invoice, *item, *row.mode, now);
    return ProductRecord::exchangeEntryFromFactorItem(invoiceHead(row.invoice), row.item.toJson(), *row.mode, now);
}
// invoice tag -> the rows of that invoice naming the product, in order
using RowsByInvoice = std::map<std::string, std::vector<RowRef>>;

// An entry's "linkedTag" as a key equal only for equal JSON values.
std::string linkKey(const Json& entry) {
    const Json& linked = JsonFields::field(entry, "linkedTag");
    return linked.is_string() ? "s" + linked.get<std::string>() : "j" + linked.dump();
}

// One product's entries made equal to its saved rows, invoice by invoice in
// tag order: an invoice's entries whose row is gone are dropped, each row's
// entry replaces the first entry linked to the same row (keeping its
// "updatedAt") or is added at the end. Linear in the entries, which a busy
// product has thousands of. Nothing when the entries come out unchanged.
std::optional<Json> reconciledProduct(JsonView product, const RowsByInvoice& rows,
                                      const std::set<std::string>& heldTags, std::int64_t now) {
    const JsonView stored = JsonFields::field(product, "Exchange");
    static const Json noEntries = Json::array();
    const JsonView current = stored.is_array() ? stored : JsonView(noEntries);
    std::set<std::string> invoiceTags;
    for (const JsonView entry : current)
        if (Database::exchangeSign(entry["mode"]) != 0) {
            const std::string tag = textIn(entry, "invoiceTag");
            if (!tag.empty() && !heldTags.count(tag)) invoiceTags.insert(tag);
        }
    for (const auto& [tag, refs] : rows)
        invoiceTags.insert(tag);
    if (invoiceTags.empty()) return std::nullopt;
    const bool tracks = Database::productTracksStock(product);

    // This product's entries only: a copy of its own to merge into.
    Json currentCopy = current.toJson();
    const auto text = [](const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); };
    const std::string currentText = text(currentCopy);
    std::vector<Json> merged(std::make_move_iterator(currentCopy.begin()), std::make_move_iterator(currentCopy.end()));
    std::vector<bool> alive(merged.size(), true);
    std::unordered_map<std::string, std::set<std::size_t>> byLink, byInvoice;
    for (std::size_t at = 0; at < merged.size(); ++at) {
        byLink[linkKey(merged[at])].insert(at);
        const Json& invoiceTag = JsonFields::field(merged[at], "invoiceTag");
        if (invoiceTag.is_string()) byInvoice[invoiceTag.get<std::string>()].insert(at);
    }
    const auto drop = [&](std::size_t at) {
        alive[at] = false;
        byLink[linkKey(merged[at])].erase(at);
        const Json& invoiceTag = JsonFields::field(merged[at], "invoiceTag");
        if (invoiceTag.is_string()) byInvoice[invoiceTag.get<std::string>()].erase(at);
    };
    for (const std::string& tag : invoiceTags) {
        std::vector<Json> fresh;
        if (const auto found = rows.find(tag); found != rows.end())
            for (const RowRef& row : found->second) {
                fresh.push_back(entryOf(row, now));
                if (!tracks) fresh.back().erase("warehouse");
            }
        std::set<std::string> wanted;
        for (const Json& entry : fresh)
            wanted.insert(JsonFields::textOrEmpty(JsonFields::field(entry, "linkedTag")).toStdString());
        const std::set<std::size_t> ofInvoice = byInvoice[tag];
        for (const std::size_t at : ofInvoice)
            if (!wanted.count(JsonFields::textOrEmpty(JsonFields::field(merged[at], "linkedTag")).toStdString()))
                drop(at);
        for (Json& entry : fresh) {
            const std::string key = linkKey(entry);
            const std::set<std::size_t>& linked = byLink[key];
            if (!linked.empty()) {
                const std::size_t at = *linked.begin();
                const Json oldMoment = JsonFields::field(merged[at], "updatedAt");
                drop(at);
                if (!oldMoment.is_null()) entry["updatedAt"] = oldMoment;
                merged[at] = std::move(entry);
                alive[at] = true;
                byLink[key].insert(at);
                byInvoice[tag].insert(at);
            } else {
                merged.push_back(std::move(entry));
                alive.push_back(true);
                byLink[key].insert(merged.size() - 1);
                byInvoice[tag].insert(merged.size() - 1);
            }
        }
    }
    Json result = Json::array();
    for (std::size_t at = 0; at < merged.size(); ++at)
        if (alive[at]) result.push_back(std::move(merged[at]));
    if (text(result) == currentText) return std::nullopt;
    Json fixed = product.toJson();
    const Decimal base = Database::productBase(fixed);
    fixed["Exchange"] = std::move(result);
    if (tracks) ProductRecord::storeStock(fixed, base, true);
    fixed["UpdatedAt"] = now;
    return fixed;
}
} // namespace

std::vector<std::pair<std::size_t, Json>> reconciledProducts(JsonView products, const std::vector<SavedList>& lists,
                                                             const std::set<QString>& held, std::int64_t now) {
    std::vector<std::pair<std::size_t, Json>> fixes;
    if (!products.is_array()) return fixes;
    std::set<std::string> heldTags;
    for (const QString& tag : held)
        heldTags.insert(tag.toStdString());
    // product tag -> invoice tag -> its saved rows
    std::unordered_map<std::string, RowsByInvoice> rows;
    for (const SavedList& list : lists) {
        if (!list.invoices.is_array()) continue;
        for (const JsonView invoice : list.invoices) {
            const std::string invoiceTag = textIn(invoice, "Tag");
            if (invoiceTag.empty() || heldTags.count(invoiceTag)) continue;
            const JsonView items = invoice["Items"];
            if (!items.is_array()) continue;
            for (const JsonView item : items) {
                const std::string productTag = textIn(item, "ProductTag");
                if (productTag.empty() || textIn(item, "Tag").empty()) continue;
                rows[productTag][invoiceTag].push_back({invoice, item, &list.mode});
            }
        }
    }
    // Products are independent of each other: they are worked out side by side.
    static const RowsByInvoice none;
    std::vector<std::optional<Json>> results(products.size());
    const std::size_t parts = std::min<std::size_t>(partsFor(4), std::max<std::size_t>(1, products.size() / 16));
    splitOverThreads(products.size(), parts, [&](std::size_t from, std::size_t to) {
        for (std::size_t at = from; at < to; ++at) {
            const JsonView product = products[at];
            if (!product.is_object()) continue;
            const auto found = rows.find(textIn(product, "Tag"));
            results[at] = reconciledProduct(product, found == rows.end() ? none : found->second, heldTags, now);
        }
    });
    for (std::size_t at = 0; at < results.size(); ++at)
        if (results[at]) fixes.emplace_back(at, std::move(*results[at]));
    return fixes;
}

namespace {
// Read-only books (the server gone) take no write: the repair is the
// program's own upkeep, so it is not tried there (a refused write would be
// told to the user as a change of theirs not saved) but runs again, quietly,
// once the books take writes.
bool repairWaitsForWrites() {
    if (!StorageService::refusesWrites(Database::productCTRL().store())) return false;
    static QMetaObject::Connection waiting;
    if (waiting) return true;
    StorageController& storage = StorageService::storageCTRL();
    waiting = QObject::connect(&storage, &StorageController::changed, &storage, [](const QString& field) {
        if (field != QLatin1String("viewer") || !Database::productCTRL().store() ||
            StorageService::refusesWrites(Database::productCTRL().store()))
            return;
        QObject::disconnect(waiting);
        waiting = {};
        Database::logInfo(QStringLiteral("Stock repair: the books take writes again"));
        reconcileOpenBooks();
    });
    return true;
}
} // namespace

bool reconcileSavedInvoices(Json& products, const std::vector<SavedList>& lists, const std::set<QString>& held,
                            std::int64_t now) {
    std::vector<std::pair<std::size_t, Json>> fixes = reconciledProducts(products, lists, held, now);
    for (auto& [at, product] : fixes)
        products[at] = std::move(product);
    return !fixes.empty();
}

namespace {
bool storesOpen() {
    return Database::productCTRL().store() && Database::sellCTRL().store() && Database::buyCTRL().store();
}

// The products and the saved invoice lists as they are now, and the products
// the repair rebuilds from them.
struct Worked {
    struct Fix {
        std::string tag;
        Json before, after;
    };
    struct Listed {
        QString mode;
        const DataController* books;
        QString key;
        JsonHold value;
    };
    JsonHold products;
    std::vector<Listed> lists;
    std::vector<Fix> fixes;

    // A value read again since it was taken: the fixes are worked out again.
    bool readSince() const {
        return Database::reloading() ||
               !products.sameValue(Database::productCTRL().view(QStringLiteral("ProductsList"))) ||
               std::any_of(lists.begin(), lists.end(),
                           [](const Listed& list) { return !list.value.sameValue(list.books->view(list.key)); });
    }
};

// A year of invoices against every product's entries takes hundreds of
// milliseconds: the comparison runs on the pool over the values as they are
// now, and only the products it rebuilt come back to this thread.
QCoro::Task<Worked> workOut() {
    Worked worked;
    worked.products = Database::productCTRL().view(QStringLiteral("ProductsList"));
    for (const char* mode : {"AccSell", "AccSellReturn", "AccBuy", "AccBuyReturn"}) {
        const QString name = QString::fromLatin1(mode);
        const DataController* books = name.startsWith(QLatin1String("AccSell"))
                                          ? static_cast<const DataController*>(&Database::sellCTRL())
                                          : &Database::buyCTRL();
        const QString key = name + QStringLiteral("FactorsList");
        worked.lists.push_back({name, books, key, books->view(key)});
    }
    std::function<std::vector<Worked::Fix>()> work = [products = worked.products, lists = worked.lists,
                                                      held = InvoiceController::openInvoiceTags(),
                                                      now = Clock::current().nowMillis()] {
        std::vector<Worked::Fix> fixes;
        if (!products.is_array()) return fixes;
        std::vector<SavedList> saved;
        for (const Worked::Listed& list : lists)
            saved.push_back({list.mode, list.value});
        for (auto& [at, product] : reconciledProducts(products, saved, held, now)) {
            const JsonView before = products[at];
            fixes.push_back({textIn(before, "Tag"), before.toJson(), std::move(product)});
        }
        return fixes;
    };
    QElapsedTimer took;
    took.start();
    worked.fixes = co_await runInBackground(std::move(work));
    Database::logInfo(QStringLiteral("Stock repair: %1 products rebuilt, checked in %2 ms")
                          .arg(worked.fixes.size())
                          .arg(took.elapsed()));
    co_return worked;
}
} // namespace

QCoro::Task<bool> reconcileOpenBooks() {
    if (!storesOpen()) co_return false;
    if (repairWaitsForWrites()) {
        Database::logInfo(QStringLiteral("Stock repair: waits until the books take writes"));
        co_return false;
    }
    // On books shared on a server, another computer's save may be half read
    // here (its products, not yet its invoices), which would look like stock
    // to repair. The repair's write carries the versions it was worked out
    // from: when another computer saved in between, nothing is written, and
    // what others saved is read and the repair worked out again. A few
    // rounds settle it.
    constexpr int kRounds = 3;
    for (int round = 0; round < kRounds; ++round) {
        if (round > 0) co_await SharedBooks::readOthersNow();
        if (!storesOpen()) co_return false;
        Worked worked = co_await workOut();
        if (worked.fixes.empty()) co_return true;
        if (!storesOpen()) co_return false;
        // Read-only mode may have begun while the comparison ran.
        if (repairWaitsForWrites()) co_return false;
        if (worked.readSince()) continue;
        // A product someone changed meanwhile keeps that change; the next
        // opening looks at it again.
        std::function<bool(Json&)> change = [fixes = std::move(worked.fixes)](Json& list) mutable {
            if (!list.is_array()) return false;
            std::map<std::string, Worked::Fix*> byTag;
            for (Worked::Fix& fix : fixes)
                if (!fix.tag.empty()) byTag[fix.tag] = &fix;
            bool changed = false;
            for (Json& product : list) {
                const auto found = byTag.find(textIn(product, "Tag"));
                if (found == byTag.end() || product != found->second->before) continue;
                product = std::move(found->second->after);
                byTag.erase(found);
                changed = true;
            }
            return changed;
        };
        const QString written = Database::productCTRL().section();
        std::shared_ptr<PostgresBackend::ReadGuard> guard;
        if (auto server = std::dynamic_pointer_cast<PostgresBackend>(StorageService::storageCTRL().backend))
            guard = server->guardReads(written, {written, Database::sellCTRL().section(), Database::buyCTRL().section()});
        const std::optional<WriteOutcome> outcome = co_await ProductRecord::changeProducts(std::move(change));
        if (!guard || !guard->moved) co_return outcome.has_value();
        Database::logInfo(QStringLiteral("Stock repair: another computer saved while it was worked out; checked again"));
        // Nothing was written: the products are read back as stored.
        std::set<QString> again;
        again.insert(written);
        co_await Database::readNow(std::move(again));
    }
    co_return false;
}

} // namespace StockRepair
