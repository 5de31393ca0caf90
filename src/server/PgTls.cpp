#include "server/PgTls.h"

#include "container/Completion.h"
#include "server/PgErrors.h"
#include "storage/ServerBackends.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QHostAddress>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>
#include <QtEndian>

namespace {

enum class Woke { ready, closed, failed, timeout };

// Waits for the socket's signal, its end, its failure or the limit.
template <typename Signal> QCoro::Task<Woke> waitFor(QSslSocket* socket, Signal signal, int limitMs) {
    auto done = std::make_shared<Completion>();
    auto why = std::make_shared<Woke>(Woke::timeout);
    QObject context;
    auto woken = std::make_shared<bool>(false);
    const auto wake = [done, why, woken](Woke w) {
        if (*woken) return;
        *woken = true;
        *why = w;
        // Resumed after the socket's signal has returned: the waiting code
        // may abort or delete the socket.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [done] { done->finish(); }, Qt::QueuedConnection);
    };
    QObject::connect(socket, signal, &context, [wake] { wake(Woke::ready); });
    QObject::connect(socket, &QAbstractSocket::disconnected, &context, [wake] { wake(Woke::closed); });
    QObject::connect(socket, &QAbstractSocket::errorOccurred, &context, [wake](QAbstractSocket::SocketError e) {
        wake(e == QAbstractSocket::RemoteHostClosedError ? Woke::closed : Woke::failed);
    });
    QTimer::singleShot(limitMs, &context, [wake] { wake(Woke::timeout); });
    co_await Completion::wait(done);
    co_return *why;
}

[[noreturn]] void fail(QAbstractSocket& socket, Woke why, const char* step) {
    const std::string text = std::string(step) + ": " + socket.errorString().toStdString();
    socket.abort();
    if (why == Woke::timeout) throw ServerOutOfReach(ServerOutOfReach::Why::timeout, std::string(step) + " timed out");
    throw ServerOutOfReach(ServerOutOfReach::Why::socket, text);
}

const QString kNoSsl = QStringLiteral("Server does not support SSL");

// The server's messages up to the end of the authentication. The server sees
// TLS and offers SCRAM with channel binding, which the client, speaking
// plainly to the relay, must refuse; the offer is taken out, so the client
// uses plain SCRAM, saying it does not bind. The relay has checked the
// certificate itself, which is what the binding would prove.
class SaslOfferFilter {
  public:
    QByteArray feed(const QByteArray& in) {
        if (m_through) return in;
        m_pending += in;
        QByteArray out;
        while (!m_through && m_pending.size() >= 5) {
            const quint32 length = qFromBigEndian<quint32>(m_pending.constData() + 1);
            if (length < 4) {
                m_through = true; // not the protocol we know: left alone
                break;
            }
            if (static_cast<quint32>(m_pending.size()) < length + 1) break;
            QByteArray message = m_pending.left(static_cast<qsizetype>(length) + 1);
            m_pending.remove(0, static_cast<qsizetype>(length) + 1);
            if (message[0] == 'R' && length >= 8) {
                const quint32 code = qFromBigEndian<quint32>(message.constData() + 5);
                if (code == 10) message = withoutBinding(message);
                if (code == 0) m_through = true;
            } else if (message[0] == 'E') {
                m_through = true;
            }
            out += message;
        }
        if (m_through) out += std::exchange(m_pending, {});
        return out;
    }

  private:
    static QByteArray withoutBinding(const QByteArray& message) {
        QByteArray names;
        qsizetype at = 9;
        while (at < message.size() && message[at] != '\0') {
            const qsizetype end = message.indexOf('\0', at);
            if (end < 0) return message;
            const QByteArray name = message.mid(at, end - at);
            if (name != "SCRAM-SHA-256-PLUS") names += name + '\0';
            at = end + 1;
        }
        names += '\0';
        QByteArray out(1, 'R');
        out += QByteArray(4, '\0');
        qToBigEndian<quint32>(static_cast<quint32>(4 + 4 + names.size()), out.data() + 1);
        out += message.mid(5, 4);
        out += names;
        return out;
    }

    QByteArray m_pending;
    bool m_through = false;
};

} // namespace

