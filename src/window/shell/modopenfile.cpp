#include "window/shell/modopenfile.h"

#include <QDesktopServices>
#include <QUrl>

namespace kvt::ModOpenFile {

void ShellOpen(const QString &FileName, const QString &WorkDir, int ShowMode)
{
    // QDesktopServices has no way to ask for a window that doesn't take the focus.
    (void)ShowMode;
    const QString name = FileName.trimmed();
    if (name.isEmpty())
        return;
    const QUrl url = QUrl::fromUserInput(name, WorkDir, QUrl::AssumeLocalFile);
    if (url.isValid())
        QDesktopServices::openUrl(url);
}

} // namespace kvt::ModOpenFile
