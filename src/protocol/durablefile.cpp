#include "protocol/durablefile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace kvt {

namespace {

QString SystemReason(const QFile &f) { return errno ? QString::fromLocal8Bit(std::strerror(errno)) : f.errorString(); }

// The size of the file up to and with its last line end (0 when it has none).
qint64 WholeLinesSize(QFile &f, QString *why)
{
    qint64 end = f.size();
    constexpr qint64 kChunk = 64 * 1024;
    while (end > 0) {
        const qint64 from = std::max<qint64>(0, end - kChunk);
        errno = 0;
        if (!f.seek(from)) {
            *why = SystemReason(f);
            return -1;
        }
        const QByteArray chunk = f.read(end - from);
        if (chunk.size() != end - from) {
            *why = SystemReason(f);
            return -1;
        }
        const qsizetype nl = chunk.lastIndexOf('\n');
        if (nl >= 0)
            return from + nl + 1;
        end = from;
    }
    return 0;
}

} // namespace

QString StampedPath(const QString &path, const QString &stamp, const QString &defaultSuffix)
{
    // The folder part stays as it was written.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString folder = path.left(slash + 1);
    QString stem = path.mid(slash + 1), suffix = defaultSuffix;
    const qsizetype dot = stem.lastIndexOf(QLatin1Char('.'));
    if (dot > 0) {
        suffix = stem.mid(dot);
        stem.truncate(dot);
    }
    return folder + stem + QLatin1Char('-') + stamp + suffix;
}

DurableFile::~DurableFile() { close(); }

bool DurableFile::open(const QString &path, const QByteArray &header, QString *why)
{
    close();
    auto f = std::make_unique<QFile>(path);
    errno = 0;
    // Unbuffered: each append is one write to the system, and its result is the system's.
    if (!f->open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered)) {
        *why = f->errorString();
        return false;
    }
    // A sequential file (a pipe, a device) is only written to.
    if (!f->isSequential() && f->size() > 0) {
        const qint64 whole = WholeLinesSize(*f, why);
        if (whole < 0)
            return false;
        errno = 0;
        if (whole < f->size() && !f->resize(whole)) {
            *why = SystemReason(*f);
            return false;
        }
    }
    m_file = std::move(f);
    m_dirty = false;
    if ((m_file->isSequential() || m_file->size() == 0) && !header.isEmpty() && !append(header, why)) {
        m_file.reset();
        return false;
    }
    return true;
}

bool DurableFile::append(const QByteArray &bytes, QString *why)
{
    if (!m_file) {
        *why = QStringLiteral("not open");
        return false;
    }
    // A short write is tried again for the rest: the system then says why (a full disk).
    qint64 written = 0;
    while (written < bytes.size()) {
        errno = 0;
        const qint64 n = m_file->write(bytes.constData() + written, bytes.size() - written);
        if (n <= 0) {
            *why = SystemReason(*m_file);
            return false;
        }
        written += n;
        m_dirty = true;
    }
    return true;
}

bool DurableFile::sync(QString *why)
{
    if (!m_file || !m_dirty)
        return true;
    errno = 0;
#ifdef Q_OS_WIN
    const bool ok = ::_commit(m_file->handle()) == 0;
#else
    // A pipe or a terminal can't be synced, and needs not be.
    const bool ok = ::fsync(m_file->handle()) == 0 || errno == EINVAL || errno == ENOTSUP;
#endif
    if (!ok) {
        *why = SystemReason(*m_file);
        return false;
    }
    m_dirty = false;
    ++m_syncs;
    return true;
}

void DurableFile::close()
{
    if (!m_file)
        return;
    QString why;
    sync(&why);
    m_file->close();
    m_file.reset();
}

} // namespace kvt
