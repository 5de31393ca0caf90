#include "inventory/KeptStockIndex.h"

#include "core/JsonFields.h"
#include "core/ProductHelpers.h"
#include "inventory/StockSums.h"
#include "platform/ThreadParts.h"

#include <deque>
#include <set>
#include <string_view>

namespace {
using JsonFields::field;
using JsonFields::textOrEmpty;

// Equal as stored: the same kind and value, so equal numbers give equal decimals.
bool same(const Json& a, JsonView b) {
    if (const Json* tree = b.tree()) return a.type() == tree->type() && a == *tree;
    return a.type() == b.type() && b == a;
}

// The products of a list by tag, the last record of a tag winning as in a
// fresh index; tags are viewed in place, so finding them copies nothing.
struct Latest {
    std::unordered_map<std::string_view, JsonView> byTag;
    std::deque<std::string> owned; // tags stored as something other than text
};

Latest latestByTag(const std::vector<JsonView>& products) {
    Latest latest;
    latest.byTag.reserve(products.size());
    for (JsonView product : products) {
        const JsonView tag = field(product, "Tag");
        std::string_view key;
        if (tag.is_string()) {
            key = tag.text();
        } else {
            latest.owned.push_back(textOrEmpty(tag).toStdString());
            key = latest.owned.back();
        }
        latest.byTag[key] = product;
    }
    return latest;
}

// Entries lie scattered over the heap, two pointers deep: the walk waits on
// memory, so the records a few steps ahead are asked for early.
void prefetchAhead(const Json& list, std::size_t i, std::size_t size) {
    if (i + 8 < size)
        if (const Json::object_t* far = list[i + 8].get_ptr<const Json::object_t*>()) __builtin_prefetch(far);
    if (i + 4 < size)
        if (const Json::object_t* near = list[i + 4].get_ptr<const Json::object_t*>()) {
            // An entry's first eight keys (up to "warehouse") span six lines.
            const char* pairs = reinterpret_cast<const char*>(near->data());
            for (int line = 0; line < 6; ++line)
                __builtin_prefetch(pairs + 64 * line);
        }
    // The texts of "mode" and "warehouse", where the invoice writer puts them.
    if (i + 2 < size)
        if (const Json::object_t* close = list[i + 2].get_ptr<const Json::object_t*>())
            for (std::size_t at : {std::size_t(5), std::size_t(7)})
                if (at < close->size())
                    if (const std::string* text = close->data()[at].second.get_ptr<const std::string*>())
                        __builtin_prefetch(text);
}

std::vector<JsonView> keptRecordsOf(JsonView list) {
    std::vector<JsonView> records;
    if (!list.is_array()) return records;
    records.reserve(list.size());
    for (JsonView record : list)
        records.push_back(record);
    return records;
}

} // namespace

KeptStockIndex::Sources KeptStockIndex::sourcesOf(JsonView product) {
    Sources sources{field(product, "BaseStock").toJson(), field(product, "Stock").toJson(), {}, {}};
    const JsonView log = field(product, "ProductionLog");
    if (log.is_array())
        for (JsonView entry : log)
            sources.log.push_back({field(entry, "Delta").toJson(), field(entry, "Warehouse").toJson()});
    const JsonView exchange = field(product, "Exchange");
    if (exchange.is_array())
        for (JsonView entry : exchange)
            if (const int sign = Database::exchangeSign(field(entry, "mode")))
                sources.exchange.push_back(
                    {sign, warehouseId(field(entry, "warehouse")), field(entry, "quantity").toJson()});
    return sources;
}

int KeptStockIndex::warehouseId(JsonView value) {
    for (std::size_t i = 0; i < m_warehouses.size(); ++i)
        if (same(m_warehouses[i], value)) return int(i);
    m_warehouses.push_back(value.toJson());
    return int(m_warehouses.size() - 1);
}

