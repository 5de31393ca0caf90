// Opening large books: 200 persons, 50 products and N sell invoices of five
// rows over two years, written by the program itself. Each figure comes from
// a fresh process (this program run again with "--open"), so memory figures
// hold nothing of the generating:
//  (a) from the start of the process until every section is open and the
//      controllers hold its values (Database::databaseInit after the
//      QApplication; the window itself is not built), beside empty books;
//  (b) the peak resident memory once the books are open;
//  (c) the raw cost of the same bytes: every container snapshot decrypted
//      (AES-256-GCM), gunzipped (libdeflate) and parsed once (simdjson when
//      built with it, else nlohmann), one after another on one thread;
//  (d) the longest gap of a 5 ms timer on the window's thread while opening;
//  (e) one invoice's note changed after opening: the window thread's time in
//      DataController::write until it returns, and until the write's outcome.
// Usage: open_bench [results-file] [N ...] [--runs K] [--fresh]; N defaults
// to 1000 10000 36000, K to 1. The books are kept between runs in
// <temp>/tovinel-open-bench/.
#include "BenchSupport.h"
#include "BooksGenerator.h"

#include "container/VeskSecureStorage.h"
#include "core/ControllerRegistry.h"
#include "core/Database.h"
#include "core/ExchangeRateController.h"
#include "platform/Folders.h"
#include "storage/FileBackend.h"
#include "storage/StorageService.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#ifdef TOVINEL_BENCH_SIMDJSON
#include <simdjson.h>
#endif

namespace {
using Wall = std::chrono::steady_clock;
double msBetween(Wall::time_point a, Wall::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

const QString kPhone = QStringLiteral("+989121234567");
// Raised whenever the generator changes what it writes.
const char* const kBooksVersion = "g1";

double peakResidentMiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').front().toDouble() / 1024.0;
    return -1;
}

// Ticks every 5 ms on the window's thread; the largest gap since reset().
class StallMeter {
public:
    StallMeter() {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const auto now = Wall::now();
            m_longest = std::max(m_longest, msBetween(m_last, now));
            m_last = now;
        });
    }
    void start() {
        m_last = Wall::now();
        m_longest = 0;
        m_timer.start(5);
    }
    // The largest gap, counting the one still open.
    double stop() {
        m_timer.stop();
        return std::max(m_longest, msBetween(m_last, Wall::now()));
    }

private:
    QTimer m_timer;
    Wall::time_point m_last;
    double m_longest = 0;
};

void setUpRun(FixedFolders& folders) {
    Folders::install(&folders);
    Database::registerDataControllers();
    ControllerRegistry::make<ExchangeRateController>();
}

void tearDownRun() {
    Database::resetForTests();
    StorageService::resetForTests();
    ControllerRegistry::clear();
    VeskSecureStorage::shutdownAll();
    FileBackend::forgetOpenContainers();
    Folders::install(nullptr);
}

// --generate ROOT N: the books of N invoices (0: empty books) in ROOT.
int generateChild(const QString& root, int count) {
    FixedFolders folders(root);
    setUpRun(folders);
    int code = 0;
    QCoro::waitFor([&]() -> QCoro::Task<void> {
        try {
            if (count == 0) {
                co_await Database::databaseInit(kPhone);
                co_await StorageService::flush();
            } else {
                const BooksGenerator::Books books = BooksGenerator::make(count);
                co_await BooksGenerator::write(kPhone, books);
            }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "generating failed: %s\n", e.what());
            code = 1;
        }
    }());
    tearDownRun();
    return code;
}

// --open ROOT N: prints "name value" lines.
int openChild(const QString& root, int count, Wall::time_point start) {
    FixedFolders folders(root);
    setUpRun(folders);
    std::ostringstream out;
    std::vector<std::pair<QString, double>> sections;
    Database::hooks().openingProgress = [&](const QString& section, int, int) {
        sections.emplace_back(section, msBetween(start, Wall::now()));
    };
    int code = 0;
    StallMeter stalls;
    QCoro::waitFor([&]() -> QCoro::Task<void> {
        try {
            stalls.start();
            co_await Database::databaseInit(kPhone);
            const auto opened = Wall::now();
            out << "open_ms " << msBetween(start, opened) << "\n";
            out << "stall_open_ms " << stalls.stop() << "\n";
            out << "peak_mib " << peakResidentMiB() << "\n";
            const std::size_t held = Database::sellCTRL().get(QStringLiteral("AccSellFactorsList")).size();
            if (held != std::size_t(count)) throw std::runtime_error("the sell controller holds " + std::to_string(held));
            if (count == 0) co_return;

            // The page's own copy of the list, not timed.
            Json changed = Database::sellCTRL().get(QStringLiteral("AccSellFactorsList"));
            changed[std::size_t(count) * 3 / 4]["Note"] = "یادداشت ویرایش‌شده";
            stalls.start();
            const auto t0 = Wall::now();
            QCoro::Task<WriteOutcome> writing =
                Database::sellCTRL().write(QStringLiteral("AccSellFactorsList"), std::move(changed));
            const auto returned = Wall::now();
            const WriteOutcome outcome = co_await std::move(writing);
            const auto done = Wall::now();
            if (!outcome.isStored()) throw std::runtime_error("the changed invoice was not stored");
            out << "write_call_ms " << msBetween(t0, returned) << "\n";
            out << "write_outcome_ms " << msBetween(t0, done) << "\n";
            out << "stall_write_ms " << stalls.stop() << "\n";
            out << "peak_after_write_mib " << peakResidentMiB() << "\n";
        } catch (const std::exception& e) {
            std::fprintf(stderr, "opening failed: %s\n", e.what());
            code = 1;
        }
    }());
    std::string order;
    for (const auto& [name, ms] : sections) order += " " + name.toStdString() + "@" + std::to_string(int(ms));
    out << "sections" << order << "\n";
    tearDownRun();
    std::fputs(out.str().c_str(), stdout);
    return code;
}

