// Finding PostgreSQL servers: the one-byte answer to the SSLRequest against
// loopback listeners, the private addresses of injected interface lists, and
// the order, batching and reports of a scan with a recording prober. Nothing
// but 127.0.0.1 is ever contacted.
#include "server/PgDiscovery.h"

#include "support/Await.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>
#include <memory>

namespace {

// A listener on 127.0.0.1 that reads the SSLRequest and then answers with set
// bytes, closes without a word, or keeps silent.
class SslAnswerer : public QObject {
  public:
    enum class Then { Answer, Close, Silence };
    explicit SslAnswerer(QByteArray answer, Then then = Then::Answer) : m_answer(std::move(answer)), m_then(then) {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                    m_received += socket->readAll();
                    if (m_received.size() < 8) return;
                    if (m_then == Then::Answer) socket->write(m_answer);
                    if (m_then == Then::Close) socket->disconnectFromHost();
                });
            }
        });
    }
    int port() const { return m_server.serverPort(); }
    const QByteArray& received() const { return m_received; }

  private:
    QTcpServer m_server;
    QByteArray m_answer;
    Then m_then;
    QByteArray m_received;
};

int closedPort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const int port = server.serverPort();
    server.close();
    return port;
}

TEST(PgDiscoveryTest, SslRequestIsTheProtocolsEightBytes) {
    EXPECT_EQ(_sslRequest().toHex(), QByteArray("0000000804d2162f"));
}

