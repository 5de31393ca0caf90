// Opening large books: 200 persons, 50 products and N sell invoices of five
// rows over two years, written by the program itself. Each figure comes from
// a fresh process (this program run again with "--start" or "--open"), so
// memory figures hold nothing of the generating:
//  (a) the program's own start (startUp, on the offscreen platform) over a
//      copy of the books whose phone is remembered, as on every start after
//      the first: from the start of the process until the login page has
//      been painted once, beside empty books; also when the window was first
//      painted. Beside it, the older figure: Database::databaseInit alone
//      after the QApplication, no window ("--open");
//  (b) the peak resident memory once the login page is painted;
//  (c) the raw cost of the same bytes: every container snapshot decrypted
//      (AES-256-GCM), gunzipped (libdeflate, into a plain buffer) and parsed
//      once (simdjson when built with it, else nlohmann), one after another
//      on one thread; the median of three rounds;
//  (d) the longest gap of a 5 ms timer on the window's thread from just
//      before startUp until the login page is painted;
//  (e) one invoice's note changed once the login page is painted and saved
//      as the editors save one (DataController::putRecord): the window
//      thread's time until the call returns, and until the write's outcome.
// Usage: open_bench [results-file] [N ...] [--runs K] [--fresh]
// [--shape wide]; N defaults to 1000 10000 36000, K to 1; the wide shape is
// BooksGenerator's bigger shop with long texts (2,000 persons, 3,000
// products). The books are kept between runs in <temp>/tovinel-open-bench/;
// each benchmark run starts the program over a private copy of them (the
// changed invoice is written there).
#include "BenchTiming.h"
#include "WindowThread.h"
#include "BenchSupport.h"
#include "BooksGenerator.h"
#include "platform/Allocator.h"

#include "app/CoreHooks.h"
#include "app/MainWindow.h"
#include "app/OpeningPage.h"
#include "app/StartUp.h"
#include "auth/AccountService.h"
#include "auth/UserService.h"
#include "auth/ui/LoginPage.h"
#include "widgets/AppFonts.h"
#include "widgets/BooksOpeningView.h"

#include "container/VeskSecureStorage.h"
#include "core/ControllerRegistry.h"
#include "core/Database.h"
#include "core/ExchangeRateController.h"
#include "platform/Folders.h"
#include "storage/BooksStore.h"
#include "storage/FileBackend.h"
#include "storage/StorageService.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPaintEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#ifdef TOVINEL_BENCH_SIMDJSON
#include <simdjson.h>
#endif
#include <qcoro/qcorosignal.h>

