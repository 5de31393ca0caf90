#include "backup/BackupArchive.h"

#include "container/StorageCodec.h"
#include "platform/DevLog.h"
#include "platform/DiskSpace.h"
#include "platform/FileSystem.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <algorithm>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <zip.h>

namespace {

const QString kArchiveUnreadable = QStringLiteral("فایل پشتیبان قابل خواندن نیست.");
const QString kArchiveTooLarge = QStringLiteral("حجم بازشده فایل پشتیبان بیش از اندازه است.");

[[noreturn]] void refuseArchive(const QString& message) {
    throw BackupArchiveError(message);
}

// The library's own words go to the developer log; the user reads Persian.
[[noreturn]] void refuseUnreadable(const QString& libraryText) {
    DevLog::write(QStringLiteral("Backup archive unreadable: ") + libraryText);
    refuseArchive(kArchiveUnreadable);
}

QString zipErrorText(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

// A name that stays inside the folder it is written to, on every system.
bool isPlainEntryName(const QString& name) {
    if (name.isEmpty() || name == QStringLiteral(".") || name.contains(QStringLiteral(".."))) return false;
    for (const QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 0x20 ||
            c.unicode() == 0x7f)
            return false;
    return true;
}

// Splits a JSON object's text, fed a chunk at a time, into the elements of
// one top-level member's list and the rest (the object with that list left
// empty). It only tracks strings and nesting; the parser judges each piece.
class RecordScanner {
  public:
    struct Malformed {};
    struct TooLarge {};

    RecordScanner(std::string_view member, std::size_t maxBytes,
                  const std::function<void(std::string_view)>& onRecord)
        : m_member(member), m_max(maxBytes), m_onRecord(onRecord) {}

    void feed(const char* bytes, qsizetype n) {
        for (qsizetype i = 0; i < n; ++i)
            step(bytes[i]);
    }

    // The rest, once the whole text was fed.
    const std::string& finish() const {
        if (m_state != State::outside || m_inString) throw Malformed{};
        return m_rest;
    }

  private:
    enum class State { outside, first, afterComma, inRecord, afterRecord };

    static bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    void keep(std::string& into, char c) const {
        if (into.size() >= m_max) throw TooLarge{};
        into.push_back(c);
    }

    // Strings' quotes and escapes; true while `c` belongs to a string.
    bool inString(char c) {
        if (!m_inString) return false;
        if (m_escape)
            m_escape = false;
        else if (c == '\\')
            m_escape = true;
        else if (c == '"')
            m_inString = false;
        return true;
    }

    void step(char c) {
        switch (m_state) {
        case State::outside:
            outside(c);
            return;
        case State::first:
        case State::afterComma:
            if (isBlank(c)) return;
            if (c == ']' && m_state == State::first) return closeList(c);
            if (c == ']' || c == ',') throw Malformed{};
            m_state = State::inRecord;
            m_depth = 0;
            return inRecord(c);
        case State::inRecord:
            inRecord(c);
            return;
        case State::afterRecord:
            if (isBlank(c)) return;
            if (c == ',') {
                m_state = State::afterComma;
                return;
            }
            if (c == ']') return closeList(c);
            throw Malformed{};
        }
    }

    void outside(char c) {
        keep(m_rest, c);
        if (m_inString) {
            const bool wasKey = m_nesting == 1;
            inString(c);
            if (wasKey && !m_inString)
                m_keyClosed = true;
            else if (wasKey)
                m_key.push_back(c);
            return;
        }
        if (isBlank(c)) return;
        const bool keyClosed = std::exchange(m_keyClosed, false);
        const bool listNext = std::exchange(m_listNext, false);
        switch (c) {
        case '"':
            m_inString = true;
            m_key.clear();
            break;
        case ':':
            // Escaped spellings of the member's name are not looked for: such
            // a list stays in the rest, within its bound.
            m_listNext = keyClosed && m_nesting == 1 && m_key == m_member;
            break;
        case '[':
            ++m_nesting;
            if (listNext) {
                if (m_listSeen) throw Malformed{};
                m_listSeen = true;
                m_state = State::first;
            }
            break;
        case '{':
            ++m_nesting;
            break;
        case ']':
        case '}':
            --m_nesting;
            break;
        default:
            break;
        }
    }

    void inRecord(char c) {
        if (!inString(c)) {
            switch (c) {
            case '"':
                m_inString = true;
                break;
            case '[':
            case '{':
                ++m_depth;
                break;
            case ']':
            case '}':
                if (m_depth == 0) {
                    handOver();
                    m_state = State::afterRecord;
                    return step(c);
                }
                --m_depth;
                break;
            case ',':
                if (m_depth == 0) {
                    handOver();
                    m_state = State::afterComma;
                    return;
                }
                break;
            default:
                break;
            }
        }
        keep(m_record, c);
    }

    void handOver() {
        m_onRecord(m_record);
        m_record.clear();
    }

    void closeList(char c) {
        m_state = State::outside;
        --m_nesting;
        keep(m_rest, c);
    }

    const std::string_view m_member;
    const std::size_t m_max;
    const std::function<void(std::string_view)>& m_onRecord;
    State m_state = State::outside;
    std::string m_rest;
    std::string m_record;
    std::string m_key; // the last string at the object's own level
    int m_nesting = 0; // outside the list
    int m_depth = 0;   // inside one record
    bool m_inString = false;
    bool m_escape = false;
    bool m_keyClosed = false;
    bool m_listNext = false;
    bool m_listSeen = false;
};

} // namespace

struct BackupArchive::Zip {
    zip_t* archive = nullptr;
    QByteArray bytes; // the source of an archive read from memory
    ~Zip() {
        if (archive) zip_discard(archive);
    }
};

BackupArchive::BackupArchive() : m_zip(std::make_unique<Zip>()) {}
BackupArchive::BackupArchive(BackupArchive&&) noexcept = default;
BackupArchive& BackupArchive::operator=(BackupArchive&&) noexcept = default;
BackupArchive::~BackupArchive() = default;

QString BackupArchive::unreadableText() {
    return kArchiveUnreadable;
}

QString BackupArchive::notJsonText(const QString& name) {
    return QStringLiteral("اطلاعات درون پشتیبان قابل خواندن نیست: ") + shownName(name);
}

QString BackupArchive::recordTooLargeText(const QString& name) {
    return QStringLiteral("یک ردیف از اطلاعات درون پشتیبان بیش از اندازه بزرگ است: ") + shownName(name);
}

QString BackupArchive::booksTooLargeText(const QString& name) {
    return QStringLiteral("اطلاعات درون پشتیبان بیش از اندازه بزرگ است: ") + shownName(name);
}

QString BackupArchive::notBooksText(const QString& name) {
    return QStringLiteral("اطلاعات درون پشتیبان از دفاتر این برنامه نیست: ") + shownName(name);
}

BackupArchive::Limits& BackupArchive::defaultLimits() {
    static Limits limits;
    return limits;
}

QString BackupArchive::shownName(const QString& name) {
    return QChar(0x2066) + name + QChar(0x2069);
}

BackupArchive BackupArchive::open(const QString& path, Limits limits) {
    BackupArchive archive;
    int code = 0;
    archive.m_zip->archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!archive.m_zip->archive) refuseUnreadable(zipErrorText(code));
    archive.load(limits, FileSystem::current().size(path).value_or(0));
    return archive;
}

