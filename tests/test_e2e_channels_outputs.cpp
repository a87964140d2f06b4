// Input channel settings and analog outputs end to end: the real window writes a setting to the
// simulated module, the module keeps it, and a read shows it again.
#include "quickwait.h"
#include "e2efixture.h"
#include "protocol/analogoutputs_core.h"
#include "protocol/inputchannels_core.h"
#include "protocol/module.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QtTest>

using namespace kvt;
using namespace kvt::test;

namespace {

// Drives the window's write and read buttons against a simulated module and checks both ends: the
// register the module stores and the text a later read puts back. Data rows name the control, the
// two buttons, the register and the expected values, and roundTrip runs one row on a fixture of
// its own. The count of reply headings in the monitor tells when a write has been answered, so it
// is taken before the click and awaited after it. A separate test makes two writes and looks at
// the neighbouring registers.
int received(const E2EFixture &f) { return f.monitorLines().count(QStringLiteral("接收: ")); }

// Sets a list by its item text or a box by its text.
bool setValue(E2EFixture &f, const QString &control, const QString &value)
{
    // The list is tried first. findText gives -1 for a text the list lacks, which clears the
    // selection and returns false, so a mistyped data row fails at the caller's QVERIFY instead of
    // sending some other entry.
    if (auto *l = f.w->findChild<QComboBox *>(control)) {
        l->setCurrentIndex(l->findText(value));
        return l->currentIndex() >= 0;
    }
    if (auto *e = f.w->findChild<QLineEdit *>(control)) {
        e->setText(value);
        return true;
    }
    return false;
}

QString shownValue(const E2EFixture &f, const QString &control)
{
    if (auto *l = f.w->findChild<QComboBox *>(control))
        return l->currentText();
    return f.text(control);
}

// The rows stream their values in this order and with these types, and roundTrip fetches them by
// name; a change here has to be made in both data functions and in roundTrip.
void addColumns()
{
    QTest::addColumn<int>("selector"); // channel or output
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("writeButton");
    QTest::addColumn<QString>("readButton");
    QTest::addColumn<int>("reg");
    QTest::addColumn<int>("stored");    // register value the module keeps
    QTest::addColumn<QString>("shows"); // what the read shows
    QTest::addColumn<bool>("electricalWrite");
    QTest::addColumn<bool>("electricalRead");
}

} // namespace

class TestE2EChannelsOutputs : public QObject
{
    Q_OBJECT
private:
    // selectorName is the list that picks the channel or the output. It is set before the value is
    // entered, and the register in the row must belong to the same selection.
    void roundTrip(const QString &selectorName)
    {
        QFETCH(int, selector);
        QFETCH(QString, control);
        QFETCH(QString, value);
        QFETCH(QString, writeButton);
        QFETCH(QString, readButton);
        QFETCH(int, reg);
        QFETCH(int, stored);
        QFETCH(QString, shows);
        QFETCH(bool, electricalWrite);
        QFETCH(bool, electricalRead);

        E2EFixture f;
        QVERIFY(f.open());
        auto *mode = f.w->findChild<QCheckBox *>(QStringLiteral("AD_OR_MA"));
        f.w->findChild<QComboBox *>(selectorName)->setCurrentIndex(selector);
        // Without this precondition a write that did nothing would still pass the comparison
        // below.
        const quint16 before = f.sim->registers().readRegister(quint16(reg), f.sim->nowMs()).value();
        QVERIFY2(before != quint16(stored), "the module must not hold the value already");

        // Writing and reading have their own mode, so a row can write an electrical value and read
        // it back as counts: 20.005 goes out and 4001 is shown.
        mode->setChecked(electricalWrite);
        QVERIFY(setValue(f, control, value));
        const int echoes = received(f);
        f.click(writeButton);
        // The register is looked at after the reply has come in, since the request travels over
        // the line and is not done when click returns.
        KVT_TRY_COMPARE(received(f), echoes + 1, 3000);
        QVERIFY(f.messages.texts().isEmpty());
        QCOMPARE(f.sim->registers().readRegister(quint16(reg), f.sim->nowMs()).value(), quint16(stored));

        // Something else in the control, so only the reply can bring the value back.
        mode->setChecked(electricalRead);
        // A list moves to entry 1 from entry 0 and to entry 0 from elsewhere, so it differs from
        // the written choice. The text 9 is not an expected value in any row.
        if (auto *l = f.w->findChild<QComboBox *>(control))
            l->setCurrentIndex(l->currentIndex() == 0 ? 1 : 0);
        else
            f.setText(control, QStringLiteral("9"));
        f.click(readButton);
        KVT_TRY_COMPARE(shownValue(f, control), shows, 3000);
        QVERIFY(f.messages.texts().isEmpty());
    }

private slots:
    void inputChannelCh2_data()
    {
        addColumns();
        // clang-format off
        QTest::newRow("input type") << 1 << "IN_Type" << "4~20mA" << "Command31" << "Command30" << int(input::InputType.reg + 1)
                                    << 0x42 << "4~20mA" << false << false;
        QTest::newRow("rate") << 1 << "UP_speed" << "330HZ" << "Command58" << "Command59" << int(input::UpdateRate.reg + 1) << 4
                              << "330HZ" << false << false;
        // Negative values are kept as 16-bit two's complement: 65536 - 5 = 65531 = 0xFFFB.
        QTest::newRow("offset") << 1 << "Fullset" << "-5" << "Command3" << "Command2" << int(input::FullScaleOffset.reg + 1)
                                << 0xFFFB << "-5" << false << false;
        // The limit is rounded to a whole number and stored in tenths: 25.5 becomes 26, stored as
        // 260, and the read shows 26.
        QTest::newRow("upper limit") << 1 << "Conversion_H" << "25.5" << "Command11" << "Command10"
                                     << int(input::UpperLimit.reg + 1) << 260 << "26" << false << false;
        // In tenths this is -1000, kept as 65536 - 1000 = 64536 = 0xFC18.
        QTest::newRow("lower limit") << 1 << "Conversion_L" << "-100" << "Command13" << "Command12"
                                     << int(input::LowerLimit.reg + 1) << 0xFC18 << "-100" << false << false;
        // clang-format on
    }
    void inputChannelCh2() { roundTrip(QStringLiteral("CHx")); }

