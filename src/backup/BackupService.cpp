#include "backup/BackupService.h"

#include "backup/BackupArchive.h"
#include "backup/BackupPacking.h"
#include "container/Completion.h"
#include "core/Database.h"
#include "core/Log.h"
#include "core/StorageSwitch.h"
#include "platform/Clock.h"
#include "platform/DevLog.h"
#include "platform/FileSystem.h"
#include "platform/Folders.h"
#include "platform/PlatformError.h"
#include "storage/Background.h"
#include "storage/BooksStore.h"
#include "storage/FileBackend.h"
#include "storage/Jalali.h"
#include "storage/ServerBackends.h"
#include "storage/StorageService.h"

#include <QDir>
#include <QPointer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

int BackupProgress::percent() const {
    const double clamped = std::clamp(fraction, 0.0, 1.0);
    return static_cast<int>(std::round(clamped * 100)); // std::round: halves away from zero
}

QString BackupEntry::name() const {
    return QFileInfo(file).fileName();
}

QString BackupEntry::phone() const {
    const QRegularExpressionMatch m = BackupService::backupNamePattern().match(name());
    return m.hasMatch() ? m.captured(1) : QString();
}

QString BackupEntry::shopName() const {
    const QRegularExpressionMatch m = BackupService::backupNamePattern().match(name());
    return m.hasMatch() ? m.captured(2).replace(QLatin1Char('-'), QLatin1Char(' ')) : QString();
}

BackupKind BackupEntry::kind() const {
    return BackupService::fromFileName(name());
}

QString BackupEntry::sizeLabel() const {
    if (size < 1048576)
        return QString::number(static_cast<double>(size) / 1024, 'f', 0) + QStringLiteral(" KB");
    return QString::number(static_cast<double>(size) / 1048576, 'f', 1) + QStringLiteral(" MB");
}

QString BackupEntry::dateLabel() const {
    const QDateTime local = modified.toLocalTime();
    const JalaliDate d = Jalali::fromGregorian(local.date());
    return QStringLiteral("%1/%2/%3  %4")
        .arg(d.year, 4, 10, QLatin1Char('0'))
        .arg(d.month, 2, 10, QLatin1Char('0'))
        .arg(d.day, 2, 10, QLatin1Char('0'))
        .arg(local.time().toString(QStringLiteral("HH:mm")));
}