BackupArchive BackupArchive::fromBytes(QByteArray bytes, Limits limits) {
    BackupArchive archive;
    archive.m_zip->bytes = std::move(bytes);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(
        archive.m_zip->bytes.constData(), static_cast<zip_uint64_t>(archive.m_zip->bytes.size()), 0, &error);
    if (source) {
        archive.m_zip->archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
        if (!archive.m_zip->archive) zip_source_free(source);
    }
    if (!archive.m_zip->archive) {
        const QString text = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        refuseUnreadable(text);
    }
    zip_error_fini(&error);
    archive.load(limits, archive.m_zip->bytes.size());
    return archive;
}

void BackupArchive::load(Limits limits, std::int64_t archiveBytes) {
    m_limits = limits;
    // The cap: the total, and the ratio to what was handed over (above a
    // floor), whichever is less.
    const std::int64_t ratio = std::max<std::int64_t>(m_limits.maxRatio, 1);
    const std::int64_t byRatio = archiveBytes > std::numeric_limits<std::int64_t>::max() / ratio
                                     ? std::numeric_limits<std::int64_t>::max()
                                     : archiveBytes * ratio;
    m_cap = std::min(m_limits.maxBytes, std::max(byRatio, m_limits.ratioFloor));
    zip_t* za = m_zip->archive;
    const zip_int64_t count = zip_get_num_entries(za, 0);
    if (count < 0) refuseArchive(kArchiveUnreadable);
    if (count > m_limits.maxEntries) refuseArchive(QStringLiteral("فایل پشتیبان بیش از اندازه فایل دارد."));
    QSet<QString> seen;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) ||
            !(st.valid & ZIP_STAT_SIZE))
            refuseArchive(kArchiveUnreadable);
        Entry entry;
        entry.name = QString::fromUtf8(st.name);
        if (!isPlainEntryName(entry.name))
            refuseArchive(QStringLiteral("نام یکی از فایل‌های درون پشتیبان پذیرفتنی "
                                         "نیست: ") +
                          shownName(entry.name));
        // Two names one folder cannot tell apart would overwrite each other.
        const QString folded = entry.name.toCaseFolded();
        if (seen.contains(folded))
            refuseArchive(QStringLiteral("نام یک فایل در پشتیبان تکرار شده است: ") + shownName(entry.name));
        seen.insert(folded);
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(za, static_cast<zip_uint64_t>(i), 0, &opsys, &attributes) != 0)
            refuseArchive(kArchiveUnreadable);
        if (opsys == ZIP_OPSYS_UNIX) {
            const std::uint32_t mode = attributes >> 16;
            if ((mode & S_IFMT) != 0 && (mode & S_IFMT) != S_IFREG)
                refuseArchive(QStringLiteral("پشتیبان پیوند یا پوشه‌ای دارد که پذیرفته "
                                             "نمی‌شود: ") +
                              shownName(entry.name));
            entry.mode = mode & 07777;
        } else if (attributes & 0x10) { // the DOS folder bit
            refuseArchive(QStringLiteral("پشتیبان پیوند یا پوشه‌ای دارد که پذیرفته "
                                         "نمی‌شود: ") +
                          shownName(entry.name));
        }
        entry.size = static_cast<std::int64_t>(st.size);
        if (entry.size < 0 || entry.size > m_cap - m_declared) refuseArchive(kArchiveTooLarge);
        // Listing reads the description of every archive in the folder.
        if (entry.name == QStringLiteral("backup.json") && entry.size > m_limits.maxInfoBytes)
            refuseUnreadable(QStringLiteral("backup.json declares %1 bytes").arg(entry.size));
        m_declared += entry.size;
        if (st.valid & ZIP_STAT_MTIME) entry.modifiedSecs = static_cast<std::int64_t>(st.mtime);
        m_entries.push_back(std::move(entry));
    }
}

