#include "server/PgConnection.h"

#include "container/Completion.h"
#include "server/PgErrors.h"
#include "server/PgTls.h"
#include "storage/Background.h"
#include "storage/ServerBackends.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QHostInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTimer>
#include <libpq-fe.h>
#include <limits>
#include <tuple>

struct PgConnection::Waiter {
    std::shared_ptr<Completion> done = std::make_shared<Completion>();
    Wake wake = Wake::closed;
};

namespace {

// A refusal that carries the server's SQLSTATE: with verbose errors libpq
// writes "FATAL:  28P01: message".
std::optional<PgServerError> serverRefusal(const QString& text) {
    static const QRegularExpression pattern(
        QStringLiteral("(?:FATAL|ERROR|PANIC):  ([0-9A-Z]{5}): ([^\\n]*)"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch()) return std::nullopt;
    return PgServerError(m.captured(1), m.captured(2));
}

bool isNetworkFailure(const QString& text) {
    static const char* const phrases[] = {"connection refused",
                                          "could not connect",
                                          "server closed the connection",
                                          "no route to host",
                                          "network is unreachable",
                                          "timed out",
                                          "timeout",
                                          "could not receive",
                                          "could not send",
                                          "connection reset",
                                          "could not translate host",
                                          "broken pipe",
                                          "connection to server"};
    const QString lower = text.toLower();
    for (const char* phrase : phrases)
        if (lower.contains(QLatin1String(phrase))) return true;
    return false;
}

} // namespace

bool pgNotReachableYet(const QString& sqlState) {
    // Class 08 is the connection failing; 57P01..57P03 a server shutting
    // down, crashed or still starting (or recovering); 53300 a server full
    // for now. Each passes once the server is up again: a later try may work.
    return sqlState.startsWith(QLatin1String("08")) || sqlState == QLatin1String("57P01") ||
           sqlState == QLatin1String("57P02") || sqlState == QLatin1String("57P03") ||
           sqlState == QLatin1String("53300");
}

namespace {

[[noreturn]] void throwConnectFailure(const QString& text) {
    if (std::optional<PgServerError> refusal = serverRefusal(text)) {
        if (pgNotReachableYet(refusal->sqlState()))
            throw ServerOutOfReach(ServerOutOfReach::Why::socket, text.trimmed().toStdString());
        throw *refusal;
    }
    const QString lower = text.toLower();
    if (lower.contains(QLatin1String("password")) || lower.contains(QLatin1String("ssl")) ||
        !isNetworkFailure(text))
        throw PgClientError(text.trimmed());
    throw ServerOutOfReach(ServerOutOfReach::Why::socket, text.trimmed().toStdString());
}

} // namespace

PgConnectOptions PgConnectOptions::of(const PgSettings& settings, const QString& database) {
    if (settings.pinned()) {
        // The client speaks plainly to the relay; the relay speaks TLS to
        // the server and checks its certificate.
        std::shared_ptr<PgPinnedRelay> relay = PgPinnedRelay::to(settings.host, settings.port, settings.certSha256);
        return {QStringLiteral("127.0.0.1"), relay->localPort(), database, settings.user, settings.password, false,
                relay};
    }
    return {settings.host, settings.port, database, settings.user, settings.password, settings.ssl, nullptr};
}

const QByteArray& PgResult::bytes(int row, int column) const {
    static const QByteArray empty;
    const std::optional<QByteArray>& cell = m_rows[row][column];
    return cell ? *cell : empty;
}

qint64 PgResult::toInt(int row, int column) const {
    return bytes(row, column).toLongLong();
}
double PgResult::toDouble(int row, int column) const {
    const QByteArray& b = bytes(row, column);
    if (b == "NaN") return std::numeric_limits<double>::quiet_NaN();
    if (b == "Infinity") return std::numeric_limits<double>::infinity();
    if (b == "-Infinity") return -std::numeric_limits<double>::infinity();
    return b.toDouble();
}
bool PgResult::toBool(int row, int column) const {
    return bytes(row, column) == "t";
}
PgMoment PgResult::toMoment(int row, int column) const {
    std::optional<PgMoment> m = PgMoment::parse(bytes(row, column));
    if (!m) throw std::runtime_error("not a moment: " + bytes(row, column).toStdString());
    return *m;
}

QCoro::Task<std::unique_ptr<PgConnection>> PgConnection::open(PgConnectOptions options) {
    std::shared_ptr<PgPinnedRelay> relay = options.relay;
    std::exception_ptr failure;
    try {
        std::unique_ptr<PgConnection> conn = co_await openDirect(std::move(options));
        co_return conn;
    } catch (...) {
        failure = std::current_exception();
    }
    // Through a relay, the relay knows why: a certificate that does not fit.
    if (relay && relay->lastFailure()) std::rethrow_exception(relay->lastFailure());
    std::rethrow_exception(failure);
}

QCoro::Task<std::unique_ptr<PgConnection>> PgConnection::openDirect(PgConnectOptions options) {
    std::unique_ptr<PgConnection> self(new PgConnection);
    self->startDeadline(connectLimitMs);

    // The address first: libpq would look the name up in a blocking call.
    QString address = options.host;
    if (QHostAddress(options.host).isNull()) {
        auto found = std::make_shared<Completion>();
        auto addresses = std::make_shared<QList<QHostAddress>>();
        const int lookup =
            QHostInfo::lookupHost(options.host, qApp, [found, addresses](const QHostInfo& info) {
                *addresses = info.addresses();
                found->finish();
            });
        QObject::connect(self->m_deadline, &QTimer::timeout, qApp, [found] { found->finish(); });
        co_await Completion::wait(found);
        if (self->m_timedOut) {
            QHostInfo::abortHostLookup(lookup);
            throw ServerOutOfReach(ServerOutOfReach::Why::timeout, "host name lookup timed out");
        }
        if (addresses->isEmpty())
            throw ServerOutOfReach(ServerOutOfReach::Why::socket,
                                   "could not translate host name \"" + options.host.toStdString() + "\"");
        address = addresses->first().toString();
    }

    const QByteArray host = options.host.toUtf8(), hostaddr = address.toUtf8(),
                     port = QByteArray::number(options.port), db = options.database.toUtf8(),
                     user = options.user.toUtf8(), password = options.password.toUtf8();
    // No password file or service file is read: the login is only what is given.
    const char* const keywords[] = {"host",
                                    "hostaddr",
                                    "port",
                                    "dbname",
                                    "user",
                                    "password",
                                    "sslmode",
                                    "gssencmode",
                                    "passfile",
                                    "options",
                                    "client_encoding",
                                    "application_name",
                                    nullptr};
    const char* const values[] = {host.constData(),
                                  hostaddr.constData(),
                                  port.constData(),
                                  db.constData(),
                                  user.constData(),
                                  password.constData(),
                                  options.ssl ? "require" : "disable",
                                  "disable",
                                  "/nonexistent/tovinel-no-passfile",
                                  "-c TimeZone=UTC",
                                  "UTF8",
                                  "Tovinel",
                                  nullptr};
    self->m_conn = PQconnectStartParams(keywords, values, 0);
    if (!self->m_conn) throw std::bad_alloc();
    // Before polling, so a refusal's text carries its SQLSTATE.
    PQsetErrorVerbosity(self->m_conn, PQERRORS_VERBOSE);
    // The server's notices (and the farewell of a terminated session) are not
    // printed on the standard error.
    PQsetNoticeProcessor(
        self->m_conn, [](void*, const char*) {}, nullptr);
    if (PQstatus(self->m_conn) == CONNECTION_BAD)
        throwConnectFailure(QString::fromUtf8(PQerrorMessage(self->m_conn)));

    PostgresPollingStatusType state = PGRES_POLLING_WRITING;
    while (state != PGRES_POLLING_OK) {
        if (state == PGRES_POLLING_FAILED) {
            const QString text = QString::fromUtf8(PQerrorMessage(self->m_conn));
            self->close();
            throwConnectFailure(text);
        }
        // The socket can change between attempts (another address, TLS retry).
        self->watchSocket();
        const Wake wake =
            co_await self->waitSocket(state == PGRES_POLLING_READING, state == PGRES_POLLING_WRITING);
        if (wake == Wake::timeout)
            throw ServerOutOfReach(ServerOutOfReach::Why::timeout, "connection timed out");
        if (wake == Wake::closed) throw ServerOutOfReach(ServerOutOfReach::Why::socket, "connection closed");
        state = PQconnectPoll(self->m_conn);
    }
    self->stopDeadline();
    PQsetnonblocking(self->m_conn, 1);
    self->watchSocket();
    co_return std::move(self);
}

PgConnection::~PgConnection() {
    // A statement still waiting is not resumed into a connection being destroyed.
    m_waiter.reset();
    // Those waiting for their turn fail, on a later turn of the loop, once
    // the connection is gone.
    for (const std::shared_ptr<Completion>& turn : std::exchange(m_queue, {}))
        QTimer::singleShot(0, qApp, [turn] { turn->finish(); });
    close();
    if (m_deadline) {
        m_deadline->stop();
        m_deadline->deleteLater();
    }
}

bool PgConnection::isOpen() const {
    return m_conn && PQstatus(m_conn) == CONNECTION_OK;
}

int PgConnection::backendPid() const {
    return m_conn ? PQbackendPID(m_conn) : 0;
}

QByteArray PgConnection::quoteIdentifier(const QString& name) const {
    if (!m_conn) throw ServerOutOfReach(ServerOutOfReach::Why::socket, "connection closed");
    const QByteArray utf8 = name.toUtf8();
    char* quoted = PQescapeIdentifier(m_conn, utf8.constData(), static_cast<size_t>(utf8.size()));
    if (!quoted) throw std::invalid_argument(PQerrorMessage(m_conn));
    QByteArray out(quoted);
    PQfreemem(quoted);
    return out;
}

QByteArray PgConnection::quoteLiteral(const QString& text) const {
    if (!m_conn) throw ServerOutOfReach(ServerOutOfReach::Why::socket, "connection closed");
    const QByteArray utf8 = text.toUtf8();
    char* quoted = PQescapeLiteral(m_conn, utf8.constData(), static_cast<size_t>(utf8.size()));
    if (!quoted) throw std::invalid_argument(PQerrorMessage(m_conn));
    QByteArray out(quoted);
    PQfreemem(quoted);
    return out;
}

QByteArray PgConnection::passwordVerifier(const QString& user, const QString& password) const {
    if (!m_conn) throw ServerOutOfReach(ServerOutOfReach::Why::socket, "connection closed");
    const QByteArray name = user.toUtf8(), secret = password.toUtf8();
    char* verifier = PQencryptPasswordConn(m_conn, secret.constData(), name.constData(), "scram-sha-256");
    if (!verifier) throw PgClientError(QString::fromUtf8(PQerrorMessage(m_conn)));
    QByteArray out(verifier);
    PQfreemem(verifier);
    return out;
}

void PgConnection::dropNotifiers() {
    // Unregistered before the socket closes; deleted later, as one of them
    // may be the sender whose signal is being handled. Being our children,
    // they go with us even when no event loop runs to delete them.
    for (QSocketNotifier** n : {&m_read, &m_write}) {
        if (!*n) continue;
        (*n)->setEnabled(false);
        (*n)->disconnect(this);
        (*n)->deleteLater();
        *n = nullptr;
    }
    m_socket = -1;
}

void PgConnection::close() {
    dropNotifiers();
    if (m_conn) PQfinish(std::exchange(m_conn, nullptr));
    stopDeadline();
    if (m_waiter) wake(Wake::closed);
}

void PgConnection::watchSocket() {
    const int socket = m_conn ? PQsocket(m_conn) : -1;
    if (socket == m_socket) return;
    dropNotifiers();
    if (socket < 0) return;
    m_socket = socket;
    m_read = new QSocketNotifier(socket, QSocketNotifier::Read, this);
    m_write = new QSocketNotifier(socket, QSocketNotifier::Write, this);
    m_write->setEnabled(false);
    connect(m_read, &QSocketNotifier::activated, this, &PgConnection::onReadable);
    connect(m_write, &QSocketNotifier::activated, this, &PgConnection::onWritable);
}

QCoro::Task<PgConnection::Wake> PgConnection::waitSocket(bool read, bool write) {
    if (!m_conn || m_socket < 0) co_return Wake::closed;
    m_wantRead = read;
    if (m_read) m_read->setEnabled(read);
    if (m_write) m_write->setEnabled(write);
    auto waiter = std::make_shared<Waiter>();
    m_waiter = waiter;
    co_await Completion::wait(waiter->done);
    co_return waiter->wake;
}

void PgConnection::wake(Wake why) {
    std::shared_ptr<Waiter> waiter = std::exchange(m_waiter, nullptr);
    m_wantRead = false;
    // Idle again: reading goes on for notifications and a closed connection.
    if (m_read) m_read->setEnabled(true);
    if (m_write) m_write->setEnabled(false);
    if (!waiter) return;
    waiter->wake = why;
    waiter->done->finish(); // resumes the waiting coroutine; nothing of this follows
}

void PgConnection::onReadable() {
    if (m_waiter && m_wantRead) {
        wake(Wake::readable);
        return;
    }
    if (m_waiter) return; // waiting to write: libpq reads when it flushes
    // Idle: notifications, or the server closing the connection.
    if (!m_conn) return;
    if (!PQconsumeInput(m_conn) || PQstatus(m_conn) == CONNECTION_BAD) {
        lost();
        return;
    }
    emitNotifications();
}

void PgConnection::onWritable() {
    if (m_write) m_write->setEnabled(false);
    if (m_waiter) wake(Wake::writable);
}

void PgConnection::startDeadline(int ms) {
    m_timedOut = false;
    if (!m_deadline) {
        m_deadline = new QTimer(this);
        m_deadline->setSingleShot(true);
        QObject::connect(m_deadline, &QTimer::timeout, this, [this] {
            m_timedOut = true;
            // libpq's cancel request blocks; the connection is dropped instead.
            dropNotifiers();
            if (m_conn) PQfinish(std::exchange(m_conn, nullptr));
            wake(Wake::timeout);
        });
    }
    m_deadline->start(ms);
}

void PgConnection::stopDeadline() {
    if (m_deadline) m_deadline->stop();
}

void PgConnection::lost() {
    dropNotifiers();
    if (m_conn) PQfinish(std::exchange(m_conn, nullptr));
    Q_EMIT closed();
}

void PgConnection::emitNotifications() {
    std::vector<std::tuple<QString, QString, int>> arrived;
    while (m_conn) {
        PGnotify* n = PQnotifies(m_conn);
        if (!n) break;
        arrived.emplace_back(QString::fromUtf8(n->relname), QString::fromUtf8(n->extra), n->be_pid);
        PQfreemem(n);
    }
    QPointer<PgConnection> alive(this);
    for (const auto& [channel, payload, pid] : arrived) {
        if (!alive) return;
        Q_EMIT notification(channel, payload, pid);
    }
}

void PgConnection::throwLost(const QString& text) {
    const bool timedOut = m_timedOut;
    if (m_conn) {
        dropNotifiers();
        PQfinish(std::exchange(m_conn, nullptr));
    }
    stopDeadline();
    if (timedOut) throw ServerOutOfReach(ServerOutOfReach::Why::timeout, "statement timed out");
    Q_EMIT closed();
    throw ServerOutOfReach(ServerOutOfReach::Why::socket, text.trimmed().toStdString());
}

QCoro::Task<void> PgConnection::acquire() {
    if (!m_queueBusy) {
        m_queueBusy = true;
        co_return;
    }
    auto turn = std::make_shared<Completion>();
    m_queue.push_back(turn);
    // The connection may be destroyed while this statement waits its turn:
    // the turn then ends with the connection, never inside it.
    QPointer<PgConnection> alive(this);
    co_await Completion::wait(turn);
    if (!alive) throw ServerOutOfReach(ServerOutOfReach::Why::socket, "connection closed");
}

void PgConnection::release() {
    if (m_queue.empty()) {
        m_queueBusy = false;
        return;
    }
    // The next in line owns the queue now; it resumes on a later turn of the
    // event loop, not inside the caller's frame.
    std::shared_ptr<Completion> next = m_queue.front();
    m_queue.pop_front();
    QTimer::singleShot(0, qApp, [next] { next->finish(); });
}

QCoro::Task<PgResult> PgConnection::exec(QString sql, PgParams params, int limitMs) {
    co_await acquire();
    std::exception_ptr failure;
    PgResult result;
    try {
        result = co_await run(std::move(sql), std::move(params), limitMs);
    } catch (...) {
        failure = std::current_exception();
    }
    release();
    if (failure) std::rethrow_exception(failure);
    co_return result;
}

QCoro::Task<void> PgConnection::transaction(std::function<QCoro::Task<void>(PgTransaction&)> work) {
    co_await acquire();
    std::exception_ptr failure;
    const PgParams none;
    try {
        co_await run(QStringLiteral("BEGIN"), none);
        PgTransaction tx(*this);
        try {
            co_await work(tx);
            co_await run(QStringLiteral("COMMIT"), none);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure && isOpen()) {
            try {
                co_await run(QStringLiteral("ROLLBACK"), none);
            } catch (...) {
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    release();
    if (failure) std::rethrow_exception(failure);
}

QCoro::Task<PgResult> PgTransaction::exec(QString sql, PgParams params) {
    return m_connection.run(std::move(sql), std::move(params));
}

namespace {
// Results of at least this many cells are copied out off the window's thread.
constexpr qint64 kCellsOffThread = 20'000;
// Parameters of at least this many characters are encoded off it.
constexpr qint64 kCharsOffThread = 1'000'000;
} // namespace

PgResult PgConnection::copyResult(pg_result* r) {
    PgResult one;
    one.m_columns = PQnfields(r);
    const int rows = PQntuples(r);
    one.m_rows.resize(static_cast<std::size_t>(rows));
    for (int i = 0; i < rows; ++i) {
        auto& row = one.m_rows[static_cast<std::size_t>(i)];
        row.reserve(static_cast<std::size_t>(one.m_columns));
        for (int c = 0; c < one.m_columns; ++c) {
            if (PQgetisnull(r, i, c))
                row.emplace_back(std::nullopt);
            else
                row.emplace_back(QByteArray(PQgetvalue(r, i, c), PQgetlength(r, i, c)));
        }
    }
    one.m_affected = QByteArray(PQcmdTuples(r)).toLongLong();
    return one;
}

QCoro::Task<PgResult> PgConnection::run(QString sql, PgParams params, int limitMs) {
    if (!m_conn) throw ServerOutOfReach(ServerOutOfReach::Why::socket, "connection closed");
    const PgPositional positional = pgPositional(sql);
    std::vector<const PgValue*> ordered;
    ordered.reserve(positional.names.size());
    qint64 size = 0;
    for (const QString& name : positional.names) {
        const auto found = params.find(name);
        if (found == params.end()) throw std::invalid_argument("no value for @" + name.toStdString());
        ordered.push_back(&found->second);
        if (const auto* array = std::get_if<PgTextArray>(&found->second))
            for (const std::optional<QString>& text : *array)
                size += text ? text->size() : 0;
    }
    std::function<std::vector<std::optional<QByteArray>>()> encode = [ordered] {
        std::vector<std::optional<QByteArray>> out;
        out.reserve(ordered.size());
        for (const PgValue* value : ordered)
            out.push_back(pgValueText(*value));
        return out;
    };
    // Tens of megabytes of values (a year of records) are quoted on a pool
    // thread; `params` stays alive meanwhile.
    std::vector<std::optional<QByteArray>> texts;
    if (size >= kCharsOffThread)
        texts = co_await runInBackground<std::vector<std::optional<QByteArray>>>(std::move(encode));
    else
        texts = encode();
    std::vector<const char*> values;
    for (const std::optional<QByteArray>& t : texts)
        values.push_back(t ? t->constData() : nullptr);
    if (!PQsendQueryParams(m_conn, positional.sql.constData(), static_cast<int>(values.size()), nullptr,
                           values.data(), nullptr, nullptr, 0))
        throwLost(QString::fromUtf8(PQerrorMessage(m_conn)));
    texts.clear();
    startDeadline(limitMs > 0 ? limitMs : statementLimitMs);

    // Send: a large parameter leaves in pieces as the socket takes them.
    for (;;) {
        const int flushed = PQflush(m_conn);
        if (flushed == 0) break;
        if (flushed < 0) throwLost(QString::fromUtf8(PQerrorMessage(m_conn)));
        const Wake wake = co_await waitSocket(true, true);
        if (wake == Wake::timeout || wake == Wake::closed || !m_conn)
            throwLost(QStringLiteral("connection closed"));
        if (wake == Wake::readable && !PQconsumeInput(m_conn))
            throwLost(QString::fromUtf8(PQerrorMessage(m_conn)));
    }

    // Receive every result; the last one counts, the first error wins.
    PgResult out;
    std::optional<PgServerError> error;
    for (;;) {
        if (!PQconsumeInput(m_conn)) throwLost(QString::fromUtf8(PQerrorMessage(m_conn)));
        bool done = false;
        while (!PQisBusy(m_conn)) {
            PGresult* r = PQgetResult(m_conn);
            if (!r) {
                done = true;
                break;
            }
            const ExecStatusType status = PQresultStatus(r);
            if (status == PGRES_FATAL_ERROR || status == PGRES_NONFATAL_ERROR) {
                const char* code = PQresultErrorField(r, PG_DIAG_SQLSTATE);
                const char* primary = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
                if (!error && code)
                    error.emplace(QString::fromLatin1(code), QString::fromUtf8(primary ? primary : ""));
                else if (!error)
                    error.emplace(QString(), QString::fromUtf8(PQresultErrorMessage(r)).trimmed());
            } else if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) {
                // A large result (a whole section) is copied out and freed on a
                // pool thread: the result no longer needs the connection.
                if (static_cast<qint64>(PQntuples(r)) * PQnfields(r) >= kCellsOffThread) {
                    if (m_read) m_read->setEnabled(false);
                    std::function<PgResult()> convert = [r] {
                        PgResult one = copyResult(r);
                        PQclear(r);
                        return one;
                    };
                    out = co_await runInBackground<PgResult>(std::move(convert));
                    if (m_read) m_read->setEnabled(true);
                    continue;
                }
                out = copyResult(r);
            }
            PQclear(r);
        }
        if (done) break;
        if (PQstatus(m_conn) == CONNECTION_BAD) throwLost(QString::fromUtf8(PQerrorMessage(m_conn)));
        const Wake wake = co_await waitSocket(true, false);
        if (wake != Wake::readable || !m_conn) throwLost(QStringLiteral("connection closed"));
    }
    if (PQstatus(m_conn) == CONNECTION_BAD) throwLost(QString::fromUtf8(PQerrorMessage(m_conn)));
    stopDeadline();
    emitNotifications();
    if (error) {
        if (error->sqlState().isEmpty() || pgNotReachableYet(error->sqlState())) throwLost(error->serverMessage());
        throw *error;
    }
    co_return out;
}

#include "moc_PgConnection.cpp"
