// Every row of the register-group tables, through the window and through the command line,
// against one simulated module: both send the same request frames and show the same values.
#include "cliapp.h"
#include "e2efixture.h"
#include "quickwait.h"

#include "protocol/codec.h"
#include "protocol/livereadings_core.h"
#include "protocol/registerrows.h"
#include "window/units/analogoutputs.h"
#include "window/units/commsettings.h"
#include "window/units/inputchannels.h"
#include "window/units/livereadings.h"
#include "window/units/loggingclock.h"

#include <QCheckBox>
#include <QSignalSpy>
#include <QtTest>

using namespace kvt;
using namespace kvt::test;

namespace {

// What one front end did: the request frames the module received, and what it showed.
struct Seen
{
    // Request frames in the order the module received them, taken from its requestReceived signal.
    QList<QByteArray> frames;
    QString shown;
    // For the window: the reply was counted in time. For the command line: the run returned
    // ExitOk.
    bool done = false;
};

// A value each writable row takes; the line settings keep the module's own, so it keeps answering.
const QMap<QString, QString> kWritten = {
    {"address", "1"},     {"baud", "9600"},     {"parity", "NONE"},   {"stop", "1.0"},      {"input-type", "4~20mA"},
    {"rate", "1000HZ"},   {"offset", "-5"},     {"upper", "25.5"},    {"lower", "-100"},    {"output", "4000"},
    {"source", "设定值"}, {"out-upper", "100"}, {"out-lower", "-50"}, {"interval", "3600"},
};

// Month, day, hour, minute and second are all below ten, so a side that pads its numbers
// differently shows a different text.
const QDateTime kClock(QDate(2024, 3, 6), QTime(9, 5, 7));

} // namespace

// QtTest calls init and cleanup around each data row, so every row starts with a new fixture, a
// new module and an open port, and nothing written by one row reaches the next.
class TestE2ERows : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<E2EFixture> m_f;
    // Listens to the module that m_f owns, so it is rebuilt together with the fixture. It counts
    // everything since init; callers remember its size and take only what came later.
    std::unique_ptr<QSignalSpy> m_requests;

    // Collects the bindings of the four units into one list. The entries are copies, but the
    // widgets they point to belong to the current window, so the list must not outlive the
    // fixture.
    std::vector<RowBinding> windowBindings() const
    {
        std::vector<RowBinding> all;
        for (const RowBinder *b : {&m_f->w->commSettings->binder(), &m_f->w->inputChannels->binder(),
                                   &m_f->w->analogOutputs->binder(), &m_f->w->loggingClock->binder()})
            all.insert(all.end(), b->bindings().begin(), b->bindings().end());
        return all;
    }

    QList<QByteArray> framesSince(int before) const
    {
        QList<QByteArray> out;
        for (int i = before; i < m_requests->size(); ++i)
            out << m_requests->at(i).at(0).toByteArray();
        return out;
    }

    // The clock row reads a running clock: both sides read it right after it was set.
    void setModuleClock() { m_f->sim->registers().setClock(kClock, m_f->sim->nowMs()); }

    // Presses a button of the window and waits until its reply has been handled.
    Seen press(QPushButton *button)
    {
        Seen s;
        // Both counts are taken before the click, because the request and its reply are recognised
        // only by how far the counters have moved.
        const int before = int(m_requests->size());
        const int replies = m_f->replies();
        button->click();
        // If no reply is counted within 4000 ms, done stays false and the caller's QVERIFY fails;
        // the frames sent so far are still collected.
        s.done = WaitFor([&] { return m_f->replies() == replies + 1; }, 4000);
        s.frames = framesSince(before);
        return s;
    }

    // One run of the command line on the module's port; the window lets go of the port meanwhile.
    Seen cli(QStringList args)
    {
        // Closed before the frame count is taken below, so nothing sent while closing would be
        // counted as the command line's.
        m_f->w->cmdClosePort_Click();
        Seen s;
        QStringList out, err;
        cli::Env env;
        env.out = [&out](const QString &l) { out << l; };
        env.err = [&err](const QString &l) { err << l; };
        env.serial = &cli::QtSerialAccess;
        // Port number 1 stands for the simulated module's device, which is why every run gets
        // "--port 1" appended.
        env.ports.set(1, m_f->sim->devicePath());
        // The tool's waits for a quiet line cost no real time while the line is at rest.
        env.ticks = &m_f->time;
        env.pump = [this](int ms) { m_f->cliPump(ms); };
        // The run's idea of the present is the same fixed moment that setModuleClock gives the
        // module.
        env.now = [] { return kClock; };
        const int before = int(m_requests->size());
        const int code = cli::Run(args << QStringLiteral("--port") << QStringLiteral("1"), env);
        // Taken before the window opens the port again, so frames sent by that open could not slip
        // in.
        s.frames = framesSince(before);
        // Lines are joined without a trailing newline, so one line of output can be compared
        // directly with the text of a field.
        s.shown = out.join(QLatin1Char('\n'));
        s.done = code == cli::ExitOk;
        if (!s.done)
            qWarning("%s: %s", qPrintable(args.join(QLatin1Char(' '))), qPrintable(err.join(QLatin1Char('\n'))));
        m_f->open();
        return s;
    }

    // Sets the window's selector for the row's scope, counting from 0. A row with neither scope
    // has no selector, and nothing is changed.
    void chooseIndex(const rows::Row &row, int index)
    {
        if (row.scope == rows::Scope::Channel)
            m_f->w->CHx->setCurrentIndex(index);
        else if (row.scope == rows::Scope::Output)
            m_f->w->analogOutputs->DACch->setCurrentIndex(index);
    }

    // The command line's counterpart of chooseIndex. It counts from 1, so index 1 becomes "--ch 2"
    // or "--out 2"; other scopes need no argument.
    static QStringList scopeArgs(const rows::Row &row, int index)
    {
        if (row.scope == rows::Scope::Channel)
            return {QStringLiteral("--ch"), QString::number(index + 1)};
        if (row.scope == rows::Scope::Output)
            return {QStringLiteral("--out"), QString::number(index + 1)};
        return {};
    }

    // A binding shows its value either in a list or in a text box; the box is used only when there
    // is no list.
    static QString shownBy(const RowBinding &b) { return b.list ? b.list->currentText() : b.box->text(); }

