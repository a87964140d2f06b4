// The module's line settings: the widget-free requests, conversion and decoders, then the five
// frames and the restart button in the real window over the scripted serial library.
#include "protocol/commsettings_core.h"
#include "mainfixture.h"
#include "protocol/codec.h"
#include "protocol/convert.h"
#include "protocol/module.h"
#include "window/common/transaction.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

using namespace kvt;
using namespace kvt::test;

namespace {

// Tests the module's line settings twice: first as plain functions that turn typed text, list
// positions and reply bytes into one another, then through the real window. A window test sets
// controls, clicks a button, compares the bytes that reached the scripted serial library, and may
// feed a reply back. PendingCommand links the two halves, since it decides how the next reply is
// read; tests preset it to see whether a click replaces it. The helpers below turn frames and
// controls into text, so expected values can be written as hex and a failure prints readably.
QString framed(const QString &text) { return GetHEXString(frame(text)); }
// Shows the latest write alone, so tests that care about extra traffic also compare the number of
// writes.
QString written(const MainFixture &f) { return GetHEXString(f.lastWritten()); }

// Stops the test program when there is no control of that name and type, so callers use the result
// without a null check. It does not suit a lookup that is allowed to fail.
template<class T> T *child(MainFixture &f, const QString &name)
{
    auto *w = f.w->findChild<T *>(name);
    if (!w)
        qFatal("no control %s", qPrintable(name));
    return w;
}

// Everything this group shows, to prove a handler left it alone.
QMap<QString, QString> shown(MainFixture &f)
{
    // Keyed by control name, so a test can take out the one control it expects to change and
    // compare the rest. Lists are recorded by index because two entries of bt have the same text.
    QMap<QString, QString> s;
    for (const char *n : {"fhGPRSaddr", "random_ID"})
        s.insert(n, child<QLineEdit>(f, n)->text());
    for (const char *n : {"bt", "usart_PS", "usart_stop"})
        s.insert(n, QString::number(child<QComboBox>(f, n)->currentIndex()));
    s.insert("Slaveaddr", f.w->Slaveaddr->text());
    return s;
}

// The last two monitor lines: the heading and the frame.
QStringList lastLogged(const MainFixture &f)
{
    const QStringList lines = f.monitor().split(QRegularExpression("[\r\n]+"), Qt::SkipEmptyParts);
    // With fewer than two lines in the monitor the start stays at 0, so the result is simply
    // shorter. With five lines it starts at index 3.
    return lines.mid(qMax(0, lines.size() - 2));
}

} // namespace

// Qt Test passes column values through QVariant, which has to know these types. The declarations
// stand outside any namespace and before the first addColumn or QFETCH that uses them.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(std::optional<std::uint16_t>)

class TestCommSettings : public QObject
{
    Q_OBJECT
    // Rows of the functions marked "shared window" share one window, put back before each row
    // to the window as built and compared with it (see SharedMainFixture): a window per row
    // took most of this test's time. Each such row sets what it depends on itself.
    SharedMainFixture m_rows;

private slots:
    // Qt Test calls this after every row and every plain test, including those that build their
    // own window, so rowDone has to cope with no shared window having been taken.
    void cleanup() { m_rows.rowDone(); }
    // Widget-free part.
    void stationAddressValue_data();
    void stationAddressValue();
    void listWriteRequests_data();
    void listWriteRequests();
    void decoders_data();
    void decoders();

    // The frames in the window.
    void controls_data();
    void controls();
    void listItems();
    void readButtons_data();
    void readButtons();
    void readOnTheWireWithCrc();
    void readWithPortClosedLeavesBlank();
    void repliesSetTheirControl_data();
    void repliesSetTheirControl();
    void exceptionReplyLeavesBlank();
    void stationAddressWrite_data();
    void stationAddressWrite();
    void listWrites_data();
    void listWrites();
    void listWriteWithoutSelection_data();
    void listWriteWithoutSelection();
    void baudRule_data();
    void baudRule();
    void restart();
};

// ---- widget-free -----------------------------------------------------------------------------

