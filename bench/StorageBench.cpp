// A year of 36,000 sell invoices of five rows each (about 70 MB of JSON) in a
// section store over the file backend: the window's thread time of one write
// that changes a single invoice, next to encoding the year from scratch; and
// the time until that write is on disk, next to gzip-1 plus AES-256-GCM of
// the year's bytes. (d) a group of writes over three sections (the year's
// list with one invoice changed, a products list and a receipts list) until
// it is on disk, next to the same three writes made one after another, which
// is what a save cost before groups were kept whole on files.
#include "SellYear.h"
#include "BenchSupport.h"
#include "BenchTiming.h"
#include "container/VeskSecureStorage.h"
#include "platform/Allocator.h"
#include "storage/BooksStore.h"
#include "storage/FileBackend.h"
#include "storage/StorageService.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <random>
#include <sstream>

namespace {
using SellYear::threadCpuMs;
using SellYear::yearOfInvoices;
using BenchTiming::median;
using Wall = std::chrono::steady_clock;
double msSince(Wall::time_point t0) { return std::chrono::duration<double, std::milli>(Wall::now() - t0).count(); }

} // namespace

int main(int argc, char** argv) {
    Allocator::tune(); // as the program runs
    QCoreApplication app(argc, argv);
    const char* out = argc > 1 ? argv[1] : "bench-results.txt";
    std::ostringstream report;
    QTemporaryDir dir;
    const Json invoices = yearOfInvoices(36'000);

    // (b) the year's slice encoded from scratch.
    auto t0 = Wall::now();
    const std::string yearText = invoices.dump();
    const double encodeMs = msSince(t0);
    const double mb = double(yearText.size()) / (1 << 20);

    // The raw limit for (c): libdeflate's level 1 on one thread plus
    // AES-256-GCM over the same bytes (the fast reference); zlib's gzip-1
    // beside it. Three rounds each, as many as the store's, medians compared.
    const QByteArray bytes = QByteArray::fromStdString(yearText);
    std::vector<double> rawRounds, rawFastRounds;
    QByteArray sealed, sealedFast;
    for (int round = 0; round < 3; ++round) {
        t0 = Wall::now();
        sealed = sealGcm(FileBackend::containerKey(), gzipOne(bytes));
        rawRounds.push_back(msSince(t0));
        t0 = Wall::now();
        sealedFast = sealGcm(FileBackend::containerKey(), gzipOneLibdeflate(bytes));
        rawFastRounds.push_back(msSince(t0));
    }
    const double rawMs = median(rawRounds);
    const double rawFastMs = median(rawFastRounds);

    QCoro::waitFor([&]() -> QCoro::Task<void> {
        auto backend = std::make_shared<FileBackend>(dir.path(), QStringLiteral("+989121234567"));
        std::unique_ptr<BooksStore> store(co_await BooksStore::open("SellDB", backend));
        auto w0 = Wall::now();
        co_await store->write("AccSellFactorsList", invoices);
        const double firstMs = msSince(w0);

        std::vector<double> uiRounds, durableRounds;
        for (int round = 0; round < 3; ++round) {
            Json changed = *store->read("AccSellFactorsList"); // the page's own copy, not timed
            changed[17'000 + round]["Note"] = "ویرایش شد " + std::to_string(round);
            const double cpu0 = threadCpuMs();
            w0 = Wall::now();
            co_await store->write("AccSellFactorsList", std::move(changed));
            durableRounds.push_back(msSince(w0));
            uiRounds.push_back(threadCpuMs() - cpu0);
        }
        const double uiMs = median(uiRounds), durableMs = median(durableRounds);
        report << "year of 36000 invoices x 5 rows: " << mb << " MB of JSON\n";
        report << "(a) window thread time of one write changing one invoice (median of 3): " << uiMs << " ms; (b) encoding the "
               << "year from scratch: " << encodeMs << " ms; a/b = " << uiMs / encodeMs << " (target <= 0.2)\n";
        report << "(c) until that write is on disk (median of 3): " << durableMs
               << " ms; libdeflate level 1 on one thread + AES-256-GCM of the year (median of 3): " << rawFastMs
               << " ms; c/raw = " << durableMs / rawFastMs << " (target <= 1.5)\n";
        report << "    zlib gzip-1 + AES-256-GCM instead: " << rawMs << " ms; c/that = " << durableMs / rawMs << "\n";
        report << "first write of the whole year (on disk): " << firstMs << " ms\n";

        // (d) the group and its plain reference, the same rounds each, alternating.
        std::unique_ptr<BooksStore> products(co_await BooksStore::open("ProductsDB", backend));
        std::unique_ptr<BooksStore> transfers(co_await BooksStore::open("TransferDB", backend));
        Json productList = Json::array();
        for (int i = 0; i < 3000; ++i)
            productList.push_back({{"Tag", "PRD_" + std::to_string(i)}, {"Name", "کالا " + std::to_string(i)}, {"Stock", i}});
        Json receipts = Json::array();
        for (int i = 0; i < 2000; ++i)
            receipts.push_back({{"voucherTag", "RCV_" + std::to_string(i)}, {"price", 1000 * i}, {"date", "1403/05/01"}});
        co_await products->write("ProductsList", productList);
        co_await transfers->write("ReceiptList", receipts);
        std::vector<double> groupMs, plainMs;
        for (int round = 0; round < 6; ++round) {
            Json sales = *store->read("AccSellFactorsList");
            sales[20'000 + round]["Note"] = "گروه " + std::to_string(round);
            Json stock = *products->read("ProductsList");
            stock[round]["Stock"] = 100 + round;
            Json vouchers = *transfers->read("ReceiptList");
            vouchers[round]["price"] = 7 + round;
            const bool grouped = round % 2 == 0;
            w0 = Wall::now();
            if (grouped) {
                co_await StorageService::batch<void>([&]() -> QCoro::Task<void> {
                    co_await store->write("AccSellFactorsList", std::move(sales));
                    co_await products->write("ProductsList", std::move(stock));
                    co_await transfers->write("ReceiptList", std::move(vouchers));
                });
                groupMs.push_back(msSince(w0));
            } else {
                co_await store->write("AccSellFactorsList", std::move(sales));
                co_await products->write("ProductsList", std::move(stock));
                co_await transfers->write("ReceiptList", std::move(vouchers));
                plainMs.push_back(msSince(w0));
            }
        }
        std::sort(groupMs.begin(), groupMs.end());
        std::sort(plainMs.begin(), plainMs.end());
        report << "(d) a group of three sections until on disk (median of 3): " << groupMs[1]
               << " ms; the same writes one after another: " << plainMs[1] << " ms; d/plain = "
               << groupMs[1] / plainMs[1] << " (target <= 1.5)\n";
        products.reset();
        transfers.reset();
        store.reset();
    }());
    VeskSecureStorage::shutdownAll();
    (void)sealed;
    (void)sealedFast;

    std::ofstream(out, std::ios::app) << report.str();
    std::fputs(report.str().c_str(), stdout);
    return 0;
}