namespace BackupService {

namespace {

Work& turnWork() {
    static Work work = Work::backup;
    return work;
}

std::shared_ptr<Completion>& turnTail() {
    static std::shared_ptr<Completion> tail;
    return tail;
}

std::vector<std::pair<QPointer<QObject>, std::function<void()>>>& turnListeners() {
    static std::vector<std::pair<QPointer<QObject>, std::function<void()>>> listeners;
    return listeners;
}

SessionHooks& installedHooks() {
    static SessionHooks hooks;
    return hooks;
}

// Filled by listings on a worker and read on the window's thread.
struct StorageCache {
    std::mutex lock;
    std::map<QString, StorageKind> kinds;
};
StorageCache& storageCache() {
    static StorageCache cache;
    return cache;
}

QString storageKey(const QString& file) {
    const QFileInfo info(file);
    return file + QLatin1Char('|') + QString::number(info.size()) + QLatin1Char('|') +
           QString::number(info.lastModified().toMSecsSinceEpoch());
}

std::optional<StorageKind> cachedStorage(const QString& key) {
    StorageCache& cache = storageCache();
    const std::lock_guard<std::mutex> hold(cache.lock);
    if (const auto found = cache.kinds.find(key); found != cache.kinds.end()) return found->second;
    return std::nullopt;
}

void rememberStorage(const QString& key, StorageKind kind) {
    StorageCache& cache = storageCache();
    const std::lock_guard<std::mutex> hold(cache.lock);
    cache.kinds[key] = kind;
}

// How a listing learns each file's storage kind: by reading its archive
// (only ever on a worker from the window), from the cache alone, or not.
enum class StorageLookup { read, cachedOnly, none };

// nullopt only for cachedOnly, when some file's kind is not known yet.
std::optional<std::vector<BackupEntry>> listIn(const QString& dir, const QString& active,
                                               StorageLookup lookup) {
    const bool placeholder = active == MainController::placeholderPhone();
    std::vector<BackupEntry> out;
    for (const QString& name : FileSystem::current().listFiles(dir)) {
        if (!name.endsWith(QStringLiteral(".zip"))) continue;
        BackupEntry entry;
        entry.file = QDir(dir).filePath(name);
        const QFileInfo info(entry.file);
        if (!info.isFile()) continue;
        entry.size = info.size();
        entry.modified = info.lastModified();
        const QString phone = entry.phone();
        if (phone.isEmpty() ? !placeholder : phone != active) continue;
        if (lookup == StorageLookup::read) {
            entry.storage = storageOf(entry.file);
        } else if (lookup == StorageLookup::cachedOnly) {
            const std::optional<StorageKind> known = cachedStorage(storageKey(entry.file));
            if (!known) return std::nullopt;
            entry.storage = *known;
        }
        out.push_back(std::move(entry));
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const BackupEntry& a, const BackupEntry& b) { return a.modified > b.modified; });
    return out;
}

// The disk refused: the user reads what happened and what to do, the
// system's own words go to the developer log.
QString notMadeText(const PlatformError& e) {
    DevLog::write(QStringLiteral("Backup not made: ") + e.operation() + QLatin1Char(' ') + e.path() +
                  QStringLiteral(": ") + e.reason());
    const QString path = QChar(0x2066) + QDir::toNativeSeparators(e.path()) + QChar(0x2069);
    const QString head = QStringLiteral("فایل پشتیبان ساخته نشد: ");
    if (e.heldByAnotherProgram())
        return head + QStringLiteral("فایل ") + path +
               QStringLiteral(" در دست برنامه دیگری است. آن برنامه را ببندید و دوباره تلاش کنید.");
    if (e.operation() == QLatin1String("mkdir"))
        return head + QStringLiteral("پوشه ") + path +
               QStringLiteral(" ساخته نشد؛ شاید فایلی هم‌نام جای آن را گرفته یا اجازه نوشتن در آن نیست. آن فایل را "
                              "جابه‌جا کنید یا اجازه پوشه را بررسی کنید و دوباره تلاش کنید.");
    return head + QStringLiteral("نوشتن در ") + path +
           QStringLiteral(" ممکن نشد. جای خالی دیسک و اجازه نوشتن در پوشه پشتیبان‌ها را بررسی کنید و دوباره تلاش "
                          "کنید.");
}

QString madeFolder(const QString& leaf) {
    const QString path = Folders::current().documents() + QStringLiteral("/Accounting/") + leaf;
    FileSystem::current().makeFolders(path);
    return path;
}

QString shopTitle() {
    const Json& spec = Database::mainCTRL().jobSpec();
    if (spec.is_object()) {
        const auto found = spec.find("Title");
        if (found != spec.end() && found->is_string())
            return QString::fromStdString(found->get<std::string>());
    }
    return QString();
}

void removeFolderQuietly(const QString& folder) {
    if (folder.isEmpty()) return;
    try {
        FileSystem::current().removeFolder(folder);
    } catch (...) {
    }
}

const QString kSealedMirrorText = QStringLiteral(
    "این دفتر با رمز محافظت شده است و در حالت فقط‌نمایش از آن پشتیبان گرفته نمی‌شود، چون پشتیبان آن را "
    "بی‌رمز "
    "نگه می‌داشت. پس از برقراری اتصال دوباره تلاش کنید.");

// The phone's main container files of a folder that the archive packs.
QString pathFor(const QString& dir, const QString& phone, const QString& slug, std::int64_t micros,
                BackupKind kind) {
    const QDateTime moment = QDateTime::fromMSecsSinceEpoch(micros / 1000);
    return QDir(dir).filePath(backupFileName(phone, slug, fileStamp(moment), kind));
}

class SwitchBackupsOfService final : public SwitchBackups {
  public:
    QCoro::Task<void> preConvertBackup(std::shared_ptr<SliceBackend> source) override {
        co_await createBackup(BackupKind::preConvert, {}, std::move(source));
    }
    QCoro::Task<void> refreshAllSections() override { co_await BackupService::refreshAllSections(); }
};

SwitchBackupsOfService& switchBackups() {
    static SwitchBackupsOfService backups;
    return backups;
}

} // namespace

