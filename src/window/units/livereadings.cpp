#include "window/units/livereadings.h"

#include "window/units/controls.h"

namespace kvt {

LiveReadingsUnit::LiveReadingsUnit(const FeatureHost &host)
    : QObject(host.window)
    , m_tx(host.tx)
{
    buildUi(host);
    registerDecoders();
}

void LiveReadingsUnit::buildUi(const FeatureHost &host)
{
    QWidget *f1 = host.frame("Frame1");
    ADCH1 = ui::MakeBox(f1, "ADCH1", 8, 24, 137, 25, QStringLiteral("实时温度"));
    Command14 = ui::MakeButton(f1, "Command14", QStringLiteral("CH1读取"), 152, 24, 65, 25, 10.5);
    ADCH2 = ui::MakeBox(f1, "ADCH2", 8, 56, 137, 25, QStringLiteral("实时温度"));
    Command9 = ui::MakeButton(f1, "Command9", QStringLiteral("CH2读取"), 152, 56, 65, 25, 10.5);
    Command8 = ui::MakeButton(f1, "Command8", QStringLiteral("读取全部"), 32, 88, 89, 25, 10.5);
    AD_High = ui::MakeCheck(f1, "AD_High", QStringLiteral("32位"), 152, 0, 57, 19, 12);

    QWidget *f20 = host.frame("Frame20");
    PT_T1 = ui::MakeBox(f20, "PT_T1", 8, 24, 137, 25, QStringLiteral("实时温度"));
    Command41 = ui::MakeButton(f20, "Command41", QStringLiteral("CH1读取"), 152, 24, 65, 25, 10.5);
    PT_T2 = ui::MakeBox(f20, "PT_T2", 8, 56, 137, 25, QStringLiteral("实时温度"));
    Command43 = ui::MakeButton(f20, "Command43", QStringLiteral("CH2读取"), 152, 56, 65, 25, 10.5);
    Command45 = ui::MakeButton(f20, "Command45", QStringLiteral("读取全部"), 32, 88, 89, 25, 10.5);
    temp_High = ui::MakeCheck(f20, "temp_High", QStringLiteral("0.01度"), 152, 0, 73, 19, 12);

    connect(Command14, &QPushButton::clicked, this, &LiveReadingsUnit::Command14_Click);
    connect(Command9, &QPushButton::clicked, this, &LiveReadingsUnit::Command9_Click);
    connect(Command8, &QPushButton::clicked, this, &LiveReadingsUnit::Command8_Click);
    connect(Command41, &QPushButton::clicked, this, &LiveReadingsUnit::Command41_Click);
    connect(Command43, &QPushButton::clicked, this, &LiveReadingsUnit::Command43_Click);
    connect(Command45, &QPushButton::clicked, this, &LiveReadingsUnit::Command45_Click);
}

void LiveReadingsUnit::registerDecoders()
{
    // The mode box counts as it stands when the reply is decoded, not as it stood at the press.
    m_tx->registerDecoder(id::TempCh1, [this](const QByteArray &r) {
        ui::Show(PT_T1, live::DecodeTemperature(r, 0, temp_High->isChecked()));
    });
    m_tx->registerDecoder(id::TempCh2, [this](const QByteArray &r) {
        ui::Show(PT_T2, live::DecodeTemperature(r, 0, temp_High->isChecked()));
    });
    m_tx->registerDecoder(id::TempAll, [this](const QByteArray &r) {
        ui::Show(PT_T1, live::DecodeTemperature(r, 0, temp_High->isChecked()));
        ui::Show(PT_T2, live::DecodeTemperature(r, 1, temp_High->isChecked()));
    });
    m_tx->registerDecoder(id::AdCh1, [this](const QByteArray &r) {
        ui::Show(ADCH1, live::DecodeAd(r, 0, AD_High->isChecked()));
    });
    m_tx->registerDecoder(id::AdCh2, [this](const QByteArray &r) {
        ui::Show(ADCH2, live::DecodeAd(r, 0, AD_High->isChecked()));
    });
    m_tx->registerDecoder(id::AdAll, [this](const QByteArray &r) {
        ui::Show(ADCH1, live::DecodeAd(r, 0, AD_High->isChecked()));
        ui::Show(ADCH2, live::DecodeAd(r, 1, AD_High->isChecked()));
    });
}

void LiveReadingsUnit::readAd(int id, live::Which which)
{
    m_tx->PendingCommand = id;
    if (which != live::Which::Ch2)
        ADCH1->setText(QStringLiteral(" "));
    if (which != live::Which::Ch1)
        ADCH2->setText(QStringLiteral(" "));
    const bool wide = AD_High->isChecked();
    const auto station = m_tx->StationAddress();
    if (!station)
        return;
    m_tx->SendHexCommand(live::AdRequest(*station, which, wide));
}

void LiveReadingsUnit::readTemperature(int id, live::Which which)
{
    m_tx->PendingCommand = id;
    if (which != live::Which::Ch2)
        PT_T1->setText(QStringLiteral(" "));
    if (which != live::Which::Ch1)
        PT_T2->setText(QStringLiteral(" "));
    const bool wide = temp_High->isChecked();
    const auto station = m_tx->StationAddress();
    if (!station)
        return;
    m_tx->SendHexCommand(live::TemperatureRequest(*station, which, wide));
}

void LiveReadingsUnit::Command14_Click() { readAd(id::AdCh1, live::Which::Ch1); }
void LiveReadingsUnit::Command9_Click() { readAd(id::AdCh2, live::Which::Ch2); }
void LiveReadingsUnit::Command8_Click() { readAd(id::AdAll, live::Which::Both); }
void LiveReadingsUnit::Command41_Click() { readTemperature(id::TempCh1, live::Which::Ch1); }
void LiveReadingsUnit::Command43_Click() { readTemperature(id::TempCh2, live::Which::Ch2); }
void LiveReadingsUnit::Command45_Click() { readTemperature(id::TempAll, live::Which::Both); }

} // namespace kvt