// The whole text of one snapshot file: AES-256-GCM over the header-bound
// payload, then gzip members one after another.
std::string openSnapshot(const QByteArray& file, const QByteArray& key) {
    // Magic (3), version, flags, key derivation, iterations (4), salt length
    // and salt, nonce (12); the header is the authenticated data.
    if (file.size() < 11) throw std::runtime_error("short snapshot");
    const auto* bytes = reinterpret_cast<const unsigned char*>(file.constData());
    const int saltLength = bytes[10];
    const int headerSize = 11 + saltLength + 12;
    const unsigned char* nonce = bytes + 11 + saltLength;
    const int sealedSize = int(file.size()) - headerSize - 16;
    if (sealedSize < 0) throw std::runtime_error("short snapshot");
    QByteArray packed(sealedSize, Qt::Uninitialized);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int len = 0;
    EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, reinterpret_cast<const unsigned char*>(key.data()), nonce);
    EVP_DecryptUpdate(ctx, nullptr, &len, bytes, headerSize);
    EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(packed.data()), &len, bytes + headerSize, sealedSize);
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16, const_cast<unsigned char*>(bytes + headerSize + sealedSize));
    const bool authentic = EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(packed.data()) + len, &len) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!authentic) throw std::runtime_error("snapshot does not authenticate");

    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    std::string text;
    std::size_t in = 0, room = 4u << 20;
    while (in < std::size_t(packed.size())) {
        std::size_t used = 0, made = 0;
        text.resize(text.size() + room);
        const std::size_t at = text.size() - room;
        const libdeflate_result r = libdeflate_gzip_decompress_ex(d, packed.constData() + in, std::size_t(packed.size()) - in,
                                                                  text.data() + at, room, &used, &made);
        if (r == LIBDEFLATE_INSUFFICIENT_SPACE) {
            text.resize(at);
            room *= 2;
            continue;
        }
        if (r != LIBDEFLATE_SUCCESS) {
            libdeflate_free_decompressor(d);
            throw std::runtime_error("bad gzip member");
        }
        text.resize(at + made);
        in += used;
    }
    libdeflate_free_decompressor(d);
    return text;
}

// --raw ROOT: prints "raw_ms", "raw_mib" (JSON text) and the parser's name.
int rawChild(const QString& root) {
    std::vector<QByteArray> files;
    QDirIterator it(root, {QStringLiteral("*.oss")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly)) files.push_back(f.readAll());
    }
    const QByteArray key = FileBackend::containerKey();
    double best = 1e300;
    std::size_t textBytes = 0;
#ifdef TOVINEL_BENCH_SIMDJSON
    simdjson::dom::parser parser;
    const char* parserName = "simdjson";
#else
    const char* parserName = "nlohmann";
#endif
    for (int round = 0; round < 3; ++round) {
        textBytes = 0;
        const auto t0 = Wall::now();
        for (const QByteArray& file : files) {
            const std::string text = openSnapshot(file, key);
            textBytes += text.size();
#ifdef TOVINEL_BENCH_SIMDJSON
            simdjson::dom::element doc;
            if (parser.parse(text).get(doc) != simdjson::SUCCESS) throw std::runtime_error("bad JSON");
#else
            const Json doc = Json::parse(text);
#endif
        }
        best = std::min(best, msBetween(t0, Wall::now()));
    }
    std::printf("raw_ms %f\nraw_mib %f\nraw_files %zu\nparser %s\n", best, double(textBytes) / (1 << 20), files.size(),
                parserName);
    return 0;
}

// Runs this program again with the arguments; its "name value" lines.
std::map<std::string, std::string> runChild(const std::string& self, const std::string& arguments) {
    const std::string command = "'" + self + "' " + arguments;
    std::map<std::string, std::string> values;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) throw std::runtime_error("cannot run " + command);
    char line[8192];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        const auto space = text.find(' ');
        if (space != std::string::npos) values[text.substr(0, space)] = text.substr(space + 1);
    }
    if (pclose(pipe) != 0) throw std::runtime_error("failed: " + command);
    return values;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

std::string booksFolder(int count) {
    return (QDir::tempPath() + QStringLiteral("/tovinel-open-bench/%1-%2").arg(QLatin1String(kBooksVersion)).arg(count))
        .toStdString();
}