int daysSinceLastBackup(std::int64_t lastBackupAt, std::int64_t nowMillis) {
    if (lastBackupAt <= 0) return -1;
    if (nowMillis <= lastBackupAt) return 0;
    return static_cast<int>((nowMillis - lastBackupAt) / kDayMillis);
}

bool isBackupDue(std::int64_t lastBackupAt, std::int64_t nowMillis) {
    if (lastBackupAt <= 0) return true;
    if (nowMillis < lastBackupAt) return true;
    return nowMillis - lastBackupAt >= kDayMillis;
}

std::optional<std::int64_t> lastBackupAt() {
    BooksStore* store = Database::mainCTRL().store();
    if (!store) return std::nullopt;
    const std::shared_ptr<const Json> value = store->value(QStringLiteral("lastBackupAt"));
    if (!value || !value->is_number()) return std::nullopt;
    if (value->is_number_float()) {
        const double d = value->get<double>();
        if (!std::isfinite(d)) return std::nullopt;
        return static_cast<std::int64_t>(d);
    }
    return value->get<std::int64_t>();
}

// The controller's field, not the store: it changes (and tells its readers)
// before the write is stored, and a reader told of the change must see the
// new time.
int daysSinceLastBackup() {
    return daysSinceLastBackup(Database::mainCTRL().lastBackupAt(), Clock::current().nowMillis());
}

bool isBackupDue() {
    return isBackupDue(Database::mainCTRL().lastBackupAt(), Clock::current().nowMillis());
}

QCoro::Task<void> setLastBackupAt(std::int64_t millis) {
    MainController& main = Database::mainCTRL();
    if (main.store()) {
        const WriteOutcome outcome = co_await main.writeSetting(QStringLiteral("lastBackupAt"), Json(millis));
        if (!outcome.isStored())
            Database::logWarning(QStringLiteral("lastBackupAt not stored: ") + outcome.reason);
    } else {
        main.setInMemory(QStringLiteral("lastBackupAt"), Json(millis));
    }
}

QString backupDir() {
    return madeFolder(QStringLiteral("Backup"));
}
QString databaseDir() {
    return madeFolder(QStringLiteral("Database"));
}

Turn::~Turn() {
    release();
}

void Turn::release() {
    if (!m_done) return;
    std::exchange(m_done, nullptr)->finish();
    auto& listeners = turnListeners();
    std::erase_if(listeners, [](const auto& listener) { return listener.first.isNull(); });
    for (const auto& [owner, onChange] : listeners)
        QMetaObject::invokeMethod(owner.data(), onChange, Qt::QueuedConnection);
}

void whenTurnEnds(QObject* owner, std::function<void()> onChange) {
    turnListeners().emplace_back(owner, std::move(onChange));
}

QCoro::Task<Turn> takeTurn(Work work) {
    std::shared_ptr<Completion> previous = turnTail();
    auto mine = std::make_shared<Completion>();
    turnTail() = mine;
    if (previous && !previous->done()) co_await Completion::wait(previous);
    turnWork() = work;
    co_return Turn(mine);
}

Work busyWith() { return turnWork(); }

bool isBusy() {
    return turnTail() && !turnTail()->done();
}

QString busyText() {
    return QStringLiteral("عملیات دیگری در حال انجام است. کمی بعد دوباره تلاش کنید.");
}

bool isContainerFileOf(const QString& name, const QString& phone) {
    const std::optional<QString> key = sectionKeyOfFile(name);
    return key && FileBackend::yearOfContainerFile(name, *key, phone).has_value();
}

