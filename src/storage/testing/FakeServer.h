// An in-memory stand-in for the shared server: books per phone, a backend
// that queues writes and commits them in units (one per batch), offline
// mirrors and a read-only backend over them. Tests script reachability,
// failures and delays, and check what reached the "server".
#pragma once

#include "container/Completion.h"
#include "storage/ServerBackends.h"

#include <QDateTime>
#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class FakeServer;

// What the server holds for one phone.
struct FakeServerBooks {
    std::map<QString, SectionSlices> sections;
    std::optional<Json> meta; // the encryption record, when sealed
    // Handed to the next backend that connects, as its replay's conflicts.
    std::vector<UnsentChange> conflictedUnsent;
};

class FakeFileMirror final : public FileMirror {
  public:
    bool hasRows() const override { return !sections.empty(); }
    int outboxSize() const override { return outbox; }
    std::optional<Json> meta() const override { return storedMeta; }
    std::optional<QDateTime> syncedAt() const override { return synced; }
    std::vector<UnsentChange> droppedOutbox() const override { return dropped; }

    std::map<QString, SectionSlices> sections;
    // What the next opening finds of another server's unsent changes.
    std::vector<UnsentChange> dropNext;
    std::vector<UnsentChange> dropped;
    int outbox = 0;
    std::optional<Json> storedMeta;
    std::optional<QDateTime> synced;
    QString identity;
};

class FakeMirrorBackend final : public MirrorBackend {
  public:
    FakeMirrorBackend(std::shared_ptr<FakeFileMirror> mirror, std::optional<BooksCipher> cipher)
        : m_mirror(std::move(mirror)), m_cipher(std::move(cipher)) {}
    QCoro::Task<SectionSlices> load(QString section) override;
    QCoro::Task<void> writeSlices(QString section, SliceMap slices) override;
    QCoro::Task<void> eraseSection(QString section) override;
    QCoro::Task<void> flush() override { co_return; }
    QString label() const override { return QStringLiteral("PostgreSQL"); }
    std::optional<int> unsentCount() const override { return m_mirror->outbox; }
    bool hasCipher() const override { return m_cipher.has_value(); }

  private:
    std::shared_ptr<FakeFileMirror> m_mirror;
    std::optional<BooksCipher> m_cipher;
};

class FakePostgresBackend final : public PostgresBackend {
  public:
    FakePostgresBackend(FakeServer& server, QString phone, PgSettings login,
                        std::optional<BooksCipher> cipher);

    QCoro::Task<SectionSlices> load(QString section) override;
    QCoro::Task<void> writeSlices(QString section, SliceMap slices) override;
    QCoro::Task<void> eraseSection(QString section) override;
    // One commit after the writes queued before (failNextCommit fails it,
    // changing nothing); afterwards this backend refuses every write.
    QCoro::Task<void> replaceBooks(WholeBooks books) override;
    QCoro::Task<void> flush() override;
    bool readOnly() const override { return m_readOnly; }
    std::optional<int> unsentCount() const override { return static_cast<int>(m_pending.size()); }

    QString phone() const override { return m_phone; }
    std::optional<BooksCipher> cipher() const override { return m_cipher; }
    void setReadOnly(bool readOnly) override { m_readOnly = readOnly; }
    std::vector<UnsentChange> conflictedUnsent() const override { return m_conflicted; }
    QCoro::Task<void> close() override;
    QCoro::Task<void> watch(RemoteChange onChange) override;
    QCoro::Task<void> catchUp() override;
    QCoro::Task<void> batch(std::function<QCoro::Task<void>()> work) override;
    bool holdsCommits() const override { return m_holds > 0; }
    QCoro::Task<std::optional<Json>> encryptionMeta() override;
    QCoro::Task<void> setCipher(std::optional<BooksCipher> cipher) override;
    QCoro::Task<void> useLogin(PgSettings login) override;
    int writesTo(const QString& section) const override;
    QCoro::Task<std::optional<RowPatches>> refreshRows(QString section, RowRefs rows,
                                                       std::optional<qint64> version) override;
    QCoro::Task<int> claimNumber(bool fillGaps, QString claimKey, QString tag, std::set<int> used,
                                 int preferred) override;

