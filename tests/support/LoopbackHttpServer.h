// A small HTTP/1.1 server on 127.0.0.1 for the tests of network clients:
// it records each request and gives the answer it was told to, or none at
// all. In TLS mode it speaks https with a certificate made for the run, which
// trustLoopbackCertificate() adds to Qt's default TLS configuration.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

struct RecordedRequest {
    QByteArray method;
    QByteArray path;
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
};

// A certificate and key for CN and address 127.0.0.1, made once per run with
// openssl's command (as the PostgreSQL test server makes its own).
struct LoopbackCertificate {
    QSslCertificate certificate;
    QSslKey key;

    static const LoopbackCertificate& shared() {
        static const LoopbackCertificate made = make();
        return made;
    }

  private:
    static LoopbackCertificate make() {
        QTemporaryDir dir;
        const QString key = dir.filePath(QStringLiteral("server.key"));
        const QString crt = dir.filePath(QStringLiteral("server.crt"));
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                       QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                       QStringLiteral("-keyout"), key, QStringLiteral("-out"), crt, QStringLiteral("-days"),
                       QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                       QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")});
        if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0)
            throw std::runtime_error("openssl could not make the loopback certificate");
        QFile keyFile(key), crtFile(crt);
        if (!keyFile.open(QIODevice::ReadOnly) || !crtFile.open(QIODevice::ReadOnly))
            throw std::runtime_error("the loopback certificate cannot be read");
        LoopbackCertificate out;
        out.key = QSslKey(keyFile.readAll(), QSsl::Ec, QSsl::Pem);
        out.certificate = QSslCertificate(crtFile.readAll(), QSsl::Pem);
        if (out.key.isNull() || out.certificate.isNull())
            throw std::runtime_error("the loopback certificate did not load");
        return out;
    }
};

// Makes every TLS client of the process trust the loopback certificate.
inline void trustLoopbackCertificate() {
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    const QSslCertificate& certificate = LoopbackCertificate::shared().certificate;
    if (config.caCertificates().contains(certificate)) return;
    config.addCaCertificate(certificate);
    QSslConfiguration::setDefaultConfiguration(config);
}

class LoopbackHttpServer : public QObject {
  public:
    enum class Mode { Plain, Tls };

    explicit LoopbackHttpServer(Mode mode = Mode::Plain) : m_tls(mode == Mode::Tls) {
        if (m_tls) {
            auto* server = new QSslServer(this);
            QSslConfiguration config = QSslConfiguration::defaultConfiguration();
            config.setLocalCertificate(LoopbackCertificate::shared().certificate);
            config.setPrivateKey(LoopbackCertificate::shared().key);
            config.setPeerVerifyMode(QSslSocket::VerifyNone);
            server->setSslConfiguration(config);
            m_listener = server;
        } else {
            m_listener = &m_server;
        }
        m_listener->listen(QHostAddress::LocalHost, 0);
        auto accept = [this] {
            while (QTcpSocket* socket = m_listener->nextPendingConnection()) {
                socket->setParent(this);
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onData(socket); });
            }
        };
        // A TLS connection is handed over once its handshake is done.
        if (m_tls) QObject::connect(m_listener, &QTcpServer::pendingConnectionAvailable, this, accept);
        else QObject::connect(m_listener, &QTcpServer::newConnection, this, accept);
    }

    bool listening() const { return m_listener->isListening(); }
    quint16 port() const { return m_listener->serverPort(); }
    QString url(const QString& path = {}) const {
        return (m_tls ? QStringLiteral("https://127.0.0.1:%1") : QStringLiteral("http://127.0.0.1:%1")).arg(port()) +
               path;
    }

    // Answers by request: the exact bytes to send (then the connection
    // closes), or an empty array for silence. Replaces answer() while set.
    using Handler = std::function<QByteArray(const RecordedRequest&)>;
    void handle(Handler handler) { m_handler = std::move(handler); }
    // An answer's bytes as answer() builds them.
    static QByteArray response(int status, const QByteArray& body, const QByteArray& extraHeaders = {},
                               const QByteArray& contentType = "application/json") {
        return QByteArrayLiteral("HTTP/1.1 ") + QByteArray::number(status) + QByteArrayLiteral(" Status\r\n") +
               QByteArrayLiteral("content-type: ") + contentType + QByteArrayLiteral("\r\ncontent-length: ") +
               QByteArray::number(body.size()) + QByteArrayLiteral("\r\nconnection: close\r\n") + extraHeaders +
               QByteArrayLiteral("\r\n") + body;
    }

    // The next answers: a status with a body, exact bytes, or silence (the
    // connection stays open and nothing comes).
    void answer(int status, const QByteArray& body, const QByteArray& extraHeaders = {}) {
        m_mute = false;
        m_raw = QByteArrayLiteral("HTTP/1.1 ") + QByteArray::number(status) +
                QByteArrayLiteral(" Status\r\n") +
                QByteArrayLiteral("content-type: application/json\r\ncontent-length: ") +
                QByteArray::number(body.size()) + QByteArrayLiteral("\r\nconnection: close\r\n") +
                extraHeaders + QByteArrayLiteral("\r\n") + body;
    }
    void answerRaw(const QByteArray& bytes) {
        m_mute = false;
        m_raw = bytes;
    }
    void stayMute() { m_mute = true; }

    const std::vector<RecordedRequest>& requests() const { return m_requests; }

  private:
    void onData(QTcpSocket* socket) {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0) return;
        RecordedRequest request;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
        }
        const qsizetype length = request.headers.value("content-length", "0").toLongLong();
        if (buffer.size() < headerEnd + 4 + length) return;
        request.body = buffer.mid(headerEnd + 4, length);
        m_buffers.remove(socket);
        m_requests.push_back(request);
        const QByteArray raw = m_handler ? m_handler(request) : (m_mute ? QByteArray() : m_raw);
        if (raw.isEmpty()) return;
        socket->write(raw);
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [socket] {
            if (socket->bytesToWrite() == 0) socket->disconnectFromHost();
        });
    }

    QTcpServer m_server;
    QTcpServer* m_listener = nullptr;
    bool m_tls = false;
    Handler m_handler;
    QMap<QTcpSocket*, QByteArray> m_buffers;
    std::vector<RecordedRequest> m_requests;
    QByteArray m_raw;
    bool m_mute = false;
};
