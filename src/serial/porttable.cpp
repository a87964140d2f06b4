/*
 * Builds the map from port numbers to device names that device() reads. fromEnvironment() chooses
 * the source: the text in KVT4410_PORTS, parsed by fromList(); COM names formed on request on
 * Windows; or the ports the system reports, which systemPorts() collects and numbered() sorts and
 * numbers. A bad entry in the text does not stop the parse: it adds a line to the error list, and
 * the other entries still count.
 */
#include "serial/porttable.h"

#include "protocol/netaddress.h"

#include <QCollator>
#include <QRegularExpression>
#include <QSerialPortInfo>
#include <algorithm>

namespace kvt {

PortTable PortTable::fromEnvironment()
{
    const QByteArray list = qgetenv("KVT4410_PORTS");
    // Null means unset, which differs from set but empty: the latter goes to fromList() and gives
    // a table without ports, on Windows too.
    if (!list.isNull())
        return fromList(QString::fromLocal8Bit(list));
#ifdef Q_OS_WIN
    PortTable t;
    t.m_windowsNames = true;
    return t;
#else
    return systemPorts();
#endif
}

PortTable PortTable::fromList(const QString &list)
{
    PortTable t;
    if (list.trimmed().isEmpty())
        return t; // set and empty: no ports at all
    // toInt() alone would also take a sign, as in "+3"; the pattern admits digits only, and ok
    // then catches numbers too large for an int.
    static const QRegularExpression number(QStringLiteral("^[0-9]+$"));
    const QStringList entries = list.split(QLatin1Char(','));
    QMap<QString, int> entryOfDevice;
    QMap<int, int> entryOfPort;
    for (int i = 0; i < entries.size(); ++i) {
        const QString entry = entries[i].trimmed();
        const int at = i + 1;
        const auto refuse = [&](const QString &why) {
            t.m_errors << QStringLiteral("KVT4410_PORTS: entry %1 \"%2\": %3").arg(at).arg(entry, why);
        };
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        if (entry.isEmpty()) {
            refuse(QStringLiteral("empty (two commas, or one at an end)"));
            continue;
        }
        if (eq < 0) {
            refuse(QStringLiteral("not N=PATH"));
            continue;
        }
        const QString left = entry.left(eq).trimmed();
        const QString path = entry.mid(eq + 1).trimmed();
        bool ok = false;
        const int n = left.toInt(&ok);
        if (!number.match(left).hasMatch() || !ok || n < 1 || n > MaxListedPort) {
            refuse(QStringLiteral("the port number must be 1 to %1").arg(MaxListedPort));
            continue;
        }
        if (path.isEmpty()) {
            refuse(QStringLiteral("no device path after ="));
            continue;
        }
        // For "1=/x;2=/y" the split at commas gives one entry with path "/x;2=/y"; the message
        // then names the semicolon, not the equals sign.
        if (path.contains(QLatin1Char('=')) || path.contains(QLatin1Char(';'))) {
            refuse(QStringLiteral("a device path with \"%1\" in it: entries are separated by commas")
                       .arg(path.contains(QLatin1Char(';')) ? QStringLiteral(";") : QStringLiteral("=")));
            continue;
        }
        if (HasNetScheme(path)) {
            QString why;
            if (!ParseNetAddress(path, &why)) {
                refuse(why);
                continue;
            }
        }
        // The duplicate checks come after all the others, so a refused entry claims neither its
        // number nor its path: in "1=,1=/a" entry 1 fails and entry 2 gets port 1.
        if (entryOfPort.contains(n)) {
            refuse(QStringLiteral("port %1 is listed twice (entry %2 has it)").arg(n).arg(entryOfPort.value(n)));
            continue;
        }
        if (entryOfDevice.contains(path)) {
            refuse(
                QStringLiteral("device %1 is listed twice (entry %2 has it)").arg(path).arg(entryOfDevice.value(path)));
            continue;
        }
        entryOfPort.insert(n, at);
        entryOfDevice.insert(path, at);
        t.m_entries.insert(n, path);
    }
    return t;
}

PortTable PortTable::systemPorts()
{
    QStringList paths;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        paths << info.systemLocation();
    return numbered(paths);
}

// Numbers are positions in the sorted list, so one more device can shift those after it.
PortTable PortTable::numbered(QStringList paths)
{
    QCollator collator;
    collator.setNumericMode(true);
    std::sort(paths.begin(), paths.end(),
              [&](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
    PortTable t;
    int n = 1;
    for (const QString &p : paths)
        t.m_entries.insert(n++, p);
    return t;
}

QString PortTable::device(int port) const
{
    if (m_windowsNames)
        return port >= 1 ? QStringLiteral("COM%1").arg(port) : QString();
    return m_entries.value(port);
}

} // namespace kvt
