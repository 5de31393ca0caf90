// A small HTTP/1.1 server on 127.0.0.1 for the tests of network clients:
// it records each request and gives the answer it was told to, or none at
// all.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <vector>

struct RecordedRequest {
    QByteArray method;
    QByteArray path;
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
};

class LoopbackHttpServer : public QObject {
  public:
    LoopbackHttpServer() {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onData(socket); });
            }
        });
    }

    bool listening() const { return m_server.isListening(); }
    quint16 port() const { return m_server.serverPort(); }
    QString url(const QString& path = {}) const {
        return QStringLiteral("http://127.0.0.1:%1").arg(port()) + path;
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
        if (m_mute) return;
        socket->write(m_raw);
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [socket] {
            if (socket->bytesToWrite() == 0) socket->disconnectFromHost();
        });
    }

    QTcpServer m_server;
    QMap<QTcpSocket*, QByteArray> m_buffers;
    std::vector<RecordedRequest> m_requests;
    QByteArray m_raw;
    bool m_mute = false;
};