void TestCommSettings::stationAddressValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<std::uint16_t>>("value");
    using V = std::optional<std::uint16_t>;
    QTest::newRow("300") << "300" << V(300);
    // Halves go to the even neighbour: 12.5 becomes 12, but 13.5 becomes 14. Ordinary rounding up
    // would give 13 for the first.
    QTest::newRow("12.5 to even below") << "12.5" << V(12);
    QTest::newRow("13.5 to even above") << "13.5" << V(14);
    QTest::newRow("254") << "254" << V(254);
    QTest::newRow("0") << "0" << V(0);
    // The limit is that of a 16-bit register. The 1~254 in the box's tool tip is advice and is not
    // enforced.
    QTest::newRow("65535") << "65535" << V(65535);
    QTest::newRow("blanks around") << " 7 " << V(7);
    // Rounding comes before the range check, so -0.4 counts as 0 and passes, while -0.6 becomes -1
    // and is refused. The same order makes 65535.5 fail, since it rounds to 65536.
    QTest::newRow("-0.4 rounds to 0") << "-0.4" << V(0);
    QTest::newRow("-1") << "-1" << V();
    QTest::newRow("-0.6 rounds to -1") << "-0.6" << V();
    QTest::newRow("65536") << "65536" << V();
    QTest::newRow("65535.5 rounds to 65536") << "65535.5" << V();
    QTest::newRow("70000") << "70000" << V();
    QTest::newRow("abc") << "abc" << V();
    // A read puts a single blank in the box. Until a reply fills it, a write has to be refused and
    // not sent as 0.
    QTest::newRow("blank left by a read") << " " << V();
    QTest::newRow("empty") << "" << V();
    QTest::newRow("5x") << "5x" << V();
}

void TestCommSettings::stationAddressValue()
{
    QFETCH(QString, text);
    QFETCH(std::optional<std::uint16_t>, value);
    QCOMPARE(rows::NumberValue(comm::StationAddress, text), value);
}

void TestCommSettings::listWriteRequests_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<int>("position");
    QTest::addColumn<std::optional<QString>>("request");
    using R = std::optional<QString>;
    QTest::newRow("baud first 不支持") << "baud" << 0 << R("07 06 00 1F 00 00");
    // The request reads as station 07, function 06, register 001F and value 0005. The value is the
    // entry's position in the list, and the CRC is not part of this text.
    QTest::newRow("baud 9600") << "baud" << 5 << R("07 06 00 1F 00 05");
    QTest::newRow("baud 115200") << "baud" << 11 << R("07 06 00 1F 00 0B");
    // Refused here, while the window moves the same choice to 9600 before it is written;
    // listWrites and baudRule cover that.
    QTest::newRow("baud 43000 not offered") << "baud" << 8 << R();
    QTest::newRow("baud 56000 not offered") << "baud" << 9 << R();
    QTest::newRow("baud past the list") << "baud" << 12 << R();
    // A combo box reports -1 when nothing is selected.
    QTest::newRow("baud none") << "baud" << -1 << R();
    QTest::newRow("parity EVEN") << "parity" << 2 << R("07 06 00 23 00 02");
    QTest::newRow("parity past the list") << "parity" << 3 << R();
    QTest::newRow("parity none") << "parity" << -1 << R();
    QTest::newRow("stop 1.0") << "stop" << 0 << R("07 06 00 22 00 00");
    QTest::newRow("stop 2.0") << "stop" << 2 << R("07 06 00 22 00 02");
    QTest::newRow("stop past the list") << "stop" << 3 << R();
}

void TestCommSettings::listWriteRequests()
{
    QFETCH(QString, setting);
    QFETCH(int, position);
    QFETCH(std::optional<QString>, request);
    // Dereferenced without a check, so a setting name in the table above has to be spelled as
    // FindRow knows it.
    const rows::Row &row = *rows::FindRow(setting);
    const auto code = rows::ListValue(row, position);
    // The code is read only if there is one. A position that is not offered yields no request at
    // all, which the empty rows expect.
    QCOMPARE(code ? rows::WriteText(row, 7, 0, *code) : std::nullopt, request);
}

