// The configuration file: the whole-file check names the first wrong place and why, in the
// command line's terms and the window's Chinese, and the read order skips what the module
// computes itself.
#include "protocol/configfile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace kvt;

namespace {

// A file as dump writes it for the simulated module as it starts.
QJsonObject goodFile()
{
    // The seed is shared with the fuzz corpus and found through an environment variable, so the
    // tests must be started with KVT4410_SOURCE_DIR set to the source tree.
    QFile f(qEnvironmentVariable("KVT4410_SOURCE_DIR")
            + QStringLiteral("/fuzz/corpus/configfile/5413a3874705f90293656a69a3ea8e426ce5ce07"));
    // qFatal ends the whole run: with no seed, every test here would fail for a reason that has
    // nothing to do with the check.
    if (!f.open(QIODevice::ReadOnly))
        qFatal("no seed file");
    return QJsonDocument::fromJson(f.readAll()).object();
}

// The file with one value put (an undefined value takes the key out); path as in Key().
QByteArray edited(const QString &path, const QJsonValue &v)
{
    QJsonObject o = goodFile();
    const QStringList parts = path.split(QLatin1Char('.'));
    // A path without a dot, such as "format", names a key at the top of the file and needs no
    // section.
    if (parts.size() == 1) {
        if (v.isUndefined())
            o.remove(path);
        else
            o.insert(path, v);
        return QJsonDocument(o).toJson();
    }
    QString group = parts[0];
    int index = -1;
    // For "channels[1].upper" the group is "channels[1]": the text after the bracket is "1]", less
    // its last character "1", so index becomes 1 and group is cut to "channels".
    if (group.endsWith(QLatin1Char(']'))) {
        index = group.mid(group.indexOf(QLatin1Char('[')) + 1).chopped(1).toInt();
        group = group.left(group.indexOf(QLatin1Char('[')));
    }
    // Qt's JSON values are copies, so a changed section has no effect on the file until it is
    // returned and stored back in its parent.
    auto put = [&](QJsonObject section) {
        if (v.isUndefined())
            section.remove(parts[1]);
        else
            section.insert(parts[1], v);
        return section;
    };
    if (index < 0) {
        o.insert(group, put(o.value(group).toObject()));
    } else {
        // The way back has two levels here: the section goes into the array, then the array into
        // the file. The index must name an entry that exists, as replace() does not extend the
        // array.
        QJsonArray arr = o.value(group).toArray();
        arr.replace(index, put(arr.at(index).toObject()));
        o.insert(group, arr);
    }
    return QJsonDocument(o).toJson();
}

} // namespace

class TestConfigFile : public QObject
{
    Q_OBJECT
private slots:
    void goodFilePasses()
    {
        const config::Checked c = config::Check(QJsonDocument(goodFile()).toJson(), true);
        QVERIFY(!c.problem);
        QVERIFY(c.unknown.isEmpty());
        // Each output's value too: its source is the set value.
        QCOMPARE(c.settings.size(), 2 * 5 + 4 * 4 + 1);
        // The four line settings include the station address, which comes last;
        // lineSettingsWithoutTheAddress() gets the same list less that one.
        QCOMPARE(c.comm.size(), 4);
        QVERIFY(config::IsStationAddress(c.comm.last().entry));
        // Without the second argument the comm section yields nothing to write, even though the
        // file holds it.
        QVERIFY(config::Check(QJsonDocument(goodFile()).toJson(), false).comm.isEmpty());
    }

