#include "backup/RestoreService.h"

#include "backup/BackupArchive.h"
#include "backup/BackupKind.h"
#include "backup/BackupService.h"
#include "core/BooksShape.h"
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

[[noreturn]] void refuseUnreadable(const QString& name, const std::exception& e) {
    // Runs on the worker: the developer log, not the books' log.
    DevLog::write(QStringLiteral("Backup container does not decode: ") + name + QStringLiteral(": ") +
                  QString::fromUtf8(e.what()));
    throw BackupArchiveError(BackupArchive::unreadableText() + QStringLiteral(" (") + BackupArchive::shownName(name) +
                             u')');
}

[[noreturn]] void refuseTooLarge(const QString& name, const char* what, std::int64_t bound) {
    DevLog::write(QStringLiteral("Backup refused: %1 over %2 bytes in ").arg(QLatin1String(what)).arg(bound) + name);
    throw BackupArchiveError(BackupArchive::booksTooLargeText(name));
}

[[noreturn]] void refuseNotBooks(const QString& name, const QString& section, const std::string& key) {
    DevLog::write(QStringLiteral("Backup holds what the books do not: ") + section + u'/' +
                  QString::fromStdString(key) + QStringLiteral(" in ") + name);
    throw BackupArchiveError(BackupArchive::notBooksText(name));
}

// A section file must start as a container does and be no larger than the
// largest books make, before more of it is inflated.
void checkStart(const BackupArchive::Entry& entry, QByteArrayView head, const BackupArchive::Limits& limits) {
    try {
        StorageCodec::checkFileStart(head, static_cast<std::uint64_t>(entry.size));
    } catch (const std::exception& e) {
        refuseUnreadable(entry.name, e);
    }
    if (entry.size > limits.maxContainerBytes) refuseTooLarge(entry.name, "section file", limits.maxContainerBytes);
}

// One section file of the archive decoded with the books' key, within the
// bounds, and read as books of this program: its keys and their values
// into `books`. `total` counts the documents' text of the whole restore.
void readContainer(const QString& name, const QByteArray& bytes, const QString& section, int year,
                   const BackupArchive::Limits& limits, const BooksShape::Table& shape, std::int64_t& total,
                   WholeBooks& books) {
    StorageCodecConfig config;
    config.password = BuiltInSecrets::legacyPassword;
    config.containerKey = FileBackend::containerKey();
    StorageCodec codec(config);
    // A document may be as large as its file allows at the books' own
    // packing, and never over the bound: a bomb stops at that, uninflated.
    const std::int64_t ratio = std::max<std::int64_t>(limits.maxDocumentRatio, 1);
    const std::int64_t byRatio =
        bytes.size() > limits.maxDocumentBytes / ratio ? limits.maxDocumentBytes : bytes.size() * ratio;
    const std::int64_t cap = std::min(limits.maxDocumentBytes, std::max(byRatio, limits.ratioFloor));
    const std::int64_t left = std::max<std::int64_t>(limits.maxBooksBytes - total, 0);
    DecodedDocument decoded;
    try {
        decoded = codec.decode(bytes, static_cast<std::uint64_t>(std::min(cap, left)));
    } catch (const StorageTooLargeException&) {
        refuseTooLarge(name, cap <= left ? "document" : "books", cap <= left ? cap : limits.maxBooksBytes);
    } catch (const std::exception& e) {
        refuseUnreadable(name, e);
    }
    total += static_cast<std::int64_t>(decoded.text.size());
    std::vector<std::pair<std::string, Json>> values;
    try {
        if (decoded.rewrite) {
            // The older format is one JSON object, as the container reads it.
            Json document = StorageCodec::parseJson(decoded.text);
            if (!document.is_object()) throw StorageFormatException("container is not a JSON object");
            for (auto& [key, value] : document.items()) values.emplace_back(key, std::move(value));
        } else {
            TextMap texts = StorageCodec::splitDocument(decoded.text);
            decoded.text = std::string();
            for (auto& [key, text] : texts) {
                values.emplace_back(key, StorageCodec::parseJson(text));
                text = std::string();
            }
        }
    } catch (const std::exception& e) {
        refuseUnreadable(name, e);
    }
    for (auto& [key, value] : values) {
        if (!BooksShape::fits(shape, section, key, BooksShape::seen(value))) refuseNotBooks(name, section, key);
        SectionSlices& slices = books[section];
        std::map<int, StoredSlice>* years = slices.find(key);
        if (!years) years = &slices.set(key, {});
        (*years)[year] = StoredSlice(std::move(value));
    }
}

