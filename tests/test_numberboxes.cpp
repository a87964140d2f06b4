// Every number box of the window against text no one should send: each write is either refused
// with "数值无效或超出范围!" and nothing goes out, or sends exactly the value typed.
#include "mainfixture.h"

#include "window/units/analogoutputs.h"
#include "window/common/transaction.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QtTest>

using namespace kvt;
using namespace kvt::test;

namespace {

// One number box and the button that sends it. The table builds the generic refusal rows from
// these, and the range rows pick the boxes that share a number format.
struct Box
{
    const char *name;
    const char *button;
    // The channel or output offset is already added in, so it holds only while write() selects
    // index 1 in CHx and index 3 in DACch.
    int reg;          // register written, for CH2 and the fourth output
    bool electrical;  // AD_OR_MA ticked
    // Two hex bytes, high byte first, after the box's own scaling. Only the "999 zeros then 5" row
    // uses it.
    const char *five; // what the typed number 5 becomes
};

const Box kStation{"fhGPRSaddr", "Command21", 0x001E, false, "00 05"};
const Box kInterval{"baocuntime", "Command22", 0x0018, false, "00 05"};
// The + 1 here and on the next two boxes is the CH2 offset; the + 3 further down is that of the
// fourth output.
const Box kOffset{"Fullset", "Command3", 0x02F8 + 1, false, "00 05"};
// Sent in tenths: 5 becomes 50, which is 00 32.
const Box kUpper{"Conversion_H", "Command11", 0x003C + 1, false, "00 32"};
const Box kLower{"Conversion_L", "Command13", 0x0050 + 1, false, "00 32"};
const Box kOutUpper{"ADCOUT1_H", "Command51", 0x021C + 3, false, "00 32"};
const Box kOutLower{"ADCOUT1_L", "Command53", 0x0230 + 3, false, "00 32"};
const Box kCounts{"DAC1", "Command27", 0x01A4 + 3, false, "00 05"};
// Same box, button and register as kCounts; only the ticked AD_OR_MA changes the scaling, so 5
// becomes 5 * 200 = 1000, which is 03 E8.
const Box kElectrical{"DAC1", "Command27", 0x01A4 + 3, true, "03 E8"};

const QString kRefused; // expected value: none, the write is refused

} // namespace

// Data-driven: QtTest runs write() once for each row of write_data(), and cleanup() after each
// run, also after one that failed.
class TestNumberBoxes : public QObject
{
    Q_OBJECT
    // The rows share one window: each sets every control it depends on, and starts from the
    // window as built, put back and compared with the fresh one (a window per row took most of
    // the unit tests' time). A row whose press changed what put-back can't undo fails.
    SharedMainFixture m_rows;

private slots:
    void cleanup() { m_rows.rowDone(); }

    void write_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("reg");
        QTest::addColumn<bool>("electrical");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent");   // value bytes, or empty when refused
        QTest::addColumn<bool>("mayRefuse"); // a value that may also be refused, but never sent otherwise

        // The row name carries "(electrical)" because two entries are both called DAC1; without it
        // their rows could not be told apart in the output.
        const auto row = [](const Box &b, const char *tag, const QString &typed, const QString &sent,
                            bool mayRefuse = false) {
            QTest::addRow("%s%s %s", b.name, b.electrical ? "(electrical)" : "", tag)
                << QString::fromLatin1(b.name) << QString::fromLatin1(b.button) << b.reg << b.electrical << typed
                << sent << mayRefuse;
        };

