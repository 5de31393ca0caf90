// Backing up and restoring large books, on files and on a local PostgreSQL
// test server (Debian's postgresql-15): 36,000 accounting invoices of five
// rows over 3,000 products (StockBooks, with warehouses and transfers) and
// 2,000 persons (PersonBalanceBooks), written through the program's own
// controllers as it stores them. Each path the user waits on is timed beside
// its fastest honest reference, the same number of rounds on both sides:
//  files:  BackupService::createBackup(manual) against libzip alone zipping
//          the very same container files (and "backup.json") in one call at
//          the service's compression level; RestoreService::restoreFromZip
//          against Database::databaseInit opening the same books;
//  server: the same against the test server; libzip alone zips the two
//          entries the service writes (made from the stored rows beforehand).
// With each, the longest gap of a 5 ms timer on the window's thread.
// Usage: backup_bench [results-file] [--rounds K] [--files-only]; K
// defaults to 3, figures are medians.
#include "BenchTiming.h"
#include "PersonBalanceBooks.h"
#include "StockBooks.h"
#include "WindowThread.h"

#include "backup/BackupService.h"
#include "backup/RestoreService.h"
#include "container/VeskSecureStorage.h"
#include "core/ControllerRegistry.h"
#include "core/Database.h"
#include "core/ExchangeRateController.h"
#include "platform/Allocator.h"
#include "platform/Folders.h"
#include "server/PgServerAccess.h"
#include "server/testing/PgTestServer.h"
#include "storage/FileBackend.h"
#include "storage/ServerBackends.h"
#include "storage/StorageService.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>
#include <zip.h>

