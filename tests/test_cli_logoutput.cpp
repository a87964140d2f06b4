// The command line's log files: lines on the system at once, on the disk within a second, files
// that follow the clock (hourly, daily) with a header each, an existing file appended to with a
// cut-off last line dropped, and the first failure kept.
#include "output.h"
#include "virtualclock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using kvt::cli::LogOutput;

namespace {

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
}

QDateTime At(int day, int h, int m, int s) { return QDateTime(QDate(2026, 12, day), QTime(h, m, s)); }

} // namespace

class TestCliLogOutput : public QObject
{
    Q_OBJECT

private slots:
    void linesWrittenAtOnceAndSyncedWithinASecond()
    {
        QTemporaryDir dir;
        kvt::test::VirtualClock ticks;
        const QString path = dir.filePath(QStringLiteral("w.csv"));
        LogOutput log(path, LogOutput::Rotate::None, "time,ch1,ch2\n", QStringLiteral(".csv"), ticks);
        QCOMPARE(log.msToSync(), -1);
        QVERIFY(log.open(At(31, 10, 0, 0)));
        QCOMPARE(ReadAll(path), QByteArray("time,ch1,ch2\n"));
        QCOMPARE(log.msToSync(), 1000); // the header waits too
        ticks.advance(400);
        QVERIFY(log.line(QStringLiteral("a"), At(31, 10, 0, 0)));
        QCOMPARE(ReadAll(path), QByteArray("time,ch1,ch2\na\n"));
        // Due a second after the oldest line not on the disk, not the newest.
        QCOMPARE(log.msToSync(), 600);
        ticks.advance(600);
        QCOMPARE(log.msToSync(), 0);
        QVERIFY(log.syncIfDue());
        QCOMPARE(log.msToSync(), -1);
        // A line written a second or more after the last sync is synced as it is written.
        ticks.advance(250);
        QVERIFY(log.line(QStringLiteral("b"), At(31, 10, 0, 1)));
        QCOMPARE(log.msToSync(), 1000);
        QVERIFY(log.close());
        QCOMPARE(ReadAll(path), QByteArray("time,ch1,ch2\na\nb\n"));
    }

    void filesFollowTheClock_data()
    {
        QTest::addColumn<int>("rotate");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("names");
        // clang-format off
        QTest::newRow("hourly")        << int(LogOutput::Rotate::Hourly) << "w.csv"
                                       << QStringList{"w-20261230-23.csv", "w-20261231-00.csv", "w-20261231-01.csv"};
        QTest::newRow("daily")         << int(LogOutput::Rotate::Daily)  << "w.csv"
                                       << QStringList{"w-20261230.csv", "w-20261231.csv", "w-20261231.csv"};
        QTest::newRow("no extension")  << int(LogOutput::Rotate::Daily)  << "w"
                                       << QStringList{"w-20261230.jsonl", "w-20261231.jsonl", "w-20261231.jsonl"};
        QTest::newRow("none")          << int(LogOutput::Rotate::None)   << "w.log"
                                       << QStringList{"w.log", "w.log", "w.log"};
        // clang-format on
    }
    void filesFollowTheClock()
    {
        QFETCH(int, rotate);
        QFETCH(QString, file);
        QFETCH(QStringList, names);
        QTemporaryDir dir;
        kvt::test::VirtualClock ticks;
        LogOutput log(dir.filePath(file), LogOutput::Rotate(rotate), "h\n", QStringLiteral(".jsonl"), ticks);
        const QDateTime times[] = {At(30, 23, 59, 59), At(31, 0, 0, 0), At(31, 1, 0, 0)};
        for (int i = 0; i < 3; ++i)
            QVERIFY(log.line(QString::number(i), times[i]));
        QVERIFY(log.close());
        QMap<QString, QByteArray> want;
        for (int i = 0; i < 3; ++i)
            want[names[i]] += (want[names[i]].isEmpty() ? "h\n" : "") + QByteArray::number(i) + '\n';
        QStringList found = QDir(dir.path()).entryList(QDir::Files);
        QCOMPARE(found, QStringList(want.keys()));
        for (auto it = want.cbegin(); it != want.cend(); ++it)
            QCOMPARE(ReadAll(dir.filePath(it.key())), it.value());
    }

    void anExistingFileIsAppendedTo()
    {
        QTemporaryDir dir;
        kvt::test::VirtualClock ticks;
        const QString path = dir.filePath(QStringLiteral("w.csv"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("time,ch1,ch2\n2026-12-31T10:00:00.000,25.3,62.0\n2026-12-31T10:00:01.000,25.");
        }
        LogOutput log(path, LogOutput::Rotate::None, "time,ch1,ch2\n", QStringLiteral(".csv"), ticks);
        QVERIFY(log.line(QStringLiteral("2026-12-31T10:05:00.000,25.4,62.1"), At(31, 10, 5, 0)));
        QVERIFY(log.close());
        QCOMPARE(ReadAll(path),
                 QByteArray("time,ch1,ch2\n2026-12-31T10:00:00.000,25.3,62.0\n"
                            "2026-12-31T10:05:00.000,25.4,62.1\n"));
    }

    void theFirstFailureIsKept()
    {
        QTemporaryDir dir;
        kvt::test::VirtualClock ticks;
        QFile blocker(dir.filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // The next hour's name is a folder: the file that can't be opened is known at that hour.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("w-20261231-11.csv")));
        LogOutput log(dir.filePath(QStringLiteral("w.csv")), LogOutput::Rotate::Hourly, "h\n", QStringLiteral(".csv"),
                      ticks);
        QVERIFY(log.line(QStringLiteral("a"), At(31, 10, 59, 59)));
        QVERIFY(log.failure().isEmpty());
        QVERIFY(!log.line(QStringLiteral("b"), At(31, 11, 0, 0)));
        const QString first = log.failure();
        QVERIFY2(first.startsWith(QStringLiteral("cannot write ") + dir.filePath(QStringLiteral("w-20261231-11.csv"))
                                  + QStringLiteral(": ")),
                 qPrintable(first));
        // Nothing after it, not even into a file that could be written.
        QVERIFY(!log.line(QStringLiteral("c"), At(31, 10, 59, 59)));
        QCOMPARE(log.failure(), first);
        QVERIFY(!log.close());
        QCOMPARE(ReadAll(dir.filePath(QStringLiteral("w-20261231-10.csv"))), QByteArray("h\na\n"));
        // Under a regular file: known at open.
        LogOutput under(dir.filePath(QStringLiteral("file/w.csv")), LogOutput::Rotate::None, "h\n", QString(), ticks);
        QVERIFY(!under.open(At(31, 10, 0, 0)));
        QVERIFY(under.failure().startsWith(QStringLiteral("cannot write ")));
    }

    void rotateNames()
    {
        QVERIFY(LogOutput::ParseRotate(QStringLiteral("hourly")) == LogOutput::Rotate::Hourly);
        QVERIFY(LogOutput::ParseRotate(QStringLiteral("daily")) == LogOutput::Rotate::Daily);
        QVERIFY(!LogOutput::ParseRotate(QStringLiteral("weekly")));
        QVERIFY(!LogOutput::ParseRotate(QStringLiteral("Hourly ")));
    }
};

QTEST_MAIN(TestCliLogOutput)
#include "test_cli_logoutput.moc"
