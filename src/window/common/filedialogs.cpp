#include "window/common/filedialogs.h"

#include <QFileDialog>

namespace kvt {

QString QtFileDialogs::getSaveFileName(QWidget *parent, const QString &title, const QString &defaultPath)
{
    QFileDialog dialog(parent, title, defaultPath);
    // Qt's own dialog: a desktop's native one would not take Qt's Chinese texts.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.selectedFiles().value(0);
}

QString QtFileDialogs::getOpenFileName(QWidget *parent, const QString &title, const QString &folder)
{
    return QFileDialog::getOpenFileName(parent, title, folder);
}

} // namespace kvt
