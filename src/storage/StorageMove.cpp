// Moving a phone's books between local files and the server: reading and
// writing whole books, whether a kind already holds some, and the copy.
#include "storage/Background.h"
#include "storage/FileBackend.h"
#include "storage/StorageErrors.h"
#include "storage/StorageService.h"

#include "container/Completion.h"
#include "container/StorageCodec.h"
#include "container/VeskSecureStorage.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimeZone>
#include <QTimer>
#include <algorithm>
#include <cmath>

QCoro::Task<std::set<QString>> PostgresBackend::sections() {
    std::set<QString> out;
    for (const QString& section : StorageService::sectionNames()) {
        const SectionSlices slices = co_await load(section);
        if (!slices.empty()) out.insert(section);
    }
    co_return out;
}

QCoro::Task<std::set<QString>> PostgresBackend::changedElsewhere(std::set<QString>) {
    co_return std::set<QString>();
}

const std::vector<QString>& StorageService::sectionNames() {
    static const std::vector<QString> names = {
        QStringLiteral("MainDB"),     QStringLiteral("SellDB"),     QStringLiteral("BuyDB"),
        QStringLiteral("PersonsDB"),  QStringLiteral("ProductsDB"), QStringLiteral("TransferDB"),
        QStringLiteral("ProductionDB"), QStringLiteral("ExpencesDB"), QStringLiteral("BanksDB"),
        QStringLiteral("SandoghDB"),  QStringLiteral("UsersDB"),    QStringLiteral("PayrollDB"),
    };
    return names;
}

QString StorageService::sectionLabel(const QString& section) {
    static const std::map<QString, QString> labels = {
        {QStringLiteral("MainDB"), QStringLiteral("تنظیمات فروشگاه")},
        {QStringLiteral("SellDB"), QStringLiteral("فروش")},
        {QStringLiteral("BuyDB"), QStringLiteral("خرید")},
        {QStringLiteral("PersonsDB"), QStringLiteral("اشخاص")},
        {QStringLiteral("ProductsDB"), QStringLiteral("کالا و خدمات")},
        {QStringLiteral("TransferDB"), QStringLiteral("دریافت و پرداخت")},
        {QStringLiteral("ProductionDB"), QStringLiteral("تولید")},
        {QStringLiteral("ExpencesDB"), QStringLiteral("هزینه‌ها")},
        {QStringLiteral("BanksDB"), QStringLiteral("بانک‌ها")},
        {QStringLiteral("SandoghDB"), QStringLiteral("صندوق")},
        {QStringLiteral("UsersDB"), QStringLiteral("کاربران")},
        {QStringLiteral("PayrollDB"), QStringLiteral("حقوق و دستمزد")},
    };
    const auto found = labels.find(section);
    return found == labels.end() ? section : found->second;
}

QCoro::Task<StorageService::WholeBooks> StorageService::readAll(std::shared_ptr<SliceBackend> backend) {
    WholeBooks books;
    for (const QString& section : sectionNames()) {
        SectionSlices slices = co_await backend->load(section);
        books[section] = std::move(slices);
    }
    co_return books;
}

QCoro::Task<void> StorageService::writeAll(std::shared_ptr<SliceBackend> backend, WholeBooks books,
                                           std::function<void(const QString& section)> onSection) {
    for (const QString& section : sectionNames()) {
        if (onSection) onSection(section);
        co_await backend->eraseSection(section);
        SliceMap slices;
        if (const auto found = books.find(section); found != books.end())
            for (const auto& [key, years] : found->second)
                for (const auto& [year, slice] : years) {
                    SliceChange change;
                    change.slice = {QString::fromStdString(key), year};
                    change.value = slice.value;
                    change.text = slice.text;
                    slices.push_back(std::move(change));
                }
        if (!slices.empty()) co_await backend->writeSlices(section, std::move(slices));
    }
    co_await backend->flush();
}