const BackupArchive::Entry* BackupArchive::find(const QString& name) const {
    for (const Entry& e : m_entries)
        if (e.name == name) return &e;
    return nullptr;
}

void BackupArchive::inflate(std::int64_t index, const Entry& entry,
                            const std::function<void(const char*, qsizetype)>& sink) {
    const QString broken = QStringLiteral("فایل پشتیبان خراب است: ") + shownName(entry.name);
    zip_file_t* file = zip_fopen_index(m_zip->archive, static_cast<zip_uint64_t>(index), 0);
    if (!file) refuseArchive(broken);
    struct Closer {
        zip_file_t* file;
        ~Closer() { zip_fclose(file); }
    } closer{file};
    char chunk[65536];
    std::int64_t total = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(file, chunk, sizeof chunk);
        if (n < 0) refuseArchive(broken);
        if (n == 0) break;
        total += n;
        // Counted as inflated, not as declared: a forged size must not let
        // more through than it says, and the declared sizes are within the
        // caps.
        if (total > entry.size) refuseArchive(kArchiveTooLarge);
        sink(chunk, static_cast<qsizetype>(n));
    }
    if (total != entry.size) refuseArchive(broken);
}

std::int64_t BackupArchive::indexOf(const QString& name) const {
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].name == name) return static_cast<std::int64_t>(i);
    refuseArchive(QStringLiteral("فایل پشتیبان خراب است: ") + shownName(name));
}

QByteArray BackupArchive::read(const QString& name) {
    const std::int64_t i = indexOf(name);
    const Entry& entry = m_entries[static_cast<std::size_t>(i)];
    QByteArray out;
    out.reserve(static_cast<qsizetype>(std::min<std::int64_t>(entry.size, 1 << 20)));
    inflate(i, entry, [&out](const char* bytes, qsizetype n) { out.append(bytes, n); });
    return out;
}

void BackupArchive::check(const QString& name) {
    const std::int64_t i = indexOf(name);
    inflate(i, m_entries[static_cast<std::size_t>(i)], [](const char*, qsizetype) {});
}