// The books of `count` invoices, generated once and kept.
std::string ensureBooks(const std::string& self, int count, bool fresh) {
    const std::string folder = booksFolder(count);
    const QString marker = QString::fromStdString(folder + "/complete");
    if (fresh || !QFile::exists(marker)) {
        QDir(QString::fromStdString(folder)).removeRecursively();
        QDir().mkpath(QString::fromStdString(folder));
        const auto t0 = Wall::now();
        runChild(self, "--generate '" + folder + "' " + std::to_string(count));
        std::fprintf(stderr, "generated %d invoices in %.0f ms\n", count, msBetween(t0, Wall::now()));
        QFile f(marker);
        if (!f.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write " + folder);
    }
    return folder;
}

struct Figures {
    std::vector<double> open, peak, stallOpen, call, outcome, stallWrite;
    std::string sections;
};

std::string fixed(double v, int decimals = 1) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

// The median, and every run's figure when there were several.
std::string runsOf(const std::vector<double>& values, int decimals = 1) {
    std::string text = fixed(median(values), decimals);
    if (values.size() < 2) return text;
    text += " [";
    for (std::size_t i = 0; i < values.size(); ++i) text += (i ? ", " : "") + fixed(values[i], decimals);
    return text + "]";
}

} // namespace

int main(int argc, char** argv) {
    const auto start = Wall::now();
    if (argc >= 4 && (!std::strcmp(argv[1], "--open") || !std::strcmp(argv[1], "--generate"))) {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        const QString root = QString::fromLocal8Bit(argv[2]);
        const int count = std::atoi(argv[3]);
        return !std::strcmp(argv[1], "--open") ? openChild(root, count, start) : generateChild(root, count);
    }
    if (argc >= 3 && !std::strcmp(argv[1], "--raw")) return rawChild(QString::fromLocal8Bit(argv[2]));

    std::string out = "bench-results.txt";
    std::vector<int> counts;
    int runs = 1;
    bool fresh = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--fresh"))
            fresh = true;
        else if (argv[i][0] >= '0' && argv[i][0] <= '9')
            counts.push_back(std::atoi(argv[i]));
        else
            out = argv[i];
    }
    if (counts.empty()) counts = {1'000, 10'000, 36'000};
    const std::string self = QFile::symLinkTarget(QStringLiteral("/proc/self/exe")).toStdString();

    std::ostringstream report;
    try {
        const std::string emptyFolder = ensureBooks(self, 0, fresh);
        std::vector<double> emptyOpen;
        for (int r = 0; r < runs; ++r)
            emptyOpen.push_back(std::stod(runChild(self, "--open '" + emptyFolder + "' 0").at("open_ms")));
        const double empty = median(emptyOpen);
        report << "opening books (median of " << runs << " run" << (runs > 1 ? "s" : "")
               << "; (a) is Database::databaseInit after the QApplication, the window is not built)\n";
        report << "  empty books: (a) " << runsOf(emptyOpen) << " ms\n";
        for (const int count : counts) {
            const std::string folder = ensureBooks(self, count, fresh);
            Figures f;
            for (int r = 0; r < runs; ++r) {
                const auto v = runChild(self, "--open '" + folder + "' " + std::to_string(count));
                f.open.push_back(std::stod(v.at("open_ms")));
                f.peak.push_back(std::stod(v.at("peak_mib")));
                f.stallOpen.push_back(std::stod(v.at("stall_open_ms")));
                f.call.push_back(std::stod(v.at("write_call_ms")));
                f.outcome.push_back(std::stod(v.at("write_outcome_ms")));
                f.stallWrite.push_back(std::stod(v.at("stall_write_ms")));
                f.sections = v.count("sections") ? v.at("sections") : "";
            }
            const auto raw = runChild(self, "--raw '" + folder + "'");
            const double a = median(f.open), c = std::stod(raw.at("raw_ms"));
            report << "  " << count << " invoices (" << fixed(std::stod(raw.at("raw_mib"))) << " MiB of JSON in "
                   << raw.at("raw_files") << " snapshots):\n";
            report << "    (a) opened: " << runsOf(f.open) << " ms (target <= 2500); a - empty = " << fixed(a - empty)
                   << " ms, 2 x c = " << fixed(2 * c) << " ms (target a - empty <= 2 x c)\n";
            report << "    (b) peak resident: " << runsOf(f.peak) << " MiB (target <= 313)\n";
            report << "    (c) decrypt + gunzip + parse (" << raw.at("parser") << ", one thread): " << fixed(c)
                   << " ms\n";
            report << "    (d) longest window-thread stall while opening: " << runsOf(f.stallOpen)
                   << " ms (target < 100)\n";
            report << "    (e) one changed invoice: write() returns after " << runsOf(f.call, 2)
                   << " ms (target < 16), outcome after " << runsOf(f.outcome) << " ms, longest stall "
                   << runsOf(f.stallWrite) << " ms\n";
            report << "    sections opened at (ms since start):" << f.sections << "\n";
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "open_bench: %s\n", e.what());
        return 1;
    }
    std::ofstream(out, std::ios::app) << report.str();
    std::fputs(report.str().c_str(), stdout);
    return 0;
}
