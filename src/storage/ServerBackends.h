// What the storage service needs of the shared PostgreSQL server: the server
// backend, the offline mirror and the read-only backend over it. The server
// layer implements them and installs a ServerAccess at start-up; until one is
// installed every server path fails with a clear message.
#pragma once

#include "container/Json.h"
#include "storage/BooksCipher.h"
#include "storage/BooksStore.h"
#include "storage/PgSettings.h"
#include "storage/SliceBackend.h"

#include <QDateTime>
#include <QString>
#include <compare>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <set>
#include <stdexcept>
#include <vector>

// One stored server row: (key, Jalali year, record id).
struct RowRef {
    QString key;
    int year = 0;
    QString rid;
    friend auto operator<=>(const RowRef& a, const RowRef& b) {
        if (auto c = a.key.compare(b.key); c != 0) return c <=> 0;
        if (a.year != b.year) return a.year <=> b.year;
        return a.rid.compare(b.rid) <=> 0;
    }
    friend bool operator==(const RowRef&, const RowRef&) = default;
};
using RowRefs = std::set<RowRef>;

// Another computer changed a section: the changed rows and the section's new
// version when the notice listed them, else nullopt for the whole section.
// Section "*" means the whole books.
using RemoteChange = std::function<void(const QString& section, const std::optional<RowRefs>& rows,
                                        std::optional<qint64> version)>;

// A change of the offline outbox that could not be stored at connection
// because the same rows had changed on the server.
struct UnsentChange {
    QString section;
    QString key;
    int year = 0;
    std::optional<Json> value; // nullopt: the slice was deleted
    Json base;                 // the rows as last seen
    // An entry that could not be read (another key, broken text): kept as
    // it was stored, and section, key and value say nothing.
    std::optional<std::string> unreadable;
};

// One stored server row as it is on the server (a sealed value stays
// sealed), as a server-form backup carries it.
struct StoredRow {
    QString section;
    QString key;
    int year = 0;
    QString rid;
    double pos = 0;
    Json value;
};

// The server cannot be reached at all (as opposed to refusing us).
class ServerOutOfReach : public std::runtime_error {
  public:
    enum class Why { socket, timeout, cancelled, tls };
    ServerOutOfReach(Why why, const std::string& what) : std::runtime_error(what), m_why(why) {}
    Why why() const { return m_why; }

  private:
    Why m_why;
};

// The local copy of one phone's server books, kept for offline reading and
// for writes not yet sent.
class FileMirror {
  public:
    virtual ~FileMirror() = default;
    virtual bool hasRows() const = 0;
    virtual int outboxSize() const = 0;
    // The books' encryption record as last seen on the server.
    virtual std::optional<Json> meta() const = 0;
    // When the mirror last matched the server.
    virtual std::optional<QDateTime> syncedAt() const = 0;
    // Unsent changes of another server identity found when the mirror was
    // opened and emptied; the storage service sets them aside.
    virtual std::vector<UnsentChange> droppedOutbox() const { return {}; }
};

// Read-only books over the offline mirror, used while the server is away.
class MirrorBackend : public SliceBackend {
  public:
    Kind kind() const override { return Kind::mirror; }
    bool readOnly() const override { return true; }
    virtual bool hasCipher() const = 0;
};

class PostgresBackend : public SliceBackend {
  public:
    // Given the books' encryption record, the cipher that opens them, if any
    // is known.
    using KeyCallback = std::function<QCoro::Task<std::optional<BooksCipher>>(Json meta)>;

    Kind kind() const override { return Kind::postgres; }
    QString label() const override { return QStringLiteral("PostgreSQL"); }