namespace {

using WindowThread::msBetween;
using WindowThread::peakResidentMiB;
using WindowThread::StallMeter;
using BenchTiming::median;
using Wall = std::chrono::steady_clock;

const QString kPhone = QStringLiteral("+989121234567");
// Raised whenever the generator changes what it writes.
const char* const kBooksVersion = "g1";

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
int generateChild(const QString& root, int count, BooksGenerator::Shape shape) {
    FixedFolders folders(root);
    setUpRun(folders);
    int code = 0;
    QCoro::waitFor([&]() -> QCoro::Task<void> {
        try {
            if (count == 0) {
                co_await Database::databaseInit(kPhone);
                co_await StorageService::flush();
            } else {
                const BooksGenerator::Books books = BooksGenerator::make(count, shape);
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

// One invoice's note changed after opening, on the window's thread: prints
// the write's figures. The controllers hold the books of `count` invoices.
QCoro::Task<void> changeOneInvoice(int count, StallMeter& stalls, std::ostringstream& out) {
    // The editor's own copy of the record, not timed; saved as the editors
    // save one.
    Json changed = Database::sellCTRL().view(QStringLiteral("AccSellFactorsList"))[std::size_t(count) * 3 / 4].toJson();
    changed["Note"] = "یادداشت ویرایش‌شده";
    stalls.start();
    const auto t0 = Wall::now();
    QCoro::Task<WriteOutcome> writing =
        Database::sellCTRL().putRecord(QStringLiteral("AccSellFactorsList"), std::move(changed));
    const auto returned = Wall::now();
    const WriteOutcome outcome = co_await std::move(writing);
    const auto done = Wall::now();
    if (!outcome.isStored()) throw std::runtime_error("the changed invoice was not stored");
    out << "write_call_ms " << msBetween(t0, returned) << "\n";
    out << "write_outcome_ms " << msBetween(t0, done) << "\n";
    out << "stall_write_ms " << stalls.stop() << "\n";
    out << "peak_after_write_mib " << peakResidentMiB() << "\n";
    out << "trees_made " << DataController::treesMade + BooksStore::treesMade << "\n";
}

// "sections NAME@MS ...": when each section opened, since the process's start.
void printSections(std::ostringstream& out, const std::vector<std::pair<QString, double>>& sections) {
    out << "sections";
    for (const auto& [name, ms] : sections) out << ' ' << name.toStdString() << '@' << int(ms);
    out << "\n";
}

void checkHeld(int count) {
    const std::size_t held = Database::sellCTRL().view(QStringLiteral("AccSellFactorsList")).size();
    if (held != std::size_t(count)) throw std::runtime_error("the sell controller holds " + std::to_string(held));
}

// --open ROOT N: Database::databaseInit alone, no window; prints "name value"
// lines.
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
            checkHeld(count);
            if (count > 0) co_await changeOneInvoice(count, stalls, out);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "opening failed: %s\n", e.what());
            code = 1;
        }
    }());
    printSections(out, sections);
    tearDownRun();
    std::fputs(out.str().c_str(), stdout);
    return code;
}

// --remember ROOT: the books' phone confirmed as a user confirms it on the
// first start (the account remembers it, the default administrator is
// seeded), so that every "--start" is a later start.
int rememberChild(const QString& root) {
    FixedFolders folders(root);
    Folders::install(&folders);
    registerControllers();
    int code = 0;
    QCoro::waitFor([&]() -> QCoro::Task<void> {
        try {
            co_await AccountService::init();
            co_await AccountService::confirmPhone(kPhone);
            co_await StorageService::flush();
            co_await AccountService::_db()->flush();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "remembering the phone failed: %s\n", e.what());
            code = 1;
        }
    }());
    UserService::resetForTests();
    tearDownRun();
    return code;
}

// Notes when the window, and then the login page, were first painted. The
// time is taken once the frame of that first paint is done (drawn and
// flushed), so it covers drawing all of it.
class PaintWatch final : public QObject {
    Q_OBJECT
  public:
    explicit PaintWatch(Wall::time_point start) : m_start(start) {}
    double windowMs = -1;
    double loginMs = -1;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || !watched->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (!m_windowSeen) {
            m_windowSeen = true;
            QTimer::singleShot(0, this, [this] { windowMs = msBetween(m_start, Wall::now()); });
        }
        if (!m_loginSeen && onLoginPage(widget)) {
            m_loginSeen = true;
            QTimer::singleShot(0, this, [this] {
                loginMs = msBetween(m_start, Wall::now());
                Q_EMIT loginPainted();
            });
        }
        return false;
    }

  Q_SIGNALS:
    void loginPainted();

  private:
    static bool onLoginPage(QWidget* widget) {
        for (QWidget* w = widget; w; w = w->parentWidget())
            if (qobject_cast<LoginPage*>(w)) return w->isVisible();
        return false;
    }

    Wall::time_point m_start;
    bool m_windowSeen = false;
    bool m_loginSeen = false;
};

