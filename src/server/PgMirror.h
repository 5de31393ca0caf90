// The offline copy of one phone's server books, in a local container: the
// rows last read from or written to the server, the writes not yet committed
// (the outbox), the books' encryption record and the time of the last
// synchronisation. Read-only books are opened over it while the server is
// away; a connecting backend takes its rows as what it knows of the server
// and sends its outbox again.
#pragma once

#include "server/PgParams.h"
#include "storage/ServerBackends.h"

#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class VeskSecureStorage;

// One row's address in the mirror.
struct MirrorAddress {
    QString section;
    QString key;
    int year = 0;
    QString rid;
    friend auto operator<=>(const MirrorAddress& a, const MirrorAddress& b) {
        if (auto c = a.section.compare(b.section); c != 0) return c <=> 0;
        if (auto c = a.key.compare(b.key); c != 0) return c <=> 0;
        if (a.year != b.year) return a.year <=> b.year;
        return a.rid.compare(b.rid) <=> 0;
    }
    friend bool operator==(const MirrorAddress&, const MirrorAddress&) = default;
};

// One mirrored row: its update time on the server, its position and its
// value's text as the server stores it (sealed when the books are).
struct MirrorRow {
    PgMoment at;
    double pos = 0;
    std::string stored;
};

// Rows to put, or to remove (nullopt), in order.
using MirrorChange = std::vector<std::pair<MirrorAddress, std::optional<MirrorRow>>>;

// A write not yet committed, as it waits in the outbox: the slice's new value
// (null: removed), the rows it was made on, by record id, with their opened
// values' texts, and its group: the writes made to be committed together
// share one and are sent again together. Group 0 (outboxes stored before
// groups were kept): the entry stands alone.
struct UnsentEntry {
    struct BaseRow {
        PgMoment at;
        double pos = 0;
        std::string json;
    };
    QString section;
    QString key;
    int year = 0;
    Json value;
    std::map<QString, BaseRow> base;
    qint64 group = 0;
};

namespace PgMirror {
// The entry's JSON text ("s", "k", "y", "v", "b", and "g" for a group), the
// whole object sealed when a cipher is given.
std::string encodeUnsent(const UnsentEntry& entry, const std::optional<BooksCipher>& cipher);
// Throws BooksLocked for a sealed entry without a cipher, and any parse or
// type failure for a broken one.
UnsentEntry decodeUnsent(const std::string& text, const std::optional<BooksCipher>& cipher);
// The container's name: "PgMirror+" and the phone's digits and plus signs.
QString containerName(const QString& phone);
// The key of one mirrored row: "r", section, key, year and record id joined
// by the unit separator.
QString rowKey(const MirrorAddress& address);
} // namespace PgMirror

class PgFileMirror final : public FileMirror {
  public:
    // The mirror in the folder; emptied when it belonged to another server
    // identity, its stored outbox then kept in droppedOutbox(). Fails when
    // the container cannot be opened.
    static QCoro::Task<std::shared_ptr<PgFileMirror>> open(QString folder, QString phone, QString identity);

    // FileMirror
    bool hasRows() const override { return !m_rows.empty(); }
    int outboxSize() const override { return static_cast<int>(outbox().size()); }
    std::optional<Json> meta() const override;
    std::optional<QDateTime> syncedAt() const override;
    std::vector<UnsentChange> droppedOutbox() const override { return m_dropped; }

    QStringList outbox() const;
    void setOutbox(const QStringList& entries);
    // Saves the container and waits until it is on disk.
    QCoro::Task<void> flush();
    void apply(const MirrorChange& change);
    void markSynced();
    void setMeta(const std::optional<Json>& meta);
    void clearRows();
    void dropSection(const QString& section);
    const std::map<MirrorAddress, MirrorRow>& rows() const { return m_rows; }

  private:
    explicit PgFileMirror(VeskSecureStorage* box) : m_box(box) {}
    void index();

    VeskSecureStorage* m_box;
    std::map<MirrorAddress, MirrorRow> m_rows;
    std::vector<UnsentChange> m_dropped;
};

// Read-only books over the mirror, its outbox laid over its rows.
class PgMirrorBackend final : public MirrorBackend {
  public:
    PgMirrorBackend(std::shared_ptr<PgFileMirror> mirror, std::optional<BooksCipher> cipher)
        : m_mirror(std::move(mirror)), m_cipher(std::move(cipher)) {}

    QCoro::Task<SectionSlices> load(QString section) override;
    QCoro::Task<void> writeSlices(QString section, SliceMap slices) override;
    QCoro::Task<void> eraseSection(QString section) override;
    QCoro::Task<void> flush() override { co_return; }
    QString label() const override;
    std::optional<int> unsentCount() const override { return m_mirror->outboxSize(); }
    bool hasCipher() const override { return m_cipher.has_value(); }

  private:
    std::shared_ptr<PgFileMirror> m_mirror;
    std::optional<BooksCipher> m_cipher;
};