    void outputVout2_data()
    {
        addColumns();
        const int k = 3; // "Vout2(CH4)"
        // clang-format off
        QTest::newRow("value, counts") << k << "DAC1" << "4000" << "Command27" << "Command28" << output::Value.reg + k
                                       << 4000 << "4000" << false << false;
        // One count is 0.005 in electrical terms, so 12.345 / 0.005 = 2469.
        QTest::newRow("value, electrical") << k << "DAC1" << "12.345" << "Command27" << "Command28"
                                           << output::Value.reg + k << 2469 << "12.345" << true << true;
        QTest::newRow("value, written electrical, read as counts")
            << k << "DAC1" << "20.005" << "Command27" << "Command28" << output::Value.reg + k << 4001 << "4001" << true
            << false;
        QTest::newRow("source") << k << "DACOUT_Type1" << "CH2" << "Command47" << "Command46" << output::Source.reg + k
                                << 2 << "CH2" << false << false;
        QTest::newRow("upper limit") << k << "ADCOUT1_H" << "150" << "Command51" << "Command50" << output::UpperLimit.reg + k
                                     << 1500 << "150" << false << false;
        // -20 is -200 in tenths, and 65536 - 200 = 65336 = 0xFF38.
        QTest::newRow("lower limit") << k << "ADCOUT1_L" << "-20" << "Command53" << "Command52" << output::LowerLimit.reg + k
                                     << 0xFF38 << "-20" << false << false;
        // clang-format on
    }
    void outputVout2() { roundTrip(QStringLiteral("DACch")); }

    // The other channel and the other outputs keep their values.
    void writesStayOnTheirRegister()
    {
        E2EFixture f;
        QVERIFY(f.open());
        f.w->CHx->setCurrentIndex(1);
        f.w->findChild<QComboBox *>(QStringLiteral("DACch"))->setCurrentIndex(3);
        f.setText(QStringLiteral("Conversion_H"), QStringLiteral("50"));
        f.click(QStringLiteral("Command11"));
        // The fixture is new, so the replies can be counted from zero: 1 after the first write and
        // 2 after the second.
        KVT_TRY_COMPARE(received(f), 1, 3000);
        f.setText(QStringLiteral("ADCOUT1_L"), QStringLiteral("5"));
        f.click(QStringLiteral("Command53"));
        KVT_TRY_COMPARE(received(f), 2, 3000);
        auto &r = f.sim->registers();
        const qint64 now = f.sim->nowMs();
        QCOMPARE(r.readRegister(input::UpperLimit.reg + 1, now).value(), quint16(500));
        // The first channel still holds 1000, while the second took 50 as 500 tenths.
        QCOMPARE(r.readRegister(input::UpperLimit.reg, now).value(), quint16(1000));
        QCOMPARE(r.readRegister(output::LowerLimit.reg + 3, now).value(), quint16(50));
        // Outputs 0 to 2 come before the one written at index 3; their lower limits are still 0.
        for (int k = 0; k < 3; ++k)
            QCOMPARE(r.readRegister(quint16(output::LowerLimit.reg + k), now).value(), quint16(0));
    }
};

QTEST_MAIN(TestE2EChannelsOutputs)
#include "test_e2e_channels_outputs.moc"