// --start ROOT N: the program's own start as main() runs it, over books whose
// phone is remembered; prints "name value" lines.
int startChild(const QString& root, int count, Wall::time_point start) {
    QApplication::setApplicationName(QStringLiteral("Tovinel"));
    AppFonts::load();
    FixedFolders folders(root);
    Folders::install(&folders);
    PaintWatch watch(start);
    qApp->installEventFilter(&watch);
    std::ostringstream out;
    std::vector<std::pair<QString, double>> sections;
    std::unique_ptr<MainWindow> window;
    int code = 0;
    StallMeter stalls;
    QCoro::waitFor([&]() -> QCoro::Task<void> {
        try {
            stalls.start();
            QCoro::Task<bool> starting = startUp(window);
            // startUp waits on the books here; the window is shown.
            out << "shown_ms " << msBetween(start, Wall::now()) << "\n";
            if (auto* opening = window ? window->findChild<OpeningPage*>() : nullptr) {
                BooksOpeningView* view = opening->progress();
                QObject::connect(view, &BooksOpeningView::progressed, view, [&sections, view, start] {
                    sections.emplace_back(view->lastSection(), msBetween(start, Wall::now()));
                });
            }
            const bool started = co_await std::move(starting);
            if (!started) throw std::runtime_error("the program did not start");
            out << "gates_ms " << msBetween(start, Wall::now()) << "\n";
            // Where a stall falls: opening the books, or the login page's
            // first show and paint.
            const double openingStall = stalls.stop();
            stalls.start();
            if (watch.loginMs < 0) co_await qCoro(&watch, &PaintWatch::loginPainted);
            const double loginStall = stalls.stop();
            out << "stall_open_ms " << std::max(openingStall, loginStall) << "\n";
            out << "stall_books_ms " << openingStall << "\n";
            out << "stall_login_ms " << loginStall << "\n";
            out << "peak_mib " << peakResidentMiB() << "\n";
            out << "login_ms " << watch.loginMs << "\n";
            out << "window_ms " << watch.windowMs << "\n";
            // Compact lists made trees on the way: each one costs memory.
            out << "trees_made " << DataController::treesMade + BooksStore::treesMade << "\n";
            if (!window->findChild<LoginPage*>()) throw std::runtime_error("no login page");
            checkHeld(count);
            if (count > 0) co_await changeOneInvoice(count, stalls, out);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "starting failed: %s\n", e.what());
            code = 1;
        }
    }());
    printSections(out, sections);
    qApp->removeEventFilter(&watch);
    window.reset();
    UserService::resetForTests();
    Database::hooks() = {};
    MainController::onThemeMode = nullptr;
    tearDownRun();
    std::fputs(out.str().c_str(), stdout);
    return code;
}

// A plain output buffer: grown by doubling, never zero-filled, so the raw
// figure pays for decompressing and not for clearing memory.
struct PlainText {
    std::unique_ptr<char[]> bytes;
    std::size_t size = 0, capacity = 0;
    void reserve(std::size_t wanted) {
        if (wanted <= capacity) return;
        std::size_t grown = std::max(wanted, capacity * 2);
        // Room past the end for parsers that read ahead in whole blocks.
        std::unique_ptr<char[]> next(new char[grown + 64]);
        if (size) std::memcpy(next.get(), bytes.get(), size);
        bytes = std::move(next);
        capacity = grown;
    }
    std::string_view view() const { return {bytes.get(), size}; }
};

