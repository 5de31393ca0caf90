#include "server/PgConnection.h"
#include "server/PgTls.h"
#include "container/Completion.h"
#include "server/PgErrors.h"
#include "server/testing/PgForwarder.h"
#include "support/PgServerFixture.h"
#include "storage/ServerBackends.h"
#include "support/Await.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <climits>
#include <cmath>
#include <gtest/gtest.h>
#include <libpq-fe.h>

namespace {

// Parameters built in a plain function: a coroutine is never handed a braced list.
PgParams params(std::initializer_list<std::pair<const QString, PgValue>> values) {
    return PgParams(values);
}

// Shortens the client's time limits for one test.
struct Limits {
    int connect = PgConnection::connectLimitMs, statement = PgConnection::statementLimitMs;
    Limits(int connectMs, int statementMs) {
        PgConnection::connectLimitMs = connectMs;
        PgConnection::statementLimitMs = statementMs;
    }
    ~Limits() {
        PgConnection::connectLimitMs = connect;
        PgConnection::statementLimitMs = statement;
    }
};

class PgConnectionTest : public PgServerFixture {
  protected:
    PgConnectOptions options() const { return PgConnectOptions::of(server().settings(database), database); }

    // The failure of an opening with these options.
    static std::exception_ptr openFailure(PgConnectOptions o) {
        try {
            await(PgConnection::open(std::move(o)));
        } catch (...) {
            return std::current_exception();
        }
        return nullptr;
    }
};

template <typename E> const E* failureAs(std::exception_ptr failure, E& holder) {
    try {
        if (failure) std::rethrow_exception(failure);
    } catch (const E& e) {
        holder = e;
        return &holder;
    } catch (...) {
    }
    return nullptr;
}

} // namespace

TEST_F(PgConnectionTest, TextsNumbersAndMomentsRoundTripExactly) {
    auto c = open();
    const PgTextArray texts = {QStringLiteral("it's"),
                               QStringLiteral("back\\slash\\\\"),
                               QStringLiteral("{braces},"),
                               QStringLiteral("\"quoted\""),
                               QStringLiteral("NULL"),
                               QString(),
                               std::nullopt,
                               QStringLiteral("فارسی ۱۲۳ ي ك"),
                               QStringLiteral("@name"),
                               QStringLiteral("line\nbreak\ttab")};
    const PgResult rows = await(c->exec(
        QStringLiteral("SELECT t, @one::text FROM unnest(@t::_text) WITH ORDINALITY AS u(t, i) ORDER BY i"),
        {{QStringLiteral("t"), texts}, {QStringLiteral("one"), QStringLiteral("ای 'x' @y")}}));
    ASSERT_EQ(rows.rows(), static_cast<int>(texts.size()));
    for (int i = 0; i < rows.rows(); ++i) {
        ASSERT_EQ(rows.isNull(i, 0), !texts[i].has_value()) << i;
        if (texts[i]) {
            EXPECT_EQ(rows.text(i, 0), *texts[i]) << i;
        }
        EXPECT_EQ(rows.text(i, 1), QStringLiteral("ای 'x' @y"));
    }

    const std::vector<int> ints = {0, -1, INT_MIN, INT_MAX, 1404};
    const std::vector<double> doubles = {0.1, 1.0 / 3, 1024 + 1024.0 / 3, 1e300, 5e-324, -1024, 0.000001};
    const std::vector<bool> bools = {true, false, true};
    const std::vector<PgMoment> moments = {{0}, {1}, {-1}, {1797288808123456}, {4102444800999999}};
    const PgResult i =
        await(c->exec(QStringLiteral("SELECT unnest(@i::_int4)"), params({{QStringLiteral("i"), ints}})));
    const PgResult d = await(
        c->exec(QStringLiteral("SELECT unnest(@d::_float8)"), params({{QStringLiteral("d"), doubles}})));
    const PgResult b =
        await(c->exec(QStringLiteral("SELECT unnest(@b::_bool)"), params({{QStringLiteral("b"), bools}})));
    const PgResult m = await(
        c->exec(QStringLiteral("SELECT unnest(@m::_timestamptz)"), params({{QStringLiteral("m"), moments}})));
    ASSERT_EQ(i.rows(), 5);
    ASSERT_EQ(d.rows(), 7);
    ASSERT_EQ(b.rows(), 3);
    ASSERT_EQ(m.rows(), 5);
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(i.toInt(r, 0), ints[r]);
    for (int r = 0; r < 7; ++r)
        EXPECT_EQ(d.toDouble(r, 0), doubles[r]) << r;
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(b.toBool(r, 0), bools[r]);
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(m.toMoment(r, 0), moments[r]) << m.text(r, 0).toStdString();

    // A session in another time zone gives the same moments, to the microsecond.
    await(c->exec(QStringLiteral("SET TimeZone = 'Asia/Tehran'")));
    const PgResult tehran =
        await(c->exec(QStringLiteral("SELECT unnest(@m::_timestamptz), @one::timestamptz"),
                      {{QStringLiteral("m"), moments}, {QStringLiteral("one"), moments[3]}}));
    EXPECT_TRUE(tehran.text(3, 0).endsWith(QStringLiteral("+03:30"))) << tehran.text(3, 0).toStdString();
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(tehran.toMoment(r, 0), moments[r]) << tehran.text(r, 0).toStdString();
    EXPECT_EQ(tehran.toMoment(0, 1), moments[3]);
    PgMoment inTehran, inUtc;
    await(c->transaction([&](PgTransaction& tx) -> QCoro::Task<void> {
        inTehran = (co_await tx.exec(QStringLiteral("SELECT now()"))).toMoment(0, 0);
        co_await tx.exec(QStringLiteral("SET LOCAL TimeZone = 'UTC'"));
        inUtc = (co_await tx.exec(QStringLiteral("SELECT now()"))).toMoment(0, 0);
    }));
    EXPECT_EQ(inTehran, inUtc);
}