void TestCommSettings::decoders_data()
{
    QTest::addColumn<QString>("decoder");
    QTest::addColumn<QString>("reply");
    // A row fills one of these two columns. The test picks the column by the kind of the setting,
    // so the other is never compared.
    QTest::addColumn<std::optional<QString>>("text"); // text decoders
    QTest::addColumn<std::optional<int>>("position"); // list decoders
    using T = std::optional<QString>;
    using P = std::optional<int>;
    // clang-format off
    QTest::newRow("address 00 05") << "address" << "01 03 02 00 05" << T("5") << P();
    // Reading keeps the low byte: 01 2C is 300, and 2C alone is 44. Writing accepts 300 in full,
    // so a written address need not read back the same.
    QTest::newRow("address 01 2C: low byte") << "address" << "01 03 02 01 2C" << T("44") << P();
    QTest::newRow("address FF") << "address" << "01 03 02 00 FF" << T("255") << P();
    // The low byte is missing, which has to give no value and not a zero.
    QTest::newRow("address cut short") << "address" << "01 03 02 00" << T() << P();
    // The ID uses both bytes, high byte first: 18 × 256 + 52 = 4660.
    QTest::newRow("id 12 34") << "id" << "01 03 02 12 34" << T("4660") << P();
    QTest::newRow("id FF FF") << "id" << "01 03 02 FF FF" << T("65535") << P();
    QTest::newRow("id 00 00") << "id" << "01 03 02 00 00" << T("0") << P();
    QTest::newRow("id cut short") << "id" << "01 03 02 12" << T() << P();
    QTest::newRow("baud 00 05") << "baud" << "01 03 02 00 05" << T() << P(5);
    QTest::newRow("baud 00 0B") << "baud" << "01 03 02 00 0B" << T() << P(11);
    QTest::newRow("baud 00 00") << "baud" << "01 03 02 00 00" << T() << P(0);
    QTest::newRow("baud 00 01") << "baud" << "01 03 02 00 01" << T() << P(1);
    // Codes 8 and 9 stand for 43000 and 56000 in the list. Both decode to position 5, the 9600
    // entry, in line with the rule for choosing them by hand.
    QTest::newRow("baud 00 08 shows 9600") << "baud" << "01 03 02 00 08" << T() << P(5);
    QTest::newRow("baud 00 09 shows 9600") << "baud" << "01 03 02 00 09" << T() << P(5);
    QTest::newRow("baud high byte ignored") << "baud" << "01 03 02 01 05" << T() << P(5);
    // The list has twelve entries, positions 0 to 11, so code 12 selects nothing.
    QTest::newRow("baud 00 0C past the list") << "baud" << "01 03 02 00 0C" << T() << P();
    QTest::newRow("baud cut short") << "baud" << "01 03 02 00" << T() << P();
    QTest::newRow("parity 00 02") << "parity" << "01 03 02 00 02" << T() << P(2);
    QTest::newRow("parity FF 01") << "parity" << "01 03 02 FF 01" << T() << P(1);
    QTest::newRow("parity 00 03") << "parity" << "01 03 02 00 03" << T() << P();
    QTest::newRow("stop 00 01") << "stop" << "01 03 02 00 01" << T() << P(1);
    QTest::newRow("stop 00 03") << "stop" << "01 03 02 00 03" << T() << P();
    // clang-format on
}

void TestCommSettings::decoders()
{
    QFETCH(QString, decoder);
    QFETCH(QString, reply);
    QFETCH(std::optional<QString>, text);
    QFETCH(std::optional<int>, position);
    // The decoders address fixed positions; the CRC after them plays no part.
    const QByteArray in = hex(reply);
    const rows::Row &row = *rows::FindRow(decoder);
    if (row.kind == rows::Kind::List)
        QCOMPARE(rows::DecodePosition(row, in), position);
    else
        QCOMPARE(rows::DecodeText(row, in), text);
}

// ---- the frames in the window ----------------------------------------------------------------

