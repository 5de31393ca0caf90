// The computer's network interfaces with their addresses, as the system lists
// them (server discovery looks at the private IPv4 ones). Tests install a set
// list.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

struct InterfaceAddress {
    // Dotted text for IPv4 ("192.168.1.20"), the usual text form for IPv6.
    QString text;
    // Raw bytes in network order: four for IPv4, sixteen for IPv6.
    QByteArray bytes;

    bool isIPv4() const { return bytes.size() == 4; }
    // The IPv4 address as a number (first byte highest); 0 for IPv6.
    quint32 ipv4() const;
    static InterfaceAddress fromIPv4(quint32 address);
    // Parses dotted IPv4 or IPv6 text; an empty address when it does not parse.
    static InterfaceAddress fromText(const QString& text);
    bool operator==(const InterfaceAddress&) const = default;
};

struct NetworkInterfaceInfo {
    QString name;
    QList<InterfaceAddress> addresses;
};

class NetworkInterfaces {
public:
    virtual ~NetworkInterfaces() = default;
    // In the system's order; empty when the system cannot tell.
    virtual QList<NetworkInterfaceInfo> list() const = 0;

    static const NetworkInterfaces& current();
    // Installs a list (not owned); nullptr restores the system's.
    static void install(const NetworkInterfaces* interfaces);
};

class SystemNetworkInterfaces final : public NetworkInterfaces {
public:
    QList<NetworkInterfaceInfo> list() const override;
};