bool KeptStockIndex::sameSources(const Sources& kept, JsonView product) const {
    if (!same(kept.base, field(product, "BaseStock")) || !same(kept.stock, field(product, "Stock")))
        return false;
    const JsonView log = field(product, "ProductionLog");
    const std::size_t logSize = log.is_array() ? log.size() : 0;
    if (logSize != kept.log.size()) return false;
    if (logSize > 0) {
        std::size_t i = 0;
        for (JsonView entry : log) {
            const WarehouseService::EntryFields fields = WarehouseService::productionFields(entry);
            if (!same(kept.log[i].delta, fields.quantity) || !same(kept.log[i].warehouse, fields.warehouse))
                return false;
            ++i;
        }
    }
    const JsonView exchange = field(product, "Exchange");
    std::size_t next = 0;
    if (exchange.is_array()) {
        // Children are walked in order: on a compact list that is the cheap way.
        const Json* tree = exchange.tree();
        const std::size_t size = tree ? tree->size() : 0;
        std::size_t i = 0;
        for (JsonView entry : exchange) {
            if (tree) prefetchAhead(*tree, i, size);
            ++i;
            const WarehouseService::EntryFields fields = WarehouseService::exchangeFields(entry);
            const int sign = Database::exchangeSign(fields.mode);
            if (sign == 0) continue;
            if (next == kept.exchange.size()) return false;
            const Entry& k = kept.exchange[next++];
            if (k.sign != sign || !same(k.quantity, fields.quantity) ||
                !same(m_warehouses[std::size_t(k.warehouse)], fields.warehouse))
                return false;
        }
    }
    return next == kept.exchange.size();
}

KeptStockIndex::Transfer KeptStockIndex::transferOf(JsonView transfer) {
    Transfer kept{field(transfer, "FromTag").toJson(), field(transfer, "ToTag").toJson(), {}};
    const JsonView items = field(transfer, "Items");
    if (items.is_array())
        for (JsonView item : items)
            kept.items.push_back({field(item, "ProductTag").toJson(), field(item, "Quantity").toJson()});
    return kept;
}

bool KeptStockIndex::sameTransfer(const Transfer& kept, JsonView transfer) {
    if (!same(kept.from, field(transfer, "FromTag")) || !same(kept.to, field(transfer, "ToTag")))
        return false;
    const JsonView items = field(transfer, "Items");
    const std::size_t size = items.is_array() ? items.size() : 0;
    if (size != kept.items.size()) return false;
    if (size == 0) return true;
    std::size_t i = 0;
    for (JsonView item : items) {
        if (!same(kept.items[i].product, field(item, "ProductTag")) ||
            !same(kept.items[i].quantity, field(item, "Quantity")))
            return false;
        ++i;
    }
    return true;
}

void KeptStockIndex::addProductsOf(const Transfer& transfer, std::vector<QString>& tags) {
    for (const TransferItem& item : transfer.items)
        tags.push_back(textOrEmpty(item.product));
}

void KeptStockIndex::recompute(const QString& tag, JsonView product) {
    m_sources[tag.toStdString()] = sourcesOf(product);
    auto moves = m_moves.find(tag);
    m_index[tag] =
        WarehouseService::_sumByWarehouse(product, moves == m_moves.end() ? nullptr : &moves->second);
}

void KeptStockIndex::rebuild(JsonView products, JsonView transfers) {
    rebuildRecords(keptRecordsOf(products), transfers);
}

void KeptStockIndex::rebuildRecords(const std::vector<JsonView>& products, JsonView transfers) {
    m_index.clear();
    m_sources.clear();
    m_transfers.clear();
    m_warehouses.clear();
    if (transfers.is_array())
        for (JsonView transfer : transfers)
            m_transfers.push_back(transferOf(transfer));
    m_moves = WarehouseService::_transferSumMoves(transfers);
    const Latest latest = latestByTag(products);
    for (const auto& [key, product] : latest.byTag)
        if (Database::productTracksStock(product))
            recompute(QString::fromUtf8(key.data(), qsizetype(key.size())), product);
}

std::vector<QString> KeptStockIndex::update(JsonView products, JsonView transfers) {
    return updateRecords(keptRecordsOf(products), transfers);
}

