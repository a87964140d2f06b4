// A module's configuration between the window and the command line, against simulated
// modules: a file saved by one loads in the other, the window's table shows what differs, and
// the line settings and the station address are written only when asked for.
#include "cliapp.h"
#include "e2efixture.h"

#include "window/config/configtransfer.h"
#include "window/trend/trendlauncher.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace kvt;
using namespace kvt::test;

namespace {

// Moves a module's configuration between the window and the command line through JSON files and
// checks that both sides agree. The window and the command line take turns on one port, and a
// second simulated module serves as source or target for the command line. Tests typically dump a
// file, change some values, load it in the window, look at the table of differences, press the
// write button and then check the messages, the requests the module received or a new dump. A file
// that cannot be opened or parsed reads as an empty object.
QJsonObject readJson(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

void writeJson(const QString &path, const QJsonObject &o)
{
    QFile f(path);
    // qFatal ends the whole test program, since a test that goes on without its input file would
    // fail for a misleading reason.
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    f.write(QJsonDocument(o).toJson());
}

// The file with one value put: section ("comm", "logging") or section[index], key.
void put(QJsonObject &o, const QString &section, int index, const QString &key, const QString &value)
{
    // A negative index means that the section is itself an object, as with comm and logging;
    // otherwise the section is an array and index counts from 0.
    if (index < 0) {
        // Qt's JSON getters hand out copies, so the changed section has to be inserted again or
        // the edit is lost.
        QJsonObject s = o.value(section).toObject();
        s.insert(key, value);
        o.insert(section, s);
        return;
    }
    QJsonArray arr = o.value(section).toArray();
    QJsonObject s = arr.at(index).toObject();
    s.insert(key, value);
    // Two levels to put back here: the entry into the array, then the array into the file's
    // object.
    arr.replace(index, s);
    o.insert(section, arr);
}

// A write of a single register as the module saw it.
bool writesRegister(const QList<QByteArray> &frames, int reg)
{
    // Byte 1 is the function and bytes 2 and 3 the register, high byte first: 01 06 00 1F matches
    // 0x001F. The quint8 casts keep bytes from 0x80 up from turning negative where char is signed.
    // The size check comes first because shorter frames have no register to read.
    for (const QByteArray &f : frames)
        if (f.size() >= 4 && quint8(f[1]) == 0x06 && ((quint8(f[2]) << 8) | quint8(f[3])) == reg)
            return true;
    return false;
}

constexpr int kStationRegister = 0x001E;
constexpr int kBaudRegister = 0x001F;

} // namespace

// init builds a fixture, a second module and a request spy for each test, and cleanup drops them,
// so module settings do not leak between tests. The helpers below wait for the end of a step
// themselves, which lets the tests read as a plain sequence.
class TestE2eConfig : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<E2EFixture> m_f;
    std::unique_ptr<kvtsim::SimModule> m_other; // a second module, for the command line
    // Records what the window's own module receives, from the window and from the command line
    // alike. It is tied to that module object, so it does not follow the swap in cli().
    std::unique_ptr<QSignalSpy> m_requests;
    // The folder lives as long as the test object, not a single test, so file names are shared
    // between tests; each one writes the files it reads.
    QTemporaryDir m_dir;

    QString path(const QString &name) const { return m_dir.filePath(name); }
    ConfigTransfer &transfer() const { return *m_f->w->configTransfer; }

