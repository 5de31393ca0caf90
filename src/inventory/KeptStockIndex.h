// A stock index kept between redraws: built once, then brought up to the new
// lists by recomputing only the products whose stock sources (the record's
// base, production log and invoice entries) or transfers changed. It always
// equals a fresh WarehouseService::stockIndex of the same lists.
#pragma once

#include "inventory/WarehouseService.h"

#include <string>
#include <unordered_map>
#include <vector>

class KeptStockIndex {
  public:
    // The products come as a list or as the records of one a reader kept.
    void rebuild(JsonView products, JsonView transfers);
    void rebuildRecords(const std::vector<JsonView>& products, JsonView transfers);
    // The tags of the products whose stock was worked out again (changed,
    // added, removed, or touched by a changed transfer), in no fixed order.
    std::vector<QString> update(JsonView products, JsonView transfers);
    std::vector<QString> updateRecords(const std::vector<JsonView>& products, JsonView transfers);
    const WarehouseService::StockIndex& index() const { return m_index; }

  private:
    // What of a product the sums read; numbers are kept as stored so that
    // comparing them makes no decimals.
    // The warehouse is kept as its place in a small table of the values met,
    // which stays in cache while every entry is compared.
    struct Entry {
        int sign = 0;
        int warehouse = -1;
        Json quantity;
    };
    struct LogEntry {
        Json delta;
        Json warehouse;
    };
    struct Sources {
        Json base;
        Json stock;
        std::vector<LogEntry> log;
        std::vector<Entry> exchange;
    };
    struct TransferItem {
        Json product;
        Json quantity;
    };
    struct Transfer {
        Json from;
        Json to;
        std::vector<TransferItem> items;
    };

    Sources sourcesOf(JsonView product);
    int warehouseId(JsonView value);
    bool sameSources(const Sources& kept, JsonView product) const;
    static Transfer transferOf(JsonView transfer);
    static bool sameTransfer(const Transfer& kept, JsonView transfer);
    static void addProductsOf(const Transfer& transfer, std::vector<QString>& tags);
    void recompute(const QString& tag, JsonView product);

    WarehouseService::StockIndex m_index;
    std::unordered_map<std::string, Sources> m_sources;
    std::vector<Transfer> m_transfers;
    WarehouseService::TransferMoves m_moves;
    std::vector<Json> m_warehouses; // the values entries name, absent included
};
