// Per-phone roles and databases on a real server: who counts as a program
// user, the checks made before anything is sent, and a password that reaches
// the server only as a verifier.
#include "platform/DevLog.h"
#include "server/PgErrors.h"
#include "server/PgRoles.h"
#include "server/testing/PgForwarder.h"
#include "server/testing/PgTestServer.h"
#include "storage/StorageErrors.h"
#include "support/Await.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

const QString kRolesPhone = QStringLiteral("+98 912 123-4567");

QString userTextOf(std::exception_ptr failure) {
    try {
        if (failure) std::rethrow_exception(failure);
    } catch (const UserFailure& f) {
        return f.message();
    } catch (...) {
    }
    return QString();
}

class PgRolesTest : public ::testing::Test {
  protected:
    static PgTestServer& server() { return PgTestServer::shared(); }
    static PgSettings admin(const QString& database = QStringLiteral("postgres")) {
        return server().settings(database);
    }
    static QByteArray serverLog() {
        QFile file(QString::fromStdString(server().logPath()));
        if (!file.open(QIODevice::ReadOnly)) return QByteArray();
        return file.readAll();
    }
};

} // namespace

TEST(PgRoles, OnlyTheBaseUserAndPerPhoneUsersAreTheProgramsOwn) {
    const std::pair<const char*, bool> cases[] = {
        {"TovinelAcc", true},           {"TovinelAcc_989121234567", true}, {"TovinelAcc_", true},
        {"postgres", false},            {"myTovinelAcc_1", false},         {"TovinelAccX", false},
        {"tovinelacc_1", false},        {"", false},
    };
    for (const auto& [name, own] : cases)
        EXPECT_EQ(PgRoles::isTovinelPgUser(QString::fromUtf8(name)), own) << name;
}