void TestCommSettings::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<double>("pointSize"); // 0: the window font, inherited
    QTest::addColumn<QString>("toolTip");
    // clang-format off
    QTest::newRow("Command21") << "Command21" << "Frame5" << "设置" << QRect(8, 24, 57, 25) << 0.0 << "";
    QTest::newRow("fhGPRSaddr") << "fhGPRSaddr" << "Frame5" << "" << QRect(72, 24, 81, 25) << 0.0 << "1~254";
    QTest::newRow("Command20") << "Command20" << "Frame5" << "读取" << QRect(160, 24, 57, 25) << 0.0 << "";
    QTest::newRow("Command6") << "Command6" << "Frame7" << "设置" << QRect(8, 24, 49, 25) << 0.0 << "";
    QTest::newRow("bt") << "bt" << "Frame7" << "" << QRect(64, 24, 81, 22) << 10.5 << "不支持43000 56000";
    QTest::newRow("Command7") << "Command7" << "Frame7" << "读取" << QRect(152, 24, 49, 25) << 0.0 << "";
    QTest::newRow("Command60") << "Command60" << "Frame23" << "设置" << QRect(8, 24, 49, 25) << 0.0 << "";
    QTest::newRow("usart_PS") << "usart_PS" << "Frame23" << "" << QRect(64, 24, 97, 22) << 10.5 << "";
    QTest::newRow("Command55") << "Command55" << "Frame23" << "读取" << QRect(168, 24, 49, 25) << 0.0 << "";
    QTest::newRow("Command64") << "Command64" << "Frame24" << "设置" << QRect(8, 24, 49, 25) << 0.0 << "";
    QTest::newRow("usart_stop") << "usart_stop" << "Frame24" << "" << QRect(64, 24, 97, 22) << 10.5
                                << "PC端不支持1.5，可使用2.0停止位测试";
    QTest::newRow("Command65") << "Command65" << "Frame24" << "读取" << QRect(168, 24, 49, 25) << 0.0 << "";
    QTest::newRow("random_ID") << "random_ID" << "Frame11" << "" << QRect(7, 21, 145, 25) << 0.0 << "硬件随机编号";
    QTest::newRow("Command29") << "Command29" << "Frame11" << "读取" << QRect(160, 21, 57, 25) << 0.0 << "";
    QTest::newRow("Command38") << "Command38" << "frmMain" << "重启模块" << QRect(464, 80, 89, 41) << 0.0 << "";
    // clang-format on
}

void TestCommSettings::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QString, caption);
    QFETCH(QRect, geometry);
    QFETCH(double, pointSize);
    QFETCH(QString, toolTip);
    MainFixture *shared = m_rows.take(); // shared window
    // take can fail and return null; why then gives the reason. The check has to come before the
    // reference is formed.
    QVERIFY2(shared, qPrintable(m_rows.why()));
    MainFixture &f = *shared;
    auto *w = child<QWidget>(f, name);
    // The geometry is relative to the parent, so the expected rectangle places the control
    // correctly only together with the right frame.
    QCOMPARE(w->parentWidget()->objectName(), parent);
    QCOMPARE(w->geometry(), geometry);
    QCOMPARE(w->toolTip(), toolTip);
    // No size of its own means the window's font, not the frame's.
    QCOMPARE(w->font().pointSizeF(), pointSize != 0 ? pointSize : 14.25);
    if (auto *b = qobject_cast<QPushButton *>(w))
        QCOMPARE(b->text(), caption);
    if (auto *e = qobject_cast<QLineEdit *>(w)) {
        QCOMPARE(e->text(), QString());
        // The mask drops the vertical flags, which are part of the same value and would upset the
        // comparison.
        QCOMPARE(e->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    }
    if (auto *c = qobject_cast<QComboBox *>(w)) {
        QVERIFY(!c->isEditable());
        // Nothing is selected in a new window. The write tests rely on this for the case without a
        // selection, and baudRule for a first choice that counts as a change.
        QCOMPARE(c->currentIndex(), -1);
    }
}