        const Box all[] = {kStation, kInterval, kOffset, kUpper, kLower, kOutUpper, kOutLower, kCounts, kElectrical};
        for (const Box &b : all) {
            row(b, "letters", QStringLiteral("abc"), kRefused);
            row(b, "empty", QString(), kRefused);
            row(b, "blank left by a read", QStringLiteral(" "), kRefused);
            // Beyond the largest double (about 1.8e308), so it can't be held as a finite number.
            row(b, "1e400", QStringLiteral("1e400"), kRefused);
            row(b, "-1e400", QStringLiteral("-1e400"), kRefused);
            row(b, "nan", QStringLiteral("nan"), kRefused);
            row(b, "NaN", QStringLiteral("NaN"), kRefused);
            row(b, "inf", QStringLiteral("inf"), kRefused);
            row(b, "--5", QStringLiteral("--5"), kRefused);
            row(b, "+-5", QStringLiteral("+-5"), kRefused);
            // Reading up to the comma would send 1, and dropping it as a group separator would
            // send 15; neither is what was typed.
            row(b, "decimal comma", QStringLiteral("1,5"), kRefused);
            row(b, "hex prefix", QStringLiteral("0x10"), kRefused);
            // A parser that stops at the first bad character would take this as 5, so the whole
            // text has to be a number.
            row(b, "trailing letters", QStringLiteral("5abc"), kRefused);
            row(b, "full-width digits", QStringLiteral("１２"), kRefused);
            row(b, "1000 nines", QString(1000, QLatin1Char('9')), kRefused);
            row(b, "1000 letters", QString(1000, QLatin1Char('x')), kRefused);
            row(b, "1 and 999 zeros", QLatin1Char('1') + QString(999, QLatin1Char('0')), kRefused);
            // Numerically 5: refusing the length is fine, sending anything but 5 is not.
            row(b, "999 zeros then 5", QString(999, QLatin1Char('0')) + QLatin1Char('5'), QString::fromLatin1(b.five),
                true);
        }

        // Unsigned 16-bit registers.
        for (const Box &b : {kStation, kInterval, kCounts}) {
            row(b, "smallest", QStringLiteral("0"), QStringLiteral("00 00"));
            row(b, "largest", QStringLiteral("65535"), QStringLiteral("FF FF"));
            row(b, "one beyond the largest", QStringLiteral("65536"), kRefused);
            row(b, "one below the smallest", QStringLiteral("-1"), kRefused);
            // Rounding comes before the range check: 65535.4 lies above the limit but becomes
            // 65535 and is sent.
            row(b, "rounds down to the largest", QStringLiteral("65535.4"), QStringLiteral("FF FF"));
            // A tie goes to the even neighbour: 65535.5 becomes 65536 and is out of range, while
            // 65534.5 in the next row becomes 65534, FF FE.
            row(b, "half rounds to even beyond", QStringLiteral("65535.5"), kRefused);
            row(b, "half rounds to even inside", QStringLiteral("65534.5"), QStringLiteral("FF FE"));
            row(b, "rounds up to the smallest", QStringLiteral("-0.4"), QStringLiteral("00 00"));
            row(b, "blanks around", QStringLiteral(" 300 "), QStringLiteral("01 2C"));
            row(b, "exponent", QStringLiteral("1e3"), QStringLiteral("03 E8"));
            // 2 to the 32nd: cut to 32 bits it would be 0 and pass as in range, so the check has
            // to come before any narrowing.
            row(b, "far beyond 32 bits", QStringLiteral("4294967296"), kRefused);
        }

        // Signed 16-bit register.
        row(kOffset, "largest", QStringLiteral("32767"), QStringLiteral("7F FF"));
        row(kOffset, "one beyond the largest", QStringLiteral("32768"), kRefused);
        row(kOffset, "half beyond the largest", QStringLiteral("32767.5"), kRefused);
        row(kOffset, "smallest", QStringLiteral("-32768"), QStringLiteral("80 00"));
        // The tie goes to -32768, which still fits; rounding away from zero would give -32769 and
        // a refusal.
        row(kOffset, "half below the smallest rounds to even", QStringLiteral("-32768.5"), QStringLiteral("80 00"));
        row(kOffset, "one below the smallest", QStringLiteral("-32769"), kRefused);
        row(kOffset, "negative", QStringLiteral("-5"), QStringLiteral("FF FB"));
        // FF FF is -1 in this register, so 65535 must not slip through as its bit pattern.
        row(kOffset, "unsigned form of a negative", QStringLiteral("65535"), kRefused);

        // Tenths: the typed whole number times ten must fit 16 bits signed.
        for (const Box &b : {kUpper, kLower, kOutUpper, kOutLower}) {
            // 3276 * 10 = 32760, 7F F8. 3277 would give 32770, above 32767.
            row(b, "largest", QStringLiteral("3276"), QStringLiteral("7F F8"));
            // Rounded to 3276 first, then scaled. Scaling first would send 32765, 7F FD.
            row(b, "half rounds to even inside", QStringLiteral("3276.5"), QStringLiteral("7F F8"));
            row(b, "one beyond the largest", QStringLiteral("3277"), kRefused);
            row(b, "half rounds to even beyond", QStringLiteral("3277.5"), kRefused);
            row(b, "smallest", QStringLiteral("-3276"), QStringLiteral("80 08"));
            row(b, "one below the smallest", QStringLiteral("-3277"), kRefused);
            row(b, "the register's own largest", QStringLiteral("32767"), kRefused);
            row(b, "negative", QStringLiteral("-100"), QStringLiteral("FC 18"));
        }