PgCertMismatch::PgCertMismatch()
    : UserFailure(QStringLiteral(
                      "گواهی امنیتی سرور با گواهی تأییدشده یکی نیست، پس اتصال برقرار نشد. ممکن است گواهی سرور عوض "
                      "شده باشد، یا کسی میان این دستگاه و سرور خود را جای سرور جا بزند. اثرانگشت گواهی را با پنل "
                      "سرور مقایسه کنید و اگر یکی بود، در «سرور PostgreSQL» دوباره تأییدش کنید."),
                  QStringLiteral("the server's certificate is not the confirmed one")) {}

const QByteArray& PgTls::sslRequest() {
    static const QByteArray request = QByteArray::fromHex("0000000804d2162f");
    return request;
}

QString PgTls::formatFingerprint(const QByteArray& der) {
    const QByteArray digest = QCryptographicHash::hash(der, QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toHex(':').toUpper());
}

QString PgTls::normalizeFingerprint(const QString& text) {
    QString out;
    for (QChar c : text)
        if ((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')) out += c.toUpper();
    return out;
}

QCoro::Task<std::unique_ptr<QSslSocket>> PgTls::secure(QString host, int port, CertCheck check) {
    auto socket = std::make_unique<QSslSocket>();
    // No authority is trusted: every certificate goes to the check.
    QSslConfiguration config = socket->sslConfiguration();
    config.setCaCertificates({});
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    socket->setSslConfiguration(config);
    socket->connectToHost(host, static_cast<quint16>(port));
    Woke woke = co_await waitFor(socket.get(), &QAbstractSocket::connected, stepLimitMs);
    if (woke != Woke::ready) fail(*socket, woke, "connecting");

    socket->write(sslRequest());
    woke = co_await waitFor(socket.get(), &QIODevice::readyRead, stepLimitMs);
    if (woke == Woke::failed || woke == Woke::timeout) fail(*socket, woke, "waiting for the SSL answer");
    // The first piece of data decides: exactly "S", or no TLS.
    const QByteArray answer = socket->readAll();
    if (woke != Woke::ready || answer != "S") {
        socket->abort();
        throw PgClientError(kNoSsl);
    }

    bool refused = false;
    QObject context;
    QSslSocket* raw = socket.get();
    QObject::connect(raw, &QSslSocket::sslErrors, &context, [raw, &check, &refused](const QList<QSslError>&) {
        if (check(raw->peerCertificate().toDer()))
            raw->ignoreSslErrors();
        else
            refused = true;
    });
    socket->startClientEncryption();
    woke = co_await waitFor(socket.get(), &QSslSocket::encrypted, stepLimitMs);
    if (woke != Woke::ready) {
        socket->abort();
        if (woke == Woke::timeout)
            throw ServerOutOfReach(ServerOutOfReach::Why::timeout, "the TLS handshake timed out");
        throw ServerOutOfReach(ServerOutOfReach::Why::tls, refused ? "the certificate was refused"
                                                                   : "the TLS handshake failed");
    }
    // Checked again on the certificate the session really holds.
    if (!check(socket->peerCertificate().toDer())) {
        socket->abort();
        throw ServerOutOfReach(ServerOutOfReach::Why::tls, "the certificate was refused");
    }
    co_return socket;
}

QCoro::Task<QString> PgTls::fetchPgFingerprint(QString host, int port) {
    QString seen;
    CertCheck record = [&seen](const QByteArray& der) {
        if (!der.isEmpty()) seen = formatFingerprint(der);
        return true;
    };
    std::unique_ptr<QSslSocket> socket = co_await secure(host, port, record);
    socket->abort();
    if (seen.isEmpty()) throw PgClientError(QStringLiteral("the server presented no certificate"));
    co_return seen;
}

// --- The relay --------------------------------------------------------------------

PgPinnedRelay::PgPinnedRelay(QString host, int port, QString certSha256)
    : m_host(std::move(host)), m_port(port), m_expected(PgTls::normalizeFingerprint(certSha256)),
      m_server(new QTcpServer(this)) {
    QObject::connect(m_server, &QTcpServer::newConnection, this, [this] { accept(); });
}

PgPinnedRelay::~PgPinnedRelay() = default;

std::shared_ptr<PgPinnedRelay> PgPinnedRelay::to(const QString& host, int port, const QString& certSha256) {
    static std::map<QString, std::shared_ptr<PgPinnedRelay>> relays;
    const QString key =
        host + QLatin1Char(':') + QString::number(port) + QLatin1Char('|') + PgTls::normalizeFingerprint(certSha256);
    if (const auto found = relays.find(key); found != relays.end()) return found->second;
    auto relay = std::make_shared<PgPinnedRelay>(host, port, certSha256);
    // Loopback only: nothing outside this computer reaches the relay.
    const bool failing = std::exchange(failNextListen, false);
    if (failing || !relay->m_server->listen(QHostAddress::LocalHost, 0))
        // Not kept: the next connection tries again.
        throw PgClientError(QStringLiteral("the local relay to the server could not listen: ") +
                            (failing ? QStringLiteral("refused") : relay->m_server->errorString()));
    relays[key] = relay;
    return relay;
}

int PgPinnedRelay::localPort() const { return m_server->serverPort(); }

void PgPinnedRelay::accept() {
    while (m_server->hasPendingConnections()) {
        QTcpSocket* local = m_server->nextPendingConnection();
        QCoro::Task<void> serving = serve(local);
    }
}

QCoro::Task<void> PgPinnedRelay::serve(QPointer<QObject> localObject) {
    QPointer<QTcpSocket> local = qobject_cast<QTcpSocket*>(localObject.data());
    if (!local) co_return;
    // Whatever the client sends early waits for the server side.
    auto early = std::make_shared<QByteArray>();
    auto buffering = std::make_unique<QObject>();
    QObject::connect(local, &QIODevice::readyRead, buffering.get(), [local, early] { *early += local->readAll(); });

    const QString expected = m_expected;
    PgTls::CertCheck check = [this, expected](const QByteArray& der) {
        const bool fits = PgTls::normalizeFingerprint(PgTls::formatFingerprint(der)) == expected;
        if (!fits) m_lastFailure = std::make_exception_ptr(PgCertMismatch());
        return fits;
    };
    std::unique_ptr<QSslSocket> remote;
    std::exception_ptr failure;
    try {
        remote = co_await PgTls::secure(m_host, m_port, check);
    } catch (...) {
        failure = std::current_exception();
    }
    buffering.reset();
    if (failure) {
        // A mismatch recorded by the check outlives the failed handshake.
        if (!m_lastFailure) m_lastFailure = failure;
        if (local) {
            local->abort();
            local->deleteLater();
        }
        co_return;
    }
    m_lastFailure = nullptr;
    if (!local) co_return;
    QSslSocket* server = remote.release();
    server->setParent(local); // the pair ends together
    auto filter = std::make_shared<SaslOfferFilter>();
    *early += local->readAll();
    if (!early->isEmpty()) server->write(*early);
    if (server->bytesAvailable() > 0) local->write(filter->feed(server->readAll()));
    QObject::connect(local, &QIODevice::readyRead, server, [local, server] { server->write(local->readAll()); });
    QObject::connect(server, &QIODevice::readyRead, local,
                     [local, server, filter] { local->write(filter->feed(server->readAll())); });
    QObject::connect(local, &QAbstractSocket::disconnected, server, [server] { server->disconnectFromHost(); });
    QObject::connect(server, &QAbstractSocket::disconnected, local, [local] { local->disconnectFromHost(); });
    QObject::connect(local, &QAbstractSocket::errorOccurred, server, [server](QAbstractSocket::SocketError e) {
        if (e != QAbstractSocket::RemoteHostClosedError) server->abort();
    });
    QObject::connect(server, &QAbstractSocket::errorOccurred, local, [local](QAbstractSocket::SocketError e) {
        if (e != QAbstractSocket::RemoteHostClosedError) local->abort();
    });
    QObject::connect(local, &QAbstractSocket::disconnected, local, &QObject::deleteLater);
    if (local->state() != QAbstractSocket::ConnectedState) {
        server->abort();
        local->deleteLater();
    }
}
