#include "serial/porttable.h"

#include <QCollator>
#include <QSerialPortInfo>
#include <algorithm>

namespace kvt {

PortTable PortTable::fromEnvironment()
{
    const QByteArray list = qgetenv("KVT4410_PORTS");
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
    for (const QString &pair : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        bool ok = false;
        const int n = pair.left(eq).trimmed().toInt(&ok);
        const QString path = pair.mid(eq + 1).trimmed();
        if (!ok || n < 1 || path.isEmpty())
            continue;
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