        // Electrical value: 200 counts per unit, rounded after scaling, -32768..65535.
        row(kElectrical, "full scale", QStringLiteral("20"), QStringLiteral("0F A0"));
        // 20.005 * 200 = 4001. Rounding before scaling would lose the fraction and send 4000, 0F
        // A0.
        row(kElectrical, "fraction reaches a count", QStringLiteral("20.005"), QStringLiteral("0F A1"));
        // 327.675 * 200 = 65535, the top of the unsigned range; 327.68 gives 65536 and is refused.
        row(kElectrical, "largest", QStringLiteral("327.675"), QStringLiteral("FF FF"));
        row(kElectrical, "beyond the largest", QStringLiteral("327.68"), kRefused);
        // -163.84 * 200 = -32768, the bottom of the signed range; -163.845 gives -32769.
        row(kElectrical, "smallest", QStringLiteral("-163.84"), QStringLiteral("80 00"));
        row(kElectrical, "beyond the smallest", QStringLiteral("-163.845"), kRefused);
        row(kElectrical, "negative", QStringLiteral("-1"), QStringLiteral("FF 38"));
    }

    void write()
    {
        QFETCH(QString, box);
        QFETCH(QString, button);
        QFETCH(int, reg);
        QFETCH(bool, electrical);
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        QFETCH(bool, mayRefuse);

        // A null fixture fails the row here, with the reason from why(), before anything is
        // dereferenced.
        MainFixture *shared = m_rows.take();
        QVERIFY2(shared, qPrintable(m_rows.why()));
        MainFixture &f = *shared;
        // These two selections must match the offsets built into Box::reg.
        f.w->CHx->setCurrentIndex(1);
        f.w->analogOutputs->DACch->setCurrentIndex(3);
        // Set on every row, ticked or not, because the window is shared and this box decides how
        // DAC1 is scaled.
        f.w->analogOutputs->AD_OR_MA->setChecked(electrical);
        auto *edit = f.w->findChild<QLineEdit *>(box);
        QVERIFY(edit);
        edit->setText(typed);
        QCOMPARE(edit->text(), typed); // the box takes the whole text
        // Taken before the click, so that a refused write can be shown to have left the monitor as
        // it was.
        const QString monitorBefore = f.monitor();

        f.click(button);

        const bool refused = f.lib.written.isEmpty();
        // A refusal passes where no value is expected, or where the row allows either outcome. It
        // must then show exactly one message and leave the typed text in place.
        if (refused && (sent.isEmpty() || mayRefuse)) {
            QCOMPARE(f.messages.texts(), QStringList{kInvalidValueText});
            QCOMPARE(f.monitor(), monitorBefore);
            QCOMPARE(edit->text(), typed);
            return;
        }
        // Reached with an empty expectation only if something was written; the failure text shows
        // those bytes.
        QVERIFY2(!sent.isEmpty(),
                 qPrintable(QStringLiteral("sent %1").arg(QString::fromLatin1(f.lastWritten().toHex(' ')))));
        QVERIFY2(!refused, qPrintable(f.messages.texts().join(QLatin1Char('|'))));
        QVERIFY(f.messages.texts().isEmpty());
        QCOMPARE(f.lib.written.size(), 1);
        // Register split into high and low byte: 0x021F with 5 typed gives "01 06 02 1f 00 32".
        const QString request = QStringLiteral("01 06 %1 %2 ")
                                    .arg(reg >> 8, 2, 16, QLatin1Char('0'))
                                    .arg(reg & 0xFF, 2, 16, QLatin1Char('0'))
            + sent;
        // Both sides go through toHex, so the mixed letter case of the request text doesn't
        // matter.
        QCOMPARE(f.lastWritten().toHex(' '), frame(request).toHex(' '));
    }
};

// The window and its line edits are widgets, so this needs the application object that QTEST_MAIN
// creates.
QTEST_MAIN(TestNumberBoxes)
#include "test_numberboxes.moc"
