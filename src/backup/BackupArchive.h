// Reading a backup archive: one reader for restore, listing and
// verification. An archive comes from outside (a download, another
// computer), so the whole directory is checked before anything is read, and
// inflating stops at the declared sizes and the caps (a total, a ratio to the
// archive's own size, the free space of the disk it is inflated onto): an
// unsafe archive is refused whole with a Persian message, before any change.
// Entries are inflated in chunks, to a file, a running check or a list's
// records handed over one at a time, never whole into memory unless a caller
// reads one; "backup.json", which listing reads for every file, is refused
// beyond a few kilobytes before it is read.
// Built on container and platform only, so a fuzz target links it alone.
#pragma once

#include "container/Json.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <vector>

#ifndef TOVINEL_BACKUP_MAX_ENTRIES
#define TOVINEL_BACKUP_MAX_ENTRIES 4096
#endif
#ifndef TOVINEL_BACKUP_MAX_BYTES
#define TOVINEL_BACKUP_MAX_BYTES (8LL * 1024 * 1024 * 1024)
#endif
#ifndef TOVINEL_BACKUP_MAX_RATIO
#define TOVINEL_BACKUP_MAX_RATIO 100
#endif

// An archive that cannot be read or must not be: what() is the Persian text.
class BackupArchiveError : public std::runtime_error {
  public:
    explicit BackupArchiveError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

  private:
    QString m_message;
};

// The caps of one archive (tests lower them).
struct BackupArchiveLimits {
    std::int64_t maxEntries = TOVINEL_BACKUP_MAX_ENTRIES;
    // Bytes inflated over all entries, as declared and as actually inflated.
    std::int64_t maxBytes = TOVINEL_BACKUP_MAX_BYTES;
    // Bytes inflated per byte of the archive: the books' containers hardly
    // compress and their JSON some tenfold, a bomb a thousandfold.
    std::int64_t maxRatio = TOVINEL_BACKUP_MAX_RATIO;
    // What any archive may inflate to whatever its ratio, so that a small
    // backup of little books is never refused for it.
    std::int64_t ratioFloor = 16LL * 1024 * 1024;
    // "backup.json" is a few hundred bytes: a larger one is no description
    // of ours and is never read.
    std::int64_t maxInfoBytes = 64 * 1024;
    // One record of a list read by readRecords(), and whatever stands
    // around the list: each is held whole in memory and parsed.
    std::int64_t maxRecordBytes = 32LL * 1024 * 1024;
    // The books inside, from books of 100,000 invoices made by the
    // benchmarks' generator (two years; the wide shape's long texts, 2,000
    // persons and 3,000 products): 351 MiB of JSON in all, a year's sell list
    // 140 MiB that the container packs to 24 MiB (5.3 to 6.6 times over
    // every list). Each bound leaves several times what such books need,
    // even with all their invoices in one year.
    // A section file as stored (encrypted, compressed).
    std::int64_t maxContainerBytes = 512LL * 1024 * 1024;
    // One section file's document (the most a container holds), and what it
    // may inflate to per byte of the file (above ratioFloor): the books pack
    // about sixfold, a bomb a thousandfold. The size is counted before the
    // document is held.
    std::int64_t maxDocumentBytes = 1024LL * 1024 * 1024;
    std::int64_t maxDocumentRatio = 100;
    // The JSON text of the whole restore: every document, or every row of
    // the server form.
    std::int64_t maxBooksBytes = 2048LL * 1024 * 1024;
};

class BackupArchive {
  public:
    using Limits = BackupArchiveLimits;
    struct Entry {
        QString name;
        std::int64_t size = 0; // uncompressed, as declared
        std::uint32_t mode = 0644;
        std::int64_t modifiedSecs = 0; // since the epoch
    };

    // The caps every reader uses unless given others; tests lower them.
    static Limits& defaultLimits();

