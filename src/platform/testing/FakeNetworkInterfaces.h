// A set list of network interfaces; installs itself while alive.
#pragma once

#include "platform/NetworkInterfaces.h"

#include <QStringList>

class FakeNetworkInterfaces final : public NetworkInterfaces {
public:
    explicit FakeNetworkInterfaces(QList<NetworkInterfaceInfo> interfaces = {}) : interfaces(std::move(interfaces)) {
        NetworkInterfaces::install(this);
    }
    ~FakeNetworkInterfaces() override { NetworkInterfaces::install(nullptr); }
    FakeNetworkInterfaces(const FakeNetworkInterfaces&) = delete;
    FakeNetworkInterfaces& operator=(const FakeNetworkInterfaces&) = delete;

    QList<NetworkInterfaceInfo> list() const override { return interfaces; }

    // One interface holding the addresses given as text (IPv4 or IPv6).
    static NetworkInterfaceInfo with(const QString& name, const QStringList& addresses) {
        NetworkInterfaceInfo info;
        info.name = name;
        for (const QString& text : addresses) info.addresses << InterfaceAddress::fromText(text);
        return info;
    }

    QList<NetworkInterfaceInfo> interfaces;
};