namespace {

using BenchTiming::median;
using WindowThread::msBetween;
using WindowThread::StallMeter;
using Wall = std::chrono::steady_clock;

const QString kFilesPhone = QStringLiteral("+989121234567");
const QString kServerPhone = QStringLiteral("+989121234568");

void registerRun() {
    Database::registerDataControllers();
    ControllerRegistry::make<ExchangeRateController>();
}

void forgetRun() {
    Database::resetForTests();
    StorageService::resetForTests();
    ControllerRegistry::clear();
    VeskSecureStorage::shutdownAll();
    FileBackend::forgetOpenContainers();
}

QCoro::Task<void> closeServer() {
    if (auto pg = std::dynamic_pointer_cast<PostgresBackend>(StorageService::storageCTRL().backend))
        co_await pg->close();
}

// The books' lists, by controller and key.
struct List {
    DataController* (*controller)();
    const char* key;
    Json value;
};

std::vector<List> makeBooks(std::size_t& invoices) {
    StockBooks::Books stock = StockBooks::make(StockBooks::Config{});
    PersonBalanceBooks::Books people = PersonBalanceBooks::make(2000, 0, 0);
    Json byMode[4] = {Json::array(), Json::array(), Json::array(), Json::array()};
    const char* const modes[4] = {"AccSell", "AccSellReturn", "AccBuy", "AccBuyReturn"};
    invoices = stock.invoices.size();
    for (Json& invoice : stock.invoices)
        for (int m = 0; m < 4; ++m)
            if (invoice["Mode"] == modes[m]) byMode[m].push_back(std::move(invoice));
    std::vector<List> lists;
    lists.push_back({[] { return static_cast<DataController*>(&Database::sellCTRL()); }, "AccSellFactorsList",
                     std::move(byMode[0])});
    lists.push_back({[] { return static_cast<DataController*>(&Database::sellCTRL()); },
                     "AccSellReturnFactorsList", std::move(byMode[1])});
    lists.push_back({[] { return static_cast<DataController*>(&Database::buyCTRL()); }, "AccBuyFactorsList",
                     std::move(byMode[2])});
    lists.push_back({[] { return static_cast<DataController*>(&Database::buyCTRL()); }, "AccBuyReturnFactorsList",
                     std::move(byMode[3])});
    lists.push_back({[] { return static_cast<DataController*>(&Database::productCTRL()); }, "ProductsList",
                     std::move(stock.products)});
    lists.push_back({[] { return static_cast<DataController*>(&Database::productCTRL()); }, "Warehouses",
                     std::move(stock.warehouses)});
    lists.push_back({[] { return static_cast<DataController*>(&Database::productCTRL()); }, "WarehouseTransfers",
                     std::move(stock.transfers)});
    lists.push_back({[] { return static_cast<DataController*>(&Database::personCTRL()); }, "PersonsList",
                     std::move(people.persons)});
    return lists;
}

// Opens the phone's books and writes every list through its controller.
QCoro::Task<void> writeBooks(QString phone, const std::vector<List>& lists) {
    co_await Database::databaseInit(phone);
    for (const List& list : lists) {
        Json copy = list.value;
        const WriteOutcome outcome = co_await list.controller()->write(QString::fromLatin1(list.key), std::move(copy));
        if (!outcome.isStored())
            throw std::runtime_error(std::string("not stored: ") + list.key + ": " + outcome.reason.toStdString());
    }
    co_await StorageService::flush();
}

void checkHeld(std::size_t invoices) {
    const std::size_t held = Database::sellCTRL().view(QStringLiteral("AccSellFactorsList")).size() +
                             Database::sellCTRL().view(QStringLiteral("AccSellReturnFactorsList")).size() +
                             Database::buyCTRL().view(QStringLiteral("AccBuyFactorsList")).size() +
                             Database::buyCTRL().view(QStringLiteral("AccBuyReturnFactorsList")).size();
    if (held != invoices) throw std::runtime_error("the books hold " + std::to_string(held) + " invoices");
    if (Database::personCTRL().view(QStringLiteral("PersonsList")).size() != 2000)
        throw std::runtime_error("the persons are not all there");
}

// The reference: libzip alone, on this thread, the files in the order given
// under their own names at the compression level the service asks for
// (deflate, libzip's default level).
void zipAlone(const QByteArray& info, const QStringList& files, const QString& zipPath) {
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(zipPath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive) throw std::runtime_error("zip_open failed");
    const auto add = [&](const QString& name, zip_source_t* source) {
        const zip_int64_t index = zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0 || zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 0) != 0)
            throw std::runtime_error(zip_strerror(archive));
    };
    add(QStringLiteral("backup.json"), zip_source_buffer(archive, info.constData(), info.size(), 0));
    for (const QString& file : files)
        add(QFileInfo(file).fileName(), zip_source_file(archive, QFile::encodeName(file).constData(), 0, -1));
    if (zip_close(archive) != 0) {
        const std::string reason = zip_strerror(archive);
        zip_discard(archive);
        throw std::runtime_error(reason);
    }
}

void writeText(const QString& path, const QString& text) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toUtf8()) < 0)
        throw std::runtime_error("cannot write " + path.toStdString());
}

double fsyncMs(const QString& path) {
    const auto t0 = Wall::now();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    return msBetween(t0, Wall::now());
}

double mib(const QStringList& files) {
    double bytes = 0;
    for (const QString& file : files) bytes += double(QFileInfo(file).size());
    return bytes / (1 << 20);
}

struct Figures {
    std::vector<double> backupMs, backupStall, zipMs, zipSyncMs, restoreMs, restoreStall, openMs, openStall;
    double zipMiB = 0, sourceMiB = 0, referenceZipMiB = 0;
};