QCoro::Task<bool> StorageService::hasBooks(StorageKind kind, QString folder, QString phone) {
    if (kind == StorageKind::files)
        co_return FileBackend::hasContainerFile(folder, FileBackend::containerName(QStringLiteral("MainDB"), phone, 0));
    const PgSettings settings = storageCTRL().settings();
    PostgresBackend::KeyCallback keyFor = [settings, phone](Json meta) { return _keyFor(settings, phone, meta); };
    std::shared_ptr<PostgresBackend> backend;
    try {
        backend = co_await PostgresBackend::connect(loginFor(settings, phone), phone, keyFor);
    } catch (const BooksLocked&) {
        co_return true; // sealed books are books
    }
    std::exception_ptr failure;
    bool any = false;
    try {
        any = !(co_await backend->sections()).empty();
    } catch (...) {
        failure = std::current_exception();
    }
    co_await backend->close();
    if (failure) std::rethrow_exception(failure);
    co_return any;
}

QCoro::Task<int> StorageService::convert(QString folder, StorageKind from,
                                         std::function<void(const QString& section)> onSection, QString phone,
                                         StorageKind to) {
    if (from == to) co_return 0;
    co_await flush();
    StorageController& c = storageCTRL();
    const auto kindOf = [](const std::shared_ptr<SliceBackend>& b) {
        return b->kind() == SliceBackend::Kind::files ? StorageKind::files : StorageKind::postgres;
    };
    const std::shared_ptr<SliceBackend> open = c.backend;
    std::shared_ptr<SliceBackend> source;
    std::shared_ptr<SliceBackend> target;
    std::exception_ptr failure;
    int count = 0;
    try {
        if (open && c.kind() == from && kindOf(open) == from && !open->readOnly() && c.phone == phone)
            source = open;
        else
            source = co_await backendFor(from, folder, phone);
        target = co_await backendFor(to, folder, phone);
        WholeBooks books = co_await readAll(source);
        for (const auto& [section, slices] : books)
            for (const auto& [key, years] : slices)
                count += static_cast<int>(years.size());
        co_await writeAll(target, std::move(books), onSection);
    } catch (...) {
        failure = std::current_exception();
    }
    // Backends opened here for the server are closed; the open one stays.
    std::vector<std::shared_ptr<SliceBackend>> opened;
    opened.push_back(source);
    opened.push_back(target);
    for (const auto& backend : opened)
        if (auto pg = std::dynamic_pointer_cast<PostgresBackend>(backend); pg && backend != open)
            co_await pg->close();
    if (failure) std::rethrow_exception(failure);
    co_return count;
}

// Backups.

QCoro::Task<std::vector<StoredRow>> PostgresBackend::storedRows() {
    std::vector<StoredRow> rows;
    for (const QString& section : StorageService::sectionNames()) {
        SectionSlices slices = co_await load(section);
        for (auto& [key, years] : slices)
            for (auto& [year, slice] : years) {
                StoredRow row;
                row.section = section;
                row.key = QString::fromStdString(key);
                row.year = year;
                row.value = std::move(slice.value);
                rows.push_back(std::move(row));
            }
    }
    std::stable_sort(rows.begin(), rows.end(), [](const StoredRow& a, const StoredRow& b) {
        if (a.section != b.section) return a.section < b.section;
        if (a.key != b.key) return a.key < b.key;
        return a.year < b.year;
    });
    co_return rows;
}

