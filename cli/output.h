// What the tool writes, every write checked: standard output line by line, files written
// whole or not at all, and logs that grow line by line and survive a crash.
#pragma once

#include "protocol/durablefile.h"
#include "services/tickcounter.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdio>
#include <memory>
#include <optional>

class QSaveFile;

namespace kvt::cli {

// A stream written line by line (standard output). The first failed write or flush is kept
// with the system's reason; nothing is written after it.
class CheckedStream
{
public:
    explicit CheckedStream(std::FILE *f)
        : m_file(f)
    {}

    void line(const QString &text);
    // Flushes and closes the stream; false when that or any write before it failed.
    bool close();
    // The system's reason for the first failure; empty while there was none.
    QString failure() const { return m_failure; }

private:
    void noteFailure();

    std::FILE *m_file;
    QString m_failure;
};

// A file written whole or not at all: the bytes go into a temporary file beside it, renamed over
// it only when every byte was written. A file already at the path keeps its contents until then,
// and for good when the write fails or the object goes without a commit.
class OutputFile
{
public:
    explicit OutputFile(const QString &path);
    ~OutputFile();
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    // Creates the temporary file, so a folder that is missing or can't be written is known
    // before any work is done. False and the system's reason in *why.
    bool open(QString *why);
    bool commit(const QByteArray &data, QString *why);

private:
    QString m_path;
    std::unique_ptr<QSaveFile> m_file;
};

// A log written line by line to FILE, or with rotation to files named by FILE's stem,
// -YYYYMMDD (daily) or -YYYYMMDD-hh (hourly) and its extension, by each line's time. An existing
// file is appended to (its header only when it is new or empty). Every line reaches the system
// as it is written, so a killed program loses none; the file is put on the disk (fsync) at least
// once a second while lines come. The first failure is kept; nothing is written after it.
class LogOutput
{
public:
    enum class Rotate { None, Hourly, Daily };
    static constexpr int kSyncMs = 1000;
    // "hourly" or "daily".
    static std::optional<Rotate> ParseRotate(const QString &text);

    // header: the first line of each new file (empty for none); defaultSuffix for a FILE without one.
    LogOutput(QString path, Rotate rotate, QByteArray header, QString defaultSuffix, ITickCounter &ticks);

    // Opens the file for time at, so a file that can't be written is known before any work.
    bool open(const QDateTime &at);
    bool line(const QString &text, const QDateTime &at);
    // Milliseconds until a sync is due (0: now), -1 while nothing waits for one.
    int msToSync();
    // Syncs when one is due.
    bool syncIfDue();
    // Syncs and closes; false when that or anything before it failed.
    bool close();
    // "cannot write PATH: reason" for the first failure; empty while there was none.
    QString failure() const { return m_failure; }
    // The file for time at.
    QString pathFor(const QDateTime &at) const;

private:
    bool fail(const QString &path, const QString &why);
    bool sync();

    QString m_path;
    Rotate m_rotate;
    QByteArray m_header;
    QString m_suffix;
    ITickCounter &m_ticks;
    DurableFile m_file;
    std::uint32_t m_firstUnsynced = 0; // tick of the oldest line not yet on the disk
    QString m_failure;
};

} // namespace kvt::cli
