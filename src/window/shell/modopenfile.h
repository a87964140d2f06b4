// Hands a file name or web address to the desktop's shell, which opens it with its default
// action (a web address in the user's browser).
#pragma once

#include <QString>

namespace kvt::ModOpenFile {

constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWNOACTIVATE = 4;

// WorkDir: where a relative file name is looked up (none when empty). ShowMode is a request
// only: the desktop decides how the started program's window comes up. Failures are not reported.
void ShellOpen(const QString &FileName, const QString &WorkDir, int ShowMode);

} // namespace kvt::ModOpenFile
