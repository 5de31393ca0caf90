// One connection to a PostgreSQL server through libpq, driven by the window's
// event loop: socket notifiers wake the coroutine that waits for the server,
// so nothing blocks. Statements run one at a time on a queue of the
// connection; a transaction holds the queue until it ends. While idle the
// connection still reads, so notifications and a closed connection are told
// at once.
#pragma once

#include "server/PgParams.h"
#include "storage/PgSettings.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

class Completion;
class PgPinnedRelay;
class QSocketNotifier;
class QTimer;
struct pg_conn;
struct pg_result;

// Where to connect and as whom. Passed to libpq as keyword/value pairs, never
// joined into a connection string, so no field can smuggle in another.
struct PgConnectOptions {
    QString host = QStringLiteral("127.0.0.1");
    int port = 5432;
    QString database;
    QString user;
    QString password;
    bool ssl = false; // TLS without a certificate check ("require")
    // Set for a pinned server: the options lead to its loopback relay, whose
    // last failure (a certificate mismatch) explains a failed connection.
    std::shared_ptr<PgPinnedRelay> relay = nullptr;

    // A pinned certificate is never skipped: such settings connect through
    // the relay that checks it (made here when needed; throws when it
    // cannot listen).
    static PgConnectOptions of(const PgSettings& settings, const QString& database);
};

// The rows a statement gave, as the server's texts.
class PgResult {
  public:
    int rows() const { return static_cast<int>(m_rows.size()); }
    int columns() const { return m_columns; }
    bool isNull(int row, int column) const { return !m_rows[row][column].has_value(); }
    const QByteArray& bytes(int row, int column) const;
    QString text(int row, int column) const { return QString::fromUtf8(bytes(row, column)); }
    qint64 toInt(int row, int column) const;
    double toDouble(int row, int column) const;
    bool toBool(int row, int column) const;
    PgMoment toMoment(int row, int column) const;
    // Rows a command changed (INSERT, UPDATE, DELETE), 0 for others.
    qint64 affected() const { return m_affected; }

  private:
    friend class PgConnection;
    std::vector<std::vector<std::optional<QByteArray>>> m_rows;
    int m_columns = 0;
    qint64 m_affected = 0;
};

class PgTransaction;

class PgConnection final : public QObject {
    Q_OBJECT
  public:
    // Time limits of our own: when one runs out the connection is closed at
    // once (libpq's cancel request would block) and the call fails with
    // ServerOutOfReach. Tests shorten them.
    static inline int connectLimitMs = 5000;
    static inline int statementLimitMs = 60000;

    // Resolves the host name first (libpq would block on it) and connects.
    // Fails with PgServerError (SQLSTATE of the refusal), PgClientError or
    // ServerOutOfReach.
    static QCoro::Task<std::unique_ptr<PgConnection>> open(PgConnectOptions options);
    ~PgConnection() override;

    bool isOpen() const;
    // The server process serving this connection (0 when closed).
    int backendPid() const;

    // Runs one statement with "@name" parameters after the statements queued
    // before it. Fails with PgServerError, or with ServerOutOfReach when the
    // connection is lost or the statement limit (or `limitMs`, when given)
    // runs out (the connection is then closed).
    QCoro::Task<PgResult> exec(QString sql, PgParams params = {}, int limitMs = 0);
    // Runs `work` between BEGIN and COMMIT, holding the queue; any failure
    // rolls back and passes on.
    QCoro::Task<void> transaction(std::function<QCoro::Task<void>(PgTransaction&)> work);

    // A name quoted as an identifier by the server's rules.
    QByteArray quoteIdentifier(const QString& name) const;
    // A text quoted as a literal by the server's rules.
    QByteArray quoteLiteral(const QString& text) const;
    // The SCRAM-SHA-256 verifier of a role's password, made here: the
    // password itself never travels in a statement. The algorithm is named,
    // so libpq asks the server nothing (which would block).
    QByteArray passwordVerifier(const QString& user, const QString& password) const;

    // Closes at once; later statements fail with ServerOutOfReach.
    void close();

  Q_SIGNALS:
    void notification(const QString& channel, const QString& payload, int pid);
    // The server closed the connection or it was lost (not by close()).
    void closed();

  private:
    friend class PgTransaction;
    enum class Wake { readable, writable, timeout, closed };

    PgConnection() = default;
    static QCoro::Task<std::unique_ptr<PgConnection>> openDirect(PgConnectOptions options);
    QCoro::Task<void> acquire();
    void release();
    QCoro::Task<PgResult> run(QString sql, PgParams params, int limitMs = 0);
    static PgResult copyResult(pg_result* result);
    QCoro::Task<Wake> waitSocket(bool read, bool write);
    void watchSocket();
    void dropNotifiers();
    void onReadable();
    void onWritable();
    void startDeadline(int ms);
    void stopDeadline();
    void wake(Wake why);
    void lost();
    void emitNotifications();
    [[noreturn]] void throwLost(const QString& text);

    pg_conn* m_conn = nullptr;
    int m_socket = -1;
    QSocketNotifier* m_read = nullptr;
    QSocketNotifier* m_write = nullptr;
    QTimer* m_deadline = nullptr;
    bool m_timedOut = false;
    bool m_wantRead = false;
    struct Waiter;
    std::shared_ptr<Waiter> m_waiter;
    bool m_queueBusy = false;
    std::deque<std::shared_ptr<Completion>> m_queue;
};

// A statement runner inside PgConnection::transaction.
class PgTransaction {
  public:
    QCoro::Task<PgResult> exec(QString sql, PgParams params = {});
    PgConnection& connection() { return m_connection; }

  private:
    friend class PgConnection;
    explicit PgTransaction(PgConnection& c) : m_connection(c) {}
    PgConnection& m_connection;
};
