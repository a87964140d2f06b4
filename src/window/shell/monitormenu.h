// The traffic monitor's context menu: "复制", "全选", "保存..." (the monitor's text into a file),
// "清除" (as "CLR"), "显示时间", which puts the PC time on each frame line as it is logged, and
// "显示解码", which has each reply put in words below it.
#pragma once

#include "services/localclock.h"
#include "services/messagesink.h"
#include "window/common/filedialogs.h"

#include <QAction>
#include <QByteArray>
#include <QMenu>
#include <QObject>
#include <QPlainTextEdit>
#include <functional>

namespace kvt {

class MonitorMenu : public QObject
{
    Q_OBJECT
public:
    // clear runs the monitor's "CLR".
    MonitorMenu(QPlainTextEdit &monitor, ILocalClock &clock, IMessageSink &messages, IFileDialogs &files,
                std::function<void()> clear, QObject *parent = nullptr);

    // "显示时间", off until the user checks it.
    bool showTime() const { return m_showTime->isChecked(); }
    // The text as the monitor logs it. While showTime is on, a frame line ("发送: ", "接收: ",
    // "接收(校验错误): ", "无应答") gets the time hh:mm:ss.zzz after the text of its first line.
    QString stamped(const QString &text);

    // The monitor's text as a file holds it: UTF-8, each line ended by CR LF as it was logged.
    QByteArray fileText() const;
    // Writes fileText() to path without touching what is there unless all of it was written;
    // on failure the reason goes to error (WriteFailureReason).
    bool saveTo(const QString &path, QString &error) const;
    // The default file: kvt4410-YYYYMMDD-hhmmss.txt in the user's documents folder (the home
    // folder when there is none).
    QString defaultPath();

    QMenu *menu() const { return m_menu; }
    QAction *copyAction() const { return m_copy; }
    QAction *selectAllAction() const { return m_selectAll; }
    QAction *saveAction() const { return m_save; }
    QAction *clearAction() const { return m_clear; }
    QAction *showTimeAction() const { return m_showTime; }
    // "显示解码", a check item whose state the window keeps between runs.
    QAction *showDecodedAction() const { return m_showDecoded; }
    QAction *showEchoAction() const { return m_showEcho; }

public slots:
    // "保存...": asks for a file and writes the monitor's text to it.
    void save();

private:
    void popup(const QPoint &viewportPos);

    QPlainTextEdit &m_monitor;
    ILocalClock &m_clock;
    IMessageSink &m_messages;
    IFileDialogs &m_files;
    QMenu *m_menu = nullptr;
    QAction *m_copy = nullptr;
    QAction *m_selectAll = nullptr;
    QAction *m_save = nullptr;
    QAction *m_clear = nullptr;
    QAction *m_showTime = nullptr;
    QAction *m_showDecoded = nullptr;
    QAction *m_showEcho = nullptr;
};

} // namespace kvt