private slots:
    void init()
    {
        m_f = std::make_unique<E2EFixture>();
        // Connected before the port is opened, so the spy may already hold frames when a test
        // begins; framesSince leaves those out.
        m_requests = std::make_unique<QSignalSpy>(m_f->sim.get(), &kvtsim::SimModule::requestReceived);
        QVERIFY(m_f->open());
    }

    void cleanup()
    {
        m_requests.reset();
        m_f.reset();
    }

    void everyRowIsBoundOnce()
    {
        const auto bindings = windowBindings();
        for (const rows::Row *row : rows::AllRows()) {
            const auto n =
                std::count_if(bindings.begin(), bindings.end(), [row](const RowBinding &b) { return b.row == row; });
            QVERIFY2(n == 1, row->name);
        }
        // The loop has found each row exactly once, so equal sizes mean there is no further
        // binding to a row outside the table.
        QCOMPARE(bindings.size(), rows::AllRows().size());
    }

    // Gives one run per row, and a second with electrical set for rows that have an electrical
    // form.
    void rows_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("electrical");
        for (const rows::Row *row : rows::AllRows()) {
            QTest::newRow(row->name) << QString::fromLatin1(row->name) << false;
            if (row->hasElectrical())
                QTest::addRow("%s electrical", row->name) << QString::fromLatin1(row->name) << true;
        }
    }

    // The last channel or output, so that the offset of the selector is in every register.
    void rows()
    {
        QFETCH(QString, name);
        QFETCH(bool, electrical);
        // Bindings are matched by address, so this has to be the very table entry the window was
        // bound to, not an equal copy.
        const rows::Row *row = rows::FindRow(name);
        QVERIFY(row);
        const auto bindings = windowBindings();
        const auto it =
            std::find_if(bindings.begin(), bindings.end(), [row](const RowBinding &b) { return b.row == row; });
        QVERIFY(it != bindings.end());
        const RowBinding &b = *it;
        const int index = row->indexCount() - 1;
        chooseIndex(*row, index);
        // Set for every row, not just the electrical ones, so the box always agrees with the
        // presence of --electrical below.
        m_f->w->analogOutputs->AD_OR_MA->setChecked(electrical);
        QStringList extra = scopeArgs(*row, index);
        if (electrical)
            extra << QStringLiteral("--electrical");

        if (row->writable) {
            QString value = kWritten.value(name);
            if (electrical)
                value = QStringLiteral("12");
            // A writable row added to the table without an entry in kWritten stops here, instead
            // of sending an empty value.
            QVERIFY2(!value.isEmpty(), qPrintable(name + QLatin1String(": no value to write")));
            // findText wants the exact text by default, so kWritten has to spell a list value just
            // as the window lists it.
            if (b.list)
                b.list->setCurrentIndex(b.list->findText(value));
            else
                b.box->setText(value);
            const Seen byWindow = press(b.write);
            // The frames are compared: no read to find an echo ahead of the write.
            const Seen byCli =
                cli(QStringList{QStringLiteral("set"), name, value, QStringLiteral("--echo"), QStringLiteral("off")}
                    + extra);
            QVERIFY(byWindow.done);
            QVERIFY(byCli.done);
            QCOMPARE(byWindow.frames.size(), 1);
            // Compared as hex text so that a failure prints readable bytes. value(0) gives an
            // empty array when the command line sent nothing, where first() would assert; the
            // count is checked next.
            QCOMPARE(GetHEXString(byCli.frames.value(0)), GetHEXString(byWindow.frames.first()));
            QCOMPARE(byCli.frames.size(), 1);
        }

        setModuleClock();
        Seen byWindow = press(b.read);
        byWindow.shown = shownBy(b);
        setModuleClock();
        const Seen byCli = cli(QStringList{QStringLiteral("get"), name} + extra);
        QVERIFY(byWindow.done);
        QVERIFY(byCli.done);
        QCOMPARE(byWindow.frames.size(), 1);
        QCOMPARE(byCli.frames.size(), 1);
        QCOMPARE(GetHEXString(byCli.frames.first()), GetHEXString(byWindow.frames.first()));
        // Two empty texts would compare equal below and prove nothing.
        QVERIFY(!byWindow.shown.trimmed().isEmpty());
        QCOMPARE(byCli.shown, byWindow.shown);
    }

    // Passes the reading's index rather than the reading itself, and lists each one twice, without
    // and with the wide box.
    void readings_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("wide");
        for (int i = 0; i < int(live::Readings().size()); ++i) {
            const live::Reading &r = live::Readings()[size_t(i)];
            const char *q = r.quantity == live::Quantity::Temperature ? "temp" : "ad";
            QTest::addRow("%s %d", q, r.id) << i << false;
            QTest::addRow("%s %d wide", q, r.id) << i << true;
        }
    }

    // Live values move with time; with the sensors in fault both sides read fixed error values.
    void readings()
    {
        QFETCH(int, row);
        QFETCH(bool, wide);
        // Must stay a reference: the binding is found by the address of this table entry.
        const live::Reading &r = live::Readings()[size_t(row)];
        m_f->sim->setSensorFault(0, true);
        m_f->sim->setSensorFault(1, true);
        const auto &bindings = m_f->w->liveReadings->bindings();
        const auto it = std::find_if(bindings.begin(), bindings.end(),
                                     [&r](const LiveReadingsUnit::Binding &b) { return b.reading == &r; });
        QVERIFY(it != bindings.end());
        it->wide->setChecked(wide);

        Seen byWindow = press(it->button);
        // Builds the lines the command line is expected to print, one per slot. A slot for channel
        // 0 whose field shows 错误 becomes "CH1 错误".
        QStringList shown;
        for (int slot = 0; slot < r.slotCount(); ++slot)
            shown << QStringLiteral("CH%1 %2").arg(r.channel(slot) + 1).arg(it->field(slot)->text());
        byWindow.shown = shown.join(QLatin1Char('\n'));

        // A reading of both channels is asked for as "all"; a single one is named by the channel
        // of its only slot, so channel 1 gives "ch2".
        const QString which =
            r.which == live::Which::Both ? QStringLiteral("all") : QStringLiteral("ch%1").arg(r.channel(0) + 1);
        QStringList args{QStringLiteral("read"),
                         r.quantity == live::Quantity::Temperature ? QStringLiteral("temp") : QStringLiteral("ad"),
                         which};
        if (wide)
            args << QStringLiteral("--wide");
        const Seen byCli = cli(args);
        QVERIFY(byWindow.done);
        QVERIFY(byCli.done);
        QCOMPARE(byWindow.frames.size(), 1);
        QCOMPARE(byCli.frames.size(), 1);
        QCOMPARE(GetHEXString(byCli.frames.first()), GetHEXString(byWindow.frames.first()));
        QCOMPARE(byCli.shown, byWindow.shown);
        // Makes sure the sensor fault really reached the display; without it the two sides could
        // agree on some other text.
        QVERIFY(byWindow.shown.contains(QStringLiteral("错误")));
    }
};

// The window needs a QApplication, which this macro creates.
QTEST_MAIN(TestE2ERows)
#include "test_e2e_rows.moc"
