// A distant server is trusted by the fingerprint of its certificate, not by
// a certificate authority. Every connection to a pinned server goes through a
// relay on this computer's loopback address: the PostgreSQL client connects
// to it without TLS, and for each connection the relay opens its own TLS
// connection to the server, accepts it only when the certificate has the
// confirmed fingerprint, and then copies bytes both ways. The relay listens
// on 127.0.0.1 only; any local process may use it, but still needs a login.
#pragma once

#include "storage/StorageErrors.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <qcoro/qcorotask.h>

class QSslSocket;
class QTcpServer;

// The server presented a certificate other than the confirmed one.
class PgCertMismatch : public UserFailure {
  public:
    PgCertMismatch();
};

namespace PgTls {
// The PostgreSQL SSLRequest: length 8, code 80877103.
const QByteArray& sslRequest();
// "AB:CD:…": the SHA-256 of the certificate's DER bytes, 32 pairs.
QString formatFingerprint(const QByteArray& der);
// Only the hexadecimal digits, in upper case.
QString normalizeFingerprint(const QString& text);

// Given a certificate's DER bytes: accept it or not.
using CertCheck = std::function<bool(const QByteArray& der)>;
// A TLS connection to the server over the PostgreSQL SSLRequest exchange,
// trusting no authority: `check` alone decides. Fails with PgClientError
// "Server does not support SSL" when the server does not answer "S" alone,
// ServerOutOfReach for a network failure or a time limit.
QCoro::Task<std::unique_ptr<QSslSocket>> secure(QString host, int port, CertCheck check);
// The displayed fingerprint of the server's certificate.
QCoro::Task<QString> fetchPgFingerprint(QString host, int port);
// The time limit of each step (tests shorten it).
inline int stepLimitMs = 5000;
} // namespace PgTls

class PgPinnedRelay final : public QObject {
  public:
    // The relay for the server and fingerprint, made and listening on first
    // use, then shared. Throws when the loopback address cannot be listened
    // on; such a relay is forgotten, so the next call tries again.
    static std::shared_ptr<PgPinnedRelay> to(const QString& host, int port, const QString& certSha256);
    int localPort() const;
    // The failure of the last unsuccessful TLS attempt since the last
    // successful one; a mismatch is kept until a certificate fits again.
    std::exception_ptr lastFailure() const { return m_lastFailure; }

    // Makes the next listen fail (tests).
    static inline bool failNextListen = false;

    PgPinnedRelay(QString host, int port, QString certSha256);
    ~PgPinnedRelay() override;

  private:
    void accept();
    QCoro::Task<void> serve(QPointer<QObject> local);

    QString m_host;
    int m_port;
    QString m_expected;
    QTcpServer* m_server;
    std::exception_ptr m_lastFailure;
};
