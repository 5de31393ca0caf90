// The books of one phone on the shared PostgreSQL server. Writes handed over
// while one event is handled (or inside a batch) are committed together in
// one transaction, each row guarded by the update time this computer last saw
// of it, so a change another computer made meanwhile is refused as a
// conflict instead of overwritten. Every server task (commits, loads, number
// claims) runs one at a time on a serial queue over the main connection.
#pragma once

#include "server/PgConnection.h"
#include "server/PgMirror.h"
#include "server/PgRows.h"
#include "storage/ServerBackends.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class Completion;

class PgBackend final : public PostgresBackend, public std::enable_shared_from_this<PgBackend> {
  public:
    // A row's address with its section, as a notice names it.
    struct RowAtKey {
        QString section;
        QString key;
        int year = 0;
        QString rid;
    };

    // A row's text shared by every copy of the rows known: the offline
    // outbox keeps the rows a write started from, and copying a year of
    // texts for each write would stall the window.
    class SharedText {
      public:
        SharedText() : m_text(none()) {}
        SharedText(std::string text) : m_text(std::make_shared<const std::string>(std::move(text))) {}
        SharedText(const char* text) : SharedText(std::string(text)) {}
        const std::string& str() const { return *m_text; }
        operator const std::string&() const { return *m_text; }
        bool empty() const { return m_text->empty(); }
        std::size_t size() const { return m_text->size(); }
        friend bool operator==(const SharedText& a, const SharedText& b) {
            return a.m_text == b.m_text || *a.m_text == *b.m_text;
        }
        friend bool operator==(const SharedText& a, const std::string& b) { return *a.m_text == b; }
        friend bool operator==(const SharedText& a, std::string_view b) { return *a.m_text == b; }

      private:
        static const std::shared_ptr<const std::string>& none() {
            static const std::shared_ptr<const std::string> none = std::make_shared<const std::string>();
            return none;
        }
        std::shared_ptr<const std::string> m_text;
    };

    // One row as last seen on the server; `json` is the opened value's
    // canonical text (PgRows::canonicalText).
    struct Known {
        PgMoment at;
        double pos = 0;
        SharedText json;
        // The store's own text of the record when it differs from `json`
        // only in member order, so the next write compares it as it is.
        SharedText given{};
        // Set when a commit here merged the record with another computer's
        // change: the canonical text of what the store still holds (its
        // exact text in `given`), which its next write is made from.
        SharedText view{};
        friend bool operator==(const Known& a, const Known& b) {
            return a.at == b.at && a.pos == b.pos && a.json == b.json;
        }
    };
    using KnownRows = std::map<QString, Known>; // by record id
    struct Address {
        QString section;
        QString key;
        int year = 0;
        friend auto operator<=>(const Address& a, const Address& b) {
            if (auto c = a.section.compare(b.section); c != 0) return c <=> 0;
            if (auto c = a.key.compare(b.key); c != 0) return c <=> 0;
            return a.year <=> b.year;
        }
        friend bool operator==(const Address&, const Address&) = default;
    };

    // One stored row as it is on the server (a sealed value stays sealed).
    using StoredRow = ::StoredRow;
    // A phone's row read out of a database, in either layout.
    struct ForeignRow {
        QString phone;
        QString section;
        QString key;
        int year = 0;
        QString rid;
        double pos = 0;
        QString valueText;
        PgMoment updatedAt;
    };

    // Makes the login's database when it is missing (SQLSTATE 3D000).
    static QCoro::Task<void> ensureDatabase(PgSettings login);
    // Creates the two tables, and migrates the older one-table layout once,
    // in one transaction under an advisory lock.
    static QCoro::Task<void> ensureTable(PgConnection& connection);
    // The database, the tables and the books' key settled; the mirror is not
    // kept yet.
    static QCoro::Task<std::shared_ptr<PgBackend>> connect(PgSettings login, QString phone,
                                                           KeyCallback keyFor);

    PgBackend(PgSettings settings, QString phone, std::unique_ptr<PgConnection> connection);
    ~PgBackend() override;

