#include "StockBooks.h"
#include "SeededRandom.h"

#include "core/ProductHelpers.h"
#include "products/ProductRecord.h"

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace StockBooks {
namespace {


constexpr std::int64_t kYearStart = 1'742'500'000'000; // spring 1404

std::string numbered(const char* prefix, int n) {
    char text[32];
    std::snprintf(text, sizeof text, "%s_%06d", prefix, n);
    return text;
}

std::string jalaliDate(int day) {
    int month = 1;
    for (;;) {
        const int length = month <= 6 ? 31 : month <= 11 ? 30 : 29;
        if (day < length || month == 12) break;
        day -= length;
        ++month;
    }
    char text[32];
    std::snprintf(text, sizeof text, "1404/%02d/%02d", month, day + 1);
    return text;
}

// A quantity: whole or in quarters, kept as the writers keep it (a real).
double quantity(SeededRandom& random) {
    return random.below(3) == 0 ? double(1 + random.below(80)) * 0.25 : double(1 + random.below(20));
}

} // namespace

Books make(const Config& config) {
    SeededRandom random(config.seed);
    Books books{Json::array(), Json::array(), Json::array(), Json::array()};

    std::vector<std::string> warehouseTags = {"WHS_CENTRAL"};
    for (int w = 2; w <= config.warehouses; ++w) {
        Json record = Json::object();
        record["Tag"] = numbered("WHS", w);
        record["ID"] = w;
        record["Name"] = "انبار " + std::to_string(w);
        record["IsActive"] = true;
        warehouseTags.push_back(record["Tag"].get<std::string>());
        books.warehouses.push_back(std::move(record));
    }
    auto anyWarehouse = [&] { return warehouseTags[std::size_t(random.below(int(warehouseTags.size())))]; };

    // Older records keep no "BaseStock": their "Stock" already counts their entries.
    std::vector<bool> keepsBase;
    for (int p = 0; p < config.products; ++p) {
        Json product = Json::object();
        product["Tag"] = numbered("PRD", p);
        product["ID"] = p + 1;
        product["Type"] = p % 97 == 5 ? "service" : "product";
        product["Name"] = "کالا " + std::to_string(p + 1);
        product["Unit"] = p % 3 == 0 ? "KG" : "PCS";
        product["TrackStock"] = p % 89 != 7;
        product["BaseStock"] = double(random.below(500));
        product["MinStock"] = 5.0;
        product["Exchange"] = Json::array();
        if (p % 11 == 3) {
            Json log = Json::array();
            Decimal base = Database::quantityDec(product["BaseStock"]);
            for (int run = 0; run < 2; ++run) {
                const double delta = run == 0 ? quantity(random) : -quantity(random);
                Json entry = Json::object();
                entry["Delta"] = delta;
                entry["Reason"] = delta > 0 ? "production-output" : "production-consume";
                entry["RefTag"] = numbered("PRN", p * 2 + run);
                entry["Date"] = jalaliDate(random.below(365));
                entry["At"] = kYearStart;
                const std::string warehouse = anyWarehouse();
                if (warehouse != "WHS_CENTRAL") entry["Warehouse"] = warehouse;
                log.push_back(std::move(entry));
                base = base + DecimalMath::decOf(delta);
            }
            product["BaseStock"] = base.toDouble();
            product["ProductionLog"] = std::move(log);
        }
        keepsBase.push_back(p % 10 != 4);
        books.products.push_back(std::move(product));
    }

    static const std::array<const char*, 4> modes = {"AccSell", "AccBuy", "AccSellReturn", "AccBuyReturn"};
    for (int i = 0; i < config.invoices; ++i) {
        const int pick = random.below(20);
        const char* mode = pick < 12 ? modes[0] : pick < 18 ? modes[1] : pick < 19 ? modes[2] : modes[3];
        const int day = int(std::int64_t(i) * 365 / std::max(config.invoices, 1));
        Json invoice = Json::object();
        invoice["Tag"] = numbered("INV", i);
        invoice["ID"] = i + 1;
        invoice["Mode"] = mode;
        invoice["date"] = jalaliDate(day);
        invoice["BuyerName"] = "مشتری " + std::to_string(random.below(400));
        invoice["BuyerTag"] = numbered("PRS", random.below(400));
        invoice["FactorMoneyUnit"] = "IRT";
        invoice["Warehouse"] = anyWarehouse();
        invoice["CreateDate"] = kYearStart + std::int64_t(day) * 86'400'000 + random.below(36'000'000);
        Json items = Json::array();
        std::vector<int> used;
        for (int r = 0; r < config.rowsPerInvoice; ++r) {
            int product = random.below(config.products);
            while (std::find(used.begin(), used.end(), product) != used.end())
                product = (product + 1) % config.products;
            used.push_back(product);
            Json item = Json::object();
            item["Tag"] = invoice["Tag"].get<std::string>() + "_R" + std::to_string(r + 1);
            item["ProductTag"] = books.products[std::size_t(product)]["Tag"];
            item["Quantity"] = quantity(random);
            if (random.below(5) == 0) item["Warehouse"] = anyWarehouse();
            item["Unit"] = books.products[std::size_t(product)]["Unit"];
            item["Price"] = double(1000 + random.below(9000));
            item["Total Price"] = item["Price"].get<double>() * item["Quantity"].get<double>();
            item["Discount"] = 0.0;
            item["Final Price"] = item["Total Price"];
            item["Currency"] = "IRT";
            item["Note"] = "";
            items.push_back(std::move(item));
        }
        invoice["Items"] = std::move(items);
        for (const Json& item : invoice["Items"]) {
            Json& product =
                books.products[std::size_t(std::stoi(item["ProductTag"].get<std::string>().substr(4)))];
            Json entry = ProductRecord::exchangeEntryFromFactorItem(invoice, item, mode, 0);
            if (!Database::productTracksStock(product)) entry.erase("warehouse");
            product["Exchange"].push_back(std::move(entry));
        }
        books.invoices.push_back(std::move(invoice));
    }

    for (std::size_t p = 0; p < books.products.size(); ++p) {
        Json& product = books.products[p];
        const Decimal stock =
            Database::quantityDec(product["BaseStock"]) + Database::exchangeNetDec(product["Exchange"]);
        product["Stock"] = stock.toDouble();
        if (!keepsBase[p]) product.erase("BaseStock");
    }

    for (int t = 0; t < config.transfers; ++t) {
        const int from = random.below(int(warehouseTags.size()));
        const int to = (from + 1 + random.below(int(warehouseTags.size()) - 1)) % int(warehouseTags.size());
        const int day = int(std::int64_t(t) * 365 / std::max(config.transfers, 1));
        Json transfer = Json::object();
        transfer["Tag"] = numbered("WTR", t);
        transfer["ID"] = t + 1;
        transfer["Date"] = jalaliDate(day);
        transfer["FromTag"] = warehouseTags[std::size_t(from)];
        transfer["ToTag"] = warehouseTags[std::size_t(to)];
        transfer["Note"] = "";
        Json items = Json::array();
        for (int k = 0; k < config.itemsPerTransfer; ++k) {
            const Json& product = books.products[std::size_t(random.below(config.products))];
            Json item = Json::object();
            item["Tag"] = transfer["Tag"].get<std::string>() + "_" + std::to_string(k + 1);
            item["ProductTag"] = product["Tag"];
            item["ProductName"] = product["Name"];
            item["Unit"] = product["Unit"];
            item["Quantity"] = quantity(random);
            items.push_back(std::move(item));
        }
        transfer["Items"] = std::move(items);
        transfer["CreatedAt"] = kYearStart + std::int64_t(day) * 86'400'000;
        transfer["EditDate"] = transfer["CreatedAt"];
        books.transfers.push_back(std::move(transfer));
    }
    return books;
}

} // namespace StockBooks
