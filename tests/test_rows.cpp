// The register-group tables as a whole: what every row, present and future, must keep.
#include "protocol/ids.h"
#include "protocol/requests.h"
#include "protocol/settingrows.h"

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

    // docs/window-map.md names every row: its read under `get NAME` with the row's id.
    void windowMapNamesEveryRow()
    {
        QFile doc(qEnvironmentVariable("KVT4410_SOURCE_DIR") + QStringLiteral("/docs/window-map.md"));
        QVERIFY2(doc.open(QIODevice::ReadOnly), qPrintable(doc.fileName()));
        const QStringList lines = QString::fromUtf8(doc.readAll()).split(QLatin1Char('\n'));
        for (const rows::Row *r : rows::AllRows()) {
            const QString get = QStringLiteral("`get %1").arg(QLatin1String(r->name));
            const QString id = QStringLiteral("| %1 |").arg(r->readId);
            const bool named = std::any_of(lines.begin(), lines.end(),
                                           [&](const QString &l) { return l.contains(get) && l.contains(id); });
            QVERIFY2(named, r->name);
            if (r->writable) {
                const QString set = QStringLiteral("`set %1").arg(QLatin1String(r->name));
                QVERIFY2(std::any_of(lines.begin(), lines.end(), [&](const QString &l) { return l.contains(set); }),
                         r->name);
            }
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