TEST_F(PgConnectionTest, AtSignsInsideLiteralsStayText) {
    auto c = open();
    const PgResult r =
        await(c->exec(QStringLiteral("SELECT '@a' AS \"x@y\", $$@b$$, E'\\'@c', @v::int -- @d\n"),
                      {{QStringLiteral("v"), 7}}));
    EXPECT_EQ(r.text(0, 0), "@a");
    EXPECT_EQ(r.text(0, 1), "@b");
    EXPECT_EQ(r.text(0, 2), "'@c");
    EXPECT_EQ(r.toInt(0, 3), 7);
}

TEST_F(PgConnectionTest, RefusalsCarryTheirSqlState) {
    auto c = open();
    PgServerError error{QString(), QString()};
    std::exception_ptr failure;
    try {
        await(c->exec(QStringLiteral("SELECT 1 / @zero::int"), params({{QStringLiteral("zero"), 0}})));
    } catch (...) {
        failure = std::current_exception();
    }
    ASSERT_TRUE(failureAs(failure, error));
    EXPECT_EQ(error.sqlState(), "22012");
    EXPECT_EQ(error.serverMessage(), "division by zero");
    // The connection goes on after a refused statement.
    EXPECT_EQ(await(c->exec(QStringLiteral("SELECT 2"))).toInt(0, 0), 2);

    struct Case {
        const char* what;
        PgConnectOptions options;
        QString sqlState;
    };
    PgConnectOptions wrongPassword = options(), noDatabase = options();
    wrongPassword.password = QStringLiteral("wrong");
    noDatabase.database = QStringLiteral("no such \"books\"");
    for (const Case& k :
         {Case{"wrong password", wrongPassword, "28P01"}, Case{"no database", noDatabase, "3D000"}}) {
        ASSERT_TRUE(failureAs(openFailure(k.options), error)) << k.what;
        EXPECT_EQ(error.sqlState(), k.sqlState) << k.what;
    }

    // Without a password the client itself refuses; no server code, not a network failure.
    PgConnectOptions noPassword = options();
    noPassword.password.clear();
    PgClientError client(QString{});
    ASSERT_TRUE(failureAs(openFailure(noPassword), client));
    EXPECT_TRUE(QString::fromUtf8(client.what()).contains(QStringLiteral("no password supplied")))
        << client.what();
}