std::vector<QString> KeptStockIndex::updateRecords(const std::vector<JsonView>& products, JsonView transfers) {
    // Transfers: the stretch between the unchanged start and the unchanged end
    // of the list is what changed; its products' moves are collected again.
    const std::size_t newSize = transfers.is_array() ? transfers.size() : 0;
    const std::size_t oldSize = m_transfers.size();
    std::size_t prefix = 0;
    while (prefix < oldSize && prefix < newSize && sameTransfer(m_transfers[prefix], transfers[prefix]))
        ++prefix;
    std::size_t suffix = 0;
    while (suffix < oldSize - prefix && suffix < newSize - prefix &&
           sameTransfer(m_transfers[oldSize - 1 - suffix], transfers[newSize - 1 - suffix]))
        ++suffix;
    std::vector<QString> touchedTags;
    for (std::size_t i = prefix; i < oldSize - suffix; ++i)
        addProductsOf(m_transfers[i], touchedTags);
    std::vector<Transfer> middle;
    for (std::size_t i = prefix; i < newSize - suffix; ++i) {
        middle.push_back(transferOf(transfers[i]));
        addProductsOf(middle.back(), touchedTags);
    }
    m_transfers.erase(m_transfers.begin() + std::ptrdiff_t(prefix),
                      m_transfers.begin() + std::ptrdiff_t(oldSize - suffix));
    m_transfers.insert(m_transfers.begin() + std::ptrdiff_t(prefix), std::make_move_iterator(middle.begin()),
                       std::make_move_iterator(middle.end()));
    const std::set<QString> touched(touchedTags.begin(), touchedTags.end());
    if (!touched.empty()) {
        WarehouseService::TransferMoves moves = WarehouseService::_transferSumMoves(transfers, &touched);
        for (const QString& tag : touched) {
            auto found = moves.find(tag);
            if (found == moves.end())
                m_moves.erase(tag);
            else
                m_moves[tag] = std::move(found->second);
        }
    }

    // Products: those whose sources differ from the kept ones, or whose
    // transfers changed, are summed again. Comparing walks every stock entry
    // of every product, which is bound by memory rather than arithmetic, so
    // it is spread over a few threads; only reading happens there.
    std::vector<QString> changed;
    const Latest latest = latestByTag(products);
    std::vector<std::pair<std::string_view, JsonView>> all(latest.byTag.begin(), latest.byTag.end());
    std::vector<char> differs(all.size(), 0);
    std::vector<char> trackedAt(all.size(), 0);
    splitOverThreads(all.size(), partsForCount(all.size(), 512), [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            const auto& [key, product] = all[i];
            auto kept = m_sources.find(std::string(key));
            const bool tracked = Database::productTracksStock(product);
            trackedAt[i] = tracked;
            if (!tracked)
                differs[i] = kept != m_sources.end();
            else if (kept == m_sources.end() || !sameSources(kept->second, product))
                differs[i] = 1;
        }
    });
    std::size_t trackedSeen = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const auto& [key, product] = all[i];
        const bool tracked = trackedAt[i];
        trackedSeen += tracked ? 1 : 0;
        if (!differs[i] && (touched.empty() || !tracked)) continue;
        const QString tag = QString::fromUtf8(key.data(), qsizetype(key.size()));
        if (!differs[i] && !touched.count(tag)) continue;
        if (!tracked) {
            m_sources.erase(std::string(key));
            m_index.erase(tag);
        } else {
            recompute(tag, product);
        }
        changed.push_back(tag);
    }
    // Products gone from the list.
    if (m_sources.size() > trackedSeen)
        for (auto it = m_sources.begin(); it != m_sources.end();) {
            auto found = latest.byTag.find(std::string_view(it->first));
            if (found != latest.byTag.end() && Database::productTracksStock(found->second)) {
                ++it;
                continue;
            }
            const QString tag = QString::fromStdString(it->first);
            m_index.erase(tag);
            changed.push_back(tag);
            it = m_sources.erase(it);
        }
    return changed;
}
