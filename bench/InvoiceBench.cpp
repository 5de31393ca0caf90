// The invoice model over a year of large books: 3,000 products, 36,000 saved
// accounting invoices of 5 rows (entries in the products) and an open
// "AccSell" invoice of 500 rows. Measures (a) the window thread's share of
// one cell edit: recalculate with its stock write (the new products list
// included) and the totals a redraw reads; (b) recalculating all 500 rows
// (setWarehouse); (c) encoding "ProductsList" from scratch; (d) the numbering
// load and create over the 36,000 invoices, with and without filling gaps;
// (e) one plain pass reading their "ID"s. The books are opened in a
// temporary folder first, as the program keeps them, so each write also goes
// through the store (encoded on the pool); (a) also gives
// the window's longest pause until the edit's change is in the list (copied
// on the pool meanwhile) and written. Appends the figures (medians) to the file named first.
// With --numbering it skips (a) and (b) and measures (c), (d) and (e) only;
// with --no-all-rows it skips (b), 500 cell edits in a row.
// With --in-memory no store is open, so the figures are the model's own work.
#include "StockBooks.h"
#include "container/VeskSecureStorage.h"
#include "core/ControllerRegistry.h"
#include "core/DataController.h"
#include "core/Database.h"
#include "invoice/InvoiceController.h"
#include "platform/Allocator.h"
#include "platform/Folders.h"
#include "storage/FileBackend.h"
#include "storage/StorageService.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace {

using Steady = std::chrono::steady_clock;

