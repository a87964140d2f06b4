// The real main window over the scripted serial library, one virtual clock for its ticks and
// timers, recorded message boxes, settings in memory and a fixed local clock.
#pragma once

#include "window/shell/frmmain.h"
#include "fakes.h"
#include "virtualclock.h"

#include <QComboBox>
#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

namespace kvt::test {

class MemoryPreferenceStore : public IPreferenceStore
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
    void DeleteSetting(const QString &app, const QString &section, const QString &key) override
    {
        values.remove(app + '/' + section + '/' + key);
    }
    QString location; // what Location() answers for every application
    QString Location(const QString &) const override { return location; }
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
    // Open dialogs: answered with openAnswer, recorded apart.
    QList<Request> openRequests;
    QString openAnswer;
    QString getOpenFileName(QWidget *, const QString &title, const QString &folder) override
    {
        openRequests.append({title, folder});
        return openAnswer;
    }
};

// A screen on which the window fits as it is.
inline QRect LargeScreenArea() { return QRect(0, 0, 1920, 1040); }

// One thing a test can see: a field of a widget or action (owner), or of the session, the
// request cycle or a fake (owner null).
struct StateEntry
{
    const QObject *owner;
    const char *field;
    QVariant value;
};
using WindowState = std::vector<StateEntry>;
class StateOut;

struct MainFixture
{
    std::unique_ptr<FakeSerialLib> ownLib;
    FakeSerialLib &lib;
    VirtualClock ticks; // the session's tick counter and the window's timers
    RecordingMessageSink messages;
    MemoryPreferenceStore settings;
    FixedClock clock;
    RecordingFileDialogs files;
    QRect screenArea = LargeScreenArea();         // the available area the window is fitted to at create()
    std::function<bool(const QString &)> confirm; // the window's Yes/No questions at create(); none: message boxes
    // Questions with a title of their own, as "title|question", and the answer they get.
    QStringList asked;
    bool askAnswer = false;
    std::unique_ptr<frmMain> w;

    // Ports that exist before the window loads; the window opens with "1" in Slaveaddr when open is true.
    // line: a scripted library of the test's own kind; a plain one when none is given.
    explicit MainFixture(QSet<int> ports = {1}, bool openPort = true, std::unique_ptr<FakeSerialLib> line = nullptr);
    // The ports and the fakes without the window: the test sets what the window finds when it
    // loads (stored settings, device names, the screen), then calls create().
    struct WindowLater
    {
    };
    MainFixture(WindowLater, QSet<int> ports);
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

    // What a test can see of the window, its session and the fakes: every widget's texts,
    // values, states, geometry, font and palette, the actions, the timers, the other windows,
    // the request cycle, the port and everything the fakes recorded. Virtual time itself is
    // left out. Cheap to take and to compare; Differences() says what differs.
    WindowState state() const;
    // The same as state() == was, without taking a new state.
    bool sameState(const WindowState &was) const;

private:
    void stateTo(StateOut &out) const;
};

// Up to `most` entries in which two states of one window differ, one line each, with the
// owners' object paths (names: paths taken earlier, for owners that may be gone).
QStringList Differences(const WindowState &was, const WindowState &now, const QHash<const QObject *, QString> &names,
                        int most = 10);
// Object paths (object names from the top, class and position where there is none).
QHash<const QObject *, QString> ObjectPaths(const QWidget &top);

// One window for all the rows of a data-driven test function, for rows that need a window as
// it is when built, not a new one: building costs far more than a row. Before each row but the
// first, what a row may change (the values of the controls, the monitor, the request cycle,
// the timers, the fakes) is put back as it was when built, and state() must then equal the
// fresh window's, or the row fails. What put-back cannot undo (bytes a session has received,
// a popup built, a window opened) shows there too, so a row that does such things can't share.
// A row that fails drops the window (cleanup() calls rowDone()), so the next row starts afresh.
class SharedMainFixture
{
public:
    SharedMainFixture();
    ~SharedMainFixture();
    // The window for this row, made as MainFixture(ports, openPort) would; null (and why()
    // says what differs) when the shared window could not be put back as it was.
    MainFixture *take(QSet<int> ports = {1}, bool openPort = true);
    QString why() const { return m_why; }
    // Call from the test class's cleanup().
    void rowDone();
    // Windows built so far (for the test's own check that rows share).
    int built() const { return m_built; }

private:
    struct Fresh;
    void remember();
    void putBack();
    std::unique_ptr<MainFixture> m_f;
    std::unique_ptr<Fresh> m_fresh;
    QByteArray m_function;
    QSet<int> m_ports;
    bool m_openPort = true;
    QString m_why;
    int m_built = 0;
};

// A port list's entries as "text=tool tip", in order.
inline QStringList ComboEntries(const QComboBox *c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i) + QLatin1Char('=') + c->itemData(i, Qt::ToolTipRole).toString();
    return out;
}

} // namespace kvt::test