QStringList containerFilesOf(const QString& folder, const QString& phone) {
    QStringList mine;
    for (const QString& name : FileSystem::current().listFiles(folder))
        if (isContainerFileOf(name, phone)) mine << QDir(folder).filePath(name);
    QStringList main = FileBackend::mainContainerFiles(mine);
    std::sort(main.begin(), main.end());
    return main;
}

QByteArray backupInfoJson(const QString& phone, const QString& shop, BackupKind kind, bool postgres,
                          std::int64_t createdAtMicros) {
    Json info = Json::object();
    info["phone"] = phone.toStdString();
    info["shop"] = shop.toStdString();
    info["kind"] = slug(kind).toStdString();
    info["storage"] = postgres ? "postgres" : "files";
    info["createdAt"] = isoUtcText(createdAtMicros).toStdString();
    return QByteArray::fromStdString(info.dump(2));
}

StorageKind storageOf(const QString& file) {
    const QString key = storageKey(file);
    if (const std::optional<StorageKind> known = cachedStorage(key)) return *known;
    const StorageKind kind = BackupArchive::storageOf(file) == QStringLiteral("postgres")
                                 ? StorageKind::postgres
                                 : StorageKind::files;
    rememberStorage(key, kind);
    return kind;
}

QCoro::Task<QString> createBackup(BackupKind kind, std::function<void(const BackupProgress&)> onProgress,
                                  std::shared_ptr<SliceBackend> source, const Turn* held) {
    std::optional<Turn> own;
    if (!held) {
        Turn turn = co_await takeTurn();
        own.emplace(std::move(turn));
    }
    const auto report = [&onProgress](double fraction, const QString& message) {
        if (onProgress) onProgress(BackupProgress{fraction, message});
    };
    report(0.0, QStringLiteral("در حال آماده‌سازی ..."));

    // Every open section saved and the storage flushed, so the files or rows
    // read below hold everything written so far.
    const auto& sections = Database::_sections();
    const int n = static_cast<int>(sections.size());
    const bool refuses = StorageService::refusesWrites();
    for (int i = 0; i < n; ++i) {
        const QString label = StorageService::sectionLabel(sections[i].name);
        report(static_cast<double>(i) / n * 0.3 + 0.05, QStringLiteral("ذخیره اطلاعات ") + label);
        BooksStore* store = sections[i].controller().store();
        if (!store || refuses) continue;
        QString failure;
        try {
            const WriteOutcome outcome = co_await store->save();
            if (!outcome.isStored()) failure = outcome.reason;
        } catch (const std::exception& e) {
            failure = QString::fromStdString(e.what());
        }
        if (!failure.isEmpty())
            Database::logError(QStringLiteral("Flush before backup failed for ") + label +
                               QStringLiteral(": ") + failure);
    }
    report(0.35, QStringLiteral("در انتظار نوشته شدن روی دیسک ..."));
    co_await StorageService::flush();
    report(0.4, QStringLiteral("اطلاعات ذخیره شد"));

    // What to read: the given source; else the server, or in read-only mode
    // the mirror the user sees (the data folder's files are older books).
    StorageController& storage = StorageService::storageCTRL();
    std::shared_ptr<SliceBackend> read = source;
    if (!read && storage.backend && storage.backend->kind() != SliceBackend::Kind::files)
        read = storage.backend;
    if (read && read->kind() == SliceBackend::Kind::mirror) {
        // Files would hold the opened values: sealed books stay sealed.
        if (auto mirror = std::dynamic_pointer_cast<MirrorBackend>(read); mirror && mirror->hasCipher())
            throw BackupError(kSealedMirrorText);
    }
    auto server = std::dynamic_pointer_cast<PostgresBackend>(read);
    const bool serverForm = server != nullptr;
    const QString phone = Database::mainCTRL().phone();

    QString scratch;
    std::exception_ptr failure;
    QString zipPath;
    try {
        if (read) {
            report(0.38, QStringLiteral("خواندن اطلاعات از ") + read->label());
            QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/accounting_export_XXXXXX"));
            if (!dir.isValid()) throw BackupError(QStringLiteral("پوشه موقت پشتیبان ساخته نشد."));
            dir.setAutoRemove(false);
            scratch = dir.path();
            if (serverForm) {
                std::vector<StoredRow> rows = co_await server->storedRows();
                // Hundreds of megabytes of text on large books: written by a worker.
                std::function<bool()> write = [rows = std::move(rows), phone, scratch] {
                    FileSystem::current().writeAtomic(QDir(scratch).filePath(kPgJsonEntry),
                                                      StorageService::pgBackupJson(rows, phone).toUtf8());
                    FileSystem::current().writeAtomic(QDir(scratch).filePath(kPgSqlEntry),
                                                      StorageService::pgBackupSql(rows, phone).toUtf8());
                    return true;
                };
                co_await runInBackground<bool>(std::move(write));
            } else {
                StorageService::WholeBooks books = co_await StorageService::readAll(read);
                co_await StorageService::exportToFiles(std::move(books), scratch, phone);
            }
        }
        const QString folder = scratch.isEmpty() ? databaseDir() : scratch;
        const QString dir = backupDir();

        const std::int64_t createdAt = Clock::current().nowMicros();
        const QString slugText = backupNameSlug(shopTitle());
        FileSystem& fs = FileSystem::current();
        std::int64_t moment = createdAt;
        const auto taken = [&fs](const QString& path) {
            return fs.exists(path) || fs.exists(BackupPacking::partName(path));
        };
        zipPath = pathFor(dir, phone, slugText, moment, kind);
        while (taken(zipPath)) {
            moment += 1'000'000;
            zipPath = pathFor(dir, phone, slugText, moment, kind);
        }

        QStringList files;
        if (serverForm)
            files << QDir(scratch).filePath(kPgJsonEntry) << QDir(scratch).filePath(kPgSqlEntry);
        else
            files = containerFilesOf(folder, phone);
        const QByteArray info = backupInfoJson(phone, shopTitle(), kind, serverForm, createdAt);
        const int m = static_cast<int>(files.size());
        std::function<void(int)> onFile = [&report, files, m](int i) {
            report(0.4 + 0.55 * (static_cast<double>(i) / m),
                   QStringLiteral("فشرده‌سازی ") +
                       sectionNameForFile(QFileInfo(files[i]).fileName()));
        };
        co_await BackupPacking::zipInBackground(info, onFile, files, zipPath,
                                                Clock::current().nowMillis() / 1000);

        // The finished zip takes a name no file holds; another program's
        // backup of the same second moves this one on.
        const QString part = BackupPacking::partName(zipPath);
        for (int attempt = 0;; ++attempt) {
            try {
                fs.renameNoReplace(part, zipPath);
                break;
            } catch (...) {
                if (attempt >= 60 || !fs.exists(zipPath)) {
                    fs.remove(part);
                    throw;
                }
            }
            moment += 1'000'000;
            zipPath = pathFor(dir, phone, slugText, moment, kind);
        }
        fs.syncFolder(dir);
        // Its kind is known: listing it reads nothing.
        rememberStorage(storageKey(zipPath), serverForm ? StorageKind::postgres : StorageKind::files);
    } catch (...) {
        failure = std::current_exception();
    }
    removeFolderQuietly(scratch);
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const BackupError&) {
            throw;
        } catch (const PlatformError& e) {
            throw BackupError(notMadeText(e));
        }
    }
    report(0.98, QStringLiteral("در حال نهایی‌سازی ..."));
    co_await setLastBackupAt(Clock::current().nowMillis());
    report(1.0, QStringLiteral("انجام شد"));
    co_return zipPath;
}