// What one row of the server form says, read without building it: the
// fields that place it and what its value is.
class RowGlance {
  public:
    QString section;
    std::string key;
    bool record = false; // a row of one record (a "rid" that is not empty)
    BooksShape::Seen value;

    // False when the text is no JSON object of plain fields.
    bool read(std::string_view text) {
        Handler handler(*this);
        return Json::sax_parse(text.begin(), text.end(), &handler) && handler.seenRow;
    }

  private:
    struct Handler {
        explicit Handler(RowGlance& glanced) : row(glanced) {}
        RowGlance& row;
        int depth = 0;
        std::string member; // the row's member being read
        bool seenRow = false;
        using T = Json::value_t;

        // A value starts at `depth` (before it is entered).
        bool value(T type, const std::string* text = nullptr) {
            if (depth == 0) return type == T::object;
            if (depth == 1) {
                if (member == "value") {
                    row.value.type = type;
                } else if (type == T::object || type == T::array) {
                    return false; // the placing fields are plain
                } else if (text && member == "section") {
                    row.section = QString::fromStdString(*text);
                } else if (text && member == "key") {
                    row.key = *text;
                } else if (member == "rid") {
                    row.record = text && !text->empty();
                }
            } else if (depth == 2 && member == "value" && row.value.type == T::array && type != T::object) {
                row.value.elementsAreObjects = false;
            }
            return true;
        }
        bool null() { return value(T::null); }
        bool boolean(bool) { return value(T::boolean); }
        bool number_integer(Json::number_integer_t) { return value(T::number_integer); }
        bool number_unsigned(Json::number_unsigned_t) { return value(T::number_unsigned); }
        bool number_float(Json::number_float_t, const std::string&) { return value(T::number_float); }
        bool string(std::string& text) { return value(T::string, &text); }
        bool binary(Json::binary_t&) { return false; }
        bool start_object(std::size_t) { return open(T::object); }
        bool start_array(std::size_t) { return open(T::array); }
        bool open(T type) {
            if (!value(type)) return false;
            if (depth == 0) seenRow = true;
            return ++depth <= StorageCodec::kMaxJsonDepth;
        }
        bool key(std::string& name) {
            if (depth == 1) member = name;
            return true;
        }
        bool end_object() { return --depth >= 0; }
        bool end_array() { return --depth >= 0; }
        bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }
    };
};