namespace {

QString moveStamp() { return QString::number(Clock::current().nowMicros()); }

// Closes the containers opened in a folder that is about to go, so that no
// worker writes into it afterwards. Their last flush or opening resumed the
// caller from inside their own job chain: closing waits for the next turn
// of the event loop, when that chain has unwound.
QCoro::Task<void> closeScratchContainers(std::vector<VeskSecureStorage*> boxes) {
    if (boxes.empty()) co_return;
    auto turn = std::make_shared<Completion>();
    QTimer::singleShot(0, QCoreApplication::instance(), [turn] { turn->finish(); });
    co_await Completion::wait(turn);
    for (VeskSecureStorage* box : boxes) VeskSecureStorage::close(box);
}

QString sqlLiteral(const QString& text) {
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString sqlPosition(double pos) {
    if (std::isnan(pos)) return QStringLiteral("'NaN'::float8");
    if (std::isinf(pos)) return pos > 0 ? QStringLiteral("'Infinity'::float8") : QStringLiteral("'-Infinity'::float8");
    return QString::fromStdString(Json(pos).dump()); // shortest round trip, "3.0" for whole numbers
}

std::string compactJson(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

QString pgDatabaseName(const QString& phone) {
    QString digits;
    for (const QChar c : phone)
        if (c >= u'0' && c <= u'9') digits += c;
    return QStringLiteral("Tovinel_") + digits;
}

bool isShellMarkerValue(const Json& value) {
    if (!value.is_object() || value.size() != 1) return false;
    const auto found = value.find("__tovinelRows");
    return found != value.end() && found->is_string();
}

template <typename V> V& orderedSlot(OrderedMap<V>& map, const std::string& key) {
    if (V* found = map.find(key)) return *found;
    return map.set(key, V{});
}

struct BackupRowOf {
    double pos = 0;
    Json value;
};

// The slice the rows of one (section, key, year) make: the '' row's value,
// or the records by position then id, as a list or a map by id.
Json sliceOfBackupRows(std::vector<std::pair<QString, BackupRowOf>>& rows) {
    const auto shell = std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.first.isEmpty(); });
    if (shell != rows.end() && !isShellMarkerValue(shell->second.value)) return std::move(shell->second.value);
    const bool asMap = shell != rows.end() && shell->second.value["__tovinelRows"] == "map";
    std::vector<std::pair<QString, BackupRowOf>*> records;
    for (auto& r : rows)
        if (!r.first.isEmpty()) records.push_back(&r);
    std::stable_sort(records.begin(), records.end(), [](const auto* a, const auto* b) {
        if (a->second.pos != b->second.pos) return a->second.pos < b->second.pos;
        return a->first < b->first;
    });
    Json out = asMap ? Json::object() : Json::array();
    for (auto* r : records) {
        if (asMap)
            out[r->first.toStdString()] = std::move(r->second.value);
        else
            out.push_back(std::move(r->second.value));
    }
    return out;
}

} // namespace

