// The accounting sell list over a year of large books: 36,000 sell invoices
// of 5 rows in one Jalali year, a receipt for each, 2,000 persons, 3,000
// products. (a) opening the books from disk to the sell list painted, beside
// opening them alone (each a fresh process, the books written once into
// <temp>/tovinel-list-bench/); (b) one search keystroke and (c) one sort
// change, each to the list repainted, beside a bare pass over the records;
// (d) one account status (both balances of an invoice's person). Medians of
// three rounds, appended to the results file.
// Usage: invoice_list_bench [results-file] [--fresh] (new books for (a)).
#include "BenchTiming.h"
#include "accounting/AccountBalances.h"
#include "accounting/ui/AccInvoiceList.h"
#include "container/VeskSecureStorage.h"
#include "core/ControllerRegistry.h"
#include "core/Database.h"
#include "core/ExchangeRateController.h"
#include "core/JsonFields.h"
#include "platform/Allocator.h"
#include "platform/Folders.h"
#include "rates/CurrencyConverter.h"
#include "storage/FileBackend.h"
#include "storage/StorageService.h"
#include "storage/WriteOutcome.h"
#include "widgets/AppFonts.h"
#include "widgets/BooksOpeningView.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QPaintEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

namespace {
using BenchTiming::median;
using BenchTiming::millisOf;

void set(DataController& controller, const char* key, Json list) {
    // No books are open: the write replaces the value at once.
    auto task = controller.write(QString::fromLatin1(key), std::move(list));
    (void)task;
}

struct Draw {
    std::uint64_t state = 0x2545F4914F6CDD1DULL;
    std::uint64_t next() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return state >> 33;
    }
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
};

const char* const kNames[] = {"رضا", "علی", "مریم", "زهرا", "حسین", "سارا", "محمد", "نرگس", "Reza", "Sara"};
const char* const kFamilies[] = {"احمدی", "رضایی", "کریمی", "محمدی", "حسینی", "Karimi", "Moradi", "نوری"};

constexpr int kPersons = 2000, kProducts = 3000, kInvoices = 36000, kRows = 5, kRounds = 3;
// 1404/01/01 00:00 UTC+3:30, a year of invoices.
constexpr qint64 kYearStart = 1742589000000LL;
constexpr qint64 kYearMs = 365LL * 86'400'000;
const QString kPhone = QStringLiteral("+989121234567");
// Raised whenever makeBooks changes what it makes.
const char* const kBooksVersion = "l1";

struct Books {
    Json persons = Json::array();
    Json products = Json::array();
    Json sells = Json::array();
    Json receipts = Json::array();
};

Books makeBooks() {
    Draw draw;
    Books books;
    Json& persons = books.persons;
    for (int p = 0; p < kPersons; ++p) {
        const std::string name = std::string(kNames[p % 10]) + " " + kFamilies[(p / 10) % 8] + " " + std::to_string(p);
        persons.push_back(Json::object({{"Tag", "PRS_" + std::to_string(p)}, {"Name", name},
                                        {"Phone", "0912" + std::to_string(1000000 + p * 37)}, {"StartBalance", p * 10}}));
    }
    for (int product = 0; product < kProducts; ++product)
        books.products.push_back(Json::object({{"Tag", "PRD_" + std::to_string(product)},
                                               {"Name", "کالای " + std::to_string(product)}, {"Unit", "PCS"},
                                               {"SellPrice", 1000 * (1 + product % 500)}}));
    for (int i = 0; i < kInvoices; ++i) {
        const int p = draw.below(kPersons);
        Json items = Json::array();
        double total = 0;
        for (int r = 0; r < kRows; ++r) {
            const int product = draw.below(kProducts);
            const double price = 1000.0 * (1 + draw.below(500));
            const int quantity = 1 + draw.below(9);
            total += price * quantity;
            items.push_back(Json::object({{"Tag", "ROW_" + std::to_string(i) + "_" + std::to_string(r)},
                                          {"Product", "کالای " + std::to_string(product)},
                                          {"ProductTag", "PRD_" + std::to_string(product)},
                                          {"Quantity", quantity}, {"Price", price}, {"Final Price", price * quantity}}));
        }
        const std::string tag = "SELL_" + std::to_string(i);
        const double received = std::floor(total * draw.below(101) / 100.0);
        books.sells.push_back(Json::object({{"Tag", tag}, {"ID", i + 1}, {"BuyerTag", persons[p]["Tag"]},
                                            {"BuyerName", persons[p]["Name"]}, {"BuyerPhone", persons[p]["Phone"]},
                                            {"CreateDate", kYearStart + kYearMs * i / kInvoices}, {"FinalValue", total},
                                            {"ReceiveValue", received}, {"RemainingValue", total - received},
                                            {"FactorMoneyUnit", "IRT"}, {"Items", items}}));
        books.receipts.push_back(Json::object({{"ID", i + 1}, {"voucherTag", "RCP_" + std::to_string(i)},
                                               {"hasInvoice", true}, {"invoiceTag", tag}, {"voucherType", "Cash"},
                                               {"date", "1404/06/01"},
                                               {"price", std::to_string(static_cast<long long>(received))},
                                               {"personTag", persons[p]["Tag"]}, {"moneyUnit", "IRT"}}));
    }
    return books;
}