TEST_F(PgConnectionTest, AClosedPortOrASilentListenerIsOutOfReach) {
    Limits limits(300, 60000);
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    std::vector<std::unique_ptr<QTcpSocket>> accepted; // held open, never answered
    QObject::connect(&silent, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* s = silent.nextPendingConnection())
            accepted.emplace_back(s);
    });
    PgConnectOptions o = options();
    o.port = silent.serverPort();
    ServerOutOfReach reach(ServerOutOfReach::Why::socket, "");
    ASSERT_TRUE(failureAs(openFailure(o), reach));
    EXPECT_EQ(reach.why(), ServerOutOfReach::Why::timeout);
    EXPECT_FALSE(accepted.empty());

    silent.close();
    ASSERT_TRUE(failureAs(openFailure(o), reach));
    EXPECT_EQ(reach.why(), ServerOutOfReach::Why::socket) << reach.what();
}

TEST_F(PgConnectionTest, AStatementPastItsLimitClosesTheConnection) {
    Limits limits(5000, 300);
    auto c = open();
    QSignalSpy closed(c.get(), &PgConnection::closed);
    ServerOutOfReach reach(ServerOutOfReach::Why::socket, "");
    std::exception_ptr failure;
    try {
        await(c->exec(QStringLiteral("SELECT pg_sleep(30)")));
    } catch (...) {
        failure = std::current_exception();
    }
    ASSERT_TRUE(failureAs(failure, reach));
    EXPECT_EQ(reach.why(), ServerOutOfReach::Why::timeout);
    EXPECT_FALSE(c->isOpen());
    failure = nullptr;
    try {
        await(c->exec(QStringLiteral("SELECT 1")));
    } catch (...) {
        failure = std::current_exception();
    }
    EXPECT_TRUE(failureAs(failure, reach));
}

TEST_F(PgConnectionTest, NotificationsAndTheServersGoodbyeArriveWhileIdle) {
    auto listener = open();
    auto other = open();
    QSignalSpy notified(listener.get(), &PgConnection::notification);
    QSignalSpy closed(listener.get(), &PgConnection::closed);
    await(listener->exec(QStringLiteral("LISTEN \"tovinel changes\"")));
    await(other->exec(QStringLiteral("SELECT pg_notify(@c, @p)"),
                      {{QStringLiteral("c"), QStringLiteral("tovinel changes")},
                       {QStringLiteral("p"), QStringLiteral("{\"s\":\"فروش\"}")}}));
    ASSERT_TRUE(notified.count() > 0 || notified.wait(10000));
    EXPECT_EQ(notified.at(0).at(0).toString(), "tovinel changes");
    EXPECT_EQ(notified.at(0).at(1).toString(), "{\"s\":\"فروش\"}");
    EXPECT_EQ(notified.at(0).at(2).toInt(), other->backendPid());

    await(other->exec(QStringLiteral("SELECT pg_terminate_backend(@pid)"),
                      params({{QStringLiteral("pid"), listener->backendPid()}})));
    ASSERT_TRUE(closed.count() > 0 || closed.wait(10000));
    EXPECT_FALSE(listener->isOpen());
    EXPECT_EQ(closed.count(), 1);
}

TEST_F(PgConnectionTest, ALargeParameterLeavesTheEventLoopRunning) {
    auto c = open();
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(10);
    const QString big(60 * 1024 * 1024, QLatin1Char('x'));
    const PgResult r =
        await(c->exec(QStringLiteral("SELECT length(@big)"), params({{QStringLiteral("big"), big}})));
    timer.stop();
    EXPECT_EQ(r.toInt(0, 0), 60 * 1024 * 1024);
    EXPECT_GT(ticks, 0);
}

