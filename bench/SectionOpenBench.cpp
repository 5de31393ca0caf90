// Opening large books section by section: `section_open_bench gen <folder>`
// writes two years of 36,000 sell invoices of five rows and 50 products whose
// "Exchange" lists hold an entry per invoice row (about 60 MB); `section_open_bench
// open <folder> [section|together]` opens both sections (or the one named, or
// both at once) from disk and tells the wall time, the
// window thread's processor time, the peak memory and the window thread's
// time of one write that changes a single invoice.
#include "SellYear.h"
#include "container/VeskSecureStorage.h"
#include "platform/Allocator.h"
#include "storage/BooksStore.h"
#include "storage/FileBackend.h"

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <random>
#include <sys/resource.h>

namespace {
using SellYear::threadCpuMs;
using Wall = std::chrono::steady_clock;
const QString kPhone = QStringLiteral("+989121234567");
double msSince(Wall::time_point t0) { return std::chrono::duration<double, std::milli>(Wall::now() - t0).count(); }
double peakMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

constexpr int kInvoices = 36'000, kRows = 5, kProducts = 50;

Json invoices() {
    std::mt19937 gen(11);
    std::uniform_int_distribution<int> qty(1, 40), price(1000, 9'000'000), day(1, 29), month(1, 12);
    Json list = Json::array();
    for (int i = 0; i < kInvoices; ++i) {
        Json rows = Json::array();
        double sum = 0;
        for (int r = 0; r < kRows; ++r) {
            const int q = qty(gen), p = price(gen);
            sum += double(q) * p;
            rows.push_back({{"Tag", "SEL_R" + std::to_string(i) + "x" + std::to_string(r)},
                            {"productTag", "PRD_A" + std::to_string((i + r) % kProducts)},
                            {"Name", "کابل برق ۲٫۵"},
                            {"quantity", q},
                            {"price", double(p)},
                            {"Discount", 0.0},
                            {"Total Price", double(q) * p},
                            {"Description", "کالای انبار مرکزی، بسته‌بندی اصلی، تحویل فوری"}});
        }
        char date[16];
        std::snprintf(date, sizeof date, "%d/%02d/%02d", i < kInvoices / 2 ? 1402 : 1403, month(gen), day(gen));
        list.push_back({{"Tag", "SEL_I" + std::to_string(i)},
                        {"ID", i + 1},
                        {"Mode", "AccSell"},
                        {"PersonName", "فروشگاه نور"},
                        {"PersonTag", "PRS_P" + std::to_string(i % 800)},
                        {"date", date},
                        {"Rows", rows},
                        {"Total Price", sum},
                        {"Final Price", sum * 1.1},
                        {"Note", "تحویل در محل فروشگاه \"الف\"\\ب"}});
    }
    return list;
}

Json products(const Json& sells) {
    Json list = Json::array();
    for (int p = 0; p < kProducts; ++p)
        list.push_back({{"Tag", "PRD_A" + std::to_string(p)}, {"Name", "کالا " + std::to_string(p)},
                        {"Price", 1500.5}, {"Exchange", Json::array()}});
    for (const Json& invoice : sells)
        for (const Json& row : invoice["Rows"]) {
            const int p = std::stoi(row["productTag"].get<std::string>().substr(5));
            list[p]["Exchange"].push_back({{"FactorTag", invoice["Tag"]},
                                           {"RowTag", row["Tag"]},
                                           {"Mode", "AccSell"},
                                           {"date", invoice["date"]},
                                           {"PersonName", invoice["PersonName"]},
                                           {"quantity", row["quantity"]},
                                           {"price", row["price"]},
                                           {"Remaining", 12.0},
                                           {"Note", "خروج از انبار مرکزی برای فروش"},
                                           {"Warehouse", "انبار مرکزی، قفسه ۱۲، ردیف ۴"},
                                           {"Unit", "PCS"}});
        }
    return list;
}

QCoro::Task<void> generate(QString folder) {
    auto backend = std::make_shared<FileBackend>(folder, kPhone);
    const Json sells = invoices();
    std::unique_ptr<BooksStore> sell(co_await BooksStore::open("SellDB", backend));
    co_await sell->write("AccSellFactorsList", sells);
    std::unique_ptr<BooksStore> stock(co_await BooksStore::open("ProductsDB", backend));
    const Json list = products(sells);
    std::printf("ProductsList: %.1f MB\n", list.dump().size() / 1048576.0);
    co_await stock->write("ProductsList", list);
    co_await backend->flush();
}

QCoro::Task<void> open(QString folder, QString only) {
    auto backend = std::make_shared<FileBackend>(folder, kPhone);
    for (const char* section : {"SellDB", "ProductsDB"}) {
        if (!only.isEmpty() && only != QLatin1String(section)) continue;
        const double cpu0 = threadCpuMs();
        const auto t0 = Wall::now();
        std::unique_ptr<BooksStore> store(co_await BooksStore::open(section, backend));
        std::printf("open %-10s wall %7.0f ms, window thread %7.0f ms, peak %6.0f MiB\n", section, msSince(t0),
                    threadCpuMs() - cpu0, peakMiB());
        const QString key = QString::fromLatin1(section) == "SellDB" ? "AccSellFactorsList" : "ProductsList";
        for (int round = 0; round < 2; ++round) {
            Json changed = *store->read(key); // the page's own copy, not timed
            if (key == "ProductsList")
                changed[7]["Exchange"][100]["Note"] = "ویرایش " + std::to_string(round);
            else
                changed[17'000]["Note"] = "ویرایش " + std::to_string(round);
            const double c0 = threadCpuMs();
            const auto w0 = Wall::now();
            co_await store->write(key, std::move(changed));
            std::printf("  one changed record of %s: window thread %6.1f ms, on disk after %6.0f ms\n",
                        key.toUtf8().constData(), threadCpuMs() - c0, msSince(w0));
        }
    }
}
// Both sections opened at once, as the books open them.
QCoro::Task<void> openTogether(QString folder) {
    auto backend = std::make_shared<FileBackend>(folder, kPhone);
    const double cpu0 = threadCpuMs();
    const auto t0 = Wall::now();
    QCoro::Task<BooksStore*> sell = BooksStore::open("SellDB", backend);
    QCoro::Task<BooksStore*> stock = BooksStore::open("ProductsDB", backend);
    std::unique_ptr<BooksStore> a(co_await std::move(sell));
    std::unique_ptr<BooksStore> b(co_await std::move(stock));
    std::printf("open both at once: wall %7.0f ms, window thread %7.0f ms, peak %6.0f MiB\n", msSince(t0),
                threadCpuMs() - cpu0, peakMiB());
}
} // namespace

int main(int argc, char** argv) {
    Allocator::tune(); // as the program runs
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fputs("usage: section_open_bench gen|open <folder>\n", stderr);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[2]);
    if (std::string(argv[1]) == "gen")
        QCoro::waitFor(generate(folder));
    else if (argc > 3 && std::string(argv[3]) == "together")
        QCoro::waitFor(openTogether(folder));
    else
        QCoro::waitFor(open(folder, argc > 3 ? QString::fromLatin1(argv[3]) : QString()));
    VeskSecureStorage::shutdownAll();
    return 0;
}
