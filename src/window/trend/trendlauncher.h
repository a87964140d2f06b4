// Opens the trend window ("实时曲线...": a context-menu item of the main window and of the
// live-temperature frame, and Ctrl+T), one at a time, and wires its polling to the request cycle.
#pragma once

#include "services/localclock.h"
#include "services/messagesink.h"
#include "window/common/filedialogs.h"
#include "window/common/transaction.h"
#include "window/trend/trendpoller.h"
#include "window/trend/trendwindow.h"

#include <QAction>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

namespace kvt::trend {

class TrendLauncher : public QObject
{
    Q_OBJECT
public:
    struct Deps
    {
        // What the trend cannot go without; everything else is set by name.
        Deps(QWidget &window, cTransaction &tx, IMessageSink &messages, IFileDialogs &files, ITimerSource &timers)
            : window(window)
            , tx(tx)
            , messages(messages)
            , files(files)
            , timers(timers)
        {}

        QWidget &window; // the main window: its menu and its shortcut
        cTransaction &tx;
        IMessageSink &messages;
        IFileDialogs &files;
        ITimerSource &timers;
        std::function<bool(const QString &question)> confirm;
        std::function<qint64()> now;
        // The station address box's text, read at each poll.
        std::function<QString()> stationText;
        QString exportFolder;
        // Sizes and places the new trend window before it is first shown.
        std::function<void(TrendWindow &)> placed = {};
        // The port as the port list shows it, and each channel's input type last read.
        std::function<QString()> portName = nullptr;
        std::function<std::optional<int>(int ch)> inputType = nullptr;
        // The trend window's settings ("Trend" section) by key; an empty text is none.
        std::function<QString(const QString &key)> setting = nullptr;
        std::function<void(const QString &key, const QString &value)> saveSetting = nullptr;
        // A Yes/No question with its title; true for Yes.
        std::function<bool(const QString &title, const QString &question)> ask = nullptr;
    };

    explicit TrendLauncher(Deps deps, QObject *parent = nullptr);
    ~TrendLauncher() override;

    QAction *openAction() const { return m_open; }
    // The trend window, or null before it was first opened.
    TrendWindow *window() const { return m_window.data(); }
    TrendPoller *poller() const { return m_poller.get(); }

    void open();
    // A trend file left from a run that ended while it was being written is offered for loading.
    void offerRecovery();
    // The port was closed: polling stops and the trend window says so.
    void portClosed();

public slots:
    // The mode the next poll goes out in: the 32-bit temperatures in hundredths when wide.
    void setTemperatureWide(bool wide) { m_wide = wide; }

signals:
    // A poll's reply that fits its request, with the mode the poll went out in.
    void pollReplied(const QByteArray &reply, bool wide);

private:
    void start(int periodMs);
    void stop();

    Deps m_deps;
    QAction *m_open = nullptr;
    QPointer<TrendWindow> m_window;
    ITimer *m_timer = nullptr;
    std::unique_ptr<TrendPoller> m_poller;
    bool m_wide = false;
};

// The user's documents folder, or the home folder when there is none.
QString DocumentsFolder();

} // namespace kvt::trend