QCoro::Task<QStringList> StorageService::exportToFiles(WholeBooks books, QString folder, QString phone) {
    const QString stamp = moveStamp();
    std::vector<std::pair<QString, QString>> written; // temporary name, final name
    std::vector<VeskSecureStorage*> boxes;
    std::exception_ptr failure;
    QStringList copies;
    try {
        for (const QString& section : sectionNames()) {
            const auto found = books.find(section);
            if (found == books.end()) continue;
            std::vector<int> years;
            std::map<int, std::vector<std::pair<QString, const StoredSlice*>>> byYear;
            for (const auto& [key, slices] : found->second)
                for (const auto& [year, slice] : slices) {
                    if (!byYear.count(year)) years.push_back(year);
                    byYear[year].emplace_back(QString::fromStdString(key), &slice);
                }
            for (const int year : years) {
                const QString finalName = FileBackend::containerName(section, phone, year);
                const QString tempName = finalName + QStringLiteral("__export") + stamp;
                VeskSecureStorage* box = co_await FileBackend::openContainer(tempName, folder);
                boxes.push_back(box);
                for (const auto& [key, slice] : byYear[year]) {
                    if (slice->text)
                        box->writeRaw(key, slice->text);
                    else
                        box->write(key, slice->value);
                }
                box->save();
                co_await box->flush();
                written.emplace_back(tempName, finalName);
            }
        }
        FileSystem& fs = FileSystem::current();
        for (const auto& [tempName, finalName] : written) {
            const QString copy = QDir(folder).filePath(finalName + QStringLiteral(".oss"));
            fs.copy(QDir(folder).filePath(tempName + QStringLiteral(".oss")), copy);
            copies << copy;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    co_await closeScratchContainers(std::move(boxes));
    if (failure) std::rethrow_exception(failure);
    co_return copies;
}

QCoro::Task<StorageService::WholeBooks> StorageService::importFromFiles(QString folder, QString phone) {
    const QString stamp = moveStamp();
    FileSystem& fs = FileSystem::current();
    WholeBooks books;
    std::vector<VeskSecureStorage*> boxes;
    std::exception_ptr failure;
    try {
        const QStringList files = FileBackend::mainContainerFiles(fs.listFiles(folder));
        for (const QString& file : files) {
            const QString name = QFileInfo(file).fileName();
            for (const QString& section : sectionNames()) {
                const std::optional<int> year = FileBackend::yearOfContainerFile(name, section, phone);
                if (!year) continue;
                const int dot = name.lastIndexOf(QLatin1Char('.'));
                const QString tempName = name.left(dot) + QStringLiteral("__import") + stamp;
                fs.copy(QDir(folder).filePath(name), QDir(folder).filePath(tempName + name.mid(dot)));
                VeskSecureStorage* box = co_await FileBackend::openContainer(tempName, folder);
                boxes.push_back(box);
                // Unreadable books must fail the import, not read as empty.
                if (box->loadFailed())
                    throw StorageFailure(QStringLiteral("فایل دیتابیس درون پشتیبان قابل خواندن نیست: ") + name);
                for (const QString& key : box->getKeys())
                    if (const Json* value = box->read(key))
                        orderedSlot(books[section], key.toStdString())[*year] = StoredSlice(*value);
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    co_await closeScratchContainers(std::move(boxes));
    if (failure) std::rethrow_exception(failure);
    co_return books;
}

QString StorageService::pgBackupJson(const std::vector<StoredRow>& rows, const QString& phone) {
    Json out = Json::object();
    out["format"] = "tovinel-postgres-2";
    out["table"] = "tovinel_rows";
    out["phone"] = phone.toStdString();
    Json list = Json::array();
    for (const StoredRow& row : rows) {
        Json r = Json::object();
        r["section"] = row.section.toStdString();
        r["key"] = row.key.toStdString();
        r["year"] = row.year;
        r["rid"] = row.rid.toStdString();
        r["pos"] = row.pos; // a non-finite position is written as null
        r["value"] = row.value;
        list.push_back(std::move(r));
    }
    out["rows"] = std::move(list);
    return QString::fromStdString(compactJson(out));
}

QString StorageService::pgBackupSql(const std::vector<StoredRow>& rows, const QString& phone) {
    QString sql;
    const auto line = [&sql](const QString& text) { sql += text + QLatin1Char('\n'); };
    const std::int64_t micros = Clock::current().nowMicros();
    QString when = QDateTime::fromMSecsSinceEpoch(micros / 1000, QTimeZone::utc())
                       .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    if (micros % 1000 != 0) when += QStringLiteral("%1").arg(micros % 1000, 3, 10, QLatin1Char('0'));
    line(QStringLiteral("-- Tovinel backup of ") + phone + QStringLiteral(", ") + when + QLatin1Char('Z'));
    line(QStringLiteral("-- Restore: psql -d ") + pgDatabaseName(phone) + QStringLiteral(" -f tovinel_books.sql"));
    line(QStringLiteral("-- For another phone number: change the number below, and the database to Tovinel_ "
                        "followed by its digits."));
    line(QStringLiteral("\\set phone ") + sqlLiteral(phone));
    line(QStringLiteral("BEGIN;"));
    line(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS tovinel_rows (phone text NOT NULL, section text NOT NULL, key text NOT NULL, "
        "year integer NOT NULL DEFAULT 0, rid text NOT NULL DEFAULT '', pos double precision NOT NULL DEFAULT 0, "
        "value jsonb NOT NULL, updated_at timestamptz NOT NULL DEFAULT now(), PRIMARY KEY (phone, section, key, "
        "year, rid));"));
    line(QStringLiteral("DELETE FROM tovinel_rows WHERE phone = :'phone';"));
    line(QStringLiteral("SELECT set_config('tovinel.phone', :'phone', true);"));
    line(QStringLiteral(
        "DO $$ BEGIN IF EXISTS (SELECT 1 FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace WHERE "
        "n.nspname = 'public' AND c.relname = 'tovinel_books' AND c.relkind = 'r') THEN DELETE FROM tovinel_books "
        "WHERE phone = current_setting('tovinel.phone'); END IF; END $$;"));
    for (const StoredRow& row : rows)
        line(QStringLiteral("INSERT INTO tovinel_rows (phone, section, key, year, rid, pos, value) VALUES (:'phone', ") +
             sqlLiteral(row.section) + QStringLiteral(", ") + sqlLiteral(row.key) + QStringLiteral(", ") +
             QString::number(row.year) + QStringLiteral(", ") + sqlLiteral(row.rid) + QStringLiteral(", ") +
             sqlPosition(row.pos) + QStringLiteral(", ") +
             sqlLiteral(QString::fromStdString(compactJson(row.value))) + QStringLiteral("::jsonb);"));
    line(QStringLiteral("COMMIT;"));
    return sql;
}

QString StorageService::pgBackupFormatText() { return QStringLiteral("فایل پشتیبان PostgreSQL قابل خواندن نیست."); }

QCoro::Task<StorageService::WholeBooks> StorageService::booksFromPgBackupJson(QString text, PasswordAsk ask) {
    // Parsed on a worker: a backup's text may be hundreds of megabytes.
    std::function<std::shared_ptr<std::vector<Json>>()> parse = [text = std::move(text)] {
        Json doc;
        try {
            const QByteArray utf8 = text.toUtf8();
            doc = StorageCodec::parseJson(
                std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
        } catch (const std::exception&) {
            throw StorageFailure(pgBackupFormatText());
        }
        if (!doc.is_object() || !doc.contains("rows") || !doc["rows"].is_array())
            throw StorageFailure(pgBackupFormatText());
        auto rows = std::make_shared<std::vector<Json>>();
        for (Json& row : doc["rows"])
            rows->push_back(std::move(row));
        return rows;
    };
    std::shared_ptr<std::vector<Json>> rows = co_await runInBackground(std::move(parse));
    WholeBooks books = co_await booksFromPgBackupRows(std::move(rows), std::move(ask));
    co_return books;
}

QCoro::Task<StorageService::WholeBooks>
StorageService::booksFromPgBackupRows(std::shared_ptr<std::vector<Json>> rows, PasswordAsk ask) {
    if (!rows) throw StorageFailure(pgBackupFormatText());
    std::optional<Json> record;
    for (const Json& row : *rows)
        if (row.is_object() && row.value("section", Json()) == "__meta" && row.value("key", Json()) == "encryption") {
            record = row.value("value", Json());
            break;
        }
    std::optional<BooksCipher> cipher;
    if (record) {
        auto open = std::dynamic_pointer_cast<PostgresBackend>(storageCTRL().backend);
        if (open && open->cipher() && open->cipher()->fits(*record)) {
            cipher = open->cipher();
        } else {
            std::optional<QString> password;
            if (ask) password = co_await ask();
            if (!password) throw BooksLocked(*record, false);
            BooksCipher unlocked = co_await BooksCipher::unlock(*password, *record);
            cipher = std::move(unlocked);
        }
    }

    // Opening sealed values and assembling slices is work on every row: a
    // worker does it.
    std::function<WholeBooks()> assemble = [rows = std::move(rows), cipher = std::move(cipher)] {
        const std::vector<QString>& names = sectionNames();
        using Group = std::vector<std::pair<QString, BackupRowOf>>;
        std::map<QString, OrderedMap<std::map<int, Group>>> grouped;
        for (Json& row : *rows) {
            if (!row.is_object()) throw StorageFailure(pgBackupFormatText());
            const QString section = QString::fromStdString(row.at("section").get<std::string>());
            if (std::find(names.begin(), names.end(), section) == names.end()) continue;
            const std::string key = row.at("key").get<std::string>();
            const int year = row.at("year").get<int>();
            BackupRowOf entry;
            const Json pos = row.value("pos", Json());
            entry.pos = pos.is_number() ? pos.get<double>() : 0;
            Json value = row.contains("value") ? std::move(row["value"]) : Json();
            entry.value = cipher ? cipher->open(value) : std::move(value);
            const Json rid = row.value("rid", Json());
            orderedSlot(grouped[section], key)[year].emplace_back(
                rid.is_string() ? QString::fromStdString(rid.get<std::string>()) : QString(),
                std::move(entry));
            row = Json(); // what was taken is let go as it goes
        }
        WholeBooks books;
        for (auto& [section, keys] : grouped)
            for (auto& [key, years] : keys)
                for (auto& [year, group] : years)
                    orderedSlot(books[section], key)[year] = StoredSlice(sliceOfBackupRows(group));
        return books;
    };
    WholeBooks books = co_await runInBackground(std::move(assemble));
    co_return books;
}