Json BackupArchive::readRecords(const QString& name, std::string_view member,
                                const std::function<void(std::string_view record)>& onRecord) {
    const std::int64_t i = indexOf(name);
    RecordScanner scanner(
        member, static_cast<std::size_t>(std::max<std::int64_t>(m_limits.maxRecordBytes, 0)), onRecord);
    try {
        inflate(i, m_entries[static_cast<std::size_t>(i)],
                [&scanner](const char* bytes, qsizetype n) { scanner.feed(bytes, n); });
        const std::string& rest = scanner.finish();
        return parseJson(name, QByteArray::fromRawData(rest.data(), static_cast<qsizetype>(rest.size())));
    } catch (const RecordScanner::Malformed&) {
        DevLog::write(QStringLiteral("Backup entry is no JSON list of records: ") + name);
        refuseArchive(notJsonText(name));
    } catch (const RecordScanner::TooLarge&) {
        DevLog::write(
            QStringLiteral("Backup entry has a record over %1 bytes: ").arg(m_limits.maxRecordBytes) + name);
        refuseArchive(recordTooLargeText(name));
    }
}

Json BackupArchive::parseJson(const QString& name, const QByteArray& bytes) {
    try {
        return StorageCodec::parseJson(
            std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    } catch (const std::exception& e) {
        DevLog::write(QStringLiteral("Backup entry is no JSON: ") + name + QStringLiteral(": ") +
                      QString::fromUtf8(e.what()));
        refuseArchive(notJsonText(name));
    }
}

Json BackupArchive::readJson(const QString& name) {
    return parseJson(name, read(name));
}

void BackupArchive::checkAll() {
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        inflate(static_cast<std::int64_t>(i), m_entries[i], [](const char*, qsizetype) {});
}

QByteArray BackupArchive::head(std::int64_t index, const Entry& entry) {
    zip_file_t* file = zip_fopen_index(m_zip->archive, static_cast<zip_uint64_t>(index), 0);
    if (!file) refuseArchive(QStringLiteral("فایل پشتیبان خراب است: ") + shownName(entry.name));
    QByteArray start(static_cast<qsizetype>(std::min<std::int64_t>(entry.size, kHeadBytes)), '\0');
    qsizetype got = 0;
    while (got < start.size()) {
        const zip_int64_t n =
            zip_fread(file, start.data() + got, static_cast<zip_uint64_t>(start.size() - got));
        if (n <= 0) break;
        got += static_cast<qsizetype>(n);
    }
    zip_fclose(file);
    // A short read shows as a broken entry when it is inflated whole.
    start.truncate(got);
    return start;
}

void BackupArchive::extractTo(const QString& folder, const HeadCheck& check) {
    // Every entry's start is judged before a byte is written.
    if (check)
        for (std::size_t i = 0; i < m_entries.size(); ++i)
            check(m_entries[i], head(static_cast<std::int64_t>(i), m_entries[i]));
    // The files inflated here and the books written from them both need room.
    if (const std::optional<std::int64_t> free = DiskSpace::current().freeBytes(folder);
        free && m_declared > *free / 2)
        refuseArchive(QStringLiteral("فضای خالی دیسک برای باز کردن این پشتیبان کافی نیست."));
    FileSystem& fs = FileSystem::current();
    std::vector<QString> written;
    try {
        for (std::size_t i = 0; i < m_entries.size(); ++i) {
            const QString path = QDir(folder).filePath(m_entries[i].name);
            written.push_back(path);
            std::unique_ptr<AppendableFile> file = fs.openAppendable(path);
            inflate(static_cast<std::int64_t>(i), m_entries[i],
                    [&file](const char* bytes, qsizetype n) { file->append(QByteArray::fromRawData(bytes, n)); });
            file->sync();
            file.reset();
            if (m_entries[i].modifiedSecs > 0) fs.setModifiedAt(path, m_entries[i].modifiedSecs * 1000);
        }
    } catch (...) {
        for (const QString& path : written) {
            try {
                fs.remove(path);
            } catch (...) {
            }
        }
        throw;
    }
}

QString BackupArchive::storageOf(const QString& path) {
    try {
        BackupArchive archive = open(path);
        if (!archive.contains(QStringLiteral("backup.json"))) return QStringLiteral("files");
        const Json info = archive.readJson(QStringLiteral("backup.json"));
        if (info.is_object() && info.value("storage", Json()) == Json("postgres"))
            return QStringLiteral("postgres");
    } catch (...) {
    }
    return QStringLiteral("files");
}