// The whole text of one snapshot file: AES-256-GCM over the header-bound
// payload, then gzip members one after another.
PlainText openSnapshot(const QByteArray& file, const QByteArray& key) {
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
    PlainText text;
    // The last member's trailer holds its size: a first guess for the whole.
    std::size_t guess = 4u << 20;
    if (packed.size() >= 4) {
        const auto* tail = reinterpret_cast<const unsigned char*>(packed.constData()) + packed.size() - 4;
        guess = std::max<std::size_t>(guess, std::size_t(tail[0]) | std::size_t(tail[1]) << 8 |
                                                 std::size_t(tail[2]) << 16 | std::size_t(tail[3]) << 24);
    }
    text.reserve(guess);
    std::size_t in = 0;
    while (in < std::size_t(packed.size())) {
        std::size_t used = 0, made = 0;
        const libdeflate_result r =
            libdeflate_gzip_decompress_ex(d, packed.constData() + in, std::size_t(packed.size()) - in,
                                          text.bytes.get() + text.size, text.capacity - text.size, &used, &made);
        if (r == LIBDEFLATE_INSUFFICIENT_SPACE) {
            text.reserve(text.capacity * 2);
            continue;
        }
        if (r != LIBDEFLATE_SUCCESS) {
            libdeflate_free_decompressor(d);
            throw std::runtime_error("bad gzip member");
        }
        text.size += made;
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
    std::vector<double> rounds;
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
            const PlainText text = openSnapshot(file, key);
            textBytes += text.size;
#ifdef TOVINEL_BENCH_SIMDJSON
            simdjson::dom::element doc;
            if (parser.parse(text.bytes.get(), text.size, false).get(doc) != simdjson::SUCCESS)
                throw std::runtime_error("bad JSON");
#else
            const Json doc = Json::parse(text.view());
#endif
        }
        rounds.push_back(msBetween(t0, Wall::now()));
    }
    std::printf("raw_ms %f\nraw_mib %f\nraw_files %zu\nparser %s\n", median(rounds), double(textBytes) / (1 << 20), files.size(),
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

// "--shape wide" when the books are of the wide shape, else nothing.
std::string shapeArgument(BooksGenerator::Shape shape) {
    return shape == BooksGenerator::Shape::wide ? " --shape wide" : "";
}

std::string booksFolder(int count, BooksGenerator::Shape shape) {
    const QLatin1String prefix(shape == BooksGenerator::Shape::wide ? "wide-" : "");
    return (QDir::tempPath() +
            QStringLiteral("/tovinel-open-bench/%1-%2%3").arg(QLatin1String(kBooksVersion), prefix).arg(count))
        .toStdString();
}

// The books of `count` invoices, generated once and kept.
std::string ensureBooks(const std::string& self, int count, bool fresh, BooksGenerator::Shape shape) {
    const std::string folder = booksFolder(count, shape);
    const QString marker = QString::fromStdString(folder + "/complete");
    if (fresh || !QFile::exists(marker)) {
        QDir(QString::fromStdString(folder)).removeRecursively();
        QDir().mkpath(QString::fromStdString(folder));
        const auto t0 = Wall::now();
        runChild(self, "--generate '" + folder + "' " + std::to_string(count) + shapeArgument(shape));
        std::fprintf(stderr, "generated %d invoices in %.0f ms\n", count, msBetween(t0, Wall::now()));
        QFile f(marker);
        if (!f.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write " + folder);
    }
    return folder;
}

// A private copy of the books in `to`, whose phone the account then
// remembers (a child process, so the timed starts are later starts).
void copyBooks(const std::string& self, const std::string& from, const std::string& to) {
    const QString source = QString::fromStdString(from);
    QDirIterator it(source, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = QString::fromStdString(to) + file.mid(source.size());
        QDir().mkpath(QFileInfo(target).path());
        if (!QFile::copy(file, target)) throw std::runtime_error("cannot copy " + file.toStdString());
    }
    runChild(self, "--remember '" + to + "'");
}

// One run's figures, by the name the child printed them under.
struct Figures {
    std::map<std::string, std::vector<double>> values;
    std::string sections;

    void add(const std::map<std::string, std::string>& child, const std::string& prefix = {}) {
        for (const auto& [name, value] : child)
            if (name == "sections")
                sections = value;
            else
                values[prefix + name].push_back(std::stod(value));
    }
    const std::vector<double>& operator[](const std::string& name) const {
        static const std::vector<double> none;
        const auto found = values.find(name);
        return found == values.end() ? none : found->second;
    }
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
    Allocator::tune(); // as the program runs
    const auto start = Wall::now();
    const char* mode = argc > 1 ? argv[1] : "";
    BooksGenerator::Shape shape = BooksGenerator::Shape::standard;
    for (int i = 1; i + 1 < argc; ++i)
        if (!std::strcmp(argv[i], "--shape"))
            shape = !std::strcmp(argv[i + 1], "wide") ? BooksGenerator::Shape::wide : BooksGenerator::Shape::standard;
    const bool qtChild = !std::strcmp(mode, "--open") || !std::strcmp(mode, "--start") ||
                         !std::strcmp(mode, "--generate") || !std::strcmp(mode, "--remember");
    if (qtChild && argc >= 3) {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        const QString root = QString::fromLocal8Bit(argv[2]);
        const int count = argc >= 4 ? std::atoi(argv[3]) : 0;
        if (!std::strcmp(mode, "--remember")) return rememberChild(root);
        if (!std::strcmp(mode, "--start")) return startChild(root, count, start);
        return !std::strcmp(mode, "--open") ? openChild(root, count, start) : generateChild(root, count, shape);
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
        else if (!std::strcmp(argv[i], "--shape") && i + 1 < argc)
            ++i; // read above
        else if (argv[i][0] >= '0' && argv[i][0] <= '9')
            counts.push_back(std::atoi(argv[i]));
        else
            out = argv[i];
    }
    if (counts.empty()) counts = {1'000, 10'000, 36'000};
    const std::string self = QFile::symLinkTarget(QStringLiteral("/proc/self/exe")).toStdString();
    QTemporaryDir copies(QDir::tempPath() + QStringLiteral("/tovinel-open-start-XXXXXX"));
    const auto copyOf = [&](int count) { return copies.path().toStdString() + "/" + std::to_string(count); };

    // Both kinds of run, `runs` times: "--start" figures as they are named,
    // "--open" ones prefixed "init_".
    const auto measure = [&](int count) {
        const std::string folder = ensureBooks(self, count, fresh, shape);
        copyBooks(self, folder, copyOf(count));
        Figures f;
        for (int r = 0; r < runs; ++r) {
            f.add(runChild(self, "--open '" + folder + "' " + std::to_string(count) + shapeArgument(shape)), "init_");
            f.add(runChild(self, "--start '" + copyOf(count) + "' " + std::to_string(count) + shapeArgument(shape)));
        }
        return f;
    };

    std::ostringstream report;
    try {
        if (!copies.isValid()) throw std::runtime_error("no temporary folder");
        const Figures empty = measure(0);
        const double emptyLogin = median(empty["login_ms"]), emptyInit = median(empty["init_open_ms"]);
        report << "opening books (median of " << runs << " run" << (runs > 1 ? "s" : "")
               << "; (a) is the program's start, offscreen, from the process's start until the login page is "
                  "painted once; \"databaseInit alone\" opens the books without a window)\n";
        report << "  empty books: (a) login page painted " << runsOf(empty["login_ms"]) << " ms, window first painted "
               << runsOf(empty["window_ms"]) << " ms; databaseInit alone " << runsOf(empty["init_open_ms"]) << " ms\n";
        for (const int count : counts) {
            const Figures f = measure(count);
            const auto raw = runChild(self, "--raw '" + ensureBooks(self, count, false, shape) + "'");
            const double a = median(f["login_ms"]), init = median(f["init_open_ms"]), c = std::stod(raw.at("raw_ms"));
            report << "  " << count << " invoices" << (shape == BooksGenerator::Shape::wide ? ", wide shape" : "")
                   << " (" << fixed(std::stod(raw.at("raw_mib"))) << " MiB of JSON in "
                   << raw.at("raw_files") << " snapshots):\n";
            report << "    (a) login page painted: " << runsOf(f["login_ms"]) << " ms (target <= 2500); a - empty = "
                   << fixed(a - emptyLogin) << " ms, 2 x c = " << fixed(2 * c) << " ms (target a - empty <= 2 x c)\n";
            report << "        window first painted " << runsOf(f["window_ms"]) << " ms; startUp showed it at "
                   << runsOf(f["shown_ms"]) << " ms; gates shown at " << runsOf(f["gates_ms"]) << " ms\n";
            report << "        databaseInit alone (no window): " << runsOf(f["init_open_ms"]) << " ms; minus empty = "
                   << fixed(init - emptyInit) << " ms\n";
            report << "    (b) peak resident at the login page: " << runsOf(f["peak_mib"])
                   << " MiB (target <= 313); databaseInit alone " << runsOf(f["init_peak_mib"]) << " MiB\n";
            report << "    (c) decrypt + gunzip + parse (" << raw.at("parser") << ", one thread): " << fixed(c)
                   << " ms\n";
            report << "    (d) longest window-thread stall from startUp to the login page: " << runsOf(f["stall_open_ms"])
                   << " ms (target < 100): until the gates " << runsOf(f["stall_books_ms"])
                   << " ms, then the login page " << runsOf(f["stall_login_ms"]) << " ms; databaseInit alone "
                   << runsOf(f["init_stall_open_ms"]) << " ms\n";
            report << "    (e) one changed invoice at the login page, saved as the editors save: returns after "
                   << runsOf(f["write_call_ms"], 2) << " ms (target < 16), outcome after "
                   << runsOf(f["write_outcome_ms"]) << " ms, longest stall " << runsOf(f["stall_write_ms"])
                   << " ms; databaseInit alone: returns after " << runsOf(f["init_write_call_ms"], 2) << " ms\n";
            report << "    compact lists made trees: by the login page " << runsOf(f["trees_made"], 0)
                   << "; databaseInit alone, after the save " << runsOf(f["init_trees_made"], 0) << "\n";
            report << "    sections opened at (ms since the process's start, last run):" << f.sections << "\n";
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "open_bench: %s\n", e.what());
        return 1;
    }
    std::ofstream(out, std::ios::app) << report.str();
    std::fputs(report.str().c_str(), stdout);
    return 0;
}

#include "OpenBench.moc"