std::vector<BackupEntry> listBackups() {
    return *listIn(backupDir(), Database::mainCTRL().phone(), StorageLookup::read);
}

std::optional<std::vector<BackupEntry>> listKnownBackups() {
    return listIn(backupDir(), Database::mainCTRL().phone(), StorageLookup::cachedOnly);
}

QCoro::Task<std::vector<BackupEntry>> listBackupsInBackground() {
    std::function<std::vector<BackupEntry>()> list = [dir = backupDir(),
                                                      active = Database::mainCTRL().phone()] {
        return *listIn(dir, active, StorageLookup::read);
    };
    std::vector<BackupEntry> listed = co_await runInBackground(std::move(list));
    co_return listed;
}

void deleteBackup(const QString& file) {
    FileSystem& fs = FileSystem::current();
    if (!fs.exists(file)) return;
    fs.remove(file);
    if (fs.exists(file)) throw BackupError(QStringLiteral("فایل پشتیبان حذف نشد."));
}

std::optional<QString> verifyBackup(const QString& file) {
    FileSystem& fs = FileSystem::current();
    if (!fs.exists(file)) return QStringLiteral("فایل پشتیبان ساخته نشد.");
    if (fs.size(file).value_or(0) == 0) return QStringLiteral("فایل پشتیبان خالی است.");
    std::vector<std::pair<QString, std::int64_t>> inZip;
    try {
        BackupArchive archive = BackupArchive::open(file);
        archive.checkAll();
        for (const BackupArchive::Entry& e : archive.entries())
            if (e.name != kInfoEntry) inZip.emplace_back(e.name, e.size);
    } catch (const BackupArchiveError& e) {
        if (e.message() == BackupArchive::unreadableText()) return e.message();
        return QStringLiteral("فایل پشتیبان قابل خواندن نیست: ") + e.message();
    }
    if (inZip.empty()) return QStringLiteral("فایل پشتیبان هیچ اطلاعاتی در خود ندارد.");
    std::vector<std::pair<QString, std::int64_t>> expected;
    const std::shared_ptr<SliceBackend> backend = StorageService::storageCTRL().backend;
    if (backend && backend->kind() == SliceBackend::Kind::postgres) {
        expected = {{kPgJsonEntry, 1}, {kPgSqlEntry, 1}};
    } else {
        for (const QString& path : containerFilesOf(databaseDir(), Database::mainCTRL().phone()))
            expected.emplace_back(QFileInfo(path).fileName(), fs.size(path).value_or(0));
    }
    if (expected.empty())
        return QStringLiteral(
            "هیچ فایل دیتابیسی برای پشتیبان‌گیری پیدا نشد.");
    QStringList missing;
    QStringList incomplete;
    for (const auto& [name, size] : expected) {
        const auto found =
            std::find_if(inZip.begin(), inZip.end(), [&name = name](const auto& e) { return e.first == name; });
        const QString label = sectionNameForFile(name);
        if (found == inZip.end()) {
            if (!missing.contains(label)) missing << label;
        } else if (found->second == 0 && size > 0) {
            if (!incomplete.contains(label)) incomplete << label;
        }
    }
    if (!missing.isEmpty())
        return QStringLiteral("این بخش‌ها در نسخه پشتیبان نیستند: ") +
               missing.join(QStringLiteral("، "));
    if (!incomplete.isEmpty())
        return QStringLiteral("این بخش‌ها ناقص ذخیره شده‌اند: ") +
               incomplete.join(QStringLiteral("، "));
    return std::nullopt;
}

