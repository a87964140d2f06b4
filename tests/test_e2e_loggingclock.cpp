// Data logger and device clock end to end: the real window over the real serial layer, talking
// to the simulated module on its pty, with real timers.
#include "mainfixture.h"
#include "protocol/module.h"
#include "serial/qtseriallib.h"
#include "simmodule.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QtTest>
#include <memory>

using namespace kvt;
using namespace kvt::test;
using kvtsim::SimModule;

namespace {

// Declared in the order they are built; the window goes first on the way down, closing its port.
struct SimWindow
{
    SimModule sim;
    std::unique_ptr<QtSerialLib> lib;
    SystemTickCounter ticks;
    RecordingMessageSink messages;
    MemorySettings settings;
    FixedClock clock;
    std::unique_ptr<frmMain> w;

    bool start(QString *error)
    {
        if (!sim.open(error))
            return false;
        lib = std::make_unique<QtSerialLib>(PortTable::fromList(QStringLiteral("1=") + sim.devicePath()));
        w = std::make_unique<frmMain>(MainDeps{*lib, ticks, messages, settings, clock, QStringLiteral("kvt4410")});
        w->Slaveaddr->setText(QStringLiteral("1"));
        w->Combt->setCurrentText(QStringLiteral("9600"));
        w->cmdOpenPort_Click();
        if (!w->oComm->PortOpen()) {
            *error = QStringLiteral("port did not open");
            return false;
        }
        return true;
    }

    QLineEdit *box(const QString &name) const { return w->findChild<QLineEdit *>(name); }
    int replies() const { return w->txtMonitor->toPlainText().count(QStringLiteral("接收: ")); }
    quint16 reg(quint16 r) { return sim.registers().readRegister(r, sim.nowMs()).value_or(0xDEAD); }
    void setLookupBoxes(const QStringList &texts)
    {
        for (int i = 0; i < 6; ++i)
            box(QStringLiteral("date%1").arg(i + 1))->setText(texts[i]);
    }
};

} // namespace

// Presses a button and waits until its reply has been handled (every good reply is logged).
#define PRESS_AND_WAIT(win, name)                                                                          \
    do {                                                                                                   \
        const int before_ = (win).replies();                                                              \
        auto *b_ = (win).w->findChild<QAbstractButton *>(QStringLiteral(name));                            \
        QVERIFY2(b_, name);                                                                                \
        b_->click();                                                                                       \
        QTRY_COMPARE_WITH_TIMEOUT((win).replies(), before_ + 1, 4000);                                    \
    } while (0)

#define START(win)                                                                                         \
    SimWindow win;                                                                                         \
    {                                                                                                      \
        QString error_;                                                                                    \
        QVERIFY2(win.start(&error_), qPrintable(error_));                                                  \
    }

class TestE2eLoggingClock : public QObject
{
    Q_OBJECT

private slots:
    void intervalRoundTrip_data();
    void intervalRoundTrip();
    void loggingAdvancesPosition();
    void clockSyncAndReadBack();
    void lookupPosition();
};

void TestE2eLoggingClock::intervalRoundTrip_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("5") << "5" << "5";
    QTest::newRow("40000, above the signed range") << "40000" << "40000";
    QTest::newRow("12.5 rounds to 12") << "12.5" << "12";
}

void TestE2eLoggingClock::intervalRoundTrip()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);

    START(win);
    win.box("baocuntime")->setText(typed);
    PRESS_AND_WAIT(win, "Command22");
    QCOMPARE(QString::number(win.reg(reg::LoggingInterval)), shown);

    win.box("baocuntime")->setText(QStringLiteral("junk"));
    PRESS_AND_WAIT(win, "Command19");
    QCOMPARE(win.box("baocuntime")->text(), shown);
    QVERIFY(win.messages.texts().isEmpty());
}

void TestE2eLoggingClock::loggingAdvancesPosition()
{
    START(win);
    win.box("baocuntime")->setText(QStringLiteral("1"));
    PRESS_AND_WAIT(win, "Command22");
    PRESS_AND_WAIT(win, "Command17");
    QCOMPARE(win.reg(reg::LoggingSwitch), quint16(1));

    PRESS_AND_WAIT(win, "Command36");
    bool ok = false;
    const int first = win.box("listnum")->text().toInt(&ok);
    QVERIFY2(ok, qPrintable(win.box("listnum")->text()));

    QTest::qWait(2500);
    PRESS_AND_WAIT(win, "Command36");
    const int later = win.box("listnum")->text().toInt(&ok);
    QVERIFY(ok);
    QVERIFY2(later >= first + 2, qPrintable(QStringLiteral("%1 -> %2").arg(first).arg(later)));

    PRESS_AND_WAIT(win, "Command18");
    QCOMPARE(win.reg(reg::LoggingSwitch), quint16(0));
    // Writes leave the shown position alone.
    QCOMPARE(win.box("listnum")->text(), QString::number(later));
}

void TestE2eLoggingClock::clockSyncAndReadBack()
{
    START(win);
    // A Wednesday: weekday 3 would show if the weekday's register were read as the second.
    win.clock.moment = QDateTime(QDate(2024, 3, 6), QTime(9, 5, 30));
    PRESS_AND_WAIT(win, "Command16");
    PRESS_AND_WAIT(win, "Command33");

    const QString shown = win.box("readtime")->text();
    const auto m = QRegularExpression(QStringLiteral("^24年3月6日9时5分(\\d+)秒$")).match(shown);
    QVERIFY2(m.hasMatch(), qPrintable(shown));
    const int second = m.captured(1).toInt();
    QVERIFY2(second >= 30 && second <= 33, qPrintable(shown));
    QCOMPARE(win.sim.registers().clockAt(win.sim.nowMs()).date(), QDate(2024, 3, 6));
}

void TestE2eLoggingClock::lookupPosition()
{
    START(win);
    win.clock.moment = QDateTime(QDate(2024, 3, 6), QTime(9, 5, 0));
    PRESS_AND_WAIT(win, "Command16");
    win.box("baocuntime")->setText(QStringLiteral("1"));
    PRESS_AND_WAIT(win, "Command22");
    PRESS_AND_WAIT(win, "Command17");
    QTest::qWait(4000);

    // Five seconds after the clock was set: inside the session, some records in.
    win.setLookupBoxes({"24", "3", "6", "9", "5", "5"});
    PRESS_AND_WAIT(win, "Command63");
    QCOMPARE(win.reg(reg::LookupTime + 1), quint16(0x0609));
    QCOMPARE(win.reg(reg::LookupTime + 2), quint16(0x0505));
    PRESS_AND_WAIT(win, "Command62");
    const QString found = win.box("dateaddr")->text();
    QCOMPARE(found, QString::number(win.reg(reg::LookupTime)));
    QVERIFY2(found.toInt() >= 1 && found.toInt() <= 4, qPrintable(found));

    // Command61 and a later moment than any record: the module finds nothing.
    win.clock.moment = QDateTime(QDate(2031, 1, 1), QTime(0, 0, 0));
    QTest::mouseClick(win.w->findChild<QAbstractButton *>(QStringLiteral("Command61")), Qt::LeftButton);
    QCOMPARE(win.box("date1")->text(), QStringLiteral("31"));
    PRESS_AND_WAIT(win, "Command63");
    PRESS_AND_WAIT(win, "Command62");
    QCOMPARE(win.box("dateaddr")->text(), QStringLiteral("65535"));
}

QTEST_MAIN(TestE2eLoggingClock)
#include "test_e2e_loggingclock.moc"
