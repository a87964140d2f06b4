/*
 * Keeps the list of network ports and mirrors the user's own part of it in the settings store.
 * Load() rebuilds the list from the port table and the numbered keys; Add() and Remove() change it
 * and write the stored entries back through save(). SameNetPort() decides everywhere what counts
 * as a duplicate, so a table entry also blocks adding the same address.
 */
#include "window/shell/netports.h"

#include <algorithm>

namespace kvt {

std::optional<NetAddress> ParseNet(const QString &text)
{
    QString error;
    return ParseNetAddress(text, &error);
}

std::optional<QString> HostAsTyped(const QString &text)
{
    QString h = text.trimmed();
    // Brackets come off here and go back on below for an IPv6 address: both "::1" and "[::1]" are
    // parsed as "[::1]:1".
    if (h.startsWith(QLatin1Char('[')) && h.endsWith(QLatin1Char(']')))
        h = h.mid(1, h.size() - 2);
    // An IPv6 address has two colons at least; one is a port typed into the wrong box.
    if (h.isEmpty() || h.contains(QLatin1Char('[')) || h.contains(QLatin1Char(']')) || h.count(QLatin1Char(':')) == 1)
        return std::nullopt;
    // As the port's address would hold it.
    const QString inUrl = h.contains(QLatin1Char(':')) ? QLatin1Char('[') + h + QLatin1Char(']') : h;
    // The port 1 is only there to complete the address. Getting it back shows that the typed text
    // did not change where the parser finds the port.
    const auto a = ParseNet(QStringLiteral("rtu+tcp://") + inUrl + QStringLiteral(":1"));
    if (!a || a->port != 1)
        return std::nullopt;
    return a->host;
}

bool SameNetPort(const NetAddress &a, const NetAddress &b)
{
    // The kind counts too, so one host and port can be listed once for each protocol.
    return a.kind == b.kind && a.port == b.port && a.host.compare(b.host, Qt::CaseInsensitive) == 0;
}

NetworkPorts::NetworkPorts(IPreferenceStore &settings, QString appName)
    : m_settings(settings)
    , m_appName(std::move(appName))
{}

void NetworkPorts::Load(const cComm &comm)
{
    m_entries.clear();
    for (qint32 port = 1; port <= 100; ++port) {
        if (!comm.IsNetworkPort(port))
            continue;
        const auto a = ParseNet(comm.PortDevice(port));
        // The table comes first, so an address that is also stored appears as the table's entry,
        // which Remove() won't touch.
        if (a && !Contains(*a))
            m_entries.append({*a, false});
    }
    // Keys run from 1 without a gap; the first one absent or empty ends them.
    m_keysRead = 0;
    for (int key = 1;; ++key) {
        const QString value =
            m_settings.GetSetting(m_appName, QLatin1String(kNetworkSection), QString::number(key), {});
        if (value.isEmpty())
            break;
        // Counts keys whose value is unreadable or a duplicate as well, so that save() can clear
        // them. With keys 1 to 3 and key 2 unreadable, two entries load but m_keysRead is 3;
        // removing one then writes key 1 and deletes 2 and 3.
        m_keysRead = key;
        const auto a = ParseNet(value);
        if (a && !Contains(*a))
            m_entries.append({*a, true});
    }
}

bool NetworkPorts::Contains(const NetAddress &a) const
{
    for (const NetEntry &e : m_entries) {
        if (SameNetPort(e.address, a))
            return true;
    }
    return false;
}

bool NetworkPorts::Add(const NetAddress &a)
{
    if (Contains(a))
        return false;
    int stored = 0;
    for (const NetEntry &e : m_entries)
        stored += e.stored ? 1 : 0;
    // The new entry must go last: PortList::AddNetwork() picks it up with entries().last().
    m_entries.append({a, true});
    save(stored);
    return true;
}

bool NetworkPorts::Remove(const NetAddress &a)
{
    int stored = 0;
    for (const NetEntry &e : m_entries)
        stored += e.stored ? 1 : 0;
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].stored && SameNetPort(m_entries[i].address, a)) {
            m_entries.removeAt(i);
            // The count from before the removal tells save() how many keys may need deleting.
            save(stored);
            return true;
        }
    }
    return false;
}

void NetworkPorts::save(int wasStored)
{
    // Keys are numbered afresh from 1, since a gap would make Load() stop early.
    int key = 0;
    for (const NetEntry &e : m_entries) {
        if (e.stored)
            m_settings.SaveSetting(m_appName, QLatin1String(kNetworkSection), QString::number(++key), e.address.url());
    }
    // Keys left over from a longer list go, so that the list reads back as it is.
    for (int k = key + 1; k <= std::max(wasStored, m_keysRead); ++k)
        m_settings.DeleteSetting(m_appName, QLatin1String(kNetworkSection), QString::number(k));
    m_keysRead = key;
}

QString NetworkPorts::EntryName(const NetAddress &a)
{
    return (a.kind == NetKind::ModbusTcp ? QStringLiteral("MBTCP ") : QStringLiteral("TCP ")) + a.hostPort();
}

} // namespace kvt
