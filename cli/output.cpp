/*
 * Writes text to a stream, to a file replaced on commit, or to a rotating log. CheckedStream and
 * LogOutput latch their first error and refuse later lines. OutputFile has to be opened before its
 * commit, and one commit ends it whether or not it succeeds. In LogOutput a line's time picks the
 * path; a changed path syncs the old file and opens the next, then the line is appended and synced
 * if the oldest unsynced bytes have waited long enough.
 */
#include "output.h"

#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstring>

namespace kvt::cli {

void CheckedStream::noteFailure()
{
    // Later failures are often consequences of the first, so only that one is kept. A call that
    // failed without setting errno is reported as EIO, since an empty reason would read as
    // success.
    if (m_failure.isEmpty())
        m_failure = QString::fromLocal8Bit(std::strerror(errno ? errno : EIO));
}

void CheckedStream::line(const QString &text)
{
    if (!m_failure.isEmpty() || !m_file)
        return;
    const QByteArray bytes = text.toUtf8() + '\n';
    errno = 0;
    // Flushed at once: a log read while the tool runs is up to date, and a full disk shows now.
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), m_file) != size_t(bytes.size())
        || std::fflush(m_file) != 0)
        noteFailure();
}

bool CheckedStream::close()
{
    if (!m_file)
        return m_failure.isEmpty();
    errno = 0;
    if (std::fflush(m_file) != 0 || std::ferror(m_file))
        noteFailure();
    errno = 0;
    if (std::fclose(m_file) != 0)
        noteFailure();
    // With the pointer cleared, a second close() just repeats the result and line() does nothing,
    // so the closed FILE isn't touched again.
    m_file = nullptr;
    return m_failure.isEmpty();
}

OutputFile::OutputFile(const QString &path)
    : m_path(path)
{}

OutputFile::~OutputFile()
{
    if (m_file)
        m_file->cancelWriting(); // the temporary file goes; the old file stays
}

bool OutputFile::open(QString *why)
{
    const QFileInfo info(m_path);
    const QFileInfo folder(info.absolutePath());
    if (!folder.isDir()) {
        *why = folder.exists() ? QStringLiteral("%1 is not a folder").arg(folder.filePath())
                               : QStringLiteral("no folder %1").arg(folder.filePath());
        return false;
    }
    if (info.isDir()) {
        *why = QStringLiteral("it is a folder");
        return false;
    }
    m_file = std::make_unique<QSaveFile>(m_path);
    // Unbuffered: each write reaches the system at once and its result is the system's.
    if (!m_file->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        *why = m_file->errorString();
        m_file.reset();
        return false;
    }
    return true;
}

bool OutputFile::commit(const QByteArray &data, QString *why)
{
    if (!m_file) {
        *why = QStringLiteral("not open");
        return false;
    }
    // A short write is tried again for the rest: the system then says why (a full disk, a size
    // limit), where the first short count says nothing.
    qint64 written = 0;
    while (written < data.size()) {
        // Cleared before each try, so an errno left by an earlier call isn't given as the reason;
        // if it stays 0, the QSaveFile's own text is used.
        errno = 0;
        const qint64 n = m_file->write(data.constData() + written, data.size() - written);
        // Zero counts as a failure too: without progress the loop would never end.
        if (n <= 0) {
            *why = errno ? QString::fromLocal8Bit(std::strerror(errno)) : m_file->errorString();
            m_file->cancelWriting();
            m_file.reset();
            return false;
        }
        written += n;
    }
    const bool ok = m_file->commit();
    if (!ok)
        *why = m_file->errorString();
    m_file.reset();
    return ok;
}

std::optional<LogOutput::Rotate> LogOutput::ParseRotate(const QString &text)
{
    if (text == QLatin1String("hourly"))
        return Rotate::Hourly;
    if (text == QLatin1String("daily"))
        return Rotate::Daily;
    return std::nullopt;
}

LogOutput::LogOutput(QString path, Rotate rotate, QByteArray header, QString defaultSuffix, ITickCounter &ticks)
    : m_path(std::move(path))
    , m_rotate(rotate)
    , m_header(std::move(header))
    , m_suffix(std::move(defaultSuffix))
    , m_ticks(ticks)
{}

QString LogOutput::pathFor(const QDateTime &at) const
{
    switch (m_rotate) {
    case Rotate::None: break;
    case Rotate::Hourly: return StampedPath(m_path, at.toString(QStringLiteral("yyyyMMdd-HH")), m_suffix);
    case Rotate::Daily: return StampedPath(m_path, at.toString(QStringLiteral("yyyyMMdd")), m_suffix);
    }
    return m_path;
}

bool LogOutput::fail(const QString &path, const QString &why)
{
    if (m_failure.isEmpty())
        m_failure = QStringLiteral("cannot write %1: %2").arg(path, why);
    m_file.close();
    return false;
}

bool LogOutput::open(const QDateTime &at)
{
    if (!m_failure.isEmpty())
        return false;
    const QString path = pathFor(at);
    if (m_file.isOpen() && m_file.path() == path)
        return true;
    QString why;
    // The file that ends is put on the disk before the next one starts.
    if (m_file.isOpen() && !sync())
        return false;
    if (!m_file.open(path, m_header, &why))
        return fail(path, why);
    // When opening already left unsynced bytes, such as a new file's header, the wait starts here;
    // line() would find the file dirty and not start it.
    if (m_file.dirty())
        m_firstUnsynced = m_ticks.GetTickCount();
    return true;
}

bool LogOutput::line(const QString &text, const QDateTime &at)
{
    if (!open(at))
        return false;
    const bool wasDirty = m_file.dirty();
    QString why;
    if (!m_file.append(text.toUtf8() + '\n', &why))
        return fail(m_file.path(), why);
    // Only the first line after a sync starts the wait. Restarting it on each line would let a
    // steady stream put the sync off forever.
    if (!wasDirty)
        m_firstUnsynced = m_ticks.GetTickCount();
    return syncIfDue();
}

int LogOutput::msToSync()
{
    if (!m_failure.isEmpty() || !m_file.dirty())
        return -1;
    // Unsigned subtraction stays right when the 32-bit tick wraps: from 0xFFFFFF00 to 0x00000100
    // is 512 ms, which leaves 488 until the sync.
    const std::uint32_t waited = m_ticks.GetTickCount() - m_firstUnsynced;
    return waited >= std::uint32_t(kSyncMs) ? 0 : int(kSyncMs - waited);
}

bool LogOutput::sync()
{
    QString why;
    return m_file.sync(&why) || fail(m_file.path(), why);
}

// True also when nothing is due, and after an earlier failure, for which msToSync() gives -1;
// failure() tells that case.
bool LogOutput::syncIfDue() { return msToSync() != 0 || sync(); }

bool LogOutput::close()
{
    // The result can be dropped because a failed sync records itself in m_failure, which is what
    // close() returns.
    if (m_failure.isEmpty() && m_file.isOpen())
        sync();
    m_file.close();
    return m_failure.isEmpty();
}

} // namespace kvt::cli