    // SliceBackend
    QCoro::Task<SectionSlices> load(QString section) override;
    QCoro::Task<void> writeSlices(QString section, SliceMap slices) override;
    QCoro::Task<void> eraseSection(QString section) override;
    // One transaction: the sections' rows deleted and written again, their
    // versions raised, one notice "*". Afterwards this backend refuses every
    // write (BooksClosed) and its unsent writes are dropped: they belong to
    // the books that were replaced.
    QCoro::Task<void> replaceBooks(WholeBooks books) override;
    QCoro::Task<void> flush() override;
    bool readOnly() const override { return m_readOnly; }
    bool holdsCommits() const override { return m_holds > 0; }
    std::optional<int> unsentCount() const override { return static_cast<int>(m_outbox.size()); }
    // In the outbox, which the offline copy keeps.
    bool keepsUnsent(const QString& section, const SliceKey& slice) const override {
        return m_mirror && m_outbox.count(Address{section, slice.key, slice.year}) > 0;
    }

    // PostgresBackend
    QString phone() const override { return m_phone; }
    std::optional<BooksCipher> cipher() const override { return m_cipher; }
    void setReadOnly(bool readOnly) override { m_readOnly = readOnly; }
    std::vector<UnsentChange> conflictedUnsent() const override { return m_notSent; }
    QCoro::Task<void> close() override;
    QCoro::Task<void> watch(RemoteChange onChange) override;
    QCoro::Task<void> catchUp() override;
    QCoro::Task<void> batch(std::function<QCoro::Task<void>()> work) override;
    QCoro::Task<std::optional<Json>> encryptionMeta() override;
    QCoro::Task<void> setCipher(std::optional<BooksCipher> cipher) override;
    QCoro::Task<void> useLogin(PgSettings login) override;
    int writesTo(const QString& section) const override;
    // The listed rows read again: a patch per changed slice, or nullopt when
    // the caller must read the whole section (a slice stored as one row
    // changed, or the section was never loaded here).
    QCoro::Task<std::optional<RowPatches>> refreshRows(QString section, RowRefs rows,
                                                       std::optional<qint64> version) override;

    // Every row of the phone but the number claims, for a backup.
    QCoro::Task<std::vector<StoredRow>> storedRows() override;
    // The sections that hold rows.
    QCoro::Task<std::set<QString>> sections() override;
    // The phone's rows in another database, in the current or the older
    // layout; empty when the database or both tables are missing. Opens and
    // closes a connection of its own.
    static QCoro::Task<std::vector<ForeignRow>> rowsOf(PgSettings settings, QString database, QString phone);

    // Reserves a document number of a list on the server: the preferred one
    // when it is free, else the smallest free (fillGaps) or one past the
    // largest taken. Claims older than a day, by the server's clock, lapse.
    QCoro::Task<int> claimNumber(bool fillGaps, QString claimKey, QString tag, std::set<int> used,
                                 int preferred) override;
    QCoro::Task<std::set<QString>> changedElsewhere(std::set<QString> sections) override;
    // Until its notices stop: a listening connection still being opened (just
    // after the books opened) is no sign of a server gone.
    bool serverAnswering() const override { return !m_noticesLost; }
    std::shared_ptr<ReadGuard> guardReads(QString written, std::set<QString> read) override;
    std::shared_ptr<ReadGuard> guardRecords(QString written, std::vector<ReadGuard::Need> needs) override;

    const PgSettings& settings() const { return m_settings; }
    // The section's version as last loaded or committed here.
    qint64 versionOf(const QString& section) const;
    const std::map<Address, KnownRows>& known() const { return m_known; }
    // How many slice texts commits parsed whole (a slice handed over without
    // its records).
    static inline std::atomic<int> slicesParsed{0};
    PgConnection* connection() const { return m_conn.get(); }
    // What the last load read of values: how many rows, and whether it read
    // the whole section instead of the changed rows by address.
    struct LoadStats {
        int fetched = 0;
        bool whole = false;
        int connections = 1;
    };
    // From this many rows a section's whole load reads over two connections
    // (tests lower it).
    static inline int splitLoadRows = 8000;
    const LoadStats& lastLoad() const { return m_lastLoad; }

    // Identifies this backend's own change notices.
    const QString& instanceId() const { return m_instanceId; }
    // The channel of change notices, and the limits of the rows a notice names.
    static inline const QString noticeChannel = QStringLiteral("tovinel_books");
    static constexpr int noticeMaxRows = 100;
    static constexpr int noticeMaxBytes = 7500;