// Rounds of: the service's backup, libzip alone, the restore of that
// backup, and the books opened again. `entries` makes the reference's files
// (untimed) in `scratch`.
QCoro::Task<void> rounds(int count, QString phone, bool postgres, std::size_t invoices, StallMeter& stalls,
                         Figures& f, std::function<QCoro::Task<QStringList>(QString)> entries, QString scratch) {
    for (int round = 0; round < count; ++round) {
        stalls.start();
        auto t0 = Wall::now();
        const QString backup = co_await BackupService::createBackup(BackupKind::manual);
        f.backupMs.push_back(msBetween(t0, Wall::now()));
        f.backupStall.push_back(stalls.stop());
        f.zipMiB = double(QFileInfo(backup).size()) / (1 << 20);

        const QStringList files = co_await entries(scratch);
        f.sourceMiB = mib(files);
        const QByteArray info = BackupService::backupInfoJson(phone, QString(), BackupKind::manual, postgres, 0);
        const QString reference = QDir(scratch).filePath(QStringLiteral("reference.zip"));
        t0 = Wall::now();
        zipAlone(info, files, reference);
        f.zipMs.push_back(msBetween(t0, Wall::now()));
        f.zipSyncMs.push_back(fsyncMs(reference));
        f.referenceZipMiB = double(QFileInfo(reference).size()) / (1 << 20);
        QFile::remove(reference);

        stalls.start();
        t0 = Wall::now();
        const QString restorePoint = co_await RestoreService::restoreFromZip(backup, {});
        f.restoreMs.push_back(msBetween(t0, Wall::now()));
        f.restoreStall.push_back(stalls.stop());
        checkHeld(invoices);
        QFile::remove(restorePoint);
        QFile::remove(backup);

        co_await StorageService::flush();
        co_await closeServer();
        forgetRun();
        registerRun();
        stalls.start();
        t0 = Wall::now();
        co_await Database::databaseInit(phone);
        f.openMs.push_back(msBetween(t0, Wall::now()));
        f.openStall.push_back(stalls.stop());
        checkHeld(invoices);
    }
}

std::string fixed(double v, int decimals = 0) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

std::string runsOf(const std::vector<double>& values) {
    std::string text = fixed(median(values));
    if (values.size() < 2) return text;
    text += " [";
    for (std::size_t i = 0; i < values.size(); ++i) text += (i ? ", " : "") + fixed(values[i]);
    return text + "]";
}

std::string stallOf(const std::vector<double>& values) {
    const double m = median(values);
    return runsOf(values) + (m < 100 ? " ok" : " MISS");
}

void table(std::ostringstream& out, const char* form, const Figures& f) {
    out << "  " << form << ": zip " << fixed(f.zipMiB, 1) << " MiB from " << fixed(f.sourceMiB, 1)
        << " MiB of entries (reference zip " << fixed(f.referenceZipMiB, 1) << " MiB)\n";
    out << "    path                      ms (median [runs])          stall ms (target < 100)\n";
    out << "    backup (createBackup)     " << runsOf(f.backupMs) << "    " << stallOf(f.backupStall) << "\n";
    out << "      libzip alone, one call  " << runsOf(f.zipMs) << "    (then fsync " << runsOf(f.zipSyncMs)
        << "); backup / libzip = " << fixed(median(f.backupMs) / median(f.zipMs), 2) << "\n";
    out << "    restore (restoreFromZip)  " << runsOf(f.restoreMs) << "    " << stallOf(f.restoreStall) << "\n";
    out << "      opening (databaseInit)  " << runsOf(f.openMs) << "    " << stallOf(f.openStall)
        << "; restore / opening = " << fixed(median(f.restoreMs) / median(f.openMs), 2) << "\n";
}

} // namespace

