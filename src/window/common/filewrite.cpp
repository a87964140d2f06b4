#include "window/common/filewrite.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <initializer_list>

namespace kvt {

namespace {

// System error codes by cause. Qt reports a failed open or write with qt_error_string() of the
// code, so the code is told by its text.
#ifdef Q_OS_WIN
// ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND; ERROR_ACCESS_DENIED; ERROR_HANDLE_DISK_FULL,
// ERROR_DISK_FULL; ERROR_WRITE_PROTECT.
const std::initializer_list<int> kMissingFolder{2, 3};
const std::initializer_list<int> kNoPermission{5};
const std::initializer_list<int> kDiskFull{39, 112};
const std::initializer_list<int> kReadOnly{19};
#else
const std::initializer_list<int> kMissingFolder{ENOENT};
const std::initializer_list<int> kNoPermission{EACCES, EPERM};
const std::initializer_list<int> kDiskFull{ENOSPC, EDQUOT};
const std::initializer_list<int> kReadOnly{EROFS};
#endif

bool isOneOf(const QString &text, std::initializer_list<int> codes)
{
    for (int code : codes)
        if (text == qt_error_string(code))
            return true;
    return false;
}

} // namespace

QString WriteFailureReason(const QString &systemText)
{
    if (isOneOf(systemText, kMissingFolder))
        return QCoreApplication::translate("kvt::FileWrite", "文件夹不存在");
    if (isOneOf(systemText, kNoPermission))
        return QCoreApplication::translate("kvt::FileWrite", "没有写入权限");
    if (isOneOf(systemText, kDiskFull))
        return QCoreApplication::translate("kvt::FileWrite", "磁盘已满");
    if (isOneOf(systemText, kReadOnly))
        return QCoreApplication::translate("kvt::FileWrite", "只读文件系统");
    return systemText;
}

bool WriteWholeFile(const QString &path, const QByteArray &bytes, QString *why)
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    if (why) {
        // A file that is there but may not be written is refused before any system call, in
        // words of Qt's own.
        const QFileInfo existing(path);
        *why = existing.exists() && !existing.isDir() && !existing.isWritable()
            ? QCoreApplication::translate("kvt::FileWrite", "没有写入权限")
            : WriteFailureReason(file.errorString());
    }
    return false;
}

} // namespace kvt