    void problems_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("withComm");
        QTest::addColumn<int>("kind"); // -1: the file passes
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("reason");
        using P = config::Problem;
        // clang-format off
        QTest::newRow("not JSON") << QByteArray("{\n  \"format\": \"kvt4410-config\",\n  x") << false << int(P::NotJson) << "" << "不是有效的JSON文件(第3行,第4列)";
        // A list is well-formed JSON, yet it gets the same wording as broken text; only the kind
        // tells the two apart.
        QTest::newRow("a list") << QByteArray("[1]") << false << int(P::NotObject) << "" << "不是有效的JSON文件(第1行,第1列)";
        QTest::newRow("no format") << edited("format", QJsonValue::Undefined) << false << int(P::Format) << "format" << "缺少此项";
        QTest::newRow("other format") << edited("format", "x") << false << int(P::Format) << "format" << "未知的项";
        // A wrong format and a wrong version share one reason text, so the kind and the key carry
        // the difference.
        QTest::newRow("version 2") << edited("version", 2) << false << int(P::Version) << "version" << "未知的项";
        QTest::newRow("missing upper") << edited("channels[1].upper", QJsonValue::Undefined) << false << int(P::Missing) << "channels[1].upper" << "缺少此项";
        QTest::newRow("upper a list") << edited("channels[0].upper", QJsonArray{1}) << false << int(P::WrongType) << "channels[0].upper" << "类型不对,应为数字";
        QTest::newRow("input type true") << edited("channels[0].input-type", true) << false << int(P::WrongType) << "channels[0].input-type" << "类型不对,应为文本";
        // 99999 has the right type and fails only on its value, so the kind is Refused and not
        // WrongType.
        QTest::newRow("upper out of range") << edited("channels[0].upper", 99999) << false << int(P::Refused) << "channels[0].upper" << "数值无效或超出范围!";
        QTest::newRow("no such input type") << edited("channels[0].input-type", "PT99") << false << int(P::Refused) << "channels[0].input-type" << "请先选择";
        // This row and the next hold the same bad baud rate: it is refused only when the caller
        // asks for the line settings.
        QTest::newRow("baud unchecked without comm") << edited("comm.baud", "12345") << false << -1 << "" << "";
        QTest::newRow("baud checked with comm") << edited("comm.baud", "12345") << true << int(P::Refused) << "comm.baud" << "请先选择";
        QTest::newRow("address missing") << edited("comm.address", QJsonValue::Undefined) << true << int(P::Missing) << "comm.address" << "缺少此项";
        // Numbers and their texts are accepted for one another: 19200 matches the list entry of
        // that name, and in the next row "30" serves as a number. The boolean given for the input
        // type above is not.
        QTest::newRow("a number for a list entry") << edited("comm.baud", 19200) << true << -1 << "" << "";
        QTest::newRow("a text for a number") << edited("logging.interval", "30") << true << -1 << "" << "";
        // clang-format on
    }
    void problems()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, withComm);
        QFETCH(int, kind);
        QFETCH(QString, key);
        QFETCH(QString, reason);
        const config::Checked c = config::Check(file, withComm);
        if (kind < 0) {
            // The message may be built even when the check passes, so it tests for a problem
            // before dereferencing it.
            QVERIFY2(!c.problem, qPrintable(c.problem ? config::ProblemText(*c.problem) : QString()));
            return;
        }
        // A failed QVERIFY returns from the test, which keeps the lines below from dereferencing a
        // problem that is not there.
        QVERIFY(c.problem);
        QCOMPARE(int(c.problem->kind), kind);
        QCOMPARE(c.problem->key, key);
        QCOMPARE(config::ProblemText(*c.problem), reason);
    }

    void unknownKeysListed()
    {
        QJsonObject o = goodFile();
        o.insert(QStringLiteral("extra"), 1);
        QJsonArray ch = o.value(QStringLiteral("channels")).toArray();
        QJsonObject c0 = ch.at(0).toObject();
        // The misspelt key is added beside the correct "upper", so nothing is missing and the file
        // still passes.
        c0.insert(QStringLiteral("uper"), 5);
        ch.replace(0, c0);
        // A channel beyond the two known ones is reported as a whole, "channels[2]", and its lack
        // of keys is no problem.
        ch.append(QJsonObject());
        o.insert(QStringLiteral("channels"), ch);
        const config::Checked c = config::Check(QJsonDocument(o).toJson(), true);
        QVERIFY(!c.problem);
        QCOMPARE(c.unknown, (QStringList{"extra", "channels[0].uper", "channels[2]"}));
        // The key meant, where one is a slip away, named in the same section.
        QCOMPARE(c.closest, (QStringList{"", "channels[0].upper", ""}));
    }

    // Without the address the line settings are checked and written, the address neither: a bad
    // one in the file then refuses nothing.
    void lineSettingsWithoutTheAddress()
    {
        const QByteArray bad = edited("comm.address", "x");
        QVERIFY(config::Check(bad, true).problem);
        // The third argument leaves out the address; when it is not given, the address is checked,
        // as the line above shows.
        const config::Checked c = config::Check(bad, true, false);
        QVERIFY2(!c.problem, qPrintable(c.problem ? c.problem->key : QString()));
        QCOMPARE(c.comm.size(), 3);
        for (const config::Write &w : c.comm)
            QVERIFY(!config::IsStationAddress(w.entry));
    }

    // Dump's order: line settings, the rest, then the hardware ID; an output value is read only
    // while its source is the set value.
    void readerSkipsComputedOutputValues()
    {
        config::Reader r;
        QStringList keys;
        int n = 0;
        // The reader hands out one entry at a time and wants its value through take() before the
        // next, because a source just read decides whether that output's value is asked for.
        while (const auto e = r.next()) {
            keys << config::Label(*e);
            QString v = QStringLiteral("1");
            // Index 2 is the third output, labelled out3, and is the only one whose source is the
            // set value; the others follow CH1.
            if (QLatin1String(e->row->name) == QLatin1String("source"))
                v = e->index == 2 ? QStringLiteral("设定值") : QStringLiteral("CH1");
            r.take(v);
            // The cap makes a reader that does not come to an end fail here instead of hanging the
            // run.
            QVERIFY(++n < 100);
        }
        QVERIFY(r.finished());
        QCOMPARE(keys.first(), QStringLiteral("stop"));
        QCOMPARE(keys.indexOf(QStringLiteral("address")), 3);
        QCOMPARE(keys.last(), QStringLiteral("id"));
        QVERIFY2(keys.contains(QStringLiteral("out3 output")), qPrintable(keys.join(',')));
        QVERIFY(!keys.contains(QStringLiteral("out1 output")));
        // The skipped output values must drop out of the total as well, or progress would stop
        // short of its end.
        QCOMPARE(r.done(), int(keys.size()));
        QCOMPARE(r.total(), r.done());
        QCOMPARE(r.config().value(QStringLiteral("id")).toString(), QStringLiteral("1"));
    }
};

QTEST_GUILESS_MAIN(TestConfigFile)
#include "test_configfile.moc"