    bool closed() const { return m_closed; }
    const PgSettings& login() const { return m_login; }
    bool watching() const { return static_cast<bool>(m_onChange); }
    int catchUps() const { return m_catchUps; }
    // Announces a change as another computer's notice would.
    void announce(const QString& section, const std::optional<RowRefs>& rows, std::optional<qint64> version);

  private:
    struct Pending {
        QString section;
        SliceChange change;
        std::shared_ptr<Completion> done;
        std::exception_ptr failure;
    };
    void drain();

    FakeServer& m_server;
    QString m_phone;
    PgSettings m_login;
    std::optional<BooksCipher> m_cipher;
    bool m_readOnly = false;
    bool m_closed = false;
    bool m_replaced = false; // its books were replaced: no more writes
    int m_holds = 0;
    std::vector<std::shared_ptr<Pending>> m_pending;
    std::map<QString, int> m_writes;
    std::vector<UnsentChange> m_conflicted;
    RemoteChange m_onChange;
    int m_catchUps = 0;
};

class FakeServer final : public ServerAccess {
  public:
    // Installs itself while it lives.
    FakeServer();
    ~FakeServer() override;

    QCoro::Task<std::shared_ptr<PostgresBackend>> connect(PgSettings login, QString phone,
                                                          PostgresBackend::KeyCallback keyFor,
                                                          std::shared_ptr<FileMirror> mirror) override;
    QCoro::Task<std::shared_ptr<FileMirror>> openMirror(QString folder, QString phone,
                                                        QString identity) override;
    std::shared_ptr<MirrorBackend> mirrorBackend(std::shared_ptr<FileMirror> mirror,
                                                 std::optional<BooksCipher> cipher) override;
    QString describePgError(std::exception_ptr error, const std::optional<PgSettings>& login) const override;

    // The texts describePgError gives.
    static QString unreachableText() { return QStringLiteral("سرور در دسترس نیست."); }

    std::map<QString, FakeServerBooks> books;                   // by phone
    std::map<QString, std::shared_ptr<FakeFileMirror>> mirrors; // by phone
    bool reachable = true;
    std::exception_ptr connectFailure; // thrown by every connect while set
    int connectDelayMs = 0;
    int closeDelayMs = 0;
    // Fails the next commit with this, storing nothing of it.
    std::exception_ptr failNextCommit;

    // Reads of each section, and sections whose reads fail while listed.
    std::map<QString, int> loads;
    std::set<QString> failLoads;
    // Runs inside every read of a section, as other work landing meanwhile would.
    std::function<void(const QString& section)> onLoad;
    // Reads of these sections wait until releaseLoads lets them go, so a test
    // sees what shows while the books open.
    std::set<QString> holdLoads;
    // Lets the held reads of the section go on (on the next turn of the event
    // loop) and holds no later one.
    void releaseLoads(const QString& section);
    // Reads of the section waiting now.
    int heldLoads(const QString& section) const;
    // What refreshRows was asked, and what it answers next (nullopt: read
    // the whole section).
    struct RefreshCall {
        QString section;
        RowRefs rows;
        std::optional<qint64> version;
    };
    std::vector<RefreshCall> refreshCalls;
    std::optional<RowPatches> nextPatches;

    // Number claims: phone -> key -> number -> claiming tag (claims here
    // never lapse). A set claimFailure fails every claim.
    std::map<QString, std::map<QString, std::map<int, QString>>> claims;
    std::exception_ptr claimFailure;

    // Every unit committed: (section, slice change) in the order written.
    std::vector<std::vector<std::pair<QString, SliceChange>>> commits;
    // Whole replacements of the books, by phone, in order.
    std::vector<QString> replacements;
    int connects = 0;
    int liveBackends = 0; // connected and not closed
    int maxLiveBackends = 0;
    bool closeOverlappedOpen = false; // a connect ran while a close was under way
    int closing = 0;
    std::vector<std::weak_ptr<FakePostgresBackend>> backends;

  private:
    friend class FakePostgresBackend;
    std::map<QString, std::vector<std::shared_ptr<Completion>>> m_held;
};