TEST_F(PgConnectionTest, ATransactionHoldsTheQueueAndRollsBackOnFailure) {
    auto c = open();
    await(c->exec(QStringLiteral("CREATE TABLE t (v int)")));
    auto gate = std::make_shared<Completion>();
    bool committed = false;
    QCoro::Task<void> tx = c->transaction([&](PgTransaction& t) -> QCoro::Task<void> {
        co_await t.exec(QStringLiteral("INSERT INTO t VALUES (1)"));
        co_await Completion::wait(gate);
        co_await t.exec(QStringLiteral("INSERT INTO t VALUES (2)"));
        committed = true;
    });
    // Queued behind the transaction: it sees both rows committed.
    QCoro::Task<PgResult> count = c->exec(QStringLiteral("SELECT count(*) FROM t"));
    QTimer::singleShot(0, [gate] { gate->finish(); });
    await(std::move(tx));
    EXPECT_TRUE(committed);
    EXPECT_EQ(await(std::move(count)).toInt(0, 0), 2);

    EXPECT_THROW(await(c->transaction([&](PgTransaction& t) -> QCoro::Task<void> {
                     co_await t.exec(QStringLiteral("INSERT INTO t VALUES (3)"));
                     throw std::runtime_error("changed my mind");
                 })),
                 std::runtime_error);
    EXPECT_EQ(await(c->exec(QStringLiteral("SELECT count(*) FROM t"))).toInt(0, 0), 2);
    EXPECT_EQ(c->quoteIdentifier(QStringLiteral("a\"b")), "\"a\"\"b\"");
}

// A statement waiting its turn while the connection is destroyed (the
// notice connection is let go with a probe queued on it) fails as out of
// reach instead of running inside the destroyed connection.
TEST_F(PgConnectionTest, AStatementWaitingItsTurnFailsWhenTheConnectionIsDestroyed) {
    std::unique_ptr<PgConnection> c = open();
    auto gate = std::make_shared<Completion>();
    QCoro::Task<void> holding = c->transaction([gate](PgTransaction&) -> QCoro::Task<void> {
        co_await Completion::wait(gate);
    });
    QCoro::Task<PgResult> waiting = c->exec(QStringLiteral("SELECT 1"));
    QCoro::Task<PgResult> later = c->exec(QStringLiteral("SELECT 2"));
    // Destroyed as soon as the holder lets the queue go, before the next in
    // line resumes.
    QCoro::Task<void> closing = [](QCoro::Task<void> held, std::unique_ptr<PgConnection>& connection)
        -> QCoro::Task<void> {
        co_await std::move(held);
        connection.reset();
    }(std::move(holding), c);
    gate->finish();
    await(std::move(closing));
    EXPECT_FALSE(c);
    EXPECT_THROW(await(std::move(waiting)), ServerOutOfReach);
    EXPECT_THROW(await(std::move(later)), ServerOutOfReach);
}

TEST_F(PgConnectionTest, TlsIsUsedExactlyWhenTheSettingsAskForIt) {
    server().enableTls();
    for (const bool ssl : {true, false}) {
        PgSettings settings = server().settings(database);
        settings.ssl = ssl;
        auto c = await(PgConnection::open(PgConnectOptions::of(settings, database)));
        const PgResult r =
            await(c->exec(QStringLiteral("SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()")));
        ASSERT_EQ(r.rows(), 1);
        EXPECT_EQ(r.toBool(0, 0), ssl);
    }
}

TEST_F(PgConnectionTest, APinnedCertificateIsNeverSkipped) {
    PgSettings pinned = server().settings(database);
    pinned.ssl = true;
    pinned.certSha256 = QStringLiteral("AB:CD");
    // Never straight to the server: through the relay that checks the
    // certificate, and a certificate that does not fit ends the attempt.
    const PgConnectOptions through = PgConnectOptions::of(pinned, database);
    ASSERT_TRUE(through.relay);
    EXPECT_EQ(through.host, "127.0.0.1");
    EXPECT_EQ(through.port, through.relay->localPort());
    EXPECT_FALSE(through.ssl);
    EXPECT_THROW(await(PgConnection::open(through)), std::exception);
    pinned.certSha256.clear();
    EXPECT_TRUE(PgConnectOptions::of(pinned, database).ssl);
}

