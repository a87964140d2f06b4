// The trend written to a file as it polls: each sample appended as a CSV line as it comes (a
// killed program loses none) and put on the disk once a second by the window (a power cut loses
// at most that second). With hourly files each clock hour gets a file of its own.
#pragma once

#include "protocol/durablefile.h"
#include "window/trend/trendrecord.h"

#include <QString>

namespace kvt::trend {

// The chosen name's stem + "-YYYYMMDD-hh" + its extension, for the local hour of ms.
QString HourlyPath(const QString &path, qint64 ms);

class TrendFile
{
public:
    TrendFile(QString path, bool hourly);

    // Opens the file for the time ms (the hour's file when hourly).
    bool open(qint64 ms, QString *why);
    // Appends the sample's line to the file for its time, moving on to the next hour's as needed.
    bool append(const Sample &s, QString *why);
    bool sync(QString *why) { return m_out.sync(why); }
    // The file being written, or the chosen one before it was opened.
    QString currentPath() const;
    const DurableFile &file() const { return m_out; }

private:
    QString m_path;
    bool m_hourly;
    DurableFile m_out;
};

} // namespace kvt::trend
