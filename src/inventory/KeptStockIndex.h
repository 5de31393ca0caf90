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
    void rebuild(const Json& products, const Json& transfers);
    // The tags of the products whose stock was worked out again (changed,
    // added, removed, or touched by a changed transfer), in no fixed order.
    std::vector<QString> update(const Json& products, const Json& transfers);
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

    Sources sourcesOf(const Json& product);
    int warehouseId(const Json& value);
    bool sameSources(const Sources& kept, const Json& product) const;
    static Transfer transferOf(const Json& transfer);
    static bool sameTransfer(const Transfer& kept, const Json& transfer);
    static void addProductsOf(const Transfer& transfer, std::vector<QString>& tags);
    void recompute(const QString& tag, const Json& product);

    WarehouseService::StockIndex m_index;
    std::unordered_map<std::string, Sources> m_sources;
    std::vector<Transfer> m_transfers;
    WarehouseService::TransferMoves m_moves;
    std::vector<Json> m_warehouses; // the values entries name, absent included
};
