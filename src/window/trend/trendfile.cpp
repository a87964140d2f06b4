/*
 * Writes samples to a CSV file through a DurableFile: append first calls open with the sample's
 * own time, and open keeps the current file while the wanted path is the same, otherwise syncing
 * it and opening the next.
 */
#include "window/trend/trendfile.h"

#include <QDateTime>

namespace kvt::trend {

QString HourlyPath(const QString &path, qint64 ms)
{
    return StampedPath(path, QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyyMMdd-HH")),
                       QStringLiteral(".csv"));
}

TrendFile::TrendFile(QString path, bool hourly)
    : m_path(std::move(path))
    , m_hourly(hourly)
{}

QString TrendFile::currentPath() const { return m_out.isOpen() ? m_out.path() : m_path; }

bool TrendFile::open(qint64 ms, QString *why)
{
    const QString want = m_hourly ? HourlyPath(m_path, ms) : m_path;
    // With hourly files, samples at 13:59:59.999 and 14:00:00.000 want different paths, so the
    // second one moves on.
    if (m_out.isOpen() && m_out.path() == want)
        return true;
    // The hour that ends is put on the disk before the next one starts.
    if (m_out.isOpen() && !m_out.sync(why))
        return false;
    return m_out.open(want, CsvHeader(), why);
}

bool TrendFile::append(const Sample &s, QString *why) { return open(s.ms, why) && m_out.append(CsvLine(s), why); }

} // namespace kvt::trend
