// A log file that grows by appends: every append reaches the system at once (a killed program
// loses none of it) and sync() puts it on the disk (a power cut loses only what came since).
// A last line cut short by an earlier end is taken off when the file is opened again, so the
// file holds whole lines only.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <memory>

namespace kvt {

// path's stem + "-" + stamp + its extension; a path without one gets defaultSuffix (".csv").
QString StampedPath(const QString &path, const QString &stamp, const QString &defaultSuffix = QString());

class DurableFile
{
public:
    DurableFile() = default;
    ~DurableFile();
    DurableFile(const DurableFile &) = delete;
    DurableFile &operator=(const DurableFile &) = delete;

    // Opens path for appending (created when missing); header goes first into an empty file.
    bool open(const QString &path, const QByteArray &header, QString *why);
    bool isOpen() const { return m_file != nullptr; }
    QString path() const { return m_file ? m_file->fileName() : QString(); }
    // Writes all of bytes; false with the system's reason.
    bool append(const QByteArray &bytes, QString *why);
    // Anything appended since the last sync.
    bool dirty() const { return m_dirty; }
    // fsync when dirty; false with the system's reason.
    bool sync(QString *why);
    // Syncs done so far (each one a real fsync).
    int syncs() const { return m_syncs; }
    // Syncs what is left and closes; a failure there has nobody left to tell.
    void close();

private:
    std::unique_ptr<QFile> m_file;
    bool m_dirty = false;
    int m_syncs = 0;
};

} // namespace kvt