void TestCommSettings::listItems()
{
    MainFixture f;
    auto items = [&](const char *name) {
        QStringList out;
        auto *c = child<QComboBox>(f, name);
        for (int i = 0; i < c->count(); ++i)
            out << c->itemText(i);
        return out;
    };
    // A position is also the code in the register, so the two leading 不支持 entries cannot be
    // dropped as duplicates: without them 9600 would move from 5 to 3.
    QCOMPARE(items("bt"),
             (QStringList{"不支持", "不支持", "1200", "2400", "4800", "9600", "19200", "38400", "43000", "56000",
                          "57600", "115200"}));
    QCOMPARE(items("usart_PS"), (QStringList{"NONE", "ODD", "EVEN"}));
    QCOMPARE(items("usart_stop"), (QStringList{"1.0", "1.5", "2.0"}));
}

void TestCommSettings::readButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("request");
    // clang-format off
    QTest::newRow("station address") << "Command20" << "fhGPRSaddr" << comm::StationAddress.readId << "01 03 00 1E 00 01";
    // The row constants supply the ID while the request is spelled out, so a wrong register in a
    // row shows up here.
    QTest::newRow("baud") << "Command7" << "bt" << comm::BaudCode.readId << "01 03 00 1F 00 01";
    QTest::newRow("hardware ID") << "Command29" << "random_ID" << comm::HardwareId.readId << "01 03 00 21 00 01";
    QTest::newRow("stop bits") << "Command65" << "usart_stop" << comm::StopBits.readId << "01 03 00 22 00 01";
    QTest::newRow("parity") << "Command55" << "usart_PS" << comm::Parity.readId << "01 03 00 23 00 01";
    // clang-format on
}

void TestCommSettings::readButtons()
{
    QFETCH(QString, button);
    QFETCH(QString, target);
    QFETCH(int, id);
    QFETCH(QString, request);
    MainFixture *shared = m_rows.take(); // shared window
    QVERIFY2(shared, qPrintable(m_rows.why()));
    MainFixture &f = *shared;
    // The target is either a text box or a list, and the lookup for the other type returns null.
    // child would end the program at that point.
    auto *box = f.w->findChild<QLineEdit *>(target);
    auto *list = f.w->findChild<QComboBox *>(target);
    if (box)
        box->setText("77");
    else
        list->setCurrentIndex(1);
    // A value that differs from the expected IDs, so the comparison after the click proves that
    // the button set its own.
    f.w->tx->PendingCommand = 99;

    f.click(button);

    QCOMPARE(f.lib.written.size(), 1);
    QCOMPARE(written(f), framed(request));
    QCOMPARE(f.w->tx->PendingCommand, id);
    // No reply has arrived yet, so the blank comes from the click itself. The 77 or the selection
    // set above makes that visible.
    if (box)
        QCOMPARE(box->text(), QString(" "));
    else
        QCOMPARE(list->currentIndex(), -1);
    QVERIFY(f.messages.texts().isEmpty());
}

void TestCommSettings::readOnTheWireWithCrc()
{
    MainFixture f;
    f.click("Command20");
    // The CRC is written out here and not taken from the frame helper, so an error shared by the
    // helper and the sender would still show.
    QCOMPARE(f.lastWritten(), hex("01 03 00 1E 00 01 E4 0C"));
    QCOMPARE(lastLogged(f), (QStringList{"发送: ", "01 03 00 1E 00 01 E4 0C"}));
    f.clearWritten();
    // The first read has had no reply, and the second goes out all the same.
    f.click("Command7");
    QCOMPARE(f.lastWritten(), hex("01 03 00 1F 00 01 B5 CC"));
}

void TestCommSettings::readWithPortClosedLeavesBlank()
{
    MainFixture f({1}, false);
    f.w->Slaveaddr->setText("1");
    child<QLineEdit>(f, "random_ID")->setText("4660");
    f.click("Command29");
    // The old 4660 disappears although nothing could be sent, so it cannot be mistaken for a value
    // just read.
    QCOMPARE(child<QLineEdit>(f, "random_ID")->text(), QString(" "));
    QCOMPARE(f.messages.texts(), QStringList{kPortNotOpenText});
    QVERIFY(f.lib.written.isEmpty());
}

