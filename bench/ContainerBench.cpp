// Throughput of the container's snapshot encode and decode on a large
// document of invoice records, next to the raw gzip-1 plus AES-256-GCM
// pipeline on the same bytes (the limit of the format); and the latency of one
// acknowledged save next to a bare append plus fsync of the same size.
#include "BenchSupport.h"
#include "container/BuiltInSecrets.h"
#include "container/Json.h"
#include "container/StorageCodec.h"
#include "container/VeskSecureStorage.h"
#include "platform/Allocator.h"
#include "platform/FileSystem.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

QByteArray containerKey() {
    return QCryptographicHash::hash(QByteArray(BuiltInSecrets::containerPassPhrase), QCryptographicHash::Sha256);
}

// Invoice records as the program stores them, grouped in yearly lists.
TextMap invoiceDocument(std::size_t targetBytes) {
    std::mt19937 gen(7);
    std::uniform_int_distribution<int> qty(1, 40), price(1000, 9'000'000), day(1, 28), month(1, 12);
    const char* names[] = {"علی رضایی", "فروشگاه نور", "شرکت پارس", "مریم احمدی", "Tehran Trading"};
    const char* products[] = {"پیچ و مهره", "کابل برق ۲٫۵", "لامپ LED", "رنگ ساختمانی", "Cement 50kg"};
    TextMap doc;
    std::size_t total = 2;
    int list = 0;
    while (total < targetBytes) {
        Json invoices = Json::array();
        std::size_t listBytes = 0;
        for (int i = 0; i < 2000 && total + listBytes < targetBytes; ++i) {
            Json rows = Json::array();
            double sum = 0;
            for (int r = 0; r < 1 + i % 6; ++r) {
                const int q = qty(gen), p = price(gen);
                sum += double(q) * p;
                rows.push_back({{"Tag", "SEL_LX2K9Q_A1b" + std::to_string(r)},
                                {"productTag", "PRD_LX2K9Q_B2c" + std::to_string(i % 300)},
                                {"Name", products[(i + r) % 5]},
                                {"Unit", "PCS"},
                                {"quantity", q},
                                {"price", double(p)},
                                {"Discount", 0.0}});
            }
            Json invoice = {{"Tag", "SEL_LX2K9Q_C3d" + std::to_string(list * 10000 + i)},
                            {"ID", list * 10000 + i},
                            {"Mode", "AccSell"},
                            {"PersonName", names[i % 5]},
                            {"CreateDate", 1'700'000'000'000LL + i * 3'600'000LL},
                            {"Date", "1403/" + std::to_string(month(gen)) + "/" + std::to_string(day(gen))},
                            {"MoneyUnit", "IRT"},
                            {"Rows", rows},
                            {"Total Price", sum},
                            {"Final Price", sum * 1.1},
                            {"Note", "تحویل در محل فروشگاه"}};
            listBytes += invoice.dump().size() + 1;
            invoices.push_back(std::move(invoice));
        }
        std::string text = invoices.dump();
        total += text.size() + 30;
        doc.set("AccSellFactorsList_" + std::to_string(1400 + list++), std::move(text));
    }
    return doc;
}

template <typename F>
double bestOf(int runs, F f) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        auto t0 = Clock::now();
        f();
        best = std::min(best, msSince(t0));
    }
    return best;
}
} // namespace

