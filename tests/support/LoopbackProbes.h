// Keeps a test's server searches on this computer: the system's network
// interfaces stand replaced by loopback alone, and every real probe passes a
// fence that lets through only loopback targets and records each one. What
// the fence turned away is listed in beyond(); a test that presses a search
// asserts it stays empty. One at a time; it undoes both on destruction.
#pragma once

#include "platform/testing/FakeNetworkInterfaces.h"
#include "server/PgDiscovery.h"

#include <QHostAddress>
#include <QStringList>
#include <memory>

class LoopbackProbes {
  public:
    // `interfaces`: what the search is told this computer has; loopback
    // alone by default.
    explicit LoopbackProbes(QList<NetworkInterfaceInfo> interfaces = {
                                FakeNetworkInterfaces::with(QStringLiteral("lo"), {QStringLiteral("127.0.0.1")})})
        : m_interfaces(std::move(interfaces)) {
        pgProbeFence() = [probed = m_probed, beyond = m_beyond](const QString& host, int port) {
            const QString target = host + QLatin1Char(':') + QString::number(port);
            if (!QHostAddress(host).isLoopback()) {
                *beyond << target;
                return false;
            }
            *probed << target;
            return true;
        };
    }
    ~LoopbackProbes() { pgProbeFence() = nullptr; }
    LoopbackProbes(const LoopbackProbes&) = delete;
    LoopbackProbes& operator=(const LoopbackProbes&) = delete;

    // Targets probed ("host:port"), all on loopback.
    QStringList probed() const { return *m_probed; }
    // Targets beyond loopback that a search asked for and the fence refused.
    QStringList beyond() const { return *m_beyond; }

  private:
    FakeNetworkInterfaces m_interfaces;
    std::shared_ptr<QStringList> m_probed = std::make_shared<QStringList>();
    std::shared_ptr<QStringList> m_beyond = std::make_shared<QStringList>();
};
