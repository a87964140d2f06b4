// The real main window over the scripted serial library, one virtual clock for its ticks and
// timers, recorded message boxes, settings in memory and a fixed local clock.
#pragma once

#include "window/shell/frmmain.h"
#include "fakes.h"
#include "virtualclock.h"

#include <QDateTime>
#include <QMap>
#include <memory>

namespace kvt::test {

class MemorySettings : public ISettingsStore
{
public:
    QMap<QString, QString> values; // "app/section/key" -> value
    QString GetSetting(const QString &app, const QString &section, const QString &key, const QString &def) override
    {
        return values.value(app + '/' + section + '/' + key, def);
    }
    void SaveSetting(const QString &app, const QString &section, const QString &key, const QString &value) override
    {
        values.insert(app + '/' + section + '/' + key, value);
    }
};

class FixedClock : public ILocalClock
{
public:
    QDateTime moment = QDateTime(QDate(2024, 3, 6), QTime(9, 5, 7));
    QDateTime now() override { return moment; }
};

// Answers save dialogs with a path set by the test (empty: cancelled) and records each request.
class RecordingFileDialogs : public IFileDialogs
{
public:
    struct Request
    {
        QString title;
        QString defaultPath;
    };
    QList<Request> requests;
    QString answer;
    QString getSaveFileName(QWidget *, const QString &title, const QString &defaultPath) override
    {
        requests.append({title, defaultPath});
        return answer;
    }
};

// A screen on which the window fits as it is.
inline QRect LargeScreenArea()
{
    return QRect(0, 0, 1920, 1040);
}

struct MainFixture
{
    std::unique_ptr<FakeSerialLib> ownLib;
    FakeSerialLib &lib;
    VirtualClock ticks; // the session's tick counter and the window's timers
    RecordingMessageSink messages;
    MemorySettings settings;
    FixedClock clock;
    RecordingFileDialogs files;
    QRect screenArea = LargeScreenArea(); // the available area the window is fitted to at create()
    std::unique_ptr<frmMain> w;

    // Ports that exist before the window loads; the window opens with "1" in Slaveaddr when open is true.
    // line: a scripted library of the test's own kind; a plain one when none is given.
    explicit MainFixture(QSet<int> ports = {1}, bool openPort = true, std::unique_ptr<FakeSerialLib> line = nullptr);
    ~MainFixture();

    void create();
    // Presses "打开" on the selected port.
    void open();
    // Clears what was written so far (after opening).
    void clearWritten() { lib.written.clear(); }
    QByteArray lastWritten() const { return lib.written.isEmpty() ? QByteArray() : lib.written.last(); }
    // Delivers bytes as a reply and runs the cycle to the end: poll, silence, reply timer tick.
    void reply(const QByteArray &bytes);
    // Runs polls until the session raises OnComm for what it has collected, then the reply tick.
    void finishCycle();
    QString monitor() const;
    // Clicks a button found by object name (fails the test when missing).
    void click(const QString &objectName);
};

} // namespace kvt::test