TEST_F(PgConnectionTest, AStoppedServerClosesIdleConnectionsAndAStartedOneTakesNewOnes) {
    auto c = open();
    QSignalSpy closed(c.get(), &PgConnection::closed);
    server().stop();
    ASSERT_TRUE(closed.count() > 0 || closed.wait(10000));
    EXPECT_FALSE(c->isOpen());
    ServerOutOfReach reach(ServerOutOfReach::Why::timeout, "");
    EXPECT_TRUE(failureAs(openFailure(options()), reach));
    EXPECT_EQ(reach.why(), ServerOutOfReach::Why::socket);
    server().start();
    EXPECT_EQ(await(open()->exec(QStringLiteral("SELECT 7"))).toInt(0, 0), 7);
}

// A crashed server answers nothing more: a session that outlived its
// postmaster would go on serving its client, and committing, until it noticed.
// Two statements in one message: the session reads nothing between them, so
// only its own end stops the second.
TEST_F(PgConnectionTest, AKilledServerLeavesNoSessionAnswering) {
    const std::string port = std::to_string(server().port()), db = database.toStdString(),
                      pw = PgTestServer::password().toStdString();
    const char* const keywords[] = {"hostaddr", "port", "dbname", "user", "password", "gssencmode", nullptr};
    const char* const values[] = {"127.0.0.1", port.c_str(), db.c_str(), "postgres", pw.c_str(), "disable", nullptr};
    PGconn* session = PQconnectdbParams(keywords, values, 0);
    ASSERT_EQ(PQstatus(session), CONNECTION_OK) << PQerrorMessage(session);
    ASSERT_EQ(PQsendQuery(session, "SELECT count(*) FROM generate_series(1, 50000000); "
                                   "CREATE TABLE made_after_the_crash (x int)"),
              1);
    {
        auto watch = open();
        PgParams pid;
        pid[QStringLiteral("pid")] = PQbackendPID(session);
        while (await(watch->exec(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = @pid AND "
                                                "state = 'active'"),
                                 pid))
                   .toInt(0, 0) == 0) {
        }
    }
    server().kill();
    bool answered = true;
    while (PGresult* result = PQgetResult(session)) {
        if (PQresultStatus(result) != PGRES_TUPLES_OK && PQresultStatus(result) != PGRES_COMMAND_OK) answered = false;
        PQclear(result);
    }
    if (PQstatus(session) != CONNECTION_OK) answered = false;
    PQfinish(session);
    server().start();
    EXPECT_FALSE(answered) << "the statements after the crash were answered";
    EXPECT_EQ(await(open()->exec(QStringLiteral("SELECT count(*) FROM pg_class WHERE relname = 'made_after_the_crash'")))
                  .toInt(0, 0),
              0)
        << "a session committed after the crash";
}

TEST_F(PgConnectionTest, ACutOrSilentLinkFailsTheStatementAsOutOfReach) {
    PgForwarder link(server().port());
    PgConnectOptions o = options();
    o.port = link.port();
    auto c = await(PgConnection::open(o));
    EXPECT_EQ(await(c->exec(QStringLiteral("SELECT 1"))).toInt(0, 0), 1);
    QSignalSpy closed(c.get(), &PgConnection::closed);
    // The statement has left when exec returns its task; the link drops under it.
    QCoro::Task<PgResult> sleeping = c->exec(QStringLiteral("SELECT pg_sleep(30)"));
    link.cut();
    std::exception_ptr failure;
    try {
        await(std::move(sleeping));
    } catch (...) {
        failure = std::current_exception();
    }
    ServerOutOfReach reach(ServerOutOfReach::Why::timeout, "");
    ASSERT_TRUE(failureAs(failure, reach));
    EXPECT_EQ(reach.why(), ServerOutOfReach::Why::socket) << reach.what();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(c->isOpen());

    Limits limits(5000, 300);
    auto quiet = await(PgConnection::open(o));
    link.setSilent(true);
    failure = nullptr;
    try {
        await(quiet->exec(QStringLiteral("SELECT 1")));
    } catch (...) {
        failure = std::current_exception();
    }
    ASSERT_TRUE(failureAs(failure, reach));
    EXPECT_EQ(reach.why(), ServerOutOfReach::Why::timeout);
}