int main(int argc, char** argv) {
    Allocator::tune(); // as the program runs
    QCoreApplication app(argc, argv);
    const char* out = argc > 1 ? argv[1] : "bench-results.txt";
    std::ostringstream report;

    // Snapshot throughput.
    const TextMap doc = invoiceDocument(50u << 20);
    const std::string text = StorageCodec::assembleDocument(doc);
    const double mb = double(text.size()) / (1 << 20);
    StorageCodecConfig config;
    config.password = BuiltInSecrets::legacyPassword;
    config.containerKey = containerKey();
    StorageCodec codec(config);
    QByteArray snapshot;
    const double encodeMs = bestOf(3, [&] { snapshot = codec.encodeDocument(doc); });
    std::string decodedText;
    const double decodeMs = bestOf(3, [&] { decodedText = codec.decode(snapshot).text; });
    const double splitMs = bestOf(3, [&] {
        if (StorageCodec::splitDocument(decodedText).size() != doc.size()) std::abort();
    });
    const QByteArray plain = QByteArray::fromStdString(text);
    QByteArray sealed;
    const double rawEncodeMs = bestOf(3, [&] { sealed = sealGcm(config.containerKey, gzipOne(plain)); });
    const double rawDecodeMs = bestOf(3, [&] {
        if (StorageCodec::gunzip(openGcm(config.containerKey, sealed)).size() != plain.size()) std::abort();
    });
    report << "document: " << mb << " MB of invoice records in " << doc.size() << " keys; snapshot "
           << double(snapshot.size()) / (1 << 20) << " MB\n";
    report << "snapshot encode: " << mb / (encodeMs / 1000) << " MB/s; raw gzip-1 + AES-256-GCM: "
           << mb / (rawEncodeMs / 1000) << " MB/s; ratio " << rawEncodeMs / encodeMs << "\n";
    report << "snapshot decode: " << mb / (decodeMs / 1000) << " MB/s; raw AES-256-GCM + gunzip: "
           << mb / (rawDecodeMs / 1000) << " MB/s; ratio " << rawDecodeMs / decodeMs << "\n";
    report << "splitting the decoded document into keys: " << mb / (splitMs / 1000) << " MB/s\n";

    // One acknowledged save against a bare append + fsync of the same size.
    QTemporaryDir dir;
    VeskSecureStorage* box = VeskSecureStorage::open("Bench", config.containerKey, dir.path());
    QCoro::waitFor(box->ready());
    box->write("big", Json::array({std::string(20'000, 'x')})); // the journal bound is the snapshot's size
    QCoro::waitFor(box->flush());
    const int saves = 200;
    std::vector<double> saveMs, bareMs;
    const Json value = {{"Tag", "SEL_LX2K9Q_C3d1"}, {"Total Price", 125000.0}, {"Note", std::string(300, 'n')}};
    const std::size_t recordBytes = 4 + 12 + std::string("{\"r\":false,\"s\":{\"k\":").size() + value.dump().size() +
                                    std::string("},\"d\":[]}").size() + 16;
    auto bare = FileSystem::current().openAppendable(dir.path() + "/bare.log");
    const QByteArray chunk(qsizetype(recordBytes), 'r');
    // One coroutine for the whole series, so that the figures are the
    // container's and not those of starting an event loop per save.
    QCoro::waitFor([&]() -> QCoro::Task<void> {
        for (int i = 0; i < saves; ++i) {
            auto t0 = Clock::now();
            box->write("k", value);
            co_await box->flush();
            saveMs.push_back(msSince(t0));
            t0 = Clock::now();
            bare->append(chunk);
            bare->sync();
            bareMs.push_back(msSince(t0));
        }
    }());
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    // What the worker itself does for one save: seal the record, append it,
    // force it to disk. The difference to the line above is the two thread
    // hops between the window's thread and the worker.
    std::vector<double> sealMs;
    {
        auto journal = FileSystem::current().openAppendable(dir.path() + "/sealed.log");
        const QByteArray fingerprint(16, 'f');
        TextMap set;
        set.set("k", value.dump());
        for (int i = 0; i < saves; ++i) {
            auto t0 = Clock::now();
            journal->append(codec.encodeLogRecord(StorageCodec::recordPayload(set, {}), fingerprint, std::uint32_t(i)));
            journal->sync();
            sealMs.push_back(msSince(t0));
        }
    }
    report << "worker side of one save (seal + append + fsync, median): " << median(sealMs) << " ms; ratio to bare "
           << median(sealMs) / median(bareMs) << "\n";
    report << "save of one " << recordBytes << "-byte record (write + flush, median of " << saves
           << "): " << median(saveMs) << " ms; bare append + fsync: " << median(bareMs) << " ms; ratio "
           << median(saveMs) / median(bareMs) << "\n";
    VeskSecureStorage::shutdownAll();

    std::ofstream(out, std::ios::app) << report.str();
    std::fputs(report.str().c_str(), stdout);
    return 0;
}