    // Opens the zip and checks its directory: plain names (no "/", "\",
    // "..", drive or root), regular files only, no duplicates, at most
    // maxEntries entries, and declared sizes within maxBytes and the ratio
    // to the archive's size. Throws BackupArchiveError.
    static BackupArchive open(const QString& path, Limits limits = defaultLimits());
    static BackupArchive fromBytes(QByteArray bytes, Limits limits = defaultLimits());

    BackupArchive(BackupArchive&&) noexcept;
    BackupArchive& operator=(BackupArchive&&) noexcept;
    ~BackupArchive();

    // In the archive's order.
    const std::vector<Entry>& entries() const { return m_entries; }
    const Entry* find(const QString& name) const;
    bool contains(const QString& name) const { return find(name) != nullptr; }

    // The sizes the directory declares, over all entries.
    std::int64_t declaredBytes() const { return m_declared; }
    // What inflating may reach, from the caps and the archive's size.
    std::int64_t inflateCap() const { return m_cap; }

    // One entry inflated into memory and checked (its size and checksum);
    // throws BackupArchiveError when it is absent, broken or over a cap.
    QByteArray read(const QString& name);
    // The entry as JSON, nested at most StorageCodec::kMaxJsonDepth deep.
    Json readJson(const QString& name);
    // Inflates every entry chunk by chunk, keeping nothing, and checks it;
    // throws as read() does.
    void checkAll();
    // Inflates one entry chunk by chunk, keeping nothing, and checks it.
    void check(const QString& name);
    // The entry as a JSON object one of whose members is a long list: each
    // element of that list is handed to `onRecord` as its text as soon as it
    // is inflated, and what stands around the list comes back parsed, with
    // the member an empty list. An element or the rest over maxRecordBytes
    // is refused as soon as it gets there, so memory stays bounded whatever
    // the entry holds. Throws BackupArchiveError, and whatever onRecord
    // throws.
    Json readRecords(const QString& name, std::string_view member,
                     const std::function<void(std::string_view record)>& onRecord);
    // Sees the first bytes of every entry (kHeadBytes, fewer only when the
    // entry is shorter) before any is written; throws to refuse the archive.
    static constexpr qsizetype kHeadBytes = 64;
    using HeadCheck = std::function<void(const Entry& entry, QByteArrayView head)>;
    // Inflates every entry, chunk by chunk, into a file of its own name in
    // the folder (which must exist), checking each as it goes. Refused up
    // front when the declared sizes would not leave as much free again on
    // that disk (the books written from them need it). A broken archive
    // leaves nothing in the folder: what was written is removed.
    void extractTo(const QString& folder, const HeadCheck& check = {});

    // The entry's text read as JSON, as readJson() does; for an entry
    // extracted to a file.
    static Json parseJson(const QString& name, const QByteArray& bytes);
    // A file name or path as it stands in a Persian message: a left-to-right
    // run isolated from the text around it.
    static QString shownName(const QString& name);

    // "postgres" when "backup.json" says so, else "files"; never throws.
    static QString storageOf(const QString& path);

    // The texts, for callers that wrap a failure.
    static QString unreadableText();
    // An entry that is no JSON, or not of the expected shape.
    static QString notJsonText(const QString& name);
    // A record of readRecords() over maxRecordBytes.
    static QString recordTooLargeText(const QString& name);
    // A file of the books over its bound, or the books as a whole.
    static QString booksTooLargeText(const QString& name);
    // Decoded, but not books of this program.
    static QString notBooksText(const QString& name);

  private:
    BackupArchive();
    void load(Limits limits, std::int64_t archiveBytes);
    // Hands the entry's bytes to `sink` a chunk at a time.
    void inflate(std::int64_t index, const Entry& entry, const std::function<void(const char*, qsizetype)>& sink);
    std::int64_t indexOf(const QString& name) const;
    // The entry's first kHeadBytes, inflated.
    QByteArray head(std::int64_t index, const Entry& entry);

    struct Zip;
    std::unique_ptr<Zip> m_zip;
    std::vector<Entry> m_entries;
    Limits m_limits;
    std::int64_t m_declared = 0;
    std::int64_t m_cap = 0;
};
