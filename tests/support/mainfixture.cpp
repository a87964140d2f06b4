/*
 * Builds the main window on fakes, drives it without real time or a real port, and lists its whole
 * visible and internal state as ordered entries. stateTo() yields those entries for both uses:
 * StateOut either collects them or compares them with an earlier list. SharedMainFixture keeps one
 * window for the rows of a test function: remember() stores the fresh values, putBack() restores
 * them before the next row, and a comparison of the full state then decides whether the window may
 * be used again. An entry that putBack() can't restore therefore costs the window, never a wrong
 * result from a comparison.
 */
#include "mainfixture.h"

#include "window/common/transaction.h"
#include "window/detect/detectcontroller.h"
#include "window/trend/trendlauncher.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDebug>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <functional>

namespace kvt::test {

// A line handed in is owned by the fixture, and its `present` is replaced by `ports`. The ports
// are set before create() so that the window finds them while it is being built. With no ports,
// openPort has no effect.
MainFixture::MainFixture(QSet<int> ports, bool openPort, std::unique_ptr<FakeSerialLib> line)
    : ownLib(line ? std::move(line) : std::make_unique<FakeSerialLib>())
    , lib(*ownLib)
{
    lib.present = ports;
    create();
    if (openPort && !ports.isEmpty()) {
        w->Slaveaddr->setText(QStringLiteral("1"));
        open();
        clearWritten();
    }
}

// Leaves the window unbuilt so that a test can prepare the fakes first; create() must run before
// anything that uses w.
MainFixture::MainFixture(WindowLater, QSet<int> ports)
    : ownLib(std::make_unique<FakeSerialLib>())
    , lib(*ownLib)
{
    lib.present = ports;
}

MainFixture::~MainFixture() = default;

void MainFixture::create()
{
    // The window gets a copy of the area, so a later change to screenArea reaches only a window
    // created after it. The question callback holds `this` instead and reads askAnswer at the
    // moment of asking, so the fixture must stay where it is while the window lives.
    const QRect area = screenArea;
    w = std::make_unique<frmMain>(MainDeps{lib, ticks, messages, settings, clock, QStringLiteral("kvt4410"), &files,
                                           [area] { return area; }, confirm, &ticks,
                                           [this](const QString &title, const QString &question) {
                                               asked << title + QLatin1Char('|') + question;
                                               return askAnswer;
                                           }});
}

void MainFixture::open()
{
    w->cmdOpenPort_Click();
    // The poll timer is driven by hand from here on.
    w->timerPCComm->stop();
}

void MainFixture::reply(const QByteArray &bytes)
{
    lib.queueRead(bytes);
    finishCycle();
}

// Polls up to ten times, moving the fake clock 50 ms after each poll that leaves the receiver
// busy, so a cycle gets at most 500 ms of fake time and no real waiting. A receiver idle after the
// first poll costs no time at all. The Timer1 step is then called directly, without the event
// loop.
void MainFixture::finishCycle()
{
    for (int i = 0; i < 10; ++i) {
        w->oComm->poll();
        if (w->oComm->RecvIdle())
            break;
        ticks.advance(50);
    }
    if (w->Timer1->isActive())
        w->tx->onTimer1Tick();
}

QString MainFixture::monitor() const { return w->txtMonitor->toPlainText(); }

void MainFixture::click(const QString &objectName)
{
    auto *b = w->findChild<QAbstractButton *>(objectName);
    // A missing button fails the test but returns only from this function; the calling test goes
    // on. A disabled button is found, yet its click() does nothing.
    QVERIFY2(b, qPrintable(QStringLiteral("no button ") + objectName));
    b->click();
}

// Where state() puts each entry: a list, or a comparison with an earlier list as it goes,
// which costs no copies of the values.
class StateOut
{
public:
    explicit StateOut(WindowState &out)
        : m_out(&out)
    {}
    explicit StateOut(const WindowState &was)
        : m_was(&was)
    {}
    // In comparison the n-th call is held against the n-th entry, so the callers must add entries
    // in a fixed order. After the first mismatch the remaining calls return at once.
    template<class T> void add(const QObject *owner, const char *field, const T &value)
    {
        if (m_out) {
            m_out->push_back({owner, field, QVariant::fromValue(value)});
            return;
        }
        if (!m_same)
            return;
        const size_t i = m_next++;
        if (i >= m_was->size()) {
            m_same = false;
            return;
        }
        const StateEntry &e = (*m_was)[i];
        // The order of these tests matters: the stored value may be read as a T only after its
        // type has been found to be exactly T.
        m_same = e.owner == owner && e.field == field && e.value.metaType() == QMetaType::fromType<T>()
            && *static_cast<const T *>(e.value.constData()) == value;
    }
    // The count catches a list that ended early: nine matching entries against ten remembered ones
    // are not the same. Only for a StateOut made from an earlier list, since m_was is null
    // otherwise.
    bool same() const { return m_same && m_next == m_was->size(); }

private:
    WindowState *m_out = nullptr;
    const WindowState *m_was = nullptr;
    size_t m_next = 0;
    bool m_same = true;
};

namespace {

// Walks the widget and its child widgets depth first, in the order of children(). Children that
// are not widgets show up only in the "children" count. The type checks below are independent, and
// a class that fits none still gets the common entries.
void widgetState(const QWidget *w, StateOut &out)
{
    // The owners in order and each one's number of children give the tree.
    out.add(w, "children", int(w->children().size()));
    out.add(w, "geometry", w->geometry());
    out.add(w, "hidden", w->isHidden());
    out.add(w, "enabled", w->isEnabled());
    out.add(w, "font", w->font());
    out.add(w, "toolTip", w->toolTip());
    if (w->isWindow())
        out.add(w, "windowTitle", w->windowTitle());
    // Only a palette set on the widget itself is listed. Setting one during a row adds an entry
    // and so shifts all that follow.
    if (w->testAttribute(Qt::WA_SetPalette))
        out.add(w, "palette", w->palette());
    // Name and value go into one entry, so a renamed property is noticed even when its value stays
    // the same.
    const QList<QByteArray> properties = w->dynamicPropertyNames();
    for (const QByteArray &name : properties)
        out.add(w, "property", QVariantList{QString::fromLatin1(name), w->property(name.constData())});
    if (const auto *b = qobject_cast<const QAbstractButton *>(w)) {
        out.add(w, "text", b->text());
        out.add(w, "checkable", b->isCheckable());
        out.add(w, "checked", b->isChecked());
        out.add(w, "down", b->isDown());
    }
    if (const auto *e = qobject_cast<const QLineEdit *>(w)) {
        out.add(w, "text", e->text());
        out.add(w, "cursor", e->cursorPosition());
        out.add(w, "selectionStart", e->selectionStart());
        out.add(w, "modified", e->isModified());
        out.add(w, "undo", e->isUndoAvailable());
        out.add(w, "redo", e->isRedoAvailable());
        out.add(w, "readOnly", e->isReadOnly());
        out.add(w, "maxLength", e->maxLength());
        out.add(w, "alignment", int(e->alignment()));
    }
    if (const auto *c = qobject_cast<const QComboBox *>(w)) {
        QStringList items;
        QVariantList data;
        for (int i = 0; i < c->count(); ++i) {
            items << c->itemText(i);
            // Two values per item, tooltip then user data: three items give a list of six.
            data << c->itemData(i, Qt::ToolTipRole) << c->itemData(i, Qt::UserRole);
        }
        out.add(w, "items", items);
        out.add(w, "item data", data);
        out.add(w, "currentIndex", c->currentIndex());
        out.add(w, "currentText", c->currentText());
        out.add(w, "editable", c->isEditable());
    }
    if (const auto *l = qobject_cast<const QLabel *>(w)) {
        out.add(w, "text", l->text());
        out.add(w, "alignment", int(l->alignment()));
    }
    if (const auto *g = qobject_cast<const QGroupBox *>(w)) {
        out.add(w, "title", g->title());
        // A group box that can't be checked is listed as unchecked, whatever isChecked() says.
        out.add(w, "checked", g->isCheckable() && g->isChecked());
    }
    if (const auto *t = qobject_cast<const QPlainTextEdit *>(w)) {
        out.add(w, "text", t->toPlainText());
        out.add(w, "cursor", t->textCursor().position());
        out.add(w, "anchor", t->textCursor().anchor());
        out.add(w, "undoRedo", t->isUndoRedoEnabled());
        out.add(w, "undo", t->document()->isUndoAvailable());
        out.add(w, "readOnly", t->isReadOnly());
    }
    if (const auto *s = qobject_cast<const QAbstractSlider *>(w)) {
        out.add(w, "value", s->value());
        out.add(w, "minimum", s->minimum());
        out.add(w, "maximum", s->maximum());
    }
    for (const QObject *o : w->children()) {
        if (o->isWidgetType())
            widgetState(static_cast<const QWidget *>(o), out);
    }
}

// Cuts long values, such as a full monitor text, to 300 characters so that a failure message stays
// readable.
QString shown(const QVariant &v)
{
    QString text;
    QDebug(&text).nospace() << v;
    return text.size() > 300 ? text.left(300) + QStringLiteral("…") : text;
}

} // namespace

// Names each object by its path from the top. An unnamed child gets its class and its position
// among all its siblings, named ones included: an unnamed label that is the third child becomes
// QLabel#2. The pointers serve as keys only, so the result can still be searched after an object
// has been deleted.
QHash<const QObject *, QString> ObjectPaths(const QWidget &top)
{
    QHash<const QObject *, QString> paths;
    const std::function<void(const QObject *, const QString &)> walk = [&](const QObject *o, const QString &path) {
        paths.insert(o, path);
        int i = 0;
        for (const QObject *c : o->children()) {
            const QString name = c->objectName().isEmpty()
                ? QStringLiteral("%1#%2").arg(QLatin1String(c->metaObject()->className())).arg(i)
                : c->objectName();
            walk(c, path + QLatin1Char('/') + name);
            ++i;
        }
    };
    walk(&top, top.objectName());
    return paths;
}

// Compares position by position and gives at most `most` lines. An entry without an owner is named
// by its field alone, and an owner missing from `names` was created after the names were taken.
QStringList Differences(const WindowState &was, const WindowState &now, const QHash<const QObject *, QString> &names,
                        int most)
{
    const auto name = [&](const StateEntry &e) {
        if (!e.owner)
            return QString::fromLatin1(e.field);
        return names.value(e.owner, QStringLiteral("(a new object)")) + QLatin1Char(' ') + QLatin1String(e.field);
    };
    QStringList out;
    // Going to the longer length reports entries added or lost at the end: five against six
    // entries with the first five equal gives a single "more now" line. One added in the middle
    // ends the list at that point instead.
    const size_t n = std::max(was.size(), now.size());
    for (size_t i = 0; i < n && out.size() < most; ++i) {
        if (i >= was.size()) {
            out << QStringLiteral("more now: %1 = %2").arg(name(now[i]), shown(now[i].value));
        } else if (i >= now.size()) {
            out << QStringLiteral("gone now: %1 = %2").arg(name(was[i]), shown(was[i].value));
        } else {
            const StateEntry &a = was[i], &b = now[i];
            if (a.owner != b.owner || qstrcmp(a.field, b.field) != 0) {
                out << QStringLiteral("%1 was where %2 is now").arg(name(a), name(b));
                break; // the rest is shifted
            }
            if (a.value != b.value)
                out << QStringLiteral("%1: was %2, now %3").arg(name(a), shown(a.value), shown(b.value));
        }
    }
    return out;
}

WindowState MainFixture::state() const
{
    WindowState state;
    state.reserve(2048);
    StateOut out(state);
    stateTo(out);
    return state;
}

bool MainFixture::sameState(const WindowState &was) const
{
    StateOut out(was);
    stateTo(out);
    return out.same();
}

// Serves both state() and sameState(), so a value added here is compared from then on. If a row
// can change it, SharedMainFixture must also remember it and put it back, or the window is given
// up after such a row.
void MainFixture::stateTo(StateOut &out) const
{
    widgetState(w.get(), out);
    for (const QAction *a : w->findChildren<QAction *>()) {
        out.add(a, "text", a->text());
        out.add(a, "enabled", a->isEnabled());
        out.add(a, "visible", a->isVisible());
        out.add(a, "checkable", a->isCheckable());
        out.add(a, "checked", a->isChecked());
        out.add(a, "shortcut", a->shortcut());
    }
    for (const ITimer *t : w->findChildren<ITimer *>()) {
        out.add(t, "active", t->isActive());
        out.add(t, "interval", t->interval());
        out.add(t, "singleShot", t->isSingleShot());
    }
    // Top-level widgets come in no promised order, hence the sort. A dialog that a row leaves
    // behind makes this list differ.
    QStringList windows;
    for (const QWidget *t : QApplication::topLevelWidgets()) {
        if (t != w.get() && !w->isAncestorOf(t))
            windows << QLatin1String(t->metaObject()->className()) + QLatin1Char(' ') + t->objectName()
                    + (t->isVisible() ? QStringLiteral(" shown") : QString());
    }
    windows.sort();
    out.add(nullptr, "other windows", windows);
    const QWidget *focus = QApplication::focusWidget();
    out.add(nullptr, "focus", focus ? focus->objectName() : QString());

    const cComm &c = *w->oComm;
    out.add(nullptr, "session open", c.PortOpen());
    out.add(nullptr, "session port", c.CommPort());
    out.add(nullptr, "session baud code", c.BaudCode());
    out.add(nullptr, "session mode", c.ModeWord());
    out.add(nullptr, "session data length", c.DataLen());
    out.add(nullptr, "session idle", c.RecvIdle());
    out.add(nullptr, "session bytes received", c.ReceivedCount());
    out.add(nullptr, "session open cause", int(c.LastOpenCause()));
    const cTransaction &t = *w->tx;
    out.add(nullptr, "cycle pending command", t.PendingCommand);
    out.add(nullptr, "cycle reply", t.ReplyBuf);
    out.add(nullptr, "cycle monitor allowed", t.AllowMonitor);
    out.add(nullptr, "cycle sharing", t.Sharing());
    out.add(nullptr, "cycle line busy", t.LineBusy());
    out.add(nullptr, "cycle checking press", t.CheckingPress());
    out.add(nullptr, "detect scanning", w->detect->scanning());
    // Only whether the trend window and poller exist is listed, not what they hold.
    out.add(nullptr, "trend window", w->trend->window() != nullptr);
    out.add(nullptr, "trend poller", w->trend->poller() != nullptr);

    // Two equal sets may iterate in different orders; sorted lists make them compare equal.
    const auto ints = [](const auto &set) {
        QList<int> v(set.begin(), set.end());
        std::sort(v.begin(), v.end());
        return v;
    };
    out.add(nullptr, "line present", ints(lib.present));
    out.add(nullptr, "line open", ints(lib.openPorts));
    // QMap gives keys in ascending order and values in the order of their keys, so the two lists
    // still pair up by position. Maps of int to int need one entry: 1 at 9600 and 2 at 19200
    // become 1, 2, 9600, 19200.
    out.add(nullptr, "line failures", lib.failOp.keys());
    out.add(nullptr, "line failure results", lib.failOp.values());
    out.add(nullptr, "line calls", lib.calls);
    out.add(nullptr, "line written", lib.written);
    out.add(nullptr, "line timeouts during writes", lib.writeTimeoutsDuringWrite);
    out.add(nullptr, "line reads", QList<QByteArray>(lib.reads.begin(), lib.reads.end()));
    out.add(nullptr, "line read error", lib.readError);
    out.add(nullptr, "line hung up", ints(lib.hungUp));
    out.add(nullptr, "line rates", lib.baud.keys() + lib.baud.values());
    out.add(nullptr, "line write timeouts", lib.writeTimeout.keys() + lib.writeTimeout.values());
    out.add(nullptr, "line speed code", lib.lastSpeedCode);
    out.add(nullptr, "line mode", lib.lastMode);
    out.add(nullptr, "line devices", lib.devices.keys());
    out.add(nullptr, "line device paths", lib.devices.values());
    out.add(nullptr, "line rescans", lib.rescans);
    QStringList shown;
    for (const auto &m : messages.messages)
        shown << m.text << m.title << QString::number(int(m.icon));
    out.add(nullptr, "messages", shown);
    out.add(nullptr, "settings", settings.values.keys() + settings.values.values());
    out.add(nullptr, "local clock", clock.moment);
    QStringList asked;
    for (const auto &r : files.requests)
        asked << r.title << r.defaultPath;
    out.add(nullptr, "file dialogs asked", asked);
    out.add(nullptr, "file dialog answer", files.answer);
    out.add(nullptr, "screen area", screenArea);
}

// What put-back restores: the values a user or a row can change, as the fresh window had them.
struct SharedMainFixture::Fresh
{
    // The lists below point into the window this was taken from, so they may be used only while
    // that same window lives; remember() replaces them all for a new one.
    WindowState state;
    QHash<const QObject *, QString> names;
    QList<QPair<QLineEdit *, QString>> boxes;
    QList<QPair<QComboBox *, int>> lists;
    QList<QPair<QAbstractButton *, bool>> checks;
    QList<QPair<QAction *, bool>> actions;
    QList<QPair<QPlainTextEdit *, QPair<QString, int>>> texts;
    QList<QPair<QAbstractSlider *, int>> sliders;
    QList<QPair<ITimer *, bool>> timers;
    qint32 pending = 0;
    QByteArray reply;
    bool allowMonitor = true;
    bool sharing = false;
    FakeSerialLib lib;
    QList<RecordedMessage> messages;
    QMap<QString, QString> settings;
    QDateTime moment;
    QList<RecordingFileDialogs::Request> requests;
    QString answer;
};

// Defined here, below Fresh, because destroying the owned Fresh needs its complete type.
SharedMainFixture::SharedMainFixture() = default;
SharedMainFixture::~SharedMainFixture() = default;

// Gives the kept window when test function, ports and openPort are the same as before, otherwise a
// new one. Returns null, with the reason in m_why, when the old window could not be restored, so
// the caller must check the result. The fixture stays owned here: a pointer from an earlier call
// may be dead after the next take() or after rowDone().
MainFixture *SharedMainFixture::take(QSet<int> ports, bool openPort)
{
    m_why.clear();
    const QByteArray function = QTest::currentTestFunction();
    if (m_f && (function != m_function || ports != m_ports || openPort != m_openPort))
        m_f.reset();
    if (!m_f) {
        m_f = std::make_unique<MainFixture>(ports, openPort);
        ++m_built;
        m_function = function;
        m_ports = ports;
        m_openPort = openPort;
        remember();
        return m_f.get();
    }
    putBack();
    if (m_f->sameState(m_fresh->state))
        return m_f.get();
    // The cheap comparison above only says yes or no; both full lists are needed to name the
    // differences, so they are built only on failure.
    QStringList diff = Differences(m_fresh->state, m_f->state(), m_fresh->names);
    // sameState() demands the same stored type, while QVariant may call values of two numeric
    // types equal, so the differences can come out empty although the comparison failed.
    if (diff.isEmpty())
        diff << QStringLiteral("an entry of another type");
    m_why = QStringLiteral("the shared window could not be put back as it was built:\n  ")
        + diff.join(QStringLiteral("\n  "));
    m_f.reset(); // the next row gets a new one
    return nullptr;
}

// Must run before a test touches the new window, as whatever it finds becomes the state that later
// rows start from. The searches go through all levels of children, so inner parts such as the
// scroll bars of a text edit are included.
void SharedMainFixture::remember()
{
    const MainFixture &n = *m_f;
    m_fresh = std::make_unique<Fresh>();
    Fresh &s = *m_fresh;
    for (QLineEdit *e : n.w->findChildren<QLineEdit *>())
        s.boxes.append({e, e->text()});
    for (QComboBox *c : n.w->findChildren<QComboBox *>())
        s.lists.append({c, c->currentIndex()});
    for (QAbstractButton *b : n.w->findChildren<QAbstractButton *>()) {
        if (b->isCheckable())
            s.checks.append({b, b->isChecked()});
    }
    for (QAction *a : n.w->findChildren<QAction *>()) {
        if (a->isCheckable())
            s.actions.append({a, a->isChecked()});
    }
    for (QPlainTextEdit *t : n.w->findChildren<QPlainTextEdit *>())
        s.texts.append({t, {t->toPlainText(), t->textCursor().position()}});
    for (QAbstractSlider *b : n.w->findChildren<QAbstractSlider *>())
        s.sliders.append({b, b->value()});
    for (ITimer *t : n.w->findChildren<ITimer *>())
        s.timers.append({t, t->isActive()});
    s.pending = n.w->tx->PendingCommand;
    s.reply = n.w->tx->ReplyBuf;
    s.allowMonitor = n.w->tx->AllowMonitor;
    s.sharing = n.w->tx->Sharing();
    s.lib = n.lib;
    s.messages = n.messages.messages;
    s.settings = n.settings.values;
    s.moment = n.clock.moment;
    s.requests = n.files.requests;
    s.answer = n.files.answer;
    s.state = n.state();
    s.names = ObjectPaths(*n.w);
}

// Signals are not blocked, so the window's own handlers run as they would for a user. Controls
// come first and the fakes last, because those handlers may start timers, write to the line or
// record messages, which the later steps then wipe out. The tick counter is neither restored nor
// compared, so a row must measure from ticks.now, not from 0.
void SharedMainFixture::putBack()
{
    MainFixture &f = *m_f;
    const Fresh &s = *m_fresh;
    // Values first: a change may move other controls (captions that follow a mode), and those
    // follow back. Twice, in case one value's handler set another that was already put back.
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto &[b, checked] : s.checks) {
            // The checked button of an exclusive group ignores setChecked(false); it gives way
            // when the button that was checked at first is set again.
            if (b->isChecked() != checked)
                b->setChecked(checked);
        }
        for (const auto &[a, checked] : s.actions) {
            if (a->isChecked() != checked)
                a->setChecked(checked);
        }
        for (const auto &[c, index] : s.lists) {
            if (c->currentIndex() != index)
                c->setCurrentIndex(index);
        }
        // setText also clears the modified flag and the undo history.
        for (const auto &[e, text] : s.boxes) {
            // Equal text is not enough: a row that typed and then restored the text leaves the
            // modified flag and undo history changed, and the state lists both.
            if (e->text() != text || e->isModified() || e->isUndoAvailable() || e->isRedoAvailable())
                e->setText(text);
        }
    }
    for (const auto &[t, text] : s.texts) {
        if (t->toPlainText() != text.first)
            t->setPlainText(text.first);
        // The cursor comes after the text, since setPlainText() moves it. setPosition() also moves
        // the anchor, which ends any selection.
        QTextCursor c = t->textCursor();
        if (c.position() != text.second || c.hasSelection()) {
            c.setPosition(text.second);
            t->setTextCursor(c);
        }
    }
    // Sliders follow the texts because a changed text can alter the range and value of its scroll
    // bar, and setValue() is held to the current range.
    for (const auto &[b, value] : s.sliders) {
        if (b->value() != value)
            b->setValue(value);
    }
    cTransaction &tx = *f.w->tx;
    // Comes before the fields of the cycle are assigned, so that the remembered values have the
    // last word.
    tx.CancelNoReply();
    // Only stops timers that were idle at first. One that ran at first and was stopped by the row
    // is not started again; its "active" entry then differs and take() gives the window up.
    for (const auto &[t, active] : s.timers) {
        if (t->isActive() && !active)
            t->stop();
    }
    tx.PendingCommand = s.pending;
    tx.ReplyBuf = s.reply;
    tx.AllowMonitor = s.allowMonitor;
    tx.SetSharing(s.sharing);
    // Assigns every field of the fake at once, including the private collected wire bytes, so a
    // field added to FakeSerialLib is restored without a change here.
    static_cast<FakeSerialLib &>(f.lib) = s.lib;
    f.messages.messages = s.messages;
    f.settings.values = s.settings;
    f.clock.moment = s.moment;
    f.files.requests = s.requests;
    f.files.answer = s.answer;
}

// To be called when a row ends. A failed row may have stopped halfway, so its window is dropped
// and the next take() builds a new one.
void SharedMainFixture::rowDone()
{
    if (QTest::currentTestFailed())
        m_f.reset();
}

} // namespace kvt::test
