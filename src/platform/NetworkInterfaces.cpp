#include "platform/NetworkInterfaces.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <atomic>

namespace {
SystemNetworkInterfaces systemInterfaces;
std::atomic<const NetworkInterfaces*> installedInterfaces{nullptr};

InterfaceAddress addressOf(const QHostAddress& host) {
    InterfaceAddress out;
    if (host.protocol() == QAbstractSocket::IPv4Protocol) {
        out = InterfaceAddress::fromIPv4(host.toIPv4Address());
    } else if (host.protocol() == QAbstractSocket::IPv6Protocol) {
        const Q_IPV6ADDR raw = host.toIPv6Address();
        out.bytes = QByteArray(reinterpret_cast<const char*>(raw.c), 16);
        out.text = host.toString();
    }
    return out;
}
} // namespace

quint32 InterfaceAddress::ipv4() const {
    if (!isIPv4()) return 0;
    quint32 value = 0;
    for (char b : bytes) value = (value << 8) | static_cast<quint8>(b);
    return value;
}

InterfaceAddress InterfaceAddress::fromIPv4(quint32 address) {
    InterfaceAddress out;
    for (int shift = 24; shift >= 0; shift -= 8) out.bytes.append(static_cast<char>((address >> shift) & 0xFF));
    out.text = QStringLiteral("%1.%2.%3.%4")
                   .arg(address >> 24)
                   .arg((address >> 16) & 0xFF)
                   .arg((address >> 8) & 0xFF)
                   .arg(address & 0xFF);
    return out;
}

InterfaceAddress InterfaceAddress::fromText(const QString& text) {
    QHostAddress host;
    if (!host.setAddress(text)) return {};
    return addressOf(host);
}

const NetworkInterfaces& NetworkInterfaces::current() {
    const NetworkInterfaces* interfaces = installedInterfaces.load();
    return interfaces ? *interfaces : systemInterfaces;
}

void NetworkInterfaces::install(const NetworkInterfaces* interfaces) { installedInterfaces.store(interfaces); }

QList<NetworkInterfaceInfo> SystemNetworkInterfaces::list() const {
    QList<NetworkInterfaceInfo> out;
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        NetworkInterfaceInfo info;
        info.name = iface.name();
        for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
            const QHostAddress& ip = entry.ip();
            // The loopback and link-local addresses are nobody's network.
            if (ip.isLoopback() || ip.isLinkLocal()) continue;
            const InterfaceAddress address = addressOf(ip);
            if (!address.bytes.isEmpty()) info.addresses << address;
        }
        out << info;
    }
    return out;
}
