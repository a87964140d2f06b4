// File dialogs go through an interface so that tests can answer them instead of a modal dialog.
#pragma once

#include <QString>

class QWidget;

namespace kvt {

class IFileDialogs
{
public:
    virtual ~IFileDialogs() = default;
    // The path the user chose to save to, or empty when cancelled.
    virtual QString getSaveFileName(QWidget *parent, const QString &title, const QString &defaultPath) = 0;
    // The file the user chose to open, or empty when cancelled.
    virtual QString getOpenFileName(QWidget *parent, const QString &title, const QString &folder)
    {
        (void)parent, (void)title, (void)folder;
        return QString();
    }
};

// Qt's own save dialog, never the desktop's native one.
class QtFileDialogs : public IFileDialogs
{
public:
    QString getSaveFileName(QWidget *parent, const QString &title, const QString &defaultPath) override;
    QString getOpenFileName(QWidget *parent, const QString &title, const QString &folder) override;
};

} // namespace kvt
