// Port numbers to device names. On Windows port n is COMn. Elsewhere the numbers come from a
// table: KVT4410_PORTS="1=/dev/ttyUSB0,3=/tmp/kvt-sim" when set (ports it does not name do
// not exist), otherwise the system's serial ports as QSerialPortInfo lists them, sorted by
// device path in natural order (ttyS2 before ttyS10) and numbered from 1.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

namespace kvt {

class PortTable
{
public:
    static PortTable fromEnvironment();
    // Parses the KVT4410_PORTS form strictly: entries N=PATH separated by commas, N in 1...9999,
    // PATH not empty. A malformed or duplicate entry is left out and named in errors(); the
    // valid ones are the table.
    static PortTable fromList(const QString &list);
    static constexpr int MaxListedPort = 9999;
    static PortTable systemPorts();
    // Numbers the paths from 1 in natural order of their names.
    static PortTable numbered(QStringList paths);

    QString device(int port) const; // empty when there is no such port
    const QMap<int, QString> &entries() const { return m_entries; }

    void set(int port, const QString &device) { m_entries.insert(port, device); }

    // What fromList left out, one line each: KVT4410_PORTS: entry 2 "1=/x;2=/y": why.
    const QStringList &errors() const { return m_errors; }

private:
    QMap<int, QString> m_entries;
    QStringList m_errors;
    bool m_windowsNames = false;
};

} // namespace kvt
