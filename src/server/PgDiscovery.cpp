#include "server/PgDiscovery.h"

#include "server/SignalWake.h"

#include <QHostAddress>
#include <QSet>
#include <QTcpSocket>
#include <QTimer>
#include <chrono>
#include <memory>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>
#include <vector>

namespace {

struct DiscoverySocketDrop {
    void operator()(QTcpSocket* socket) const {
        socket->abort();
        socket->deleteLater();
    }
};

QCoro::Task<std::optional<FoundPgServer>> probeOnce(QString host, int port, bool local, int limitMs) {
    const std::chrono::milliseconds limit(limitMs);
    std::unique_ptr<QTcpSocket, DiscoverySocketDrop> socket(new QTcpSocket);
    SignalWake wake;
    wake.on(socket.get(), &QTcpSocket::connected);
    wake.on(socket.get(), &QTcpSocket::errorOccurred);
    wake.on(socket.get(), &QTcpSocket::readyRead);
    wake.on(socket.get(), &QTcpSocket::disconnected);
    socket->connectToHost(host, static_cast<quint16>(port));
    while (socket->state() != QAbstractSocket::ConnectedState) {
        if (socket->state() == QAbstractSocket::UnconnectedState) co_return std::nullopt;
        const bool woke = co_await wake.wait(limit);
        if (!woke) co_return std::nullopt;
    }
    socket->write(_sslRequest());
    socket->flush();
    // The first block the server sends; a close without data ends it too.
    while (socket->bytesAvailable() == 0) {
        if (socket->state() != QAbstractSocket::ConnectedState) co_return std::nullopt;
        const bool woke = co_await wake.wait(limit);
        if (!woke) co_return std::nullopt;
    }
    const QByteArray answer = socket->readAll();
    if (answer.size() != 1) co_return std::nullopt;
    if (answer[0] != 'S' && answer[0] != 'N') co_return std::nullopt;
    FoundPgServer found;
    found.host = host;
    found.port = port;
    found.local = local;
    found.ssl = answer[0] == 'S';
    co_return found;
}

bool isPrivateIPv4(const QByteArray& b) {
    if (b.size() != 4) return false;
    const auto first = static_cast<quint8>(b[0]);
    const auto second = static_cast<quint8>(b[1]);
    return first == 10 || (first == 172 && second >= 16 && second <= 31) || (first == 192 && second == 168);
}

struct DiscoveryTarget {
    QString host;
    int port;
    bool local;
};

} // namespace

QString FoundPgServer::toString() const { return host + QLatin1Char(':') + QString::number(port); }

const QByteArray& _sslRequest() {
    static const QByteArray request("\x00\x00\x00\x08\x04\xD2\x16\x2F", 8);
    return request;
}

PgProbeFence& pgProbeFence() {
    static PgProbeFence fence;
    return fence;
}

QCoro::Task<std::optional<FoundPgServer>> probePostgres(QString host, int port, bool local, int limitMs) {
    if (const PgProbeFence& fence = pgProbeFence(); fence && !fence(host, port)) co_return std::nullopt;
    try {
        std::optional<FoundPgServer> found = co_await probeOnce(std::move(host), port, local, limitMs);
        co_return found;
    } catch (...) {
        // A probe tells only whether a server is there.
    }
    co_return std::nullopt;
}

QList<InterfaceAddress> localIPv4(const QList<NetworkInterfaceInfo>& interfaces) {
    QList<InterfaceAddress> out;
    for (const NetworkInterfaceInfo& iface : interfaces)
        for (const InterfaceAddress& address : iface.addresses)
            if (isPrivateIPv4(address.bytes)) out << address;
    return out;
}

QList<InterfaceAddress> localIPv4() {
    try {
        return localIPv4(NetworkInterfaces::current().list());
    } catch (...) {
        return {};
    }
}

QCoro::Task<QList<FoundPgServer>> discoverPostgres(std::function<void(const FoundPgServer&)> onFound,
                                                   std::function<void(double)> onProgress,
                                                   std::optional<QList<NetworkInterfaceInfo>> interfaces,
                                                   PgProber prober) {
    if (!prober) prober = [](QString host, int port, bool local, int limitMs) {
        return probePostgres(std::move(host), port, local, limitMs);
    };
    QList<FoundPgServer> found;
    QSet<QString> seen;
    auto report = [&](const std::optional<FoundPgServer>& server) {
        if (!server || seen.contains(server->toString())) return;
        seen.insert(server->toString());
        found << *server;
        if (onFound) onFound(*server);
    };

    for (int port : kPgDiscoveryPorts) {
        std::optional<FoundPgServer> server = co_await prober(QStringLiteral("127.0.0.1"), port, true, 400);
        report(server);
    }

    QList<InterfaceAddress> own;
    try {
        own = interfaces ? localIPv4(*interfaces) : localIPv4();
    } catch (...) {
    }
    QSet<QString> ownTexts;
    for (const InterfaceAddress& address : own) ownTexts.insert(address.text);

    std::vector<DiscoveryTarget> targets;
    targets.reserve(static_cast<std::size_t>(own.size()) * 254 * std::size(kPgDiscoveryPorts));
    for (const InterfaceAddress& address : own) {
        const quint32 network = address.ipv4() & 0xFFFFFF00u;
        for (quint32 n = 1; n <= 254; ++n) {
            const QString host = InterfaceAddress::fromIPv4(network | n).text;
            for (int port : kPgDiscoveryPorts) targets.push_back(DiscoveryTarget{host, port, ownTexts.contains(host)});
        }
    }

    const std::size_t total = targets.size();
    for (std::size_t start = 0; start < total; start += kPgDiscoveryBatch) {
        const std::size_t end = std::min(total, start + kPgDiscoveryBatch);
        // Tasks start at once; awaiting them in order keeps the report order.
        std::vector<QCoro::Task<std::optional<FoundPgServer>>> probes;
        probes.reserve(end - start);
        for (std::size_t i = start; i < end; ++i)
            probes.push_back(prober(targets[i].host, targets[i].port, targets[i].local, 400));
        std::vector<std::optional<FoundPgServer>> results;
        results.reserve(probes.size());
        for (auto& probe : probes) {
            std::optional<FoundPgServer> result;
            try {
                result = co_await std::move(probe);
            } catch (...) {
            }
            results.push_back(result);
        }
        for (const auto& result : results) report(result);
        if (onProgress) onProgress(static_cast<double>(end) / static_cast<double>(total));
    }
    if (onProgress) onProgress(1.0);
    co_return found;
}
