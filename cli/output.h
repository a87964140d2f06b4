// What the tool writes, every write checked: standard output line by line, and files written
// whole or not at all.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdio>
#include <memory>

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

} // namespace kvt::cli
