#include "inventory/KeptStockIndex.h"

#include "StockBooks.h"
#include "products/ProductRecord.h"

#include <gtest/gtest.h>
#include <random>

using namespace WarehouseService;

namespace {

// Random changes of the kinds the pages see: product records edited, added,
// removed or switched off; invoice rows saved again; transfers edited, added,
// removed.
class Changes {
  public:
    explicit Changes(unsigned seed) : m_random(seed) {}

    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }

    void changeProduct(Json& products) {
        Json& product = products[std::size_t(below(int(products.size())))];
        switch (below(8)) {
        case 0:
            product["BaseStock"] = double(below(100)) + 0.5;
            break;
        case 1:
            product.erase("BaseStock");
            break;
        case 2:
            product["TrackStock"] = !product.value("TrackStock", true);
            break;
        case 3:
            if (product.contains("Exchange") && !product["Exchange"].empty())
                product["Exchange"].erase(product["Exchange"].begin() +
                                          below(int(product["Exchange"].size())));
            break;
        case 4: {
            Json log = Json::object();
            log["Delta"] = double(below(9)) - 4;
            if (below(2)) log["Warehouse"] = "WHS_00000" + std::to_string(2 + below(4));
            product["ProductionLog"].push_back(std::move(log));
            break;
        }
        case 5: {
            Json copy = product;
            copy["Exchange"] = Json::array();
            if (below(2)) copy["Tag"] = "NEW_" + std::to_string(m_added++);
            products.push_back(std::move(copy)); // sometimes a second record of a tag
            break;
        }
        case 6:
            products.erase(products.begin() + below(int(products.size())));
            break;
        default:
            changeEntry(product);
            break;
        }
    }

    // An entry changed in place, its keys moved out of the writer's order.
    void changeEntry(Json& product) {
        if (!product.contains("Exchange") || product["Exchange"].empty()) return;
        Json& entry = product["Exchange"][std::size_t(below(int(product["Exchange"].size())))];
        switch (below(5)) {
        case 0:
            entry["warehouse"] = "WHS_000003"; // appended when the entry had none
            break;
        case 1:
            entry.erase("warehouse");
            break;
        case 2:
            entry["mode"] = below(2) ? "AccBuy" : "Sell";
            break;
        case 3:
            entry["quantity"] = below(2) ? Json(5) : Json(5.0);
            break;
        default: {
            const Json moved = entry["mode"];
            entry.erase("mode");
            entry["mode"] = moved;
            break;
        }
        }
    }

    void changeInvoice(Json& products, Json& invoices) {
        Json& invoice = invoices[std::size_t(below(int(invoices.size())))];
        Json& items = invoice["Items"];
        switch (below(3)) {
        case 0:
            items[std::size_t(below(int(items.size())))]["Quantity"] = double(below(40)) * 0.25;
            break;
        case 1:
            items[std::size_t(below(int(items.size())))]["Warehouse"] =
                "WHS_00000" + std::to_string(2 + below(3));
            break;
        default:
            if (items.size() > 1) items.erase(items.begin() + below(int(items.size())));
            break;
        }
        ProductRecord::reconcileFactorExchanges(products, invoice, QString::fromStdString(invoice["Tag"]),
                                                QString::fromStdString(invoice["Mode"]), 1);
    }

    void changeTransfer(Json& transfers, const Json& products) {
        switch (below(4)) {
        case 0: {
            Json& transfer = transfers[std::size_t(below(int(transfers.size())))];
            transfer["Items"][0]["Quantity"] = double(below(10));
            break;
        }
        case 1: {
            Json& transfer = transfers[std::size_t(below(int(transfers.size())))];
            transfer["ToTag"] = below(2) ? Json(" WHS_CENTRAL ") : Json("WHS_000005");
            break;
        }
        case 2: {
            Json transfer = transfers[std::size_t(below(int(transfers.size())))];
            transfer["Items"][0]["ProductTag"] = products[std::size_t(below(int(products.size())))]["Tag"];
            transfers.insert(transfers.begin() + below(int(transfers.size()) + 1), std::move(transfer));
            break;
        }
        default:
            if (transfers.size() > 1) transfers.erase(transfers.begin() + below(int(transfers.size())));
            break;
        }
    }

