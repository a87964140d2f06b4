// Data logger and device clock end to end: the real window over the real serial layer, talking
// to the simulated module on its pty; the module's time is the fixture's.
#include "e2efixture.h"
#include "protocol/loggingclock_core.h"
#include "protocol/module.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QtTest>
#include <memory>

using namespace kvt;
using namespace kvt::test;
using kvtsim::SimModule;

namespace {

// The shared fixture, opened at 9600 with station 1, and the logger's registers as the module holds them.
struct LoggingWindow : E2EFixture
{
    LoggingWindow() { ok = open(); }
    bool ok = false;
    QLineEdit *box(const QString &name) const { return w->findChild<QLineEdit *>(name); }
    quint16 reg(quint16 r) { return sim->registers().readRegister(r, sim->nowMs()).value_or(0xDEAD); }
    QDateTime moduleClock() { return sim->registers().clockAt(sim->nowMs()); }
    void setLookupBoxes(const QStringList &texts)
    {
        for (int i = 0; i < 6; ++i)
            box(QStringLiteral("date%1").arg(i + 1))->setText(texts[i]);
    }
};

} // namespace

#define START(win)                                                                                                     \
    LoggingWindow win;                                                                                                 \
    QVERIFY2(win.ok, "port did not open")

#define PRESS_AND_WAIT(win, name) QVERIFY2((win).pressAndWait(QStringLiteral(name)), name)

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
    // clang-format off
    QTest::newRow("5") << "5" << "5";
    QTest::newRow("40000, above the signed range") << "40000" << "40000";
    QTest::newRow("12.5 rounds to 12") << "12.5" << "12";
    // clang-format on
}

void TestE2eLoggingClock::intervalRoundTrip()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);

    START(win);
    win.box("baocuntime")->setText(typed);
    PRESS_AND_WAIT(win, "Command22");
    QCOMPARE(QString::number(win.reg(logging::Interval.reg)), shown);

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

    // Two more records at one a second: within 2.5 s of the module's time, and the next read shows them.
    const qint64 firstRead = win.time.now();
    QVERIFY(win.waitFor([&] { return win.reg(logging::RecordPosition.reg) >= first + 2; }));
    QVERIFY2(win.time.now() - firstRead <= 2500, qPrintable(QString::number(win.time.now() - firstRead)));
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
    QCOMPARE(win.moduleClock().date(), QDate(2024, 3, 6));
}

void TestE2eLoggingClock::lookupPosition()
{
    START(win);
    win.clock.moment = QDateTime(QDate(2024, 3, 6), QTime(9, 5, 0));
    PRESS_AND_WAIT(win, "Command16");
    win.box("baocuntime")->setText(QStringLiteral("1"));
    PRESS_AND_WAIT(win, "Command22");
    PRESS_AND_WAIT(win, "Command17");
    // The record for 9:05:05 is in once the module's clock has passed that second.
    QVERIFY(win.waitFor([&] { return win.moduleClock() >= QDateTime(QDate(2024, 3, 6), QTime(9, 5, 6)); }, 10000));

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
