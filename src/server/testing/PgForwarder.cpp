#include "server/testing/PgForwarder.h"

#include <stdexcept>

PgForwarder::PgForwarder(int targetPort) : m_target(targetPort) {
    if (!m_server.listen(QHostAddress::LocalHost, 0)) throw std::runtime_error("the forwarder cannot listen");
    connect(&m_server, &QTcpServer::newConnection, this, &PgForwarder::accept);
}

PgForwarder::~PgForwarder() {
    for (auto& pair : m_pairs) {
        pair->client->disconnect(this);
        pair->server->disconnect(this);
    }
}

void PgForwarder::accept() {
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        socket->setParent(nullptr);
        auto pair = std::make_unique<Pair>();
        pair->client.reset(socket);
        pair->server = std::make_unique<QTcpSocket>();
        Pair* p = pair.get();
        connect(p->client.get(), &QTcpSocket::readyRead, this, [this, p] { pump(p); });
        connect(p->server.get(), &QTcpSocket::readyRead, this, [this, p] { pump(p); });
        connect(p->server.get(), &QTcpSocket::connected, this, [this, p] { pump(p); });
        connect(p->server.get(), &QTcpSocket::disconnected, p->client.get(), &QTcpSocket::disconnectFromHost);
        connect(p->client.get(), &QTcpSocket::disconnected, p->server.get(), &QTcpSocket::disconnectFromHost);
        p->server->connectToHost(QHostAddress::LocalHost, static_cast<quint16>(m_target));
        m_pairs.push_back(std::move(pair));
    }
}

void PgForwarder::pump(Pair* pair) {
    if (m_silent) return;
    if (pair->server->state() == QAbstractSocket::ConnectedState && pair->client->bytesAvailable())
        pair->server->write(pair->client->readAll());
    if (pair->server->bytesAvailable()) pair->client->write(pair->server->readAll());
}

void PgForwarder::cut() {
    std::vector<std::unique_ptr<Pair>> pairs = std::move(m_pairs);
    m_pairs.clear();
    for (auto& pair : pairs) {
        pair->client->disconnect(this);
        pair->server->disconnect(this);
        pair->client->disconnect(pair->server.get());
        pair->server->disconnect(pair->client.get());
        pair->client->abort();
        pair->server->abort();
    }
}

void PgForwarder::setSilent(bool silent) {
    m_silent = silent;
    if (!silent)
        for (auto& pair : m_pairs)
            pump(pair.get());
}

#include "moc_PgForwarder.cpp"