  private:
    std::mt19937 m_random;
    int m_added = 0;
};

} // namespace

TEST(KeptStockIndex, EveryUpdateEqualsAFreshIndex) {
    StockBooks::Config config;
    config.products = 120;
    config.invoices = 600;
    config.transfers = 80;
    config.warehouses = 5;
    StockBooks::Books books = StockBooks::make(config);
    KeptStockIndex kept;
    kept.rebuild(books.products, books.transfers);
    ASSERT_EQ(kept.index(), stockIndex(books.products, books.transfers));

    Changes changes(20261214);
    for (int step = 0; step < 400; ++step) {
        const int kind = changes.below(3);
        if (kind == 0)
            changes.changeProduct(books.products);
        else if (kind == 1)
            changes.changeInvoice(books.products, books.invoices);
        else
            changes.changeTransfer(books.transfers, books.products);
        kept.update(books.products, books.transfers);
        ASSERT_EQ(kept.index(), stockIndex(books.products, books.transfers))
            << "step " << step << ", kind " << kind;
    }
}

TEST(KeptStockIndex, AnUpdateRecomputesOnlyWhatChanged) {
    StockBooks::Config config;
    config.products = 50;
    config.invoices = 200;
    config.transfers = 20;
    StockBooks::Books books = StockBooks::make(config);
    KeptStockIndex kept;
    kept.rebuild(books.products, books.transfers);
    EXPECT_TRUE(kept.update(books.products, books.transfers).empty());

    // A change of a key the sums do not read recomputes nothing.
    books.products[3]["Name"] = "نام تازه";
    books.products[3]["UpdatedAt"] = 5;
    EXPECT_TRUE(kept.update(books.products, books.transfers).empty());

    books.products[4]["BaseStock"] = 1234.0;
    EXPECT_EQ(kept.update(books.products, books.transfers),
              std::vector<QString>{QString::fromStdString(books.products[4]["Tag"])});

    Json& items = books.transfers[7]["Items"];
    items[0]["Quantity"] = 99.0;
    std::vector<QString> changed = kept.update(books.products, books.transfers);
    for (const Json& item : items)
        EXPECT_NE(std::find(changed.begin(), changed.end(), QString::fromStdString(item["ProductTag"])),
                  changed.end());
    EXPECT_LE(changed.size(), items.size());
    EXPECT_EQ(kept.index(), stockIndex(books.products, books.transfers));
}

// The same lists in the compact form read through views: the sums and the
// comparison of kept sources must not tell the two forms apart.
TEST(KeptStockIndex, TheCompactFormGivesTheSameIndexAsTheTree) {
    StockBooks::Config config;
    config.products = 60;
    config.invoices = 300;
    config.transfers = 40;
    config.warehouses = 4;
    StockBooks::Books books = StockBooks::make(config);
    const StockIndex fresh = stockIndex(books.products, books.transfers);
    JsonTape products = JsonTape::fromJson(books.products);
    JsonTape transfers = JsonTape::fromJson(books.transfers);
    ASSERT_EQ(stockIndex(products.view(), transfers.view()), fresh);

    KeptStockIndex kept;
    kept.rebuild(books.products, books.transfers);
    EXPECT_TRUE(kept.update(products.view(), transfers.view()).empty());

    Changes changes(404);
    for (int step = 0; step < 60; ++step) {
        const int kind = changes.below(3);
        if (kind == 0)
            changes.changeProduct(books.products);
        else if (kind == 1)
            changes.changeInvoice(books.products, books.invoices);
        else
            changes.changeTransfer(books.transfers, books.products);
        products = JsonTape::fromJson(books.products);
        transfers = JsonTape::fromJson(books.transfers);
        kept.update(products.view(), transfers.view());
        ASSERT_EQ(kept.index(), stockIndex(books.products, books.transfers)) << "step " << step << ", kind " << kind;
    }
}