// --- (a): each figure from a fresh process over the books on disk ----------

using Wall = std::chrono::steady_clock;
double msBetween(Wall::time_point a, Wall::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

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

// --generate ROOT: the books written through the program's own path.
int generateChild(const QString& root) {
    FixedFolders folders(root);
    setUpRun(folders);
    int code = 0;
    QCoro::waitFor([&]() -> QCoro::Task<void> {
        try {
            const Books books = makeBooks();
            co_await Database::databaseInit(kPhone);
            const WriteOutcome persons = co_await Database::personCTRL().write(QStringLiteral("PersonsList"), books.persons);
            const WriteOutcome products =
                co_await Database::productCTRL().write(QStringLiteral("ProductsList"), books.products);
            const WriteOutcome sells = co_await Database::sellCTRL().write(QStringLiteral("AccSellFactorsList"), books.sells);
            const WriteOutcome receipts =
                co_await Database::transferCTRL().write(QStringLiteral("ReceiptList"), books.receipts);
            const std::array<const WriteOutcome*, 4> outcomes = {&persons, &products, &sells, &receipts};
            for (const WriteOutcome* outcome : outcomes)
                if (!outcome->isStored()) throw std::runtime_error("not stored: " + outcome->reason.toStdString());
            co_await StorageService::flush();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "generating failed: %s\n", e.what());
            code = 1;
        }
    }());
    tearDownRun();
    return code;
}

// Notes when the list's cards were first painted (the frame drawn).
class PaintWatch final : public QObject {
  public:
    QWidget* target = nullptr;
    bool painted = false;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == target && event->type() == QEvent::Paint) painted = true;
        return false;
    }
};

// --open ROOT or --list ROOT: the books opened alone, or opened and the sell
// list shown and painted; prints "ms VALUE", from just before the opening.
int timedChild(const QString& root, bool withList) {
    FixedFolders folders(root);
    setUpRun(folders);
    // As the program does before it opens any books.
    AppFonts::load();
    // The program's window is up, showing the opening progress, before any
    // books open; the list then takes its place in that window.
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* progress = new BooksOpeningView;
    column->addWidget(progress);
    window.resize(1280, 800);
    {
        PaintWatch shown;
        shown.target = progress;
        progress->installEventFilter(&shown);
        window.show();
        while (!shown.painted)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        progress->removeEventFilter(&shown);
    }
    progress->follow();
    int code = 0;
    double ms = 0;
    QCoro::waitFor([&]() -> QCoro::Task<void> {
        try {
            const auto t0 = Wall::now();
            co_await Database::databaseInit(kPhone);
            if (Database::sellCTRL().view(QStringLiteral("AccSellFactorsList")).size() != std::size_t(kInvoices))
                throw std::runtime_error("the books do not hold the year");
            if (withList) {
                progress->stopFollowing();
                progress->hide();
                auto* list = new Accounting::AccInvoiceList(QStringLiteral("AccSell"));
                PaintWatch watch;
                watch.target = list->view()->viewport();
                watch.target->installEventFilter(&watch);
                column->addWidget(list);
                while (!watch.painted)
                    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
                if (list->view()->model()->rowCount() != kInvoices) throw std::runtime_error("the list is short");
                watch.target->removeEventFilter(&watch);
            }
            ms = msBetween(t0, Wall::now());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "opening failed: %s\n", e.what());
            code = 1;
        }
    }());
    tearDownRun();
    std::printf("ms %.3f\n", ms);
    return code;
}

double runChild(const std::string& self, const std::string& arguments) {
    const std::string command = "'" + self + "' " + arguments;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) throw std::runtime_error("cannot run " + command);
    double ms = -1;
    char line[512];
    while (std::fgets(line, sizeof line, pipe))
        if (!std::strncmp(line, "ms ", 3)) ms = std::atof(line + 3);
    if (pclose(pipe) != 0) throw std::runtime_error("failed: " + command);
    return ms;
}

} // namespace