void TestCommSettings::repliesSetTheirControl_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("expected"); // text of the box or of the selected entry; "" = none selected
    // clang-format off
    QTest::newRow("station address 00 05") << "Command20" << "fhGPRSaddr" << "01 03 02 00 05" << "5";
    QTest::newRow("station address 01 2C") << "Command20" << "fhGPRSaddr" << "01 03 02 01 2C" << "44";
    QTest::newRow("hardware ID 12 34") << "Command29" << "random_ID" << "01 03 02 12 34" << "4660";
    QTest::newRow("baud 00 0B") << "Command7" << "bt" << "01 03 02 00 0B" << "115200";
    // Seen in the window, code 8 shows as 9600 and not as the 43000 entry at that position.
    QTest::newRow("baud 00 08") << "Command7" << "bt" << "01 03 02 00 08" << "9600";
    QTest::newRow("baud 00 09") << "Command7" << "bt" << "01 03 02 00 09" << "9600";
    QTest::newRow("baud 01 05") << "Command7" << "bt" << "01 03 02 01 05" << "9600";
    QTest::newRow("baud 00 0C") << "Command7" << "bt" << "01 03 02 00 0C" << "";
    QTest::newRow("parity 00 02") << "Command55" << "usart_PS" << "01 03 02 00 02" << "EVEN";
    QTest::newRow("parity 00 03") << "Command55" << "usart_PS" << "01 03 02 00 03" << "";
    QTest::newRow("stop 00 01") << "Command65" << "usart_stop" << "01 03 02 00 01" << "1.5";
    QTest::newRow("stop 00 02") << "Command65" << "usart_stop" << "01 03 02 00 02" << "2.0";
    // clang-format on
}

void TestCommSettings::repliesSetTheirControl()
{
    QFETCH(QString, button);
    QFETCH(QString, target);
    QFETCH(QString, reply);
    QFETCH(QString, expected);
    MainFixture f;
    auto before = shown(f);
    f.click(button);
    // A read reply carries no register address. The same bytes 01 03 02 00 05 could be an address
    // or a baud code, so the click before decides which control they fill.
    f.reply(frame(reply));
    if (auto *box = f.w->findChild<QLineEdit *>(target)) {
        QCOMPARE(box->text(), expected);
    } else {
        auto *list = child<QComboBox>(f, target);
        QCOMPARE(list->currentText(), expected);
        // An empty text alone would not prove that nothing is selected, so the index is checked as
        // well.
        QCOMPARE(list->currentIndex() < 0, expected.isEmpty());
    }
    auto after = shown(f);
    // The target is the one control allowed to change. With it removed from both maps, the
    // comparison shows that the reply touched no other.
    before.remove(target);
    after.remove(target);
    QCOMPARE(after, before);
}

void TestCommSettings::exceptionReplyLeavesBlank()
{
    MainFixture f;
    f.click("Command29");
    // Function 83 is 03 with bit 80 set, the module's refusal of the read. Its CRC is valid, so it
    // is logged like other replies, but it holds no value to decode.
    f.reply(frame("01 83 02"));
    QCOMPARE(child<QLineEdit>(f, "random_ID")->text(), QString(" "));
    QCOMPARE(lastLogged(f), (QStringList{"接收: ", framed("01 83 02")}));
}

void TestCommSettings::stationAddressWrite_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("request"); // empty: refused
    // clang-format off
    QTest::newRow("300") << "300" << "01 06 00 1E 01 2C";
    QTest::newRow("12.5") << "12.5" << "01 06 00 1E 00 0C";
    QTest::newRow("13.5") << "13.5" << "01 06 00 1E 00 0E";
    QTest::newRow("254") << "254" << "01 06 00 1E 00 FE";
    QTest::newRow("5") << "5" << "01 06 00 1E 00 05";
    QTest::newRow("-1") << "-1" << "";
    QTest::newRow("70000") << "70000" << "";
    QTest::newRow("abc") << "abc" << "";
    QTest::newRow("blank left by a read") << " " << "";
    // clang-format on
}

