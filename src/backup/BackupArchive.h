// Reading a backup archive: one reader for restore, listing and
// verification. An archive comes from outside (a download, another
// computer), so the whole directory is checked before anything is read, and
// inflating stops at the declared sizes and the caps: an unsafe archive is
// refused whole with a Persian message, before any change.
// Built on container and platform only, so a fuzz target links it alone.
#pragma once

#include "container/Json.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#ifndef TOVINEL_BACKUP_MAX_ENTRIES
#define TOVINEL_BACKUP_MAX_ENTRIES 4096
#endif
#ifndef TOVINEL_BACKUP_MAX_BYTES
#define TOVINEL_BACKUP_MAX_BYTES (8LL * 1024 * 1024 * 1024)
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
    // Bytes actually inflated over all entries, whatever the sizes declare.
    std::int64_t maxBytes = TOVINEL_BACKUP_MAX_BYTES;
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

    // Opens the zip and checks its directory: plain names (no "/", "\",
    // "..", drive or root), regular files only, no duplicates, at most
    // maxEntries entries and maxBytes declared. Throws BackupArchiveError.
    static BackupArchive open(const QString& path, Limits limits = {});
    static BackupArchive fromBytes(QByteArray bytes, Limits limits = {});

    BackupArchive(BackupArchive&&) noexcept;
    BackupArchive& operator=(BackupArchive&&) noexcept;
    ~BackupArchive();

    // In the archive's order.
    const std::vector<Entry>& entries() const { return m_entries; }
    const Entry* find(const QString& name) const;
    bool contains(const QString& name) const { return find(name) != nullptr; }

    // One entry inflated and checked (its size and checksum); throws
    // BackupArchiveError when it is absent, broken or over a cap.
    QByteArray read(const QString& name);
    // The entry as JSON, nested at most StorageCodec::kMaxJsonDepth deep.
    Json readJson(const QString& name);
    // Inflates every entry into memory and checks it; throws as read() does.
    // A reader that must refuse an archive whole runs this first.
    void checkAll();
    // Writes every entry into the folder (which must exist) under its own
    // name, after all of them were read and checked: a broken archive
    // leaves nothing in it.
    void extractTo(const QString& folder);

    // "postgres" when "backup.json" says so, else "files"; never throws.
    static QString storageOf(const QString& path);

    // The texts, for callers that wrap a failure.
    static QString unreadableText();

  private:
    BackupArchive();
    void load(Limits limits);
    QByteArray inflate(std::int64_t index, const Entry& entry);

    struct Zip;
    std::unique_ptr<Zip> m_zip;
    std::vector<Entry> m_entries;
    Limits m_limits;
    std::int64_t m_inflated = 0;
};