int main(int argc, char** argv) {
    Allocator::tune(); // as the program runs
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::string out = "bench-results.txt";
    int count = 3;
    bool filesOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc)
            count = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--files-only"))
            filesOnly = true;
        else
            out = argv[i];
    }

    std::ostringstream report;
    StallMeter stalls;
    Figures files, server;
    std::size_t invoices = 0;
    int code = 0;
    try {
        const std::vector<List> lists = makeBooks(invoices);
        QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tovinel-backup-bench-XXXXXX"));
        if (!root.isValid()) throw std::runtime_error("no temporary folder");
        QDir().mkpath(root.path() + QStringLiteral("/files"));
        QDir().mkpath(root.path() + QStringLiteral("/server"));
        QDir().mkpath(root.path() + QStringLiteral("/scratch"));
        const QString scratch = root.path() + QStringLiteral("/scratch");

        // Files: the phone's main container files are what the backup packs.
        {
            FixedFolders folders(root.path() + QStringLiteral("/files"));
            Folders::install(&folders);
            registerRun();
            QCoro::waitFor([&]() -> QCoro::Task<void> {
                std::fputs("backup_bench: writing the books to files\n", stderr);
                co_await writeBooks(kFilesPhone, lists);
                checkHeld(invoices);
                std::function<QCoro::Task<QStringList>(QString)> entries = [](QString) -> QCoro::Task<QStringList> {
                    co_return BackupService::containerFilesOf(BackupService::databaseDir(), kFilesPhone);
                };
                co_await rounds(count, kFilesPhone, false, invoices, stalls, files, entries, scratch);
            }());
            forgetRun();
            Folders::install(nullptr);
        }

        if (!filesOnly) {
            PgTestServer pg;
            PgServerAccess access;
            ServerAccess::install(&access);
            const QString role = PgSettings::pgUserFor(kServerPhone), db = PgSettings::pgDatabaseFor(kServerPhone);
            pg.execAdmin(QStringLiteral("postgres"), QStringLiteral("CREATE ROLE \"%1\" LOGIN PASSWORD 'pw'").arg(role));
            pg.execAdmin(QStringLiteral("postgres"),
                         QStringLiteral("CREATE DATABASE \"%1\" OWNER \"%2\" ENCODING 'UTF8'").arg(db, role));
            FixedFolders folders(root.path() + QStringLiteral("/server"));
            Folders::install(&folders);
            registerRun();
            QCoro::waitFor([&]() -> QCoro::Task<void> {
                PgSettings base;
                base.host = QStringLiteral("127.0.0.1");
                base.port = pg.port();
                // The setting is kept with the opened books' storage config:
                // open them once on files, point them at the server, open again.
                co_await Database::databaseInit(kServerPhone);
                co_await StorageService::saveConfig(StorageKind::postgres, base);
                co_await StorageService::saveLogin(base, kServerPhone, QStringLiteral("pw"));
                co_await StorageService::flush();
                forgetRun();
                registerRun();
                std::fputs("backup_bench: writing the books to the server\n", stderr);
                co_await writeBooks(kServerPhone, lists);
                const auto& backend = StorageService::storageCTRL().backend;
                if (!backend || backend->kind() != SliceBackend::Kind::postgres)
                    throw std::runtime_error("the books did not open on the server");
                checkHeld(invoices);
                // The two entries the service packs, from the rows as stored.
                std::function<QCoro::Task<QStringList>(QString)> entries =
                    [](QString folder) -> QCoro::Task<QStringList> {
                    auto pgBackend = std::dynamic_pointer_cast<PostgresBackend>(StorageService::storageCTRL().backend);
                    if (!pgBackend) throw std::runtime_error("not on the server");
                    const std::vector<StoredRow> rows = co_await pgBackend->storedRows();
                    const QString json = QDir(folder).filePath(BackupService::kPgJsonEntry);
                    const QString sql = QDir(folder).filePath(BackupService::kPgSqlEntry);
                    writeText(json, StorageService::pgBackupJson(rows, kServerPhone));
                    writeText(sql, StorageService::pgBackupSql(rows, kServerPhone));
                    QStringList both;
                    both << json << sql;
                    co_return both;
                };
                co_await rounds(count, kServerPhone, true, invoices, stalls, server, entries, scratch);
                co_await closeServer();
            }());
            forgetRun();
            Folders::install(nullptr);
            ServerAccess::install(nullptr);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "backup_bench: %s\n", e.what());
        code = 1;
    }
    if (code != 0) return code;

    report << "backup bench: " << invoices << " invoices x 5 rows, 3000 products, 2000 persons; median of " << count
           << " rounds (each round: backup, libzip alone, restore of that backup, opening)\n";
    table(report, "files ", files);
    if (!filesOnly) table(report, "server", server);
    std::ofstream(out, std::ios::app) << report.str();
    std::fputs(report.str().c_str(), stdout);
    return 0;
}