int main(int argc, char** argv) {
    Allocator::tune();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc > 2 && !std::strcmp(argv[1], "--generate")) return generateChild(QString::fromLocal8Bit(argv[2]));
    if (argc > 2 && (!std::strcmp(argv[1], "--open") || !std::strcmp(argv[1], "--list")))
        return timedChild(QString::fromLocal8Bit(argv[2]), !std::strcmp(argv[1], "--list"));
    const char* out = argc > 1 && std::strcmp(argv[1], "--fresh") ? argv[1] : "bench-results.txt";
    bool fresh = false;
    for (int i = 1; i < argc; ++i)
        fresh = fresh || !std::strcmp(argv[i], "--fresh");

    // (a), before this process holds anything.
    const std::string self = QCoreApplication::applicationFilePath().toStdString();
    const QString root = QDir::tempPath() + QStringLiteral("/tovinel-list-bench/") + QLatin1String(kBooksVersion);
    const QString marker = root + QStringLiteral("/complete");
    if (fresh || !QFile::exists(marker)) {
        QDir(root).removeRecursively();
        QDir().mkpath(root);
        runChild(self, "--generate '" + root.toStdString() + "'");
        QFile done(marker);
        if (!done.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write " + root.toStdString());
    }
    std::vector<double> openAlone, openToList;
    for (int round = 0; round < kRounds; ++round) {
        openAlone.push_back(runChild(self, "--open '" + root.toStdString() + "'"));
        openToList.push_back(runChild(self, "--list '" + root.toStdString() + "'"));
    }

    Database::registerDataControllers();
    Books books = makeBooks();
    const Json& persons = books.persons;
    set(Database::personCTRL(), "PersonsList", books.persons);
    set(Database::productCTRL(), "ProductsList", books.products);
    set(Database::sellCTRL(), "AccSellFactorsList", books.sells);
    set(Database::transferCTRL(), "ReceiptList", books.receipts);

    Accounting::AccInvoiceList list(QStringLiteral("AccSell"));
    list.resize(1280, 800);
    list.show();
    app.processEvents();
    list.view()->viewport()->repaint();

    const JsonHold shared = Database::sellCTRL().view(QStringLiteral("AccSellFactorsList"));
    std::vector<double> bare, keystroke, sortChange, balances;
    std::size_t sink = 0;
    for (int round = 0; round < kRounds; ++round) {
        // Reading one field of every record, nothing else.
        bare.push_back(millisOf([&] {
            for (const JsonView record : shared) sink += JsonFields::textOf(record, "BuyerName").size();
        }));
        list.searchField()->setText(QStringLiteral("رض"));
        list.view()->viewport()->repaint();
        keystroke.push_back(millisOf([&] {
            list.searchField()->setText(QStringLiteral("رضا"));
            list.view()->viewport()->repaint();
        }));
        list.searchField()->clear();
        sortChange.push_back(millisOf([&] {
            list.sortChip(round % 2 ? Accounting::SortField::finalValue : Accounting::SortField::remainingValue)->click();
            list.view()->viewport()->repaint();
        }));
        Accounting::OpenInvoice open;
        open.mode = QStringLiteral("AccSell");
        open.recordTag = QStringLiteral("SELL_NEW");
        open.personTag = QString::fromStdString(persons[round * 7]["Tag"].get<std::string>());
        open.moneyUnit = QStringLiteral("IRT");
        open.createDate = kYearStart + kYearMs / 2;
        open.finalAmount = Decimal::fromInt(1000000);
        balances.push_back(millisOf([&] {
            CurrencyConverter converter(QStringLiteral("IRT"));
            const Accounting::Balances result = Accounting::_computeAccountBalances(open, converter, open.createDate.value());
            sink += static_cast<std::size_t>(result.after != 0);
        }));
    }
    char line[768];
    std::snprintf(line, sizeof line,
                  "invoice_list_bench: %d sell invoices x %d rows, %d receipts, %d persons, %d products: "
                  "(a) opening to the sell list painted %.0f ms beside opening alone %.0f ms = %.2fx (target <= 1.1x); "
                  "bare pass %.1f ms; "
                  "(b) search keystroke repainted %.1f ms; (c) sort change repainted %.1f ms; "
                  "(d) account balances %.1f ms (targets 100 ms; medians of %d) [%zu]\n",
                  kInvoices, kRows, kInvoices, kPersons, kProducts, median(openToList), median(openAlone),
                  median(openToList) / median(openAlone), median(bare), median(keystroke), median(sortChange),
                  median(balances), kRounds, sink % 10);
    std::fputs(line, stdout);
    std::ofstream(out, std::ios::app) << line;
    return 0;
}