TEST(PgRoles, TheSessionsUserNameComesFromUserElseUsername) {
    const QByteArray user = qgetenv("USER"), username = qgetenv("USERNAME");
    const bool hadUser = qEnvironmentVariableIsSet("USER"), hadUsername = qEnvironmentVariableIsSet("USERNAME");
    struct Case {
        std::optional<const char*> user, username;
        const char* expected;
    };
    const Case cases[] = {
        {"  ali \n", "reza", "ali"},
        {std::nullopt, " reza ", "reza"},
        {std::nullopt, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        if (c.user)
            qputenv("USER", *c.user);
        else
            qunsetenv("USER");
        if (c.username)
            qputenv("USERNAME", *c.username);
        else
            qunsetenv("USERNAME");
        EXPECT_EQ(PgRoles::osUserName(), QString::fromUtf8(c.expected));
    }
    if (hadUser) qputenv("USER", user); else qunsetenv("USER");
    if (hadUsername) qputenv("USERNAME", username); else qunsetenv("USERNAME");
}

TEST_F(PgRolesTest, ANameOrPasswordRefusedBeforehandSendsNothing) {
    PgForwarder link(server().port());
    PgSettings through = admin();
    through.port = link.port();
    struct Case {
        const char* name;
        QString user;
        QString password;
        QString text;
    };
    const Case cases[] = {
        {"digit first", QStringLiteral("1abc"), QStringLiteral("pw"), PgRoles::badUserNameText()},
        {"dash", QStringLiteral("ab-c"), QStringLiteral("pw"), PgRoles::badUserNameText()},
        {"64 characters", QString(64, u'a'), QStringLiteral("pw"), PgRoles::badUserNameText()},
        {"quote", QStringLiteral("a\"b"), QStringLiteral("pw"), PgRoles::badUserNameText()},
        {"empty name", QString(), QStringLiteral("pw"), PgRoles::badUserNameText()},
        {"empty password", QStringLiteral("ok_name"), QString(), PgRoles::noPasswordText()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString db = PgSettings::pgDatabaseFor(kRolesPhone);
        EXPECT_EQ(userTextOf(failureOf(PgRoles::createAppUser(through, db, db, c.password, kRolesPhone, c.user))), c.text);
    }
    EXPECT_EQ(link.connections(), 0) << "nothing reached the server";
    // 63 characters is the longest name taken.
    EXPECT_EQ(userTextOf(failureOf(PgRoles::createAppUser(through, QStringLiteral("x"), QStringLiteral("x"),
                                                          QStringLiteral("pw"), kRolesPhone, QString(63, u'a')))),
              QString())
        << "refused, if at all, by the server";
}

TEST_F(PgRolesTest, APhonesRoleLogsInWithAnAwkwardPasswordThatNoLogHolds) {
    const QString source = server().createDatabase();
    const QString target = PgSettings::pgDatabaseFor(kRolesPhone) + QStringLiteral("_") + source;
    const QString user = QStringLiteral("TovinelAcc_r") + source;
    const QString password = QStringLiteral("it's a \\secret\\ پسورد");
    // The phone's books in the shared database, to be copied.
    server().execAdmin(source,
                       "CREATE TABLE tovinel_rows (phone text NOT NULL, section text NOT NULL, key text NOT NULL, "
                       "year integer NOT NULL DEFAULT 0, rid text NOT NULL DEFAULT '', pos double precision NOT "
                       "NULL DEFAULT 0, value jsonb NOT NULL, updated_at timestamptz NOT NULL DEFAULT now(), "
                       "PRIMARY KEY (phone, section, key, year, rid));"
                       "INSERT INTO tovinel_rows (phone, section, key, value) VALUES ('+98 912 123-4567', "
                       "'MainDB', 'k', '1'), ('+98 912 123-4567', '__meta', 'encryption', '{}'), ('other', "
                       "'MainDB', 'k', '2')");
    server().execAdmin(QStringLiteral("postgres"), "ALTER ROLE postgres SET log_statement = 'all'");
    QStringList ours;
    const DevLog::Sink previous = DevLog::installSink([&](const QString& line) { ours.push_back(line); });
    const std::exception_ptr failure =
        failureOf(PgRoles::createAppUser(admin(), source, target, password, kRolesPhone, user));
    DevLog::installSink(previous);
    server().execAdmin(QStringLiteral("postgres"), "ALTER ROLE postgres RESET log_statement");
    ASSERT_FALSE(failure);
    EXPECT_TRUE(await(PgRoles::roleExists(admin(), user)));
    EXPECT_FALSE(await(PgRoles::roleExists(admin(), user + QStringLiteral("x"))));

    PgSettings phoneLogin = admin(target);
    phoneLogin.user = user;
    phoneLogin.password = password;
    EXPECT_FALSE(await(PgRoles::test(phoneLogin)).isEmpty());
    auto conn = await(PgConnection::open(PgConnectOptions::of(phoneLogin, target)));
    const PgResult rows = await(conn->exec(QStringLiteral("SELECT section, value::text FROM tovinel_rows ORDER BY section")));
    ASSERT_EQ(rows.rows(), 2) << "the phone's rows, the record included, and no other phone's";
    EXPECT_EQ(rows.text(0, 0), "MainDB");
    EXPECT_EQ(rows.text(1, 0), "__meta");
    const PgResult owner = await(conn->exec(QStringLiteral(
        "SELECT count(*) FROM pg_tables WHERE tablename LIKE 'tovinel\\_%' AND tableowner = current_user")));
    EXPECT_EQ(owner.toInt(0, 0), 2);
    conn->close();

    const QByteArray log = serverLog();
    EXPECT_TRUE(log.contains("ROLE")) << "the statements were logged";
    EXPECT_FALSE(log.contains("secret"));
    EXPECT_FALSE(ours.join(u'\n').contains(QStringLiteral("secret")));

    // Again with another password: the same role and database, nothing copied
    // twice, the old password refused.
    server().execAdmin(target, "DELETE FROM tovinel_rows WHERE section = '__meta'");
    ASSERT_FALSE(failureOf(PgRoles::createAppUser(admin(), source, target, QStringLiteral("new one"), kRolesPhone, user)));
    phoneLogin.password = QStringLiteral("new one");
    auto again = await(PgConnection::open(PgConnectOptions::of(phoneLogin, target)));
    EXPECT_EQ(await(again->exec(QStringLiteral("SELECT count(*) FROM tovinel_rows"))).toInt(0, 0), 1)
        << "a target holding a row of the phone gets nothing";
    again->close();
    phoneLogin.password = password;
    EXPECT_TRUE(failureOf(PgRoles::test(phoneLogin)));
}

TEST_F(PgRolesTest, TheServerTestReadsTheVersionWhateverTheLoginsDatabase) {
    const PgSettings missing = admin(QStringLiteral("no_such_database"));
    EXPECT_TRUE(await(PgRoles::test(missing)).startsWith(QStringLiteral("15")));
    PgSettings wrong = missing;
    wrong.password = QStringLiteral("wrong");
    const std::exception_ptr failure = failureOf(PgRoles::test(wrong));
    try {
        std::rethrow_exception(failure);
    } catch (const PgServerError& e) {
        EXPECT_EQ(e.sqlState(), "28P01");
    } catch (...) {
        ADD_FAILURE() << "a refused login is the server's refusal";
    }
}
