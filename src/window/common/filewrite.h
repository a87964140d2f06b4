// Files the window writes (the monitor's text, the trend's exports), and what the user is told
// when a write fails.
#pragma once

#include <QByteArray>
#include <QString>

namespace kvt {

// Writes bytes to path whole or not at all: a file already there keeps its contents unless every
// byte was written. On failure why gets the reason as the window shows it.
bool WriteWholeFile(const QString &path, const QByteArray &bytes, QString *why);

// The reason for a failed write as the window shows it: in Chinese for a missing folder, no
// permission, a full disk and a read-only file system, the system's own text otherwise.
QString WriteFailureReason(const QString &systemText);

} // namespace kvt