// Every slice of the books is what the program reads there.
void checkBooks(const WholeBooks& books, const BooksShape::Table& shape, const QString& name) {
    for (const auto& [section, keys] : books)
        for (const auto& [key, years] : keys)
            for (const auto& [year, slice] : years)
                if (!BooksShape::fits(shape, section, key, BooksShape::seen(slice.value)))
                    refuseNotBooks(name, section, key);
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
    // books: a worker does it, the window stays responsive. Every layer has
    // its bound (the zip's entries, each section file and its document, each
    // row, the whole), and what is decoded is checked as books of this
    // program before anything of it is used.
    struct Unpacked {
        std::shared_ptr<std::vector<Json>> pgRows; // the server form's rows
        WholeBooks books;                          // the files form's books
        int counted = 0;                           // container files of the books
    };
    const BackupArchive::Limits limits = BackupArchive::defaultLimits();
    auto shape = std::make_shared<const BooksShape::Table>(BooksShape::current());
    std::function<Unpacked()> unpack = [file, phone, folder = scratch.dir.path(), limits, shape] {
        BackupArchive archive = BackupArchive::open(file, limits);
        Unpacked out;
        if (archive.contains(BackupService::kPgJsonEntry)) {
            // The server form is read row by row as it inflates, each row
            // within its bound and glanced at before it is built: a row that
            // is no part of these books stops the restore there.
            for (const BackupArchive::Entry& entry : archive.entries())
                if (entry.name != BackupService::kPgJsonEntry) archive.check(entry.name);
            const QString& name = BackupService::kPgJsonEntry;
            const std::vector<QString>& sections = StorageService::sectionNames();
            auto rows = std::make_shared<std::vector<Json>>();
            std::int64_t total = 0;
            const Json rest = archive.readRecords(name, "rows", [&](std::string_view record) {
                total += static_cast<std::int64_t>(record.size());
                if (total > limits.maxBooksBytes) refuseTooLarge(name, "books", limits.maxBooksBytes);
                RowGlance row;
                if (!row.read(record)) throw RestoreFailure(pgUnreadableText());
                const bool meta = row.section == QStringLiteral("__meta");
                // Rows of no section of these books are left out, as the
                // books are made of the rest.
                if (!meta && std::find(sections.begin(), sections.end(), row.section) == sections.end()) return;
                if (!meta && (row.record ? row.value.type != Json::value_t::object
                                         : !BooksShape::fits(*shape, row.section, row.key, row.value, true)))
                    refuseNotBooks(name, row.section, row.key);
                rows->push_back(BackupArchive::parseJson(
                    name, QByteArray::fromRawData(record.data(), static_cast<qsizetype>(record.size()))));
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
        archive.extractTo(raw, [phone, &limits](const BackupArchive::Entry& entry, QByteArrayView head) {
            const std::optional<QString> target = BackupService::containerFileForPhone(entry.name, phone);
            if (target && countsAsBooks(*target)) checkStart(entry, head, limits);
        });
        // Files form: each container file under this phone's name, year
        // kept; the main file of each container is decoded here, as opening
        // it would read it.
        std::map<QString, QString> written; // target name → name in the archive
        for (const BackupArchive::Entry& entry : archive.entries()) {
            const std::optional<QString> target = BackupService::containerFileForPhone(entry.name, phone);
            if (!target || !countsAsBooks(*target)) continue;
            // Two phones' files of one container: the first stands.
            if (!written.emplace(*target, entry.name).second) continue;
            ++out.counted;
        }
        QStringList targets;
        for (const auto& [target, name] : written) targets << target;
        std::int64_t total = 0;
        for (const QString& target : FileBackend::mainContainerFiles(targets)) {
            const QString& name = written.at(target);
            for (const QString& section : StorageService::sectionNames()) {
                const std::optional<int> year = FileBackend::yearOfContainerFile(target, section, phone);
                if (!year) continue;
                const QByteArray bytes = fs.readAll(QDir(raw).filePath(name)).value_or(QByteArray());
                readContainer(name, bytes, section, *year, limits, *shape, total, out.books);
            }
        }
        fs.removeFolder(raw);
        return out;
    };
    Unpacked unpacked = co_await runInBackground<Unpacked>(std::move(unpack));
    WholeBooks books;
    if (unpacked.pgRows) {
        books = co_await StorageService::booksFromPgBackupRows(unpacked.pgRows, askPassword);
        // Opened and assembled, the books are checked whole.
        auto assembled = std::make_shared<WholeBooks>(std::move(books));
        std::function<bool()> check = [assembled, shape] {
            checkBooks(*assembled, *shape, BackupService::kPgJsonEntry);
            return true;
        };
        co_await runInBackground<bool>(std::move(check));
        books = std::move(*assembled);
    } else {
        if (unpacked.counted == 0) throw RestoreFailure(noBooksText());
        books = std::move(unpacked.books);
    }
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
