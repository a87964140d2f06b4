// The register-group tables as a whole: what every row, present and future, must keep.
#include "protocol/ids.h"
#include "protocol/requests.h"
#include "protocol/registerrows.h"

#include <QFile>
#include <QSet>
#include <algorithm>
#include <QtTest>

using namespace kvt;

namespace {

// A reply of one register holding value, as the decoders address it.
QByteArray replyWith(std::uint16_t value)
{
    return QByteArray::fromHex("010302") + QByteArray(1, char(value >> 8)) + QByteArray(1, char(value & 0xFF))
        + QByteArray::fromHex("0000");
}

// "0x00DC"
QString registerText(int reg)
{
    return QStringLiteral("0x") + QString::number(reg, 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

// A file of the source tree, as lines; none when it can't be read.
QStringList sourceFile(const QString &path)
{
    QFile f(qEnvironmentVariable("KVT4410_SOURCE_DIR") + QLatin1Char('/') + path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
}

} // namespace

class TestRows : public QObject
{
    Q_OBJECT
private slots:
    void namesIdsAndRegistersAreTheirOwn()
    {
        QSet<QString> names;
        QSet<int> ids;
        QSet<int> registers;
        for (const rows::Row *r : rows::AllRows()) {
            QVERIFY2(!names.contains(QLatin1String(r->name)), r->name);
            names << QLatin1String(r->name);
            QVERIFY2(r->readId > id::Write && !ids.contains(r->readId), r->name);
            ids << r->readId;
            for (int i = 0; i < r->indexCount(); ++i) {
                const auto reg = rows::Register(*r, i);
                QVERIFY2(reg && !registers.contains(*reg), r->name);
                registers << *reg;
            }
            QVERIFY2(!rows::Register(*r, -1) && !rows::Register(*r, r->indexCount()), r->name);
            QVERIFY2(rows::FindRow(QLatin1String(r->name)) == r, r->name);
        }
    }

    // Each entry the tool offers is written as its code, and a reply holding that code shows it again.
    void listEntriesReadBackAsWritten()
    {
        for (const rows::Row *r : rows::AllRows()) {
            if (r->kind != rows::Kind::List)
                continue;
            const QStringList items = r->list.items();
            QVERIFY2(!items.isEmpty(), r->name);
            for (int p = 0; p < items.size(); ++p) {
                const auto code = rows::ListValue(*r, p);
                if (r->list.rule && r->list.rule(p) != p) {
                    QVERIFY2(!code, r->name); // moved by the rule: never written
                    continue;
                }
                QVERIFY2(code, qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(r->name)).arg(p)));
                QCOMPARE(rows::DecodePosition(*r, replyWith(*code)), std::optional<int>(p));
                QCOMPARE(rows::Shown(*r, replyWith(*code)), std::optional<QString>(items[p]));
            }
            QVERIFY2(!rows::ListValue(*r, -1) && !rows::ListValue(*r, int(items.size())), r->name);
        }
    }

    // A whole number typed into a number row is shown so again once the module holds it; negative
    // numbers where the register is read as signed.
    void numbersReadBackAsTyped()
    {
        for (const rows::Row *r : rows::AllRows()) {
            if (!r->writable || r->kind == rows::Kind::List || r->kind == rows::Kind::Text)
                continue;
            for (const rows::Mode mode : {rows::Mode::Counts, rows::Mode::Electrical}) {
                if (mode == rows::Mode::Electrical && !r->hasElectrical())
                    continue;
                const rows::NumberForm &form = mode == rows::Mode::Electrical ? r->electrical : r->number;
                QList<int> typed{0, 1, 7, 100, 255};
                if (form.take == rows::NumberForm::Signed16)
                    typed << -1 << -255;
                for (const int n : typed) {
                    const auto v = rows::NumberValue(*r, QString::number(n), mode);
                    const QString what = QStringLiteral("%1 %2").arg(QLatin1String(r->name)).arg(n);
                    QVERIFY2(v, qPrintable(what));
                    QCOMPARE(rows::DecodeText(*r, replyWith(*v), mode), std::optional<QString>(QString::number(n)));
                }
                QVERIFY2(!rows::NumberValue(*r, QStringLiteral(" "), mode), r->name); // the blank a read leaves
                QVERIFY2(!rows::NumberValue(*r, QStringLiteral("1e9"), mode), r->name);
            }
        }
    }

    // docs/window-map.md names every row: its read under `get NAME` with the row's registers and
    // id, its write (when it has one) under `set NAME` with the same registers and id 0.
    void windowMapNamesEveryRow()
    {
        const QStringList lines = sourceFile(QStringLiteral("docs/window-map.md"));
        QVERIFY(!lines.isEmpty());
        for (const rows::Row *r : rows::AllRows()) {
            QString regs = registerText(r->reg);
            if (r->count > 1)
                regs += QStringLiteral("–") + registerText(r->reg + r->count - 1);
            if (r->scope == rows::Scope::Channel)
                regs += QStringLiteral(" + ch");
            else if (r->scope == rows::Scope::Output)
                regs += QStringLiteral(" + k");
            const auto has = [&](const QString &command, int id) {
                const QString cells =
                    QStringLiteral("| %1 | %2 | `%3 %4").arg(regs).arg(id).arg(command, QLatin1String(r->name));
                return std::any_of(lines.begin(), lines.end(), [&](const QString &l) { return l.contains(cells); });
            };
            QVERIFY2(has(QStringLiteral("get"), r->readId), r->name);
            QVERIFY2(has(QStringLiteral("set"), id::Write) == r->writable, r->name);
        }
    }

    // The manual page lists every row under SETTINGS, in the command line's order, and no other:
    // channel rows with --ch, output rows with --out, read-only rows said so.
    void manPageListsEveryRow()
    {
        const QStringList lines = sourceFile(QStringLiteral("man/kvt4410-cli.1"));
        const auto start = std::find(lines.begin(), lines.end(), QStringLiteral(".SH SETTINGS"));
        QVERIFY(start != lines.end());
        struct Entry
        {
            QString name;
            QString text; // the entry's lines, joined
        };
        QList<Entry> entries;
        for (auto it = start + 1; it != lines.end() && !it->startsWith(QLatin1String(".SH")); ++it) {
            if (*it == QLatin1String(".TP") && it + 1 != lines.end()) {
                const QString head = (it + 1)->section(QLatin1Char(' '), 1, 1);
                entries << Entry{head, QString()};
                ++it;
            }
            if (!entries.isEmpty())
                entries.last().text += *it + QLatin1Char(' ');
        }
        QStringList listed, names;
        for (const Entry &e : entries)
            listed << e.name;
        for (const rows::Row *r : rows::AllRows())
            names << QLatin1String(r->name);
        QCOMPARE(listed, names);
        for (int i = 0; i < entries.size(); ++i) {
            const rows::Row &r = *rows::AllRows()[size_t(i)];
            const QString &t = entries[i].text;
            QVERIFY2(t.contains(QLatin1String("\\-\\-ch")) == (r.scope == rows::Scope::Channel), r.name);
            QVERIFY2(t.contains(QLatin1String("\\-\\-out")) == (r.scope == rows::Scope::Output), r.name);
            QVERIFY2(t.contains(QLatin1String("(read only")) == !r.writable, r.name);
        }
    }

    void readOnlyRowsWriteNothing()
    {
        for (const rows::Row *r : rows::AllRows()) {
            if (r->writable)
                continue;
            QVERIFY2(!rows::WriteText(*r, 1, 0, 0), r->name);
            QVERIFY2(!rows::NumberValue(*r, QStringLiteral("1")), r->name);
            QVERIFY2(rows::ReadText(*r, 1, 0), r->name);
        }
    }
};

QTEST_MAIN(TestRows)
#include "test_rows.moc"
