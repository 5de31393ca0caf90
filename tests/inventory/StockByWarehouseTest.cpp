#include "inventory/WarehouseService.h"

#include "StockBooks.h"
#include "core/ProductHelpers.h"

#include <gtest/gtest.h>

using namespace WarehouseService;

namespace {

Decimal dec(const char* text) {
    return *Decimal::parse(text);
}

Json entry(const char* mode, Json quantity, const char* warehouse = nullptr) {
    Json e = Json::object();
    e["mode"] = mode;
    if (!quantity.is_null()) e["quantity"] = std::move(quantity);
    if (warehouse) e["warehouse"] = warehouse;
    return e;
}

Json product(const char* tag, Json base, Json exchange = Json::array()) {
    Json p = Json::object();
    p["Tag"] = tag;
    if (!base.is_null()) p["BaseStock"] = std::move(base);
    p["Exchange"] = std::move(exchange);
    p["Stock"] = (Database::productBase(p) + Database::exchangeNetDec(p["Exchange"])).toDouble();
    return p;
}

Json transfer(int id, const char* date, Json from, Json to, const char* productTag, double quantity) {
    Json item = Json::object();
    item["ProductTag"] = productTag;
    item["Quantity"] = quantity;
    Json t = Json::object();
    t["Tag"] = "T" + std::to_string(id);
    t["ID"] = id;
    t["Date"] = date;
    t["FromTag"] = std::move(from);
    t["ToTag"] = std::move(to);
    t["Items"] = Json::array({item});
    return t;
}

WarehouseStock stock(std::initializer_list<std::pair<const char*, const char*>> entries) {
    WarehouseStock result;
    for (const auto& [tag, quantity] : entries)
        result.emplace_back(QString::fromUtf8(tag), dec(quantity));
    return result;
}

} // namespace

