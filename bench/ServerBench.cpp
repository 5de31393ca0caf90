// The storage benchmark's year of 36,000 sell invoices of five rows each, in
// a section store over the file backend and over a local PostgreSQL test
// server, in one run: (a) the window's thread time of one write that changes
// a single invoice, (b) the time until that write is durable in files or
// committed on the server, (c) opening the section; each with the longest
// stall of the event loop while it ran. Also what the server's commit wrote.
#include "SellYear.h"
#include "container/VeskSecureStorage.h"
#include "platform/Allocator.h"
#include "server/PgBackend.h"
#include "server/testing/PgTestServer.h"
#include "storage/BooksStore.h"
#include "storage/FileBackend.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <random>
#include <sstream>

namespace {
using SellYear::threadCpuMs;
using SellYear::yearOfInvoices;
using Wall = std::chrono::steady_clock;
double msSince(Wall::time_point t0) {
    return std::chrono::duration<double, std::milli>(Wall::now() - t0).count();
}

const QString kPhone = QStringLiteral("+989121234567");
const char* const kList = "AccSellFactorsList";


// The longest time the event loop went without running a 1 ms timer.
class StallWatch {
  public:
    StallWatch() {
        m_timer.setInterval(1);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const auto now = Wall::now();
            m_longest = std::max(m_longest, std::chrono::duration<double, std::milli>(now - m_last).count());
            m_last = now;
        });
    }
    void start() {
        m_longest = 0;
        m_last = Wall::now();
        m_timer.start();
    }
    double stop() {
        m_timer.stop();
        return std::max(m_longest, msSince(m_last));
    }

  private:
    QTimer m_timer;
    Wall::time_point m_last;
    double m_longest = 0;
};

struct Figures {
    double firstMs = 0, firstStall = 0;
    double uiMs = 1e300, doneMs = 1e300, writeStall = 0;
    double openMs = 0, openStall = 0;
};

// First the whole year, then writes that each change one invoice.
QCoro::Task<void> writeRounds(BooksStore& store, const Json& invoices, Figures& f, StallWatch& watch,
                              std::function<QCoro::Task<void>()> afterRound = {}) {
    // The caller's copy of the year is made before the watch starts: a page
    // hands the store a list it built, and only the store's path is measured.
    Json year = invoices;
    watch.start();
    auto w0 = Wall::now();
    co_await store.write(kList, std::move(year));
    f.firstMs = msSince(w0);
    f.firstStall = watch.stop();
    // The watch's own ticks would count as window time: the last rounds
    // only look for stalls.
    for (int round = 0; round < 5; ++round) {
        const bool watched = round >= 3;
        Json changed = *store.read(kList); // the page's own copy, not timed
        changed[17'000 + round]["Note"] = "ویرایش شد " + std::to_string(round);
        if (watched) watch.start();
        const double cpu0 = threadCpuMs();
        w0 = Wall::now();
        co_await store.write(kList, std::move(changed));
        if (watched) {
            f.writeStall = std::max(f.writeStall, watch.stop());
        } else {
            f.doneMs = std::min(f.doneMs, msSince(w0));
            f.uiMs = std::min(f.uiMs, threadCpuMs() - cpu0);
        }
        if (afterRound) co_await afterRound();
    }
}

QCoro::Task<std::optional<BooksCipher>> noKey(Json) {
    co_return std::nullopt;
}
} // namespace

int main(int argc, char** argv) {
    Allocator::tune(); // as the program runs
    QCoreApplication app(argc, argv);
    const char* out = argc > 1 ? argv[1] : "bench-results.txt";
    std::ostringstream report;
    QTemporaryDir dir;
    const Json invoices = yearOfInvoices(36'000);
    StallWatch watch;

    auto t0 = Wall::now();
    const std::string yearText = invoices.dump();
    const double encodeMs = msSince(t0);

    Figures files, server;
    std::vector<std::string> commitRows;
    PgTestServer pg;
    const PgSettings login = pg.settings(pg.createDatabase());

    QCoro::waitFor([&]() -> QCoro::Task<void> {
        {
            auto backend = std::make_shared<FileBackend>(dir.path(), kPhone);
            std::unique_ptr<BooksStore> store(co_await BooksStore::open("SellDB", backend));
            co_await writeRounds(*store, invoices, files, watch);
        }
        VeskSecureStorage::shutdownAll();
        FileBackend::forgetOpenContainers();
        {
            auto backend = std::make_shared<FileBackend>(dir.path(), kPhone);
            watch.start();
            const auto w0 = Wall::now();
            std::unique_ptr<BooksStore> store(co_await BooksStore::open("SellDB", backend));
            files.openMs = msSince(w0);
            files.openStall = watch.stop();
            if (store->read(kList)->size() != invoices.size()) throw std::runtime_error("files: year lost");
        }
        VeskSecureStorage::shutdownAll();

        // What each commit wrote: rows of its transaction, and the rows in all.
        std::unique_ptr<PgConnection> probe =
            co_await PgConnection::open(PgConnectOptions::of(login, login.database));
        std::function<QCoro::Task<void>()> countRows = [&]() -> QCoro::Task<void> {
            const PgResult r = co_await probe->exec(
                QStringLiteral("SELECT (SELECT count(*) FROM tovinel_rows WHERE xmin = (SELECT xmin FROM "
                               "tovinel_rows ORDER BY "
                               "updated_at DESC LIMIT 1)), (SELECT count(*) FROM tovinel_rows)"));
            commitRows.push_back(r.text(0, 0).toStdString() + " of " + r.text(0, 1).toStdString());
        };
        {
            std::shared_ptr<PgBackend> backend = co_await PgBackend::connect(login, kPhone, noKey);
            std::unique_ptr<BooksStore> store(co_await BooksStore::open("SellDB", backend));
            co_await writeRounds(*store, invoices, server, watch, countRows);
            store.reset();
            co_await backend->close();
        }
        {
            std::shared_ptr<PgBackend> backend = co_await PgBackend::connect(login, kPhone, noKey);
            watch.start();
            const auto w0 = Wall::now();
            std::unique_ptr<BooksStore> store(co_await BooksStore::open("SellDB", backend));
            server.openMs = msSince(w0);
            server.openStall = watch.stop();
            if (store->read(kList)->size() != invoices.size()) throw std::runtime_error("server: year lost");
            store.reset();
            co_await backend->close();
        }
        probe->close();
    }());

    report << "server bench: year of 36000 invoices x 5 rows, " << double(yearText.size()) / (1 << 20)
           << " MB of JSON; encoding it from scratch: " << encodeMs << " ms\n";
    const auto line = [&](const char* name, const Figures& f, const char* done) {
        report << "  " << name << ": (a) window thread time of one write changing one invoice " << f.uiMs
               << " ms (a/encode = " << f.uiMs / encodeMs << ", target <= 0.2); (b) until " << done << " "
               << f.doneMs << " ms; longest stall while writing " << f.writeStall
               << " ms; (c) opening the section " << f.openMs << " ms, longest stall " << f.openStall
               << " ms; first write of the year " << f.firstMs << " ms, longest stall " << f.firstStall
               << " ms\n";
    };
    line("files ", files, "durable");
    line("server", server, "committed");
    report << "  server/files opening = " << server.openMs / files.openMs
           << " (target <= 2); rows written by "
           << "each one-invoice commit:";
    for (const std::string& rows : commitRows)
        report << " " << rows;
    report << " (target: 1 updated row)\n";

    std::ofstream(out, std::ios::app) << report.str();
    std::fputs(report.str().c_str(), stdout);
    return 0;
}