void TestCommSettings::stationAddressWrite()
{
    QFETCH(QString, typed);
    QFETCH(QString, request);
    MainFixture f;
    child<QLineEdit>(f, "fhGPRSaddr")->setText(typed);
    // Preset to a read, so the two outcomes differ: a refused write leaves this ID in place, an
    // accepted one replaces it with id::Write.
    f.w->tx->PendingCommand = comm::HardwareId.readId;
    const auto before = shown(f);

    f.click("Command21");

    if (request.isEmpty()) {
        QVERIFY(f.lib.written.isEmpty());
        QCOMPARE(f.messages.messages.size(), 1);
        QCOMPARE(f.messages.messages[0].text, kInvalidValueText);
        QCOMPARE(f.messages.messages[0].icon, MsgIcon::Information);
        QCOMPARE(f.w->tx->PendingCommand, comm::HardwareId.readId);
    } else {
        QCOMPARE(f.lib.written.size(), 1);
        QCOMPARE(written(f), framed(request));
        QCOMPARE(f.w->tx->PendingCommand, id::Write);
        QVERIFY(f.messages.texts().isEmpty());
        // The echo is only logged: nothing is decoded into the box or read back.
        f.reply(frame(request));
        QCOMPARE(f.lib.written.size(), 1);
    }
    // Holds for both outcomes. The box keeps what was typed, so 12.5 still stands there although
    // 00 0C, that is 12, was sent.
    QCOMPARE(shown(f), before);
}

void TestCommSettings::listWrites_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("request");
    // clang-format off
    QTest::newRow("baud second 不支持") << "bt" << 1 << "Command6" << "01 06 00 1F 00 01";
    QTest::newRow("baud 9600") << "bt" << 5 << "Command6" << "01 06 00 1F 00 05";
    QTest::newRow("baud 115200") << "bt" << 11 << "Command6" << "01 06 00 1F 00 0B";
    // Selecting position 8 already moves the list to 5, so the button sends 05 and not 08.
    QTest::newRow("baud 43000 chosen") << "bt" << 8 << "Command6" << "01 06 00 1F 00 05";
    QTest::newRow("baud 56000 chosen") << "bt" << 9 << "Command6" << "01 06 00 1F 00 05";
    QTest::newRow("parity EVEN") << "usart_PS" << 2 << "Command60" << "01 06 00 23 00 02";
    QTest::newRow("parity NONE") << "usart_PS" << 0 << "Command60" << "01 06 00 23 00 00";
    QTest::newRow("stop 2.0") << "usart_stop" << 2 << "Command64" << "01 06 00 22 00 02";
    QTest::newRow("stop 1.5") << "usart_stop" << 1 << "Command64" << "01 06 00 22 00 01";
    // clang-format on
}

void TestCommSettings::listWrites()
{
    QFETCH(QString, list);
    QFETCH(int, position);
    QFETCH(QString, button);
    QFETCH(QString, request);
    MainFixture f;
    child<QComboBox>(f, list)->setCurrentIndex(position);
    f.w->tx->PendingCommand = comm::BaudCode.readId;
    // Taken after the selection, so a move from 43000 to 9600 is already included. What is
    // compared later is the effect of the button and the echo alone.
    const auto before = shown(f);

    f.click(button);

    QCOMPARE(f.lib.written.size(), 1);
    QCOMPARE(written(f), framed(request));
    QCOMPARE(f.w->tx->PendingCommand, id::Write);
    f.reply(frame(request));
    QCOMPARE(shown(f), before);
    QCOMPARE(f.lib.written.size(), 1);
}

void TestCommSettings::listWriteWithoutSelection_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("portOpen");
    QTest::newRow("baud") << "Command6" << true;
    QTest::newRow("parity") << "Command60" << true;
    QTest::newRow("stop bits") << "Command64" << true;
    // The port is closed too, yet the message asks for a selection, so that check comes before the
    // one for the port.
    QTest::newRow("baud, port closed") << "Command6" << false;
}