TEST(StockByWarehouse, SourcesAddUpPerWarehouse) {
    Json service = product("S", 5.0);
    service["Type"] = "service";
    Json untracked = product("U", 5.0);
    untracked["TrackStock"] = false;

    Json produced = product("P", 15.0);
    Json log = Json::object();
    log["Delta"] = 5.0;
    log["Warehouse"] = "W";
    produced["ProductionLog"] = Json::array({log});

    Json old = Json::object();
    old["Tag"] = "O";
    old["Stock"] = 4.0;

    // Older record without a base: its "Stock" counts its entries already.
    Json olderWithEntries = Json::object();
    olderWithEntries["Tag"] = "E";
    olderWithEntries["Stock"] = 8.0;
    olderWithEntries["Exchange"] = Json::array({entry("AccSell", 2, "W")});

    const struct {
        const char* name;
        Json product;
        WarehouseStock stock;
    } cases[] = {
        {"service", service, {}},
        {"goods keeping no stock", untracked, {}},
        {"opening only", product("B", 10.0), stock({{"WHS_CENTRAL", "10"}})},
        {"production in another warehouse", produced, stock({{"WHS_CENTRAL", "10"}, {"W", "5"}})},
        {"no base, stock only", old, stock({{"WHS_CENTRAL", "4"}})},
        {"no base, with entries", olderWithEntries, stock({{"WHS_CENTRAL", "10"}, {"W", "-2"}})},
        {"modes without accounting effect",
         product("M", 1.0, Json::array({entry("Sell", 3, "W"), entry("PreSell", 3), entry("", 3)})),
         stock({{"WHS_CENTRAL", "1"}})},
        {"tenths sum exactly",
         product("D", 0.0, Json::array({entry("AccSell", 0.1, "W"), entry("AccSell", 0.2, "W")})),
         stock({{"WHS_CENTRAL", "0"}, {"W", "-0.3"}})},
        {"a zero entry names its warehouse",
         product("Z", 2.0, Json::array({entry("AccBuy", 0, "W2"), entry("AccBuy", nullptr, " W3 ")})),
         stock({{"WHS_CENTRAL", "2"}, {"W2", "0"}, {"W3", "0"}})},
        {"odd quantities count 0",
         product("Q", 1.0, Json::array({entry("AccBuy", "7", "W"), entry("AccBuy", true), 5})),
         stock({{"WHS_CENTRAL", "1"}, {"W", "0"}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(stockByWarehouse(c.product, Json::array()), c.stock);
        const StockIndex index = stockIndex(Json::array({c.product}), Json::array());
        EXPECT_EQ(index.size(), c.stock.empty() ? 0u : 1u);
        if (c.stock.empty()) {
            EXPECT_TRUE(productStockMoves(c.product, {}, Json::array()).empty());
        }
    }
}

TEST(StockByWarehouse, TransfersMoveBetweenTheirWarehouses) {
    const Json p = product("P", 10.0);
    const Json transfers = Json::array({
        transfer(1, "1404/02/01", "", "WHS_CENTRAL", "P", 4), // to itself: nothing
        transfer(2, "1404/02/01", nullptr, "W", "P", 3), transfer(3, "1404/02/01", "W", " W2 ", "P", 1),
        transfer(4, "1404/02/02", "W", "W2", "", 1), // no product: ignored
    });
    EXPECT_EQ(stockByWarehouse(p, transfers), stock({{"WHS_CENTRAL", "7"}, {"W", "2"}, {"W2", "1"}}));
    EXPECT_EQ(stockIndex(Json::array({p}), transfers).at("P"), stockByWarehouse(p, transfers));
}

TEST(StockByWarehouse, MovesAreInTimeOrderAndTiesKeepTheirOrder) {
    Json p = product("P", 10.0,
                     Json::array({entry("AccSell", 2, "W"), entry("AccBuy", 1), entry("AccSell", 0, "W")}));
    p["Exchange"][0]["invoiceTag"] = "INV1";
    p["Exchange"][0]["invoiceID"] = 7;
    p["Exchange"][0]["personName"] = "علی";
    p["Exchange"][1]["invoiceTag"] = "GONE"; // no longer in the lists, no "updatedAt"
    const Json transfers = Json::array({transfer(1, "1404/02/01", "WHS_CENTRAL", "W", "P", 3),
                                        transfer(2, "1404/02/01", "W", "W2", "P", 1)});
    const std::int64_t day = *_jalaliMs(QStringLiteral("1404/02/01"));
    const InvoiceDates dates = {{QStringLiteral("INV1"), day + 3'600'000}};

    const std::vector<StockMove> moves = productStockMoves(p, dates, transfers);
    ASSERT_EQ(moves.size(), 7u);
    EXPECT_EQ(moves[0], (StockMove{"WHS_CENTRAL", dec("10"), StockMoveKind::opening, 0, "", "", -1}));
    EXPECT_EQ(moves[1], (StockMove{"WHS_CENTRAL", dec("1"), StockMoveKind::purchase, 0, "", "", 0}));
    EXPECT_EQ(moves[2],
              (StockMove{"WHS_CENTRAL", dec("-3"), StockMoveKind::transferOut, 1, "W", "1404/02/01", day}));
    EXPECT_EQ(moves[3],
              (StockMove{"W", dec("3"), StockMoveKind::transferIn, 1, "WHS_CENTRAL", "1404/02/01", day}));
    EXPECT_EQ(moves[4], (StockMove{"W", dec("-1"), StockMoveKind::transferOut, 2, "W2", "1404/02/01", day}));
    EXPECT_EQ(moves[5], (StockMove{"W2", dec("1"), StockMoveKind::transferIn, 2, "W", "1404/02/01", day}));
    EXPECT_EQ(moves[6],
              (StockMove{"W", dec("-2"), StockMoveKind::sale, 7, "علی", "1404/02/01", day + 3'600'000}));
    EXPECT_EQ(label(moves[6].kind), QStringLiteral("فروش"));

    // Without the invoice in the lists its own moment counts.
    p["Exchange"][1]["updatedAt"] = day + 60'000;
    EXPECT_EQ(productStockMoves(p, dates, transfers)[5].kind, StockMoveKind::purchase);
}

// Every product's warehouses add up to its stored "Stock", older records
// without "BaseStock" included.
TEST(StockByWarehouse, OverGeneratedBooksEveryProductsWarehousesSumToItsStock) {
    StockBooks::Config config;
    config.products = 300;
    config.invoices = 3000;
    config.transfers = 300;
    const StockBooks::Books books = StockBooks::make(config);
    const StockIndex index = stockIndex(books.products, books.transfers);
    int checked = 0, withoutBase = 0;
    for (const Json& p : books.products) {
        if (!Database::productTracksStock(p)) continue;
        Decimal sum;
        for (const auto& [warehouse, quantity] :
             index.at(QString::fromStdString(p["Tag"].get<std::string>())))
            sum = sum + quantity;
        EXPECT_EQ(sum, Database::quantityDec(p["Stock"])) << p["Tag"];
        ++checked;
        withoutBase += p.contains("BaseStock") ? 0 : 1;
    }
    EXPECT_GT(checked, 250);
    EXPECT_GT(withoutBase, 10);
}