    // Listening for other computers' notices: the retry after a lost
    // listening, the heartbeat and the limit of its probes. Tests shorten them.
    static inline int listenRetryMs = 1000;
    static inline int heartbeatMs = 10000;
    static inline int probeLimitMs = 5000;
    bool listening() const { return m_listenConn != nullptr; }
    PgConnection* listenConnection() const { return m_listenConn.get(); }
    // Told when an open backend finds its server gone (its listening
    // connection closed, a task failing out of reach): whoever watches the
    // connection checks at once instead of at its next turn. Window thread.
    static inline std::function<void()> serverLost;
    // One beat of the heartbeat (run by its timer; tests call it).
    QCoro::Task<void> heartbeat();

    // How long a claim holds its number.
    static constexpr qint64 claimLifeMicros = 86'400'000'000LL;
    // Lists whose records carry an «شناسه» ("ID") no two computers give
    // twice. A record first stored on the server claims its number in that
    // commit: one given while the server could not be asked, which another
    // computer holds meanwhile, moves to the first free number.
    struct NumberedList {
        const char* section;
        const char* key;
    };
    static constexpr NumberedList numberedLists[] = {{"PersonsDB", "PersonsList"}, {"ProductsDB", "ProductsList"}};
    // Told, on a later turn, of a record stored with another «شناسه» than
    // the one it was given. Window thread.
    static inline std::function<void(const QString& section, const Json& record, long long from, long long to)>
        idMoved;

    // One writeSlices call waiting for its commit.
    struct Pending;

    // The offline copy: its rows become what this backend knows of the
    // server's rows, and its stored outbox is sent again (what conflicts is
    // set aside in conflictedUnsent()). A failure of the sending passes on.
    QCoro::Task<void> adopt(std::shared_ptr<PgFileMirror> mirror, std::optional<Json> meta);
    const std::shared_ptr<PgFileMirror>& mirror() const { return m_mirror; }
    // Writes the outbox into the mirror (a snapshot of now, after every
    // earlier save), and waits for every save asked for so far.
    void saveOutbox();
    QCoro::Task<void> outboxSaved();
    // How long a write may wait uncommitted before the outbox is saved.
    static inline int outboxSaveMs = 1000;
    // Called inside a commit after its read of the encryption record; tests
    // pause a commit there.
    static inline std::function<QCoro::Task<void>()> afterCipherCheck;
    // Called as an outbox save starts encoding its entries; tests hold a save
    // there.
    static inline std::function<QCoro::Task<void>()> outboxEncoding;
    // Called inside a change of the books' key after it read the rows.
    static inline std::function<QCoro::Task<void>()> afterCipherRead;
    // Called inside a read of a section's rows another computer changed,
    // before it reads them; tests save there.
    static inline std::function<QCoro::Task<void>(QString section)> beforeRowsRead;

  private:
    // A number claim of a list, as stored: its number, the tag holding it
    // and when it was made (none: unreadable, so lapsed).
    struct Claim {
        QString rid;
        QString tag;
        std::optional<PgMoment> at;
    };
    // Takes the server's lock of the list's claims for the transaction and
    // answers the server's clock and the list's claims.
    QCoro::Task<std::pair<PgMoment, std::vector<Claim>>> lockClaims(PgTransaction& tx, const QString& key);
    // Claims `number` of the list for `tag` at `now`.
    QCoro::Task<void> putClaim(PgTransaction& tx, const QString& key, const QString& number, const QString& tag,
                               const PgMoment& now);
    struct OutboxEntry {
        std::shared_ptr<const std::string> text; // null: the slice is removed
        qint64 seq = 0;
        // The rows the write was first made on: a replay is checked against
        // them, not against whatever was read later.
        std::shared_ptr<const KnownRows> base;
        qint64 since = 0; // when the slice entered the outbox
        // The writes meant to be committed together share a group: those of
        // one batch, or of one commit outside batches. A slice written again
        // in another group joins the two, as its value holds both.
        qint64 group = 0;
    };
    // The known rows of these addresses (of the section), copied into the
    // mirror where they differ from it; failures of the mirror are logged.
    void mirrorAddresses(const std::vector<Address>& addresses);
    void mirrorSection(const QString& section);
    void keepUnsent(const UnsentEntry& entry, qint64 group);
    QCoro::Task<void> writeInGroup(QString section, SliceMap slices, qint64 group);
    QCoro::Task<void> replayOutbox();
    // What the server holds of unsent entries its commit refused as changed
    // elsewhere (a plain read).
    enum class OnServer {
        stored,   // their values: the known rows become what was read
        rebased,  // another computer's changes: the rows of their bases are known as read
        unopened, // rows that cannot be opened: nothing changes
    };
    QCoro::Task<OnServer> compareWithServer(std::vector<UnsentEntry> entries);
    // Runs the outbox saves one after another.
    QCoro::Task<void> runOutboxSaves();

