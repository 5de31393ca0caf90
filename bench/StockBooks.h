// Books for the stock sums, made the same way every time from a seed:
// products (goods, a few services and goods that keep no stock, older records
// without "BaseStock", some with production entries), accounting invoices of
// the four modes whose rows are the products' "Exchange" entries as the
// invoice writer makes them, extra warehouses, and transfers between them.
// Shared by the stock benchmark and the tests that check the sums over it.
#pragma once

#include "container/Json.h"

#include <cstdint>

namespace StockBooks {

struct Config {
    int products = 3000;
    int invoices = 36000;
    int rowsPerInvoice = 5;
    int warehouses = 4; // the central one included
    int transfers = 2000;
    int itemsPerTransfer = 3;
    std::uint64_t seed = 0x570C4ull;
};

struct Books {
    Json products;   // "ProductsList"
    Json warehouses; // "Warehouses" (the central one is not stored)
    Json transfers;  // "WarehouseTransfers"
    Json invoices;   // every accounting invoice, each with its "Mode"
};

Books make(const Config& config);

} // namespace StockBooks
