#include "output.h"

#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstring>

namespace kvt::cli {

void CheckedStream::noteFailure()
{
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
        errno = 0;
        const qint64 n = m_file->write(data.constData() + written, data.size() - written);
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

} // namespace kvt::cli
