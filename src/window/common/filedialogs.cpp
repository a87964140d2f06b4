#include "window/common/filedialogs.h"

#include <QFileDialog>

namespace kvt {

QString QtFileDialogs::getSaveFileName(QWidget *parent, const QString &title, const QString &defaultPath)
{
    return QFileDialog::getSaveFileName(parent, title, defaultPath);
}

} // namespace kvt