    virtual QString phone() const = 0;
    virtual std::optional<BooksCipher> cipher() const = 0;
    virtual void setReadOnly(bool readOnly) = 0;
    virtual std::vector<UnsentChange> conflictedUnsent() const = 0;
    // Waits for queued writes, then refuses every later write with BooksClosed.
    virtual QCoro::Task<void> close() = 0;
    virtual QCoro::Task<void> watch(RemoteChange onChange) = 0;
    virtual QCoro::Task<void> catchUp() = 0;
    // Writes queued while `work` runs are committed together when the
    // outermost batch ends, also when `work` fails; its failure passes on.
    virtual QCoro::Task<void> batch(std::function<QCoro::Task<void>()> work) = 0;
    virtual QCoro::Task<std::optional<Json>> encryptionMeta() = 0;
    // The sections that hold data; by default each section is read.
    virtual QCoro::Task<std::set<QString>> sections();
    // Every row of the phone but the number claims, ordered by section, key,
    // year, position and row id, for a backup. By default one row per slice.
    virtual QCoro::Task<std::vector<StoredRow>> storedRows();
    // Re-seals every stored value with the cipher (opens them all for none).
    virtual QCoro::Task<void> setCipher(std::optional<BooksCipher> cipher) = 0;
    virtual QCoro::Task<void> useLogin(PgSettings login) = 0;
    // This computer's committed batches that wrote to the section.
    virtual int writesTo(const QString& section) const = 0;
    // A patch per slice of the listed rows, or nullopt when the caller must
    // read the whole section again.
    virtual QCoro::Task<std::optional<RowPatches>> refreshRows(QString section, RowRefs rows,
                                                               std::optional<qint64> version) = 0;
    // Reserves a document number of a list on the server, under the server's
    // lock for the phone and the key: the preferred one when it is free, else
    // the smallest free (fillGaps) or one past the largest taken. Claims of
    // other tags younger than a day count as taken.
    virtual QCoro::Task<int> claimNumber(bool fillGaps, QString claimKey, QString tag, std::set<int> used,
                                         int preferred) = 0;
    // False once this backend noticed the server went away (its notices
    // stopped): what asks the server first, rather than writing, gives up
    // at once, so the write reaches the outbox before read-only mode.
    virtual bool serverAnswering() const { return true; }
    // The sections among these that the server holds in a newer version than
    // this computer read or wrote last, asked now.
    virtual QCoro::Task<std::set<QString>> changedElsewhere(std::set<QString> sections);
    // The versions of the sections a rule was checked against, as this
    // computer holds them. While the guard lives, a commit writing `written`
    // first asserts them on the server (this computer's own commits move
    // them along): one another computer moved writes nothing, fails with
    // ReadsMoved and sets `moved`.
    struct ReadGuard {
        QString written;
        std::map<QString, qint64> versions;
        // A record (by its id in a list of a section) the commit needs the
        // server to still hold; one gone fails it with ReadsMoved too.
        struct Need {
            QString section;
            QString key;
            QString rid;
        };
        std::vector<Need> needs;
        bool moved = false;
    };
    // A guard for the next writes of `written`; none where the backend has
    // no versions.
    virtual std::shared_ptr<ReadGuard> guardReads(QString written, std::set<QString> read) {
        (void)written;
        (void)read;
        return nullptr;
    }
    // A guard for the next commits writing `written`: each first asserts
    // that the server still holds the records `needs` names, so a document
    // is never stored naming a record another computer deleted after it was
    // checked. The commit keeps the writes made with it whole. None where
    // the backend cannot tell (or holds none of them as records).
    virtual std::shared_ptr<ReadGuard> guardRecords(QString written, std::vector<ReadGuard::Need> needs) {
        (void)written;
        (void)needs;
        return nullptr;
    }

    // Connects through the installed ServerAccess. Throws BooksLocked when
    // the books are sealed and the callback has no fitting key.
    static QCoro::Task<std::shared_ptr<PostgresBackend>>
    connect(PgSettings login, QString phone, KeyCallback keyFor,
            std::shared_ptr<FileMirror> mirror = nullptr);
    // A Persian text for a failure of the server, the network or the books;
    // never throws.
    static QString describePgError(std::exception_ptr error,
                                   const std::optional<PgSettings>& login = std::nullopt);
};

// The server layer's entry points.
class ServerAccess {
  public:
    virtual ~ServerAccess() = default;
    virtual QCoro::Task<std::shared_ptr<PostgresBackend>> connect(PgSettings login, QString phone,
                                                                  PostgresBackend::KeyCallback keyFor,
                                                                  std::shared_ptr<FileMirror> mirror) = 0;
    // The mirror of a phone in the folder, emptied when it belongs to
    // another server.
    virtual QCoro::Task<std::shared_ptr<FileMirror>> openMirror(QString folder, QString phone,
                                                                QString serverIdentity) = 0;
    virtual std::shared_ptr<MirrorBackend> mirrorBackend(std::shared_ptr<FileMirror> mirror,
                                                         std::optional<BooksCipher> cipher) = 0;
    virtual QString describePgError(std::exception_ptr error,
                                    const std::optional<PgSettings>& login) const = 0;

    // nullptr until the server layer installs itself.
    static ServerAccess* current();
    static void install(ServerAccess* access);

    // The failure of every server path while none is installed.
    static QString unavailableText();
};
