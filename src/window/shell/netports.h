// Network ports in the port list: those the port table names and those the user added, which the
// settings store keeps (section Network, keys 1, 2, ... in list order, each an address as the
// command line writes it).
#pragma once

#include "serial/ccomm.h"
#include "protocol/netaddress.h"
#include "window/shell/preferencestore.h"

#include <QList>
#include <QObject>
#include <QString>
#include <optional>

namespace kvt {

inline constexpr const char *kNetworkSection = "Network";

// A network address from its text; nothing for anything else.
std::optional<NetAddress> ParseNet(const QString &text);
// A host as the user types it (a name, an IPv4 address, an IPv6 address with or without its
// brackets), as an address keeps it; nothing when it is none.
std::optional<QString> HostAsTyped(const QString &text);
// The same port: kind, port and host (a name in any case).
bool SameNetPort(const NetAddress &a, const NetAddress &b);
// 4001 for a serial device server, 502 for a Modbus TCP gateway.
inline std::uint16_t DefaultNetPort(NetKind kind)
{
    return kind == NetKind::ModbusTcp ? NetAddress::ModbusTcpPort : 4001;
}

struct NetEntry
{
    NetAddress address;
    bool stored = false; // the user's own, kept in the settings store; else the port table's
};

class NetworkPorts
{
public:
    NetworkPorts(IPreferenceStore &settings, QString appName);

    // The port table's network ports (numbers 1 to 100, in order), then the stored ones not
    // among them.
    void Load(const cComm &comm);
    const QList<NetEntry> &entries() const { return m_entries; }
    bool Contains(const NetAddress &a) const;
    // Adds a stored entry at the end and writes the store; false when it is there already.
    bool Add(const NetAddress &a);
    // Removes a stored entry and writes the store; false when there is no such stored entry.
    bool Remove(const NetAddress &a);

    // "TCP 192.168.1.20:4001", "MBTCP 192.168.1.20:502".
    static QString EntryName(const NetAddress &a);

private:
    void save(int wasStored);

    IPreferenceStore &m_settings;
    QString m_appName;
    QList<NetEntry> m_entries;
    int m_keysRead = 0; // keys the store holds, valid or not
};

} // namespace kvt