double medianMs(int runs, const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = Steady::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(Steady::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

template <typename T>
T run(QCoro::Task<T>&& task) {
    return QCoro::waitFor(std::move(task));
}

// The longest gap between ticks of a 1 ms timer on the window's thread until
// the stock writes are done: the window's longest pause meanwhile.
double longestGap(InvoiceController& controller) {
    QEventLoop loop;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    Steady::time_point last = Steady::now();
    double longest = 0;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const Steady::time_point now = Steady::now();
        longest = std::max(longest, std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
        if (controller.pendingStockWrites() == 0) loop.quit();
    });
    tick.start(1);
    loop.exec();
    return longest;
}

void drain(InvoiceController& controller) {
    while (controller.pendingStockWrites() > 0)
        QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char** argv) {
    Allocator::tune(); // as the program runs
    QCoreApplication app(argc, argv);
    const char* out = "bench-results.txt";
    bool numberingOnly = false;
    bool allRows = true;
    bool stored = true;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--numbering"))
            numberingOnly = true;
        else if (!std::strcmp(argv[i], "--no-all-rows"))
            allRows = false;
        else if (!std::strcmp(argv[i], "--in-memory"))
            stored = false;
        else
            out = argv[i];
    }
    const StockBooks::Books books = StockBooks::make({});
    QTemporaryDir root;
    FixedFolders folders(root.path());
    Folders::install(&folders);
    Database::registerDataControllers();
    if (stored) QCoro::waitFor(Database::databaseInit(QStringLiteral("+989121234567")));
    QCoro::waitFor(Database::productCTRL().write(QStringLiteral("ProductsList"), books.products));
    QCoro::waitFor(Database::productCTRL().write(QStringLiteral("Warehouses"), books.warehouses));
    QCoro::waitFor(Database::sellCTRL().write(QStringLiteral("AccSellFactorsList"), books.invoices));

    // The open invoice: 500 rows over the products that keep stock.
    InvoiceController controller;
    Json data = Json::object();
    QCoro::waitFor(controller.initFromData(data, false, QStringLiteral("AccSell"), true));
    {
        const JsonHold products = Database::productCTRL().view(QStringLiteral("ProductsList"));
        for (int i = 0; i < 500; ++i) {
            InvoiceItem& row = controller.addItem();
            row.productTag = QString::fromStdString(products[size_t(i * 5)]["Tag"].get<std::string>());
            row.quantity = 1;
            row.price = 1000 + i;
        }
    }
    // Totals without stock writes, then the rows' entries in one write, as a
    // saved invoice's reopening would find them.
    controller.mode = QStringLiteral("Sell");
    for (int i = 0; i < 500; ++i)
        controller.recalculate(i);
    controller.mode = QStringLiteral("AccSell");
    const Json record = controller.buildSavePayload(data, QStringLiteral("AccSell"));
    QCoro::waitFor(InvoiceController::reconcileFactorExchanges(record, controller.tag, QStringLiteral("AccSell")));
    std::printf("setup done\n");
    std::fflush(stdout);

    // (a) one cell edit: the edit itself, then the window's longest pause
    // until its change is in the list (copied on the pool meanwhile) and
    // written. Edits follow each other as typing would, each once the last
    // one is written; the first is not counted: it lands the list the setup
    // built on this thread.
    int edit = 0;
    double totals = 0;
    std::vector<double> editTimes, landTimes;
    for (int run = 0; run < (numberingOnly ? 0 : 10); ++run) {
        const auto start = Steady::now();
        InvoiceItem& row = controller.items[size_t(250)];
        row.quantity = 2 + (edit++ % 3);
        controller.recalculate(250);
        totals += controller.factorFinalAmount() + controller.allItemsDiscount() + controller.vatAmount();
        const double editMs = std::chrono::duration<double, std::milli>(Steady::now() - start).count();
        const double landing = longestGap(controller);
        if (run == 0) continue;
        editTimes.push_back(editMs);
        landTimes.push_back(landing);
    }
    std::sort(editTimes.begin(), editTimes.end());
    std::sort(landTimes.begin(), landTimes.end());
    const double editMs = editTimes.empty() ? 0 : editTimes[editTimes.size() / 2];
    const double landMs = landTimes.empty() ? 0 : landTimes[landTimes.size() / 2];
    std::printf("(a) %.2f ms, landing %.2f ms\n", editMs, landMs);
    std::fflush(stdout);

    // (b) every row again: the call on the window's thread, and until every
    // write is done.
    int flip = 0;
    const QString other = QString::fromStdString(books.warehouses[0]["Tag"].get<std::string>());
    double allRowsCallMs = 0;
    const double allRowsMs = numberingOnly || !allRows ? 0 : medianMs(1, [&] {
        const auto start = Steady::now();
        controller.setWarehouse(flip++ % 2 == 0 ? other : QStringLiteral("WHS_CENTRAL"));
        allRowsCallMs = std::chrono::duration<double, std::milli>(Steady::now() - start).count();
        drain(controller);
    });

    std::printf("(b) %.1f ms, the call %.1f ms\n", allRowsMs, allRowsCallMs);
    std::fflush(stdout);

    // Every stock write above left the list it replaced to be freed on the
    // thread pool; (c) to (e) wait for that so they do not share the memory
    // with hundreds of lists being taken apart.
    QThreadPool::globalInstance()->waitForDone();

    // (c) the products list encoded from scratch.
    std::size_t encoded = 0;
    const double encodeMs = medianMs(5, [&] {
        encoded = Database::productCTRL().view(QStringLiteral("ProductsList")).dump().size();
    });

    // (d) numbering over the saved invoices. The first passes over the
    // invoices after (c) run several times slower (its encoding leaves them
    // out of the caches), so both ways are warmed alike and then timed in
    // turn: whichever went first alone would carry that cost.
    int numbers = 0;
    const auto numbering = [&](bool fillGaps) {
        InvoiceManager manager(QStringLiteral("AccSell"), fillGaps);
        run(manager.load());
        numbers += run(manager.create()).number;
    };
    for (int i = 0; i < 3; ++i) {
        numbering(true);
        numbering(false);
    }
    std::vector<double> fillTimes, appendTimes;
    for (int i = 0; i < 5; ++i) {
        fillTimes.push_back(medianMs(1, [&] { numbering(true); }));
        appendTimes.push_back(medianMs(1, [&] { numbering(false); }));
    }
    std::sort(fillTimes.begin(), fillTimes.end());
    std::sort(appendTimes.begin(), appendTimes.end());
    const double fillMs = fillTimes[fillTimes.size() / 2];
    const double appendMs = appendTimes[appendTimes.size() / 2];
    // (e) a plain pass over their "ID"s.
    long long idSum = 0;
    const double passMs = medianMs(5, [&] {
        for (const JsonView invoice : Database::sellCTRL().view(QStringLiteral("AccSellFactorsList")))
            idSum += invoice["ID"].get<std::int64_t>();
    });

    char line[1024];
    std::snprintf(line, sizeof line,
                  "invoice_bench%s: (a) cell edit %.2f ms, its landing %.2f ms (target < 16 and <= (c)/20 = %.2f); "
                  "(b) 500 rows %.1f ms (the call %.1f ms); (c) encode ProductsList %.1f ms (%zu bytes); (d) load+create fillGaps "
                  "%.2f ms, append %.2f ms (target <= 3 x (e) = %.2f); (e) ID pass %.2f ms [checks %g %d %lld]\n",
                  stored ? "" : " (books in memory)", editMs, landMs, encodeMs / 20, allRowsMs, allRowsCallMs, encodeMs, encoded, fillMs,
                  appendMs, 3 * passMs, passMs, totals, numbers, idSum);
    std::fputs(line, stdout);
    std::ofstream(out, std::ios::app) << line;
    if (stored) {
        // Everything stored and every store closed before the folder goes.
        QCoro::waitFor(StorageService::flush());
        Database::resetForTests();
        StorageService::resetForTests();
        ControllerRegistry::clear();
        VeskSecureStorage::shutdownAll();
        FileBackend::forgetOpenContainers();
    }
    Folders::install(nullptr);
    return 0;
}
