// The command line's table of commands: what parsing, dispatch and help rely on for every command.
#include "commands.h"

#include <QSet>
#include <QtTest>

using namespace kvt::cli;

class TestCliTable : public QObject
{
    Q_OBJECT
private slots:
    void everyCommandIsWholeAndItsOwn()
    {
        QSet<QString> names;
        for (const CommandDef &c : Commands()) {
            const QString name = QLatin1String(c.name);
            QVERIFY2(!names.contains(name), c.name);
            names << name;
            QVERIFY2(c.handler, c.name);
            QVERIFY2(FindCommand(name) == &c, c.name);
            QVERIFY2(QString::fromUtf8(c.help).startsWith(QStringLiteral("Usage: kvt4410-cli ") + name), c.name);
            QVERIFY2(QLatin1String(c.synopsis).startsWith(name), c.name);
            QVERIFY2(c.minWords == CommandDef::kAnyCount || c.minWords <= c.maxWords, c.name);
            for (const QString &o : c.options)
                QVERIFY2(KnownOption(o), qPrintable(name + QLatin1String(" --") + o));
            QVERIFY2(HelpText().contains(QStringLiteral("  ") + QLatin1String(c.synopsis)), c.name);
            QVERIFY2(!CommandHelp(name).isEmpty(), c.name);
        }
        QVERIFY(!FindCommand(QStringLiteral("nosuch")));
        QVERIFY(CommandHelp(QStringLiteral("nosuch")).isEmpty());
    }

    void optionsParseAsTheTableSays()
    {
        for (const OptionDef &o : Options()) {
            const QString name = QLatin1String(o.name);
            QCOMPARE(TakesValue(name), o.valued);
            QString error;
            const auto a = ParseArgs({QStringLiteral("get"), QStringLiteral("--") + name, QStringLiteral("x")}, &error);
            QVERIFY2(a, qPrintable(name + QLatin1String(": ") + error));
            if (name == QLatin1String("help"))
                continue;
            QCOMPARE(a->value(name), o.valued ? QStringLiteral("x") : QString());
            QCOMPARE(a->positional, o.valued ? QStringList() : QStringList{QStringLiteral("x")});
        }
    }
};

QTEST_MAIN(TestCliTable)
#include "test_cli_table.moc"