    // One run of the command line on the window's module (other: on the second one); the
    // window lets go of the port meanwhile.
    int cli(QStringList args, bool other = false, QStringList *err = nullptr)
    {
        // The port is released first so that the command line can open the same device.
        m_f->w->cmdClosePort_Click();
        // Run takes its device path from m_f->sim, so the second module is put in that place for
        // the run and moved back afterwards. The two swaps must stay paired, or later steps would
        // talk to the wrong module.
        if (other)
            std::swap(m_f->sim, m_other);
        QStringList out, errs;
        cli::Env env;
        env.out = [&out](const QString &l) { out << l; };
        env.err = [&errs](const QString &l) { errs << l; };
        env.serial = &cli::QtSerialAccess;
        // Port number 1 is mapped to the simulated device, matching the --port 1 added to the
        // arguments below.
        env.ports.set(1, m_f->sim->devicePath());
        // The run uses the fixture's clock and pump, so that the simulated module, living in this
        // same process, gets its turn while the command line waits.
        env.ticks = &m_f->time;
        env.pump = [this](int ms) { m_f->cliPump(ms); };
        env.now = [] { return QDateTime(QDate(2024, 3, 6), QTime(9, 5, 7)); };
        const int code = cli::Run(args << QStringLiteral("--port") << QStringLiteral("1"), env);
        if (other)
            std::swap(m_f->sim, m_other);
        // A failure is only logged here with its error lines; the caller decides by the exit code.
        if (code != cli::ExitOk)
            qWarning("%s: %s", qPrintable(args.join(QLatin1Char(' '))), qPrintable(errs.join(QLatin1Char('\n'))));
        if (err)
            *err = errs;
        // The window takes the port back whether or not the run succeeded, so tests can go
        // straight on with window steps.
        m_f->open();
        return code;
    }

    bool idle()
    {
        // False means that the transfer was still busy after 60000 ms.
        return m_f->waitFor([this] { return !transfer().busy(); }, 60000);
    }

    // Saves from the window into name; true when the file was written.
    bool saveFromWindow(const QString &name)
    {
        // The answer for the file dialog is set before the trigger, because the transfer asks for
        // the name on its own once it has read the module.
        m_f->files.answer = path(name);
        transfer().saveAction()->trigger();
        return idle() && QFile::exists(path(name));
    }

    // Loads name into the window up to its table of differences.
    ConfigLoadDialog *loadInWindow(const QString &name)
    {
        m_f->files.openAnswer = path(name);
        transfer().loadAction()->trigger();
        // Waits for either outcome: the table opens, or the transfer ends without one, as with a
        // faulty file. The second condition keeps a refused file from running into the full
        // timeout, and the caller then gets null.
        if (!m_f->waitFor([this] { return transfer().loadDialog() != nullptr || !transfer().busy(); }, 60000))
            return nullptr;
        return transfer().loadDialog();
    }

    // Presses "写入" and waits for the end; the module's requests meanwhile.
    QList<QByteArray> write(ConfigLoadDialog *d)
    {
        // The spy is not cleared between steps, so the requests of this write are those from the
        // present count onwards.
        const int before = int(m_requests->size());
        d->WriteButton->click();
        if (!idle())
            qWarning("the write did not end");
        QList<QByteArray> out;
        for (int i = before; i < m_requests->size(); ++i)
            out << m_requests->at(i).at(0).toByteArray();
        return out;
    }

