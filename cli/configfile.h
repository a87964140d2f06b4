// Reading the file apply is given: a bounded read that never blocks, and the duplicate keys
// that a JSON parser would silently take the last of.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace kvt::cli {

// A configuration is a few kilobytes; anything past this is not one.
constexpr qint64 kMaxConfigBytes = 16 * 1024 * 1024;

// The whole of a regular file of at most kMaxConfigBytes. A FIFO, a device or a folder is
// refused at once, without waiting for a writer, with what it is; no value and the reason in *why.
std::optional<QByteArray> ReadConfigFile(const QString &path, QString *why);

struct DuplicateKey
{
    QString key;   // as the file names it: "channels[0].upper"
    int firstLine; // from 1
    int line;
};

// The first key given twice in one object of a JSON text; none when every key is once.
// Text that is not JSON gives no value or one of its keys, never more.
std::optional<DuplicateKey> FindDuplicateKey(const QByteArray &json);

} // namespace kvt::cli
