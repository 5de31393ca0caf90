#include "backup/RestoreService.h"

#include "backup/BackupArchive.h"
#include "backup/BackupKind.h"
#include "backup/BackupService.h"
#include "container/StorageCodec.h"
#include "container/BuiltInSecrets.h"
#include "core/Database.h"
#include "core/Log.h"
#include "platform/Clock.h"
#include "platform/DevLog.h"
#include "platform/FileSystem.h"
#include "storage/Background.h"
#include "storage/BooksStore.h"
#include "storage/FileBackend.h"
#include "storage/WriteOutcome.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <set>

namespace RestoreService {

namespace {

bool countsAsBooks(const QString& name) {
    return name.endsWith(QStringLiteral(".oss")) || name.endsWith(QStringLiteral(".gs"));
}

// A container file must decode with the books' key before anything is
// replaced: one that does not would otherwise restore as an empty section.
void checkDecodes(const QString& name, const QByteArray& bytes) {
    StorageCodecConfig config;
    config.password = BuiltInSecrets::legacyPassword;
    config.containerKey = FileBackend::containerKey();
    StorageCodec codec(config);
    try {
        const DecodedDocument decoded = codec.decode(bytes);
        (void)StorageCodec::splitDocument(decoded.text);
    } catch (const std::exception& e) {
        // Runs on the worker: the developer log, not the books' log.
        DevLog::write(QStringLiteral("Backup container does not decode: ") + name + QStringLiteral(": ") +
                      QString::fromUtf8(e.what()));
        throw BackupArchiveError(BackupArchive::unreadableText() + QStringLiteral(" (") +
                                 BackupArchive::shownName(name) + u')');
    }
}

// A section file must start as a container does and be no larger than the
// largest books make, before more of it is inflated.
void checkStart(const BackupArchive::Entry& entry, QByteArrayView head) {
    try {
        StorageCodec::checkFileStart(head, static_cast<std::uint64_t>(entry.size));
    } catch (const std::exception& e) {
        DevLog::write(QStringLiteral("Backup container is no container: ") + entry.name +
                      QStringLiteral(": ") + QString::fromUtf8(e.what()));
        throw BackupArchiveError(BackupArchive::unreadableText() + QStringLiteral(" (") +
                                 BackupArchive::shownName(entry.name) + u')');
    }
}

// The temporary folder the archive is inflated into, beside the books so
// that the free space that counts is that disk's; it goes however the
// restore ends.
struct ScratchFolder {
    QTemporaryDir dir{FileSystem::folderOf(BackupService::databaseDir()) +
                      QStringLiteral("/accounting_restore_XXXXXX")};
    ScratchFolder() { dir.setAutoRemove(false); }
    ~ScratchFolder() {
        if (!dir.isValid()) return;
        try {
            FileSystem::current().removeFolder(dir.path());
        } catch (const std::exception& e) {
            Database::logWarning(QStringLiteral("Could not clean restore scratch folder: ") +
                                 QString::fromUtf8(e.what()));
        }
    }
};

} // namespace

QString notFoundText(const QString& file) {
    return QStringLiteral("فایل پشتیبان پیدا نشد: ") + BackupArchive::shownName(file);
}

QString noBooksText() {
    return QStringLiteral("این فایل یک پشتیبان معتبر نیست — هیچ فایل دیتابیسی در آن نبود.");
}

QString pgUnreadableText() { return QStringLiteral("فایل پشتیبان PostgreSQL قابل خواندن نیست."); }

std::optional<QString> refusal() {
    const StorageController& storage = StorageService::storageCTRL();
    if (!storage.backend || !Database::mainCTRL().store()) return WriteOutcome::notOpenText();
    // Every write of read-only books is dropped: a replacement must not be
    // told as done over them.
    if (StorageService::refusesWrites() || storage.backend->readOnly() || storage.viewer())
        return WriteOutcome::readOnlyText();
    return std::nullopt;
}

QCoro::Task<WholeBooks> booksFromArchive(QString file, QString phone, PasswordCallback askPassword) {
    ScratchFolder scratch;
    if (!scratch.dir.isValid()) {
        Database::logWarning(QStringLiteral("Could not make restore scratch folder: ") + scratch.dir.errorString());
        throw RestoreFailure(QStringLiteral("پوشه موقت بازیابی ساخته نشد."));
    }
    // Reading, checking and decoding a whole archive takes seconds on large
    // books: a worker does it, the window stays responsive.
    struct Unpacked {
        std::shared_ptr<std::vector<Json>> pgRows; // the server form's rows
        int counted = 0;                           // container files of the books
    };
    std::function<Unpacked()> unpack = [file, phone, folder = scratch.dir.path()] {
        BackupArchive archive = BackupArchive::open(file);
        Unpacked out;
        if (archive.contains(BackupService::kPgJsonEntry)) {
            // The server form is read row by row as it inflates, each row
            // within its bound: nothing of it is held whole, as text or tree.
            for (const BackupArchive::Entry& entry : archive.entries())
                if (entry.name != BackupService::kPgJsonEntry) archive.check(entry.name);
            auto rows = std::make_shared<std::vector<Json>>();
            const Json rest =
                archive.readRecords(BackupService::kPgJsonEntry, "rows", [&rows](std::string_view record) {
                    rows->push_back(BackupArchive::parseJson(
                        BackupService::kPgJsonEntry,
                        QByteArray::fromRawData(record.data(), static_cast<qsizetype>(record.size()))));
                });
            if (!rest.is_object() || !rest.contains("rows") || !rest["rows"].is_array())
                throw RestoreFailure(pgUnreadableText());
            out.pgRows = std::move(rows);
            return out;
        }
        // The whole archive is inflated and checked, entry by entry onto the
        // disk, before anything is used of it; a section file whose start or
        // size no books can have is refused at its first bytes.
        FileSystem& fs = FileSystem::current();
        const QString raw = QDir(folder).filePath(QStringLiteral("archive"));
        fs.makeFolders(raw);
        archive.extractTo(raw, [phone](const BackupArchive::Entry& entry, QByteArrayView head) {
            const std::optional<QString> target = BackupService::containerFileForPhone(entry.name, phone);
            if (target && countsAsBooks(*target)) checkStart(entry, head);
        });
        // Files form: each container file under this phone's name, year kept.
        std::set<QString> written;
        for (const BackupArchive::Entry& entry : archive.entries()) {
            const std::optional<QString> target = BackupService::containerFileForPhone(entry.name, phone);
            if (!target) continue;
            // Two phones' files of one container: the first stands.
            if (!written.insert(*target).second) continue;
            const QString path = QDir(folder).filePath(*target);
            fs.rename(QDir(raw).filePath(entry.name), path);
            if (countsAsBooks(*target)) {
                checkDecodes(entry.name, fs.readAll(path).value_or(QByteArray()));
                ++out.counted;
            }
        }
        fs.removeFolder(raw);
        return out;
    };
    const Unpacked unpacked = co_await runInBackground<Unpacked>(std::move(unpack));
    if (unpacked.pgRows) {
        WholeBooks books = co_await StorageService::booksFromPgBackupRows(unpacked.pgRows, askPassword);
        if (books.empty()) throw RestoreFailure(noBooksText());
        co_return books;
    }
    if (unpacked.counted == 0) throw RestoreFailure(noBooksText());
    WholeBooks books = co_await StorageService::importFromFiles(scratch.dir.path(), phone);
    if (books.empty()) throw RestoreFailure(noBooksText());
    co_return books;
}

QCoro::Task<bool> replaceOpenBooks(WholeBooks books) {
    const QString folder = co_await Database::resolveDbPath();
    const QString phone = Database::mainCTRL().phone();
    co_await StorageService::replaceBooks(std::move(books));

    // Every section of the new books opens before any controller takes one.
    // The controllers take them as other books: the old stores are not
    // handed on, so what they had not stored goes with them (their backend
    // refuses it) instead of being written over the new books.
    std::vector<BooksStore*> opened;
    std::exception_ptr failure;
    try {
        for (const Database::SectionEntry& section : Database::_sections())
            opened.push_back(co_await StorageService::openSection(section.name, folder, phone));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        for (BooksStore* store : opened) delete store;
        Database::logError(QStringLiteral("Opening the replaced books failed: ") + describeFailure(failure));
        std::rethrow_exception(failure);
    }
    for (std::size_t i = 0; i < opened.size(); ++i) Database::_sections()[i].controller().adopt(opened[i]);
    Database::mainCTRL().applyThemeMode();
    Database::_redrawAll();
    const BackupService::SessionHooks hooks = BackupService::sessionHooks();
    if (hooks.seedDefaultAdminIfEmpty) {
        QCoro::Task<void> seeding = hooks.seedDefaultAdminIfEmpty();
        co_await std::move(seeding);
    }
    const bool signedIn = hooks.revalidateSession && hooks.revalidateSession();
    co_return signedIn;
}

QCoro::Task<QString> restoreFromZip(QString file, PasswordCallback askPassword) {
    if (const std::optional<QString> reason = refusal()) throw RestoreFailure(*reason);
    BackupService::Turn turn = co_await BackupService::takeTurn(BackupService::Work::restore);
    // Checked again: the books may have changed while this waited its turn.
    if (const std::optional<QString> reason = refusal()) throw RestoreFailure(*reason);
    if (!FileSystem::current().exists(file)) throw RestoreFailure(notFoundText(file));
    const QString phone = Database::mainCTRL().phone();

    // The archive is read and checked whole first: one that is refused
    // leaves no restore point and no new backup time behind.
    WholeBooks books;
    std::optional<QString> unreadable;
    try {
        books = co_await booksFromArchive(file, phone, askPassword);
    } catch (const BackupArchiveError& e) {
        unreadable = e.message();
    }
    // Pages show a UserFailure's own Persian text.
    if (unreadable) throw RestoreFailure(*unreadable);
    if (const std::optional<QString> reason = refusal()) throw RestoreFailure(*reason);

    const QString restorePoint = co_await BackupService::createBackup(BackupKind::restorePoint, {}, nullptr, &turn);
    if (const std::optional<QString> reason = refusal()) throw RestoreFailure(*reason);

    const bool signedIn = co_await replaceOpenBooks(std::move(books));
    co_await BackupService::setLastBackupAt(Clock::current().nowMicros() / 1000);
    Database::logSuccess(QStringLiteral("🗄 Restored the books from ") + QFileInfo(file).fileName());
    if (!signedIn) {
        const BackupService::SessionHooks& hooks = BackupService::sessionHooks();
        if (hooks.endSession) hooks.endSession();
    }
    co_return restorePoint;
}

} // namespace RestoreService
