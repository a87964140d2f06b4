#include "window/units/analogoutputs.h"

#include "window/common/uifonts.h"
#include "window/units/controls.h"

namespace kvt {

using output::Setting;
using output::ValueMode;

AnalogOutputsUnit::AnalogOutputsUnit(const FeatureHost &host)
    : QObject(host.window)
    , m_host(host)
{
    setObjectName(QStringLiteral("AnalogOutputsUnit"));
    buildUi();
    registerDecoders();
}

void AnalogOutputsUnit::buildUi()
{
    QGroupBox *f = m_host.frame("Frame21");

    AD_OR_MA = ui::MakeCheck(f, "AD_OR_MA", output::ModeCaption(ValueMode::Counts), 120, 0, 97, 19, 9);

    Label1 = new QLabel(QStringLiteral("通道选择"), f);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(16, 24, 73, 17);
    Label1->setFont(SongFont(10.5));
    DACch = ui::MakeList(f, "DACch", output::OutputItems(), 88, 24, 81, 22);

    const QString valueTip = QStringLiteral("AD值：0~4000/电压电流值可带小数点");
    const QString limitTip = QStringLiteral("-3276.8~3276.7");
    Command27 = ui::MakeButton(f, "Command27", QStringLiteral("设置值"), 8, 56, 65, 25, 10.5);
    DAC1 = ui::MakeBox(f, "DAC1", 88, 56, 57, 25, valueTip);
    Command28 = ui::MakeButton(f, "Command28", QStringLiteral("读取"), 160, 56, 57, 25, 10.5);

    Command47 = ui::MakeButton(f, "Command47", QStringLiteral("设置输入源"), 8, 88, 73, 25, 9);
    DACOUT_Type1 = ui::MakeList(f, "DACOUT_Type1", output::SourceItems(), 88, 88, 65, 22);
    Command46 = ui::MakeButton(f, "Command46", QStringLiteral("读取"), 160, 88, 57, 25, 10.5);

    Command51 = ui::MakeButton(f, "Command51", QStringLiteral("DAC上限设置"), 8, 120, 89, 25, 10.5);
    ADCOUT1_H = ui::MakeBox(f, "ADCOUT1_H", 104, 120, 57, 25, limitTip);
    Command50 = ui::MakeButton(f, "Command50", QStringLiteral("读取"), 168, 120, 49, 25, 10.5);

    Command53 = ui::MakeButton(f, "Command53", QStringLiteral("DAC下限设置"), 8, 152, 89, 25, 10.5);
    ADCOUT1_L = ui::MakeBox(f, "ADCOUT1_L", 104, 152, 57, 25, limitTip);
    Command52 = ui::MakeButton(f, "Command52", QStringLiteral("读取"), 168, 152, 49, 25, 10.5);

    // The caption follows the state however it changes, by click or by code.
    connect(AD_OR_MA, &QCheckBox::toggled, this, &AnalogOutputsUnit::AD_OR_MA_Click);
    connect(Command28, &QPushButton::clicked, this, &AnalogOutputsUnit::Command28_Click);
    connect(Command27, &QPushButton::clicked, this, &AnalogOutputsUnit::Command27_Click);
    connect(Command46, &QPushButton::clicked, this, &AnalogOutputsUnit::Command46_Click);
    connect(Command47, &QPushButton::clicked, this, &AnalogOutputsUnit::Command47_Click);
    connect(Command50, &QPushButton::clicked, this, &AnalogOutputsUnit::Command50_Click);
    connect(Command51, &QPushButton::clicked, this, &AnalogOutputsUnit::Command51_Click);
    connect(Command52, &QPushButton::clicked, this, &AnalogOutputsUnit::Command52_Click);
    connect(Command53, &QPushButton::clicked, this, &AnalogOutputsUnit::Command53_Click);
}

void AnalogOutputsUnit::registerDecoders()
{
    cTransaction *tx = m_host.tx;
    const auto box = [](QLineEdit *target, std::optional<QString> (*decode)(const QByteArray &)) {
        return [target, decode](const QByteArray &reply) {
            if (const auto text = decode(reply))
                target->setText(*text);
        };
    };
    // The mode counts as it is when the reply arrives, not when it was requested.
    tx->registerDecoder(output::SettingReadId(Setting::Value), [this](const QByteArray &reply) {
        if (const auto text = output::DecodeOutputValue(reply, valueMode()))
            DAC1->setText(*text);
    });
    tx->registerDecoder(output::SettingReadId(Setting::Source), [this](const QByteArray &reply) {
        if (const auto pos = output::DecodeSource(reply))
            DACOUT_Type1->setCurrentIndex(*pos);
    });
    tx->registerDecoder(output::SettingReadId(Setting::UpperLimit), box(ADCOUT1_H, &output::DecodeLimit));
    tx->registerDecoder(output::SettingReadId(Setting::LowerLimit), box(ADCOUT1_L, &output::DecodeLimit));
}

ValueMode AnalogOutputsUnit::valueMode() const
{
    return AD_OR_MA->isChecked() ? ValueMode::Electrical : ValueMode::Counts;
}

void AnalogOutputsUnit::AD_OR_MA_Click()
{
    AD_OR_MA->setText(output::ModeCaption(valueMode()));
}

std::optional<int> AnalogOutputsUnit::chosenOutput()
{
    const int k = DACch->currentIndex();
    if (!output::SettingRegister(Setting::Value, k)) {
        m_host.tx->RefuseSelection();
        return std::nullopt;
    }
    return k;
}

void AnalogOutputsUnit::readBox(Setting setting, QLineEdit *target)
{
    const auto k = chosenOutput();
    if (!k)
        return;
    m_host.tx->PendingCommand = output::SettingReadId(setting);
    target->setText(QStringLiteral(" "));
    const auto station = m_host.tx->StationAddress();
    if (!station)
        return;
    if (const auto text = output::SettingReadRequest(*station, setting, *k))
        m_host.tx->SendHexCommand(*text);
}

void AnalogOutputsUnit::writeValue(Setting setting, std::optional<std::uint16_t> value)
{
    if (!value) {
        m_host.tx->RefuseValue();
        return;
    }
    const auto k = chosenOutput();
    if (!k)
        return;
    m_host.tx->PendingCommand = id::Write;
    const auto station = m_host.tx->StationAddress();
    if (!station)
        return;
    if (const auto text = output::SettingWriteRequest(*station, setting, *k, *value))
        m_host.tx->SendHexCommand(*text);
}

void AnalogOutputsUnit::Command28_Click() { readBox(Setting::Value, DAC1); }
void AnalogOutputsUnit::Command27_Click()
{
    writeValue(Setting::Value, output::OutputValueFromText(DAC1->text(), valueMode()));
}

void AnalogOutputsUnit::Command46_Click()
{
    const auto k = chosenOutput();
    if (!k)
        return;
    m_host.tx->PendingCommand = output::SettingReadId(Setting::Source);
    DACOUT_Type1->setCurrentIndex(-1);
    const auto station = m_host.tx->StationAddress();
    if (!station)
        return;
    if (const auto text = output::SettingReadRequest(*station, Setting::Source, *k))
        m_host.tx->SendHexCommand(*text);
}

void AnalogOutputsUnit::Command47_Click()
{
    // The value list is examined before the output selector.
    const auto v = output::SourceValue(DACOUT_Type1->currentIndex());
    if (!v) {
        m_host.tx->RefuseSelection();
        return;
    }
    writeValue(Setting::Source, v);
}

void AnalogOutputsUnit::Command50_Click() { readBox(Setting::UpperLimit, ADCOUT1_H); }
void AnalogOutputsUnit::Command51_Click() { writeValue(Setting::UpperLimit, output::LimitValue(ADCOUT1_H->text())); }
void AnalogOutputsUnit::Command52_Click() { readBox(Setting::LowerLimit, ADCOUT1_L); }
void AnalogOutputsUnit::Command53_Click() { writeValue(Setting::LowerLimit, output::LimitValue(ADCOUT1_L->text())); }

} // namespace kvt
