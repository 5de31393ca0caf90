// Stock by warehouse over one year of large books: 36,000 accounting invoices
// of 5 rows (180,000 "Exchange" entries over 3,000 products), 4 warehouses
// and 2,000 transfers of 3 items. Measures (a) a fresh stock index of every
// product, (b) bringing a kept index up to date after one invoice changed,
// (c) the stock of one product by warehouse, (d) the moves of the busiest
// product. Appends the figures (medians of a few repetitions) to the file
// named first.
#include "StockBooks.h"
#include "container/JsonTape.h"
#include "inventory/KeptStockIndex.h"
#include "inventory/WarehouseService.h"
#include "platform/Allocator.h"
#include "products/ProductRecord.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double medianMs(int runs, const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    Allocator::tune(); // as the program runs
    const char* out = argc > 1 ? argv[1] : "bench-results.txt";
    const StockBooks::Books books = StockBooks::make({});
    const Json& products = books.products;
    const Json& transfers = books.transfers;

    // (a) a fresh index of every product.
    WarehouseService::StockIndex fresh;
    const double freshMs = medianMs(3, [&] { fresh = WarehouseService::stockIndex(products, transfers); });

    // (b) one invoice's rows change; the kept index follows the new list.
    const Json& invoice = books.invoices[books.invoices.size() / 2];
    Json changedInvoice = invoice;
    std::vector<QString> rowProducts;
    for (Json& item : changedInvoice["Items"]) {
        item["Quantity"] = item["Quantity"].get<double>() + 1;
        rowProducts.push_back(QString::fromStdString(item["ProductTag"].get<std::string>()));
    }
    Json changedProducts = products;
    const QString tag = QString::fromStdString(invoice["Tag"].get<std::string>());
    const QString mode = QString::fromStdString(invoice["Mode"].get<std::string>());
    ProductRecord::reconcileFactorExchanges(changedProducts, changedInvoice, tag, mode, 1);

    // Updates alternate between the changed list and the unchanged one; each
    // must name every product of the invoice's rows.
    bool foundAll = true;
    const auto timeUpdates = [&](KeptStockIndex& index, JsonView changedList, JsonView unchangedList) {
        int step = 0;
        return medianMs(5, [&] {
            const std::vector<QString> changed =
                index.update(step++ % 2 == 0 ? changedList : unchangedList, transfers);
            for (const QString& product : rowProducts)
                foundAll = foundAll && std::find(changed.begin(), changed.end(), product) != changed.end();
        });
    };
    KeptStockIndex kept;
    kept.rebuild(products, transfers);
    const bool startsEqual = kept.index() == fresh;
    const double updateMs = timeUpdates(kept, changedProducts, products);
    // After an odd number of updates the kept index shows the changed list.
    const bool updatedEqual = kept.index() == WarehouseService::stockIndex(changedProducts, transfers);

    // (b) again on the compact list the program keeps a long product list
    // in: the changed products' records made again, the others shared.
    const JsonTape compactProducts = JsonTape::fromJson(products);
    JsonTape compactChanged = compactProducts;
    for (std::size_t i = 0; i < products.size(); ++i)
        if (products[i] != changedProducts[i]) compactChanged = compactChanged.replaced(i, changedProducts[i]);
    KeptStockIndex keptCompact;
    keptCompact.rebuild(compactProducts.view(), transfers);
    const bool compactStartsEqual = keptCompact.index() == fresh;
    const double compactUpdateMs = timeUpdates(keptCompact, compactChanged.view(), compactProducts.view());
    const bool compactEqual = compactStartsEqual && keptCompact.index() == kept.index();

    // (c) one product by warehouse; (d) the busiest product's moves.
    const Json& one = products[products.size() / 3];
    const double byWarehouseMs =
        medianMs(5, [&] { (void)WarehouseService::stockByWarehouse(one, transfers); });
    const Json* busiest = &products[0];
    for (const Json& product : products)
        if (product["Exchange"].size() > (*busiest)["Exchange"].size()) busiest = &product;
    WarehouseService::InvoiceDates dates;
    for (const Json& inv : books.invoices)
        dates[QString::fromStdString(inv["Tag"].get<std::string>())] = inv["CreateDate"].get<std::int64_t>();
    std::size_t moveCount = 0;
    const double movesMs = medianMs(
        5, [&] { moveCount = WarehouseService::productStockMoves(*busiest, dates, transfers).size(); });

    std::ofstream file(out, std::ios::app);
    file << "stock: fresh stockIndex of " << products.size() << " products, " << transfers.size()
         << " transfers: " << freshMs << " ms\n";
    file << "stock: kept index updated after one invoice (" << rowProducts.size()
         << " products): " << updateMs << " ms (" << (updateMs / freshMs * 100) << "% of fresh; found "
         << (foundAll ? "all" : "NOT all") << "; equal to fresh "
         << (startsEqual && updatedEqual ? "yes" : "NO") << ")\n";
    file << "stock: the same on the compact product list: " << compactUpdateMs << " ms (equal to the tree's "
         << (compactEqual ? "yes" : "NO") << ")\n";
    file << "stock: stockByWarehouse of one product: " << byWarehouseMs << " ms\n";
    file << "stock: productStockMoves of the busiest product (" << moveCount << " moves): " << movesMs
         << " ms\n";
    std::printf(
        "fresh %.2f ms, kept update %.3f ms (%.2f%%, found %s, equal %s), on the compact list %.3f ms (equal %s), "
        "byWarehouse %.3f ms, moves %.3f ms (%zu)\n",
        freshMs, updateMs, updateMs / freshMs * 100, foundAll ? "all" : "NOT all",
        startsEqual && updatedEqual ? "yes" : "NO", compactUpdateMs, compactEqual ? "yes" : "NO", byWarehouseMs,
        movesMs, moveCount);
    return foundAll && startsEqual && updatedEqual && compactEqual ? 0 : 1;
}