    QCoro::Task<void> enqueue(std::function<QCoro::Task<void>()> task);
    QCoro::Task<void> serial(std::function<QCoro::Task<void>()> task);
    void scheduleDrain();
    void drain();
    QCoro::Task<void> commit(std::vector<std::shared_ptr<Pending>> batch);
    void settle(const std::vector<std::shared_ptr<Pending>>& batch, std::exception_ptr failure);
    QCoro::Task<std::optional<Json>> readMeta(PgTransaction* tx);
    QCoro::Task<std::map<QString, qint64>> bump(PgTransaction& tx, std::vector<QString> sections);
    // Sends one change notice inside the transaction; it reaches the others
    // when the transaction commits.
    QCoro::Task<void> announce(PgTransaction& tx, std::vector<QString> sections,
                               std::optional<std::vector<RowAtKey>> rows, std::map<QString, qint64> versions);
    void recordOwnVersions(const std::map<QString, qint64>& versions);
    // The live guards of writes to the section, if any is unmoved.
    std::vector<std::shared_ptr<ReadGuard>> guardsOf(const QString& section);
    // Inside a commit: waits for a change of the books' key under way and
    // refuses the commit when the key is no longer this backend's.
    QCoro::Task<void> checkCipher(PgTransaction& tx);
    QCoro::Task<void> listen();
    void lost();
    // Tells serverLost (after this event) unless this backend is closed.
    void tellServerLost();
    void notice(const QString& payload);
    qint64 expected(const QString& section) const;
    QCoro::Task<bool> probe(PgConnection* connection);
    void advance(const QString& section);

    PgSettings m_settings;
    QString m_phone;
    std::unique_ptr<PgConnection> m_conn;
    bool m_readOnly = false;
    std::optional<BooksCipher> m_cipher;
    bool m_closed = false;
    int m_busy = 0;
    bool m_queueBusy = false;
    std::vector<std::shared_ptr<Completion>> m_queue;
    std::vector<std::shared_ptr<Pending>> m_pending;
    bool m_drainScheduled = false;
    std::vector<std::shared_ptr<Pending>> m_inFlight;
    int m_holds = 0;
    std::map<Address, KnownRows> m_known;
    std::map<Address, OutboxEntry> m_outbox;
    qint64 m_outboxSeq = 0;
    qint64 m_groupSeq = 0;
    qint64 m_openGroup = 0; // the group writes join now; 0: the next write starts one
    std::set<QString> m_sections;
    std::map<QString, int> m_writeCounts;
    std::map<QString, qint64> m_versions;
    std::map<QString, std::set<qint64>> m_ownBumps;
    // The live guards of writes (guardReads); their holders own them.
    std::vector<std::weak_ptr<ReadGuard>> m_guards;
    std::map<QString, qint64> m_seen;
    std::vector<QString> m_sectionOrder; // sections in the order first loaded
    RemoteChange m_onChange;
    std::unique_ptr<PgConnection> m_listenConn;
    // The notice connection being opened, if any.
    std::shared_ptr<Completion> m_listenOpening;
    bool m_noticesLost = false; // the listening connection failed or closed
    QTimer* m_listenRetry = nullptr;
    QTimer* m_heartbeat = nullptr;
    int m_ticks = 0;
    PgConnection* m_deadConn = nullptr; // compared only, never used
    QString m_instanceId;
    LoadStats m_lastLoad;
    std::shared_ptr<PgFileMirror> m_mirror;
    std::vector<UnsentChange> m_notSent;
    QTimer* m_outboxTimer = nullptr;
    bool m_outboxStored = false;
    std::vector<std::function<QCoro::Task<void>()>> m_outboxSaves;
    bool m_outboxSaving = false;
    std::vector<std::shared_ptr<Completion>> m_outboxIdle;
    // Timers of this backend die with it.
    QObject m_context;
};