    // The difference mark is a flag in the user data of the first column, not something read from
    // the two value columns. Keys come in table order, and the tests compare them in that order.
    static QStringList differing(const ConfigLoadDialog &d)
    {
        QStringList keys;
        for (int r = 0; r < d.Table->rowCount(); ++r)
            if (d.Table->item(r, 0)->data(Qt::UserRole).toBool())
                keys << d.Table->item(r, 0)->text();
        return keys;
    }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_f = std::make_unique<E2EFixture>();
        m_other = m_f->makeSim({});
        QVERIFY(m_other && m_other->isOpen());
        // Connected before the port is opened, so that no request of the window is missed.
        m_requests = std::make_unique<QSignalSpy>(m_f->sim.get(), &kvtsim::SimModule::requestReceived);
        m_f->w->show();
        QVERIFY(m_f->open());
    }

    void cleanup()
    {
        // The spy is released before the module it listens to, which goes with the fixture.
        m_requests.reset();
        m_f.reset();
        m_other.reset();
    }

    void menuItemsAfterTheTrend()
    {
        const QList<QAction *> a = m_f->w->actions();
        const int trend = int(a.indexOf(m_f->w->trend->openAction()));
        QVERIFY(trend >= 0);
        // The two items must follow the trend item directly, save first and load second.
        QCOMPARE(a.indexOf(transfer().saveAction()), trend + 1);
        QCOMPARE(a.indexOf(transfer().loadAction()), trend + 2);
        QCOMPARE(transfer().saveAction()->text(), QStringLiteral("保存配置..."));
        QCOMPARE(transfer().loadAction()->text(), QStringLiteral("载入配置..."));
    }

    // Saved by the window, applied by the command line to another module: both dump alike.
    void windowSaveAppliesWithTheCommandLine()
    {
        // These changes give the file values that differ from a new module, so the second module
        // can match only if the apply carried them over.
        QCOMPARE(cli({"set", "upper", "250", "--ch", "1"}), int(cli::ExitOk));
        QCOMPARE(cli({"set", "interval", "30"}), int(cli::ExitOk));
        QCOMPARE(cli({"set", "rate", "1000HZ", "--ch", "2"}), int(cli::ExitOk));
        QVERIFY(saveFromWindow(QStringLiteral("window.json")));
        QCOMPARE(m_f->files.requests.last().title, QStringLiteral("保存配置"));
        QVERIFY2(m_f->files.requests.last().defaultPath.endsWith(
                     QStringLiteral("/kvt4410-config-4660-20240306-090507.json")),
                 qPrintable(m_f->files.requests.last().defaultPath));
        QVERIFY(m_f->messages.messages.isEmpty());
        // The true sends this run to the second module, which still has its starting values.
        QCOMPARE(cli({"apply", path(QStringLiteral("window.json"))}, true), int(cli::ExitOk));
        QCOMPARE(cli({"dump", path(QStringLiteral("a.json"))}), int(cli::ExitOk));
        QCOMPARE(cli({"dump", path(QStringLiteral("b.json"))}, true), int(cli::ExitOk));
        const QJsonObject a = readJson(path(QStringLiteral("a.json")));
        // Pins one known value, so that the equalities below cannot hold merely because the files
        // came out empty.
        QCOMPARE(a.value("logging").toObject().value("interval").toString(), QStringLiteral("30"));
        QCOMPARE(readJson(path(QStringLiteral("window.json"))), a);
        QCOMPARE(readJson(path(QStringLiteral("b.json"))), a);
    }

    // Dumped by the command line from another module, loaded by the window: both dump alike.
    void commandLineDumpLoadsInTheWindow()
    {
        // The command line counts channels and outputs from 1, the file from 0: --ch 2 appears as
        // channels[1] and --out 2 as outputs[1].
        QCOMPARE(cli({"set", "lower", "-50", "--ch", "2"}, true), int(cli::ExitOk));
        QCOMPARE(cli({"set", "source", "CH1", "--out", "2"}, true), int(cli::ExitOk));
        QCOMPARE(cli({"dump", path(QStringLiteral("b.json"))}, true), int(cli::ExitOk));
        ConfigLoadDialog *d = loadInWindow(QStringLiteral("b.json"));
        QVERIFY(d);
        QCOMPARE(differing(*d), (QStringList{"channels[1].lower", "outputs[1].source"}));
        write(d);
        // The number in the message counts the items written and read back, here the two differing
        // ones.
        QCOMPARE(m_f->messages.texts(), QStringList{QStringLiteral("写入完成,2 项已核对")});
        QCOMPARE(cli({"dump", path(QStringLiteral("a.json"))}), int(cli::ExitOk));
        QCOMPARE(readJson(path(QStringLiteral("a.json"))), readJson(path(QStringLiteral("b.json"))));
    }

    void tableMarksThreeDifferences()
    {
        QCOMPARE(cli({"dump", path(QStringLiteral("a.json"))}), int(cli::ExitOk));
        QJsonObject o = readJson(path(QStringLiteral("a.json")));
        put(o, QStringLiteral("channels"), 0, QStringLiteral("upper"), QStringLiteral("123"));
        put(o, QStringLiteral("outputs"), 3, QStringLiteral("out-lower"), QStringLiteral("-7"));
        put(o, QStringLiteral("logging"), -1, QStringLiteral("interval"), QStringLiteral("600"));
        writeJson(path(QStringLiteral("three.json")), o);
        ConfigLoadDialog *d = loadInWindow(QStringLiteral("three.json"));
        QVERIFY(d);
        QCOMPARE(m_f->files.openRequests.last().title, QStringLiteral("载入配置"));
        QCOMPARE(differing(*d), (QStringList{"channels[0].upper", "outputs[3].out-lower", "logging.interval"}));
        // The table lists equal entries too, 31 rows in all, so the differing keys have to be
        // picked out by their mark.
        QCOMPARE(d->Table->rowCount(), 27 + 4);
        for (int r = 0; r < d->Table->rowCount(); ++r) {
            if (d->Table->item(r, 0)->text() == QLatin1String("channels[0].upper")) {
                // Column 1 holds the module's present value and column 2 the one from the file.
                QCOMPARE(d->Table->item(r, 1)->text(), QStringLiteral("100"));
                QCOMPARE(d->Table->item(r, 2)->text(), QStringLiteral("123"));
            }
        }
        const QList<QByteArray> frames = write(d);
        QCOMPARE(m_f->messages.texts(), QStringList{QStringLiteral("写入完成,3 项已核对")});
        int writes = 0;
        // Functions 0x06 and 0x10 are the writes of one and of several registers; the reads made
        // for checking are not counted. Each comparison adds 0 or 1 to the sum.
        for (const QByteArray &f : frames)
            writes += quint8(f[1]) == 0x06 || quint8(f[1]) == 0x10;
        // Three requests for three differences: entries that already agree are not written again.
        QCOMPARE(writes, 3);
    }

    // A value the module keeps otherwise (the limit is a whole number) is named after the write.
    void readBackDifferenceListed()
    {
        QCOMPARE(cli({"dump", path(QStringLiteral("a.json"))}), int(cli::ExitOk));
        QJsonObject o = readJson(path(QStringLiteral("a.json")));
        put(o, QStringLiteral("channels"), 0, QStringLiteral("upper"), QStringLiteral("123.4"));
        writeJson(path(QStringLiteral("tenths.json")), o);
        ConfigLoadDialog *d = loadInWindow(QStringLiteral("tenths.json"));
        QVERIFY(d);
        write(d);
        // The write itself is accepted, so the difference shows only in the read-back, and this
        // list takes the place of the success message.
        QCOMPARE(m_f->messages.texts(),
                 QStringList{QStringLiteral("以下各项读回的值不同:\r\nchannels[0].upper: 文件 123.4, 模块 123")});
    }

    // "取消" while the settings are read: no file, no dialog.
    void cancelDuringSaveWritesNothing()
    {
        m_f->files.answer = path(QStringLiteral("never.json"));
        transfer().saveAction()->trigger();
        // Three requests prove that reading is under way, while the 32 steps named in the label
        // are far from done.
        QVERIFY(m_f->waitFor([this] { return m_requests->size() >= 3; }));
        QVERIFY(transfer().progress());
        QVERIFY(transfer().progress()->labelText().startsWith(QStringLiteral("正在读取配置 (")));
        QCOMPARE(transfer().progress()->labelText().right(4), QStringLiteral("/32)"));
        auto *cancel = transfer().progress()->findChild<QPushButton *>();
        QVERIFY(cancel);
        QCOMPARE(cancel->text(), QStringLiteral("取消"));
        cancel->click();
        // Checked without waiting: the cancel must end the transfer at once.
        QVERIFY(!transfer().busy());
        // Time for a late reply or a leftover step to show itself before the checks that nothing
        // was asked, written or reported.
        m_f->settle(2000);
        QVERIFY(m_f->files.requests.isEmpty());
        QVERIFY(!QFile::exists(path(QStringLiteral("never.json"))));
        QVERIFY(m_f->messages.messages.isEmpty());
        // The line is the presses' again.
        QVERIFY(m_f->pressAndWait(QStringLiteral("Command41")));
    }

    void noReplyEndsTheSave()
    {
        m_f->files.answer = path(QStringLiteral("never.json"));
        // Set after init has opened the port, so the silence meets the save and not the
        // connection.
        m_f->sim->setNoReply(true);
        transfer().saveAction()->trigger();
        QVERIFY(idle());
        // Exactly one message, naming the item without a reply, shows that the save stops there
        // instead of going through the remaining items; no file name is asked for either.
        QCOMPARE(m_f->messages.texts(), QStringList{QStringLiteral("读取失败: comm.stop 无应答")});
        QVERIFY(m_f->files.requests.isEmpty());
    }

    void badFileNamesItsKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        // The test puts these values into index 1 of channels, which is why the messages name
        // channels[1].
        QTest::newRow("out of range") << "upper"
                                      << "99999"
                                      << "channels[1].upper: 数值无效或超出范围!";
        QTest::newRow("not an entry") << "input-type"
                                      << "PT99"
                                      << "channels[1].input-type: 请先选择";
    }
    void badFileNamesItsKey()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, message);
        QCOMPARE(cli({"dump", path(QStringLiteral("a.json"))}), int(cli::ExitOk));
        QJsonObject o = readJson(path(QStringLiteral("a.json")));
        put(o, QStringLiteral("channels"), 1, key, value);
        writeJson(path(QStringLiteral("bad.json")), o);
        // Counted after the dump, because the dump's own requests reach the same spy.
        const int before = int(m_requests->size());
        QVERIFY(!loadInWindow(QStringLiteral("bad.json")));
        QCOMPARE(m_f->messages.texts(), QStringList{message});
        QCOMPARE(m_f->messages.messages.first().title, QStringLiteral("配置文件错误"));
        QCOMPARE(int(m_requests->size()), before); // nothing was read or written
    }

    // The line settings only with "包括通讯参数", the station address only with "包括站地址" too.
    void commAndAddressOnlyWhenTicked_data()
    {
        QTest::addColumn<bool>("comm");
        QTest::addColumn<bool>("address");
        QTest::newRow("neither") << false << false;
        QTest::newRow("comm") << true << false;
        QTest::newRow("comm and address") << true << true;
    }
    void commAndAddressOnlyWhenTicked()
    {
        QFETCH(bool, comm);
        QFETCH(bool, address);
        QCOMPARE(cli({"dump", path(QStringLiteral("a.json"))}), int(cli::ExitOk));
        QJsonObject o = readJson(path(QStringLiteral("a.json")));
        put(o, QStringLiteral("comm"), -1, QStringLiteral("baud"), QStringLiteral("19200"));
        put(o, QStringLiteral("comm"), -1, QStringLiteral("address"), QStringLiteral("7"));
        put(o, QStringLiteral("logging"), -1, QStringLiteral("interval"), QStringLiteral("90"));
        writeJson(path(QStringLiteral("comm.json")), o);
        ConfigLoadDialog *d = loadInWindow(QStringLiteral("comm.json"));
        QVERIFY(d);
        // The comm differences are listed even while they are not ticked; the ticks decide what is
        // written, not what is shown.
        QCOMPARE(differing(*d), (QStringList{"logging.interval", "comm.baud", "comm.address"}));
        QVERIFY(!d->WithAddress->isEnabled());
        d->WithComm->setChecked(comm);
        // The address box follows the comm box, so an address without the line settings cannot be
        // chosen by hand, and the data has no such row.
        QCOMPARE(d->WithAddress->isEnabled(), comm);
        d->WithAddress->setChecked(address);
        const QList<QByteArray> frames = write(d);
        QCOMPARE(writesRegister(frames, kBaudRegister), comm);
        QCOMPARE(writesRegister(frames, kStationRegister), address);
        // The interval is written in each case, and each tick adds one item: 1, 2 or 3.
        const int n = 1 + int(comm) + int(address);
        QCOMPARE(m_f->messages.texts(), QStringList{QStringLiteral("写入完成,%1 项已核对").arg(n)});
        // The command line still reaches the module with its usual arguments after the new baud
        // rate and address were written, so neither has cut the line.
        QCOMPARE(cli({"get", "interval"}), int(cli::ExitOk));
    }
};

QTEST_MAIN(TestE2eConfig)
#include "test_e2e_config.moc"
