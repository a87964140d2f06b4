// The command line's table of commands: what parsing, dispatch and help rely on for every command.
#include "commands.h"
#include "modulesettings.h"

#include <QRegularExpression>
#include <QSet>
#include <QtTest>

using namespace kvt::cli;

// Walks the command, option and setting tables and holds the functions that read them to each row,
// so a row changed in one place fails here when lookup, help, parsing or range checks no longer
// agree with it. The command tests compare rows with FindCommand and the help texts, and the
// option test passes a small command line through ParseArgs. The two setting tests take the limits
// or entries the program states in words and feed them back to SettingWrite. They share no state
// and can run in any order.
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
            // Compares addresses, not contents: lookup has to hand out the table's own row. A
            // FindCommand that searched a copy of the table would fail here even with equal
            // fields.
            QVERIFY2(FindCommand(name) == &c, c.name);
            QVERIFY2(QString::fromUtf8(c.help).startsWith(QStringLiteral("Usage: kvt4410-cli ") + name), c.name);
            QVERIFY2(QLatin1String(c.synopsis).startsWith(name), c.name);
            // kAnyCount as the minimum is a marker, not a number of words, so it is exempt from
            // the comparison. For other rows the two limits may be equal but not crossed.
            QVERIFY2(c.minWords == CommandDef::kAnyCount || c.minWords <= c.maxWords, c.name);
            for (const QString &o : c.options)
                QVERIFY2(KnownOption(o), qPrintable(name + QLatin1String(" --") + o));
            // The two leading blanks belong to the match, so the synopsis has to appear in the
            // indented list and not merely somewhere in the running text.
            QVERIFY2(HelpText().contains(QStringLiteral("  ") + QLatin1String(c.synopsis)), c.name);
            QVERIFY2(!CommandHelp(name).isEmpty(), c.name);
        }
        QVERIFY(!FindCommand(QStringLiteral("nosuch")));
        QVERIFY(CommandHelp(QStringLiteral("nosuch")).isEmpty());
    }

    // --port's help names the commands whose rows take a list of ports, and no others.
    void lineHelpNamesTheCommandsTakingAPortList()
    {
        // The first group takes the comma-separated names and the second the one after "and". The
        // help therefore needs at least two such commands and this exact wording to match.
        const QRegularExpression said(QStringLiteral("\\n\\s+([a-z, -]+) and ([a-z-]+) take a list"));
        const auto m = said.match(HelpText());
        QVERIFY(m.hasMatch());
        QStringList named = m.captured(1).split(QStringLiteral(", ")) << m.captured(2);
        QStringList rows;
        for (const CommandDef &c : Commands())
            if (c.portList)
                rows << QLatin1String(c.name);
        // Sorting both sides leaves the order of names in the sentence free, while a missing,
        // extra or repeated name still fails.
        named.sort();
        rows.sort();
        QCOMPARE(named, rows);
    }

    void optionsParseAsTheTableSays()
    {
        for (const OptionDef &o : Options()) {
            const QString name = QLatin1String(o.name);
            QCOMPARE(TakesValue(name), o.valued);
            QString error;
            // The trailing x shows which kind of option was parsed: a valued option consumes it, a
            // flag leaves it behind as a positional word. The command word itself does not count
            // as positional.
            const auto a = ParseArgs({QStringLiteral("get"), QStringLiteral("--") + name, QStringLiteral("x")}, &error);
            QVERIFY2(a, qPrintable(name + QLatin1String(": ") + error));
            // For help, parsing has to succeed, but where the x ends up is left open.
            if (name == QLatin1String("help"))
                continue;
            QCOMPARE(a->value(name), o.valued ? QStringLiteral("x") : QString());
            QCOMPARE(a->positional, o.valued ? QStringList() : QStringList{QStringLiteral("x")});
        }
    }

    // The range a refusal states is the conversion's own: its ends are taken, one step beyond is not.
    void acceptedRangeIsTheConversions()
    {
        int checked = 0;
        for (const SettingDef *d : Settings()) {
            if (!d->writable || d->kind == kvt::rows::Kind::List)
                continue;
            for (const bool electrical : {false, true}) {
                if (electrical && !d->hasElectrical())
                    continue;
                const SettingContext c{0, electrical};
                const QString accepted = AcceptedText(*d, c);
                // Cuts the stated range into its two ends: "-3276 … 3276 after rounding to a whole
                // number" becomes "-3276" and "3276". A change to the wording of AcceptedText has
                // to keep both separators.
                const QStringList ends = accepted.section(QStringLiteral(" after"), 0, 0).split(QStringLiteral(" … "));
                QCOMPARE(ends.size(), 2);
                const kvt::rows::NumberForm &f = electrical ? d->electrical : d->number;
                // One step is measured in the unit the user types. With scaleFirst it is div /
                // mul, so mul 10 and div 1 would give 0.1; otherwise it is 1.
                const double step = f.scaleFirst ? f.div / f.mul : 1;
                const QString what =
                    QLatin1String(d->name) + (electrical ? QLatin1String(" electrical") : QLatin1String(""));
                QVERIFY2(SettingWrite(*d, 1, c, ends[0]).request, qPrintable(what + QLatin1Char(' ') + ends[0]));
                QVERIFY2(SettingWrite(*d, 1, c, ends[1]).request, qPrintable(what + QLatin1Char(' ') + ends[1]));
                // Twelve significant digits hide binary rounding noise, so a sum such as 0.1 + 0.2
                // is typed as 0.3.
                const QString below = QString::number(ends[0].toDouble() - step, 'g', 12);
                const QString above = QString::number(ends[1].toDouble() + step, 'g', 12);
                const WriteRequest lo = SettingWrite(*d, 1, c, below), hi = SettingWrite(*d, 1, c, above);
                QVERIFY2(!lo.request, qPrintable(what + QLatin1Char(' ') + below));
                QVERIFY2(!hi.request, qPrintable(what + QLatin1Char(' ') + above));
                QCOMPARE(hi.reason, QStringLiteral("数值无效或超出范围! (accepted: %1)").arg(accepted));
                QCOMPARE(
                    ExpectedText(*d, c),
                    QStringLiteral("%1 %2..%3").arg(f.scaleFirst ? "a number" : "a whole number", ends[0], ends[1]));
                ++checked;
            }
        }
        // Keeps the loop from passing by skipping rows. A new writable number setting, or a new
        // electrical form of one, has to raise this count.
        QCOMPARE(checked, 9); // address, offset, upper, lower, output (two forms), out-upper, out-lower, interval
        QCOMPARE(AcceptedText(*FindSetting(QStringLiteral("upper")), {}),
                 QStringLiteral("-3276 … 3276 after rounding to a whole number"));
    }

    // A list takes the entries it offers and lists exactly those; the baud rate only real rates.
    void listsOfferWhatTheModuleTakes()
    {
        const SettingDef &baud = *FindSetting(QStringLiteral("baud"));
        QCOMPARE(OfferedItems(baud),
                 QStringList({"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"}));
        for (const SettingDef *d : Settings()) {
            if (d->kind != kvt::rows::Kind::List)
                continue;
            const QStringList offered = OfferedItems(*d);
            QVERIFY(!offered.isEmpty());
            // Goes through the full item list, which may hold more than is offered. The comparison
            // works both ways: an offered item that is refused fails, and so does an unoffered one
            // that is accepted.
            for (const QString &item : SettingItems(*d)) {
                const WriteRequest w = SettingWrite(*d, 1, {}, item);
                QVERIFY2(bool(w.request) == offered.contains(item),
                         qPrintable(QLatin1String(d->name) + QLatin1Char(' ') + item));
                if (!w.request)
                    QVERIFY2(w.reason.endsWith(QStringLiteral("accepted: ") + offered.join(QStringLiteral(", "))),
                             qPrintable(w.reason));
            }
        }
        QVERIFY(SettingWrite(baud, 1, {}, QStringLiteral("不支持"))
                    .reason.contains(QStringLiteral("unsupported is not offered")));
    }
};

QTEST_MAIN(TestCliTable)
#include "test_cli_table.moc"
