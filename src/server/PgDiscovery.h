// Finding PostgreSQL servers without logging in: a TCP connection, the
// SSLRequest and its one-byte answer ("S" or "N"). Looks at this computer's
// loopback ports and at every host of the private /24 networks it is on.
#pragma once

#include "platform/NetworkInterfaces.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

// One server that answered a probe.
struct FoundPgServer {
    // The address exactly as probed ("127.0.0.1" or a dotted IPv4 address).
    QString host;
    int port = 0;
    // The loopback address or one of this computer's own addresses.
    bool local = false;
    // The server answered "S": it will speak TLS.
    bool ssl = false;

    // "host:port"; also the key by which one scan knows a server it reported.
    QString toString() const;
    bool operator==(const FoundPgServer&) const = default;
};

// The 8 bytes of the SSLRequest: length 8, request code 80877103, big-endian.
const QByteArray& _sslRequest();

// The ports looked at, in order.
inline constexpr int kPgDiscoveryPorts[] = {5432, 5433};
// How many probes of one scan are in flight at most.
inline constexpr int kPgDiscoveryBatch = 64;

// Where a probe may connect: probePostgres asks it first and answers nothing,
// without a connection, for a target it refuses. Empty: anywhere. The tests
// keep every probe on loopback with it.
using PgProbeFence = std::function<bool(const QString& host, int port)>;
PgProbeFence& pgProbeFence();

// The server at host:port, or nothing (refused, silent, closed, not
// PostgreSQL, fenced off). The limit applies to the connection and again to
// the answer. Never throws.
QCoro::Task<std::optional<FoundPgServer>> probePostgres(QString host, int port, bool local, int limitMs = 400);

// This computer's private IPv4 addresses (10/8, 172.16/12, 192.168/16) in the
// order of the interfaces and their addresses. Never throws.
QList<InterfaceAddress> localIPv4(const QList<NetworkInterfaceInfo>& interfaces);
QList<InterfaceAddress> localIPv4();

// A probe as discoverPostgres calls it (probePostgres unless a test gives another).
using PgProber = std::function<QCoro::Task<std::optional<FoundPgServer>>(QString host, int port, bool local,
                                                                         int limitMs)>;

// Probes 127.0.0.1 on 5432 and 5433, then every host 1..254 of each private
// address's /24 on both ports in batches of 64. onFound gets each server once,
// onProgress the fraction of targets done (ending with 1.0). Returns the
// servers in the order reported. interfaces: the system's list when absent;
// prober: probePostgres when empty. Never throws for network problems.
QCoro::Task<QList<FoundPgServer>> discoverPostgres(std::function<void(const FoundPgServer&)> onFound,
                                                   std::function<void(double)> onProgress,
                                                   std::optional<QList<NetworkInterfaceInfo>> interfaces = std::nullopt,
                                                   PgProber prober = {});
