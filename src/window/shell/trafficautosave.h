// "自动保存通讯记录", a check item of the traffic monitor's menu: every line the monitor shows
// also goes, with the PC time in front, to kvt4410-traffic-YYYYMMDD.txt in a folder chosen
// once, a new file each day: written as it is shown, put on the disk once a second.
#pragma once

#include "protocol/durablefile.h"
#include "services/localclock.h"
#include "services/messagesink.h"
#include "services/timer.h"
#include "window/common/filedialogs.h"

#include <QAction>
#include <QDate>
#include <QObject>
#include <functional>

namespace kvt {

class TrafficAutosave : public QObject
{
    Q_OBJECT
public:
    struct Deps
    {
        // What the autosave cannot go without; everything else is set by name.
        Deps(QWidget &window, ILocalClock &clock, ITimer &timer, IMessageSink &messages, IFileDialogs &files)
            : window(window)
            , clock(clock)
            , timer(timer)
            , messages(messages)
            , files(files)
        {}

        QWidget &window; // parent of the folder question
        ILocalClock &clock;
        ITimer &timer; // the once-a-second sync
        IMessageSink &messages;
        IFileDialogs &files;
        // The settings by key; an empty text is none.
        std::function<QString(const QString &key)> setting;
        std::function<void(const QString &key, const QString &value)> saveSetting;
        QString defaultFolder;
    };
    static constexpr int kSyncMs = 1000;

    TrafficAutosave(Deps deps, QObject *parent = nullptr);
    ~TrafficAutosave() override;

    QAction *action() const { return m_action; }
    bool on() const { return m_action->isChecked(); }
    QString folder() const { return m_folder; }
    // kvt4410-traffic-YYYYMMDD.txt in the folder.
    QString fileFor(const QDate &day) const;

    // A text the monitor shows (one or more lines).
    void line(const QString &text);
    // The file being written, if any.
    const DurableFile &file() const { return m_out; }

private:
    void toggled(bool on);
    void sync();
    void failed(const QString &why);

    Deps m_deps;
    QAction *m_action = nullptr;
    QString m_folder;
    DurableFile m_out;
};

} // namespace kvt