void TestCommSettings::listWriteWithoutSelection()
{
    QFETCH(QString, button);
    QFETCH(bool, portOpen);
    MainFixture *shared = m_rows.take({1}, portOpen); // shared window
    QVERIFY2(shared, qPrintable(m_rows.why()));
    MainFixture &f = *shared;
    f.w->tx->PendingCommand = comm::Parity.readId;
    f.click(button);
    QVERIFY(f.lib.written.isEmpty());
    QCOMPARE(f.messages.messages.size(), 1);
    QCOMPARE(f.messages.messages[0].text, kSelectFirstText);
    QCOMPARE(f.messages.messages[0].icon, MsgIcon::None);
    // A click refused for lack of a selection must not disturb a read that is still waiting for
    // its reply.
    QCOMPARE(f.w->tx->PendingCommand, comm::Parity.readId);
}

void TestCommSettings::baudRule_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("expected");
    // The rule hangs on three separate events. Each is tested alone, so losing one of them cannot
    // be hidden by the other two.
    for (const char *e : {"change", "click", "validate"}) {
        QTest::addRow("%s 43000", e) << e << 8 << 5;
        QTest::addRow("%s 56000", e) << e << 9 << 5;
        // Both 不支持 entries stay where they are; the rule moves positions 8 and 9 only. The 57600
        // row checks the first position after them.
        QTest::addRow("%s first 不支持", e) << e << 0 << 0;
        QTest::addRow("%s second 不支持", e) << e << 1 << 1;
        QTest::addRow("%s 57600", e) << e << 10 << 10;
    }
}

void TestCommSettings::baudRule()
{
    QFETCH(QString, event);
    QFETCH(int, position);
    QFETCH(int, expected);
    MainFixture *shared = m_rows.take(); // shared window
    QVERIFY2(shared, qPrintable(m_rows.why()));
    MainFixture &f = *shared;
    auto *bt = child<QComboBox>(f, "bt");
    if (event == "change") {
        // The window starts with no selection, so this is a real change and the signal is sent.
        // Setting the index it already had would send nothing.
        bt->setCurrentIndex(position);
    } else {
        // Put the entry there without a change event, then deliver only the event under test.
        {
            // The inner braces end the blocker before the event is delivered. If it lived longer,
            // the activated signal below would be blocked as well.
            const QSignalBlocker quiet(bt);
            bt->setCurrentIndex(position);
        }
        // Confirms that the entry is still uncorrected, for example at 8. Otherwise the final
        // comparison could pass without the event doing anything.
        QCOMPARE(bt->currentIndex(), position);
        if (event == "click") {
            // This signal normally comes from a user's pick; setting the index in code does not
            // send it, so the test emits it directly.
            emit bt->activated(position);
        } else {
            QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
            // Delivered at once, before the next line runs, and the event stays owned by this
            // scope. A posted event would need heap storage and an event loop.
            QCoreApplication::sendEvent(bt, &out);
        }
    }
    QCOMPARE(bt->currentIndex(), expected);
}

void TestCommSettings::restart()
{
    MainFixture f;
    // Gives the controls contents first, so that a restart which cleared or reloaded them would be
    // noticed.
    child<QLineEdit>(f, "fhGPRSaddr")->setText("9");
    child<QComboBox>(f, "bt")->setCurrentIndex(6);
    f.w->tx->PendingCommand = comm::StationAddress.readId;
    const auto before = shown(f);

    f.click("Command38");

    QCOMPARE(f.lib.written.size(), 1);
    QCOMPARE(written(f), framed("01 06 00 25 " + HexWord(kRestartConfirmValue)));
    QCOMPARE(f.w->tx->PendingCommand, id::Write);
    QVERIFY(f.messages.texts().isEmpty());
    // The module answers a write by repeating it, so the frame just sent serves as the reply. It
    // is logged and leaves the controls alone.
    f.reply(f.lastWritten());
    QCOMPARE(lastLogged(f), (QStringList{"接收: ", written(f)}));
    QCOMPARE(shown(f), before);

    // The same value at every press.
    f.click("Command38");
    QCOMPARE(f.lib.written.size(), 2);
    // Compares the two complete frames, so a value that toggled or counted up between presses
    // would fail.
    QCOMPARE(f.lib.written[1], f.lib.written[0]);
}

// The window tests need the full application object. The include after it is required because a
// class with Q_OBJECT defined in a .cpp file needs its generated code in the same file.
QTEST_MAIN(TestCommSettings)
#include "test_commsettings.moc"