void pruneAutomaticBackups() {
    int kept = 0;
    const std::vector<BackupEntry> listed =
        *listIn(backupDir(), Database::mainCTRL().phone(), StorageLookup::none);
    for (const BackupEntry& entry : listed) {
        if (!entry.isAutomatic()) continue;
        if (kept < 7) {
            ++kept;
            continue;
        }
        deleteBackup(entry.file);
    }
}

void removeLeftovers() {
    // A backup of this program may be packing right now.
    if (isBusy()) return;
    FileSystem& fs = FileSystem::current();
    const QString active = Database::mainCTRL().phone();
    const bool placeholder = active == MainController::placeholderPhone();
    const QString dir = backupDir();
    // "<backup>.zip.part", and libzip's "<backup>.zip.part.XXXXXX" beside it.
    const QString partMark = BackupPacking::partName(QStringLiteral(".zip"));
    for (const QString& name : fs.listFiles(dir)) {
        const qsizetype at = name.indexOf(partMark);
        if (at < 0) continue;
        const QString after = name.mid(at + partMark.size());
        if (!after.isEmpty() && !after.startsWith(QLatin1Char('.'))) continue;
        const QRegularExpressionMatch m = backupNamePattern().match(name.left(at + 4));
        if (!m.hasMatch()) continue;
        // Another phone's books may be open in another window.
        const QString phone = m.captured(1);
        if (phone.isEmpty() ? !placeholder : phone != active) continue;
        try {
            fs.remove(QDir(dir).filePath(name));
            Database::logWarning(QStringLiteral("Removed the unfinished backup ") + name);
        } catch (const std::exception& e) {
            Database::logWarning(QStringLiteral("Could not remove the unfinished backup ") + name +
                                 QStringLiteral(": ") + QString::fromUtf8(e.what()));
        }
    }
    const QDir scratchHome(FileSystem::folderOf(databaseDir()));
    for (const QString& name :
         scratchHome.entryList({QStringLiteral("accounting_restore_*")}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        try {
            fs.removeFolder(scratchHome.filePath(name));
        } catch (const std::exception& e) {
            Database::logWarning(QStringLiteral("Could not clean restore scratch folder: ") +
                                 QString::fromUtf8(e.what()));
        }
    }
}

QCoro::Task<void> runDailyBackupIfDue() {
    removeLeftovers();
    if (!isBackupDue()) co_return;
    QString failure;
    try {
        const QString file = co_await createBackup(BackupKind::automatic);
        Database::logSuccess(QStringLiteral("🗄 Automatic daily backup: ") + QFileInfo(file).fileName());
        pruneAutomaticBackups();
    } catch (const std::exception& e) {
        failure = QString::fromStdString(e.what());
    } catch (...) {
        failure = QStringLiteral("unknown failure");
    }
    if (!failure.isEmpty()) Database::logError(QStringLiteral("Automatic backup failed: ") + failure);
}

int assignLegacyBackupsTo(const QString& phone) {
    const QString dir = backupDir();
    FileSystem& fs = FileSystem::current();
    int moved = 0;
    for (const QString& name : fs.listFiles(dir)) {
        const QRegularExpressionMatch m = backupNamePattern().match(name);
        if (!m.hasMatch() || !m.captured(1).isEmpty()) continue;
        const QString target = QStringLiteral("backup_") + phone + QLatin1Char('_') + name.mid(7);
        const QString to = QDir(dir).filePath(target);
        if (fs.exists(to)) continue;
        try {
            fs.renameNoReplace(QDir(dir).filePath(name), to);
            ++moved;
        } catch (const std::exception& e) {
            Database::logWarning(QStringLiteral("Could not move backup ") + name + QStringLiteral(" onto ") +
                                 phone + QStringLiteral(": ") + QString::fromStdString(e.what()));
        }
    }
    return moved;
}

QCoro::Task<bool> refreshAllSections() {
    const QString folder = co_await Database::resolveDbPath();
    co_await Database::mainCTRL().initDatabase(folder);
    Database::_redrawAll();
    const SessionHooks& hooks = installedHooks();
    if (hooks.seedDefaultAdminIfEmpty) co_await hooks.seedDefaultAdminIfEmpty();
    co_return hooks.revalidateSession ? hooks.revalidateSession() : false;
}

void setSessionHooks(SessionHooks hooks) {
    installedHooks() = std::move(hooks);
}
const SessionHooks& sessionHooks() {
    return installedHooks();
}

void install() {
    SwitchBackups::install(&switchBackups());
}

void uninstall() {
    if (SwitchBackups::current() == &switchBackups()) SwitchBackups::install(nullptr);
}

} // namespace BackupService