TEST(PgDiscoveryTest, ProbeReadsTheOneByteAnswer) {
    struct Case {
        const char* name;
        QByteArray answer;
        SslAnswerer::Then then;
        std::optional<bool> ssl; // nullopt: nothing found
    };
    const Case cases[] = {
        {"S speaks TLS", "S", SslAnswerer::Then::Answer, true},
        {"N is plain", "N", SslAnswerer::Then::Answer, false},
        {"two bytes", "SN", SslAnswerer::Then::Answer, std::nullopt},
        {"a greeting", "220 smtp ready\r\n", SslAnswerer::Then::Answer, std::nullopt},
        {"another byte", "E", SslAnswerer::Then::Answer, std::nullopt},
        {"closed without data", "", SslAnswerer::Then::Close, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SslAnswerer listener(c.answer, c.then);
        const auto found = await(probePostgres(QStringLiteral("127.0.0.1"), listener.port(), true, 2000));
        EXPECT_EQ(listener.received(), _sslRequest());
        ASSERT_EQ(found.has_value(), c.ssl.has_value());
        if (!found) continue;
        EXPECT_EQ(found->ssl, *c.ssl);
        EXPECT_EQ(found->host, QStringLiteral("127.0.0.1"));
        EXPECT_EQ(found->port, listener.port());
        EXPECT_TRUE(found->local);
        EXPECT_EQ(found->toString(), QStringLiteral("127.0.0.1:%1").arg(listener.port()));
    }
}

TEST(PgDiscoveryTest, ProbeGivesNothingForSilenceOrARefusedPort) {
    SslAnswerer silent("", SslAnswerer::Then::Silence);
    EXPECT_FALSE(await(probePostgres(QStringLiteral("127.0.0.1"), silent.port(), false, 50)).has_value());
    EXPECT_EQ(silent.received(), _sslRequest());
    EXPECT_FALSE(await(probePostgres(QStringLiteral("127.0.0.1"), closedPort(), false, 400)).has_value());
}

TEST(PgDiscoveryTest, ProbeKeepsTheLocalFlagItWasGiven) {
    SslAnswerer listener("N");
    const auto found = await(probePostgres(QStringLiteral("127.0.0.1"), listener.port(), false, 2000));
    ASSERT_TRUE(found);
    EXPECT_FALSE(found->local);
}

TEST(PgDiscoveryTest, LocalIPv4KeepsPrivateAddressesInOrder) {
    struct Case {
        QString address;
        bool kept;
    };
    const Case cases[] = {
        {"10.0.0.5", true},       {"10.255.1.1", true},     {"172.15.0.1", false}, {"172.16.0.1", true},
        {"172.31.255.2", true},   {"172.32.0.1", false},    {"192.168.1.20", true}, {"192.169.1.1", false},
        {"169.254.10.10", false}, {"8.8.8.8", false},       {"127.0.0.1", false},  {"fe80::1", false},
        {"fd00::10", false},      {"11.0.0.1", false},
    };
    QList<NetworkInterfaceInfo> interfaces;
    QStringList expected;
    for (const Case& c : cases) {
        NetworkInterfaceInfo iface;
        iface.name = QStringLiteral("if-") + c.address;
        iface.addresses << InterfaceAddress::fromText(c.address);
        interfaces << iface;
        if (c.kept) expected << c.address;
    }
    QStringList kept;
    for (const InterfaceAddress& address : localIPv4(interfaces)) {
        kept << address.text;
        EXPECT_EQ(address.bytes.size(), 4);
    }
    EXPECT_EQ(kept, expected);

    // Addresses of one interface keep their order; an IPv6 one among them is skipped.
    NetworkInterfaceInfo both;
    both.addresses << InterfaceAddress::fromText(QStringLiteral("192.168.5.9"))
                   << InterfaceAddress::fromText(QStringLiteral("fd00::1"))
                   << InterfaceAddress::fromText(QStringLiteral("10.1.2.3"));
    const QList<InterfaceAddress> two = localIPv4({both});
    ASSERT_EQ(two.size(), 2);
    EXPECT_EQ(two[0].text, QStringLiteral("192.168.5.9"));
    EXPECT_EQ(two[1].ipv4(), 0x0A010203u);
}

// Records every probe and finds the servers it was told about.
struct RecordingProber {
    struct Call {
        QString host;
        int port;
        bool local;
        int limitMs;
    };
    std::shared_ptr<std::vector<Call>> calls = std::make_shared<std::vector<Call>>();
    std::shared_ptr<QList<FoundPgServer>> servers = std::make_shared<QList<FoundPgServer>>();
    // How many probes were running at once, at most.
    std::shared_ptr<int> running = std::make_shared<int>(0);
    std::shared_ptr<int> mostRunning = std::make_shared<int>(0);

    void serve(const QString& host, int port, bool ssl) { servers->append(FoundPgServer{host, port, false, ssl}); }

    PgProber prober() const {
        auto calls = this->calls;
        auto servers = this->servers;
        auto running = this->running;
        auto mostRunning = this->mostRunning;
        return [=](QString host, int port, bool local, int limitMs) -> QCoro::Task<std::optional<FoundPgServer>> {
            calls->push_back(Call{host, port, local, limitMs});
            ++*running;
            *mostRunning = std::max(*mostRunning, *running);
            // Let the other probes of a batch start before this one ends.
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
            --*running;
            for (const FoundPgServer& s : *servers) {
                if (s.host != host || s.port != port) continue;
                FoundPgServer found = s;
                found.local = local;
                co_return found;
            }
            co_return std::nullopt;
        };
    }
};

TEST(PgDiscoveryTest, WithoutInterfacesOnlyLoopbackIsProbedAndProgressIsOneOnce) {
    RecordingProber recording;
    recording.serve(QStringLiteral("127.0.0.1"), 5433, true);
    QList<FoundPgServer> reported;
    QList<double> progress;
    const QList<FoundPgServer> result =
        await(discoverPostgres([&](const FoundPgServer& s) { reported << s; }, [&](double f) { progress << f; },
                               QList<NetworkInterfaceInfo>{}, recording.prober()));
    ASSERT_EQ(recording.calls->size(), 2u);
    EXPECT_EQ((*recording.calls)[0].port, 5432);
    EXPECT_EQ((*recording.calls)[1].port, 5433);
    for (const auto& call : *recording.calls) {
        EXPECT_EQ(call.host, QStringLiteral("127.0.0.1"));
        EXPECT_TRUE(call.local);
        EXPECT_EQ(call.limitMs, 400);
    }
    EXPECT_EQ(progress, QList<double>{1.0});
    ASSERT_EQ(result.size(), 1);
    EXPECT_EQ(result, reported);
    EXPECT_EQ(result[0].toString(), QStringLiteral("127.0.0.1:5433"));
    EXPECT_TRUE(result[0].ssl);
    EXPECT_TRUE(result[0].local);
}

TEST(PgDiscoveryTest, ScanWalksTheNetworksInBatchesAndReportsEachServerOnce) {
    RecordingProber recording;
    recording.serve(QStringLiteral("127.0.0.1"), 5432, false);
    recording.serve(QStringLiteral("192.168.1.20"), 5432, false); // this computer's own address
    recording.serve(QStringLiteral("192.168.1.7"), 5433, true);
    recording.serve(QStringLiteral("192.168.1.200"), 5432, true);
    // Two interfaces in one /24: its targets are probed twice, reported once.
    const QList<NetworkInterfaceInfo> interfaces{
        [] {
            NetworkInterfaceInfo i;
            i.name = QStringLiteral("eth0");
            i.addresses << InterfaceAddress::fromText(QStringLiteral("192.168.1.20"));
            return i;
        }(),
        [] {
            NetworkInterfaceInfo i;
            i.name = QStringLiteral("wlan0");
            i.addresses << InterfaceAddress::fromText(QStringLiteral("fe80::2"))
                        << InterfaceAddress::fromText(QStringLiteral("192.168.1.30"));
            return i;
        }()};
    QList<FoundPgServer> reported;
    QList<double> progress;
    const QList<FoundPgServer> result =
        await(discoverPostgres([&](const FoundPgServer& s) { reported << s; }, [&](double f) { progress << f; },
                               interfaces, recording.prober()));

    const auto& calls = *recording.calls;
    ASSERT_EQ(calls.size(), 2u + 2u * 508u);
    // Target order: address, last byte, port.
    EXPECT_EQ(calls[2].host, QStringLiteral("192.168.1.1"));
    EXPECT_EQ(calls[2].port, 5432);
    EXPECT_EQ(calls[3].host, QStringLiteral("192.168.1.1"));
    EXPECT_EQ(calls[3].port, 5433);
    EXPECT_EQ(calls[4].host, QStringLiteral("192.168.1.2"));
    EXPECT_EQ(calls[2 + 507].host, QStringLiteral("192.168.1.254"));
    EXPECT_EQ(calls[2 + 508].host, QStringLiteral("192.168.1.1"));
    // Own addresses of either interface are local, others not.
    for (const auto& call : calls) {
        const bool own = call.host == u"127.0.0.1" || call.host == u"192.168.1.20" || call.host == u"192.168.1.30";
        EXPECT_EQ(call.local, own) << call.host.toStdString();
        EXPECT_EQ(call.limitMs, 400);
    }
    EXPECT_LE(*recording.mostRunning, kPgDiscoveryBatch);
    EXPECT_EQ(*recording.mostRunning, kPgDiscoveryBatch);

    QStringList keys;
    for (const FoundPgServer& s : result) keys << s.toString();
    EXPECT_EQ(keys, (QStringList{QStringLiteral("127.0.0.1:5432"), QStringLiteral("192.168.1.7:5433"),
                                 QStringLiteral("192.168.1.20:5432"), QStringLiteral("192.168.1.200:5432")}));
    EXPECT_EQ(reported, result);
    EXPECT_TRUE(result[2].local);
    EXPECT_FALSE(result[1].local);
    EXPECT_TRUE(result[1].ssl);

    // 1016 targets: 16 batches (the last one short), then the closing 1.0.
    ASSERT_EQ(progress.size(), 17);
    EXPECT_DOUBLE_EQ(progress[0], 64.0 / 1016.0);
    for (qsizetype i = 1; i < progress.size(); ++i) EXPECT_GE(progress[i], progress[i - 1]);
    EXPECT_DOUBLE_EQ(progress[15], 1.0);
    EXPECT_DOUBLE_EQ(progress[16], 1.0);
}

} // namespace
