// Pinned certificates: the SSLRequest exchange, the fingerprint's forms, and
// the loopback relay in front of a real TLS server.
#include "server/PgBackend.h"
#include "server/PgErrors.h"
#include "server/PgTls.h"
#include "support/PgServerFixture.h"

#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

namespace {

std::string textOf(std::exception_ptr failure) {
    try {
        if (failure) std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

// A listener that answers the SSLRequest with fixed bytes, or closes.
class Answering {
  public:
    explicit Answering(QByteArray answer) : m_answer(std::move(answer)) {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
            QTcpSocket* s = server.nextPendingConnection();
            QObject::connect(s, &QIODevice::readyRead, s, [this, s] {
                s->readAll();
                if (m_answer.isEmpty())
                    s->disconnectFromHost();
                else
                    s->write(m_answer);
            });
        });
    }
    int port() const { return server.serverPort(); }
    QTcpServer server;

  private:
    QByteArray m_answer;
};

class PgTlsTest : public PgServerFixture {
  protected:
    void SetUp() override {
        server().enableTls();
        PgServerFixture::SetUp();
    }
    // Closed connections hand their socket watchers to the event loop.
    void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    PgSettings pinned(const QString& fingerprint) const {
        PgSettings s = server().settings(database);
        s.ssl = true;
        s.certSha256 = fingerprint;
        return s;
    }
    QString fingerprint() const {
        return await(PgTls::fetchPgFingerprint(QStringLiteral("127.0.0.1"), server().port()));
    }
    // Whether a connection with the settings works, and over TLS.
    bool overTls(const PgSettings& s) const {
        auto c = await(PgConnection::open(PgConnectOptions::of(s, database)));
        const PgResult r = await(c->exec(QStringLiteral("SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()")));
        return r.rows() == 1 && r.toBool(0, 0);
    }
};

} // namespace

TEST(PgTls, FingerprintsCompareInOneFormWhateverTheyWereTypedIn) {
    EXPECT_EQ(PgTls::sslRequest(), QByteArray::fromHex("0000000804D2162F"));
    const QString shown = PgTls::formatFingerprint(QByteArray("certificate"));
    EXPECT_EQ(shown.size(), 95);
    EXPECT_EQ(shown, shown.toUpper());
    EXPECT_EQ(shown.count(u':'), 31);
    const std::pair<QString, QString> cases[] = {
        {shown, QString(shown).remove(u':')},
        {shown.toLower().replace(u':', u' '), QString(shown).remove(u':')},
        {QStringLiteral("ab-cd ef\n01"), QStringLiteral("ABCDEF01")},
        {QStringLiteral("xyz:g"), QString()},
    };
    for (const auto& [typed, normal] : cases)
        EXPECT_EQ(PgTls::normalizeFingerprint(typed), normal) << typed.toStdString();
}

TEST_F(PgTlsTest, AServerThatDoesNotAnswerSAloneDoesNotSupportSsl) {
    struct Case {
        const char* name;
        QByteArray answer;
    };
    const Case cases[] = {{"no", "N"}, {"two bytes", "SS"}, {"closed without an answer", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Answering listener(c.answer);
        const std::exception_ptr direct = failureOf(
            PgTls::secure(QStringLiteral("127.0.0.1"), listener.port(), [](const QByteArray&) { return true; }));
        EXPECT_TRUE(is<PgClientError>(direct));
        EXPECT_EQ(textOf(direct), "Server does not support SSL");
        // Through a relay, the client hears the same reason.
        PgSettings s = pinned(QStringLiteral("00"));
        s.port = listener.port();
        const std::exception_ptr relayed = failureOf(PgConnection::open(PgConnectOptions::of(s, database)));
        EXPECT_EQ(textOf(relayed), "Server does not support SSL");
    }
}

TEST_F(PgTlsTest, APinnedServerIsReachedOnlyWithItsConfirmedCertificate) {
    const QString shown = fingerprint();
    ASSERT_EQ(shown.size(), 95);
    // Confirmed in lower case with blanks: the same fingerprint.
    const PgSettings confirmed = pinned(shown.toLower().replace(u':', u' '));
    EXPECT_TRUE(overTls(confirmed));
    // Two connections at once share one relay.
    auto first = PgConnection::open(PgConnectOptions::of(confirmed, database));
    auto second = PgConnection::open(PgConnectOptions::of(confirmed, database));
    auto a = await(std::move(first));
    auto b = await(std::move(second));
    EXPECT_EQ(await(a->exec(QStringLiteral("SELECT 1"))).toInt(0, 0), 1);
    EXPECT_EQ(await(b->exec(QStringLiteral("SELECT 2"))).toInt(0, 0), 2);
    EXPECT_EQ(PgConnectOptions::of(confirmed, database).relay,
              PgConnectOptions::of(pinned(shown), database).relay);
    // A whole backend works through it too, its listening connection included.
    auto books = await(PgBackend::connect(confirmed, QStringLiteral("+98912"),
                                          [](Json) -> QCoro::Task<std::optional<BooksCipher>> { co_return std::nullopt; }));
    await(books->writeSlices(QStringLiteral("MainDB"), {SliceChange{{QStringLiteral("k"), 0}, Json(1), nullptr}}));
    await(books->close());

    // The server's certificate is replaced: refused, again and again, until
    // the new one is confirmed.
    a.reset();
    b.reset();
    server().replaceCertificate();
    for (int attempt = 0; attempt < 2; ++attempt)
        EXPECT_TRUE(is<PgCertMismatch>(failureOf(PgConnection::open(PgConnectOptions::of(confirmed, database)))));
    const QString renewed = fingerprint();
    EXPECT_NE(renewed, shown);
    EXPECT_TRUE(overTls(pinned(renewed)));
    EXPECT_TRUE(is<PgCertMismatch>(failureOf(PgConnection::open(PgConnectOptions::of(confirmed, database)))));
}

TEST_F(PgTlsTest, ARelayThatCouldNotListenIsTriedAgainNextTime) {
    // A server and fingerprint no relay was made for yet.
    PgSettings s = pinned(fingerprint());
    s.host = QStringLiteral("localhost");
    PgPinnedRelay::failNextListen = true;
    EXPECT_THROW(PgConnectOptions::of(s, database), PgClientError);
    EXPECT_TRUE(overTls(s));
}
