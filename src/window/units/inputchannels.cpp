#include "window/units/inputchannels.h"

#include "window/units/controls.h"

namespace kvt {

using input::Setting;

InputChannelsUnit::InputChannelsUnit(const FeatureHost &host)
    : QObject(host.window)
    , m_host(host)
{
    setObjectName(QStringLiteral("InputChannelsUnit"));
    buildUi();
    registerDecoders();
}

void InputChannelsUnit::buildUi()
{
    QGroupBox *f12 = m_host.frame("Frame12");
    Command31 = ui::MakeButton(f12, "Command31", QStringLiteral("设置"), 8, 24, 49, 25);
    IN_Type = ui::MakeList(f12, "IN_Type", input::InputTypeItems(), 64, 24, 97, 22);
    Command30 = ui::MakeButton(f12, "Command30", QStringLiteral("读取"), 168, 24, 49, 25);

    QGroupBox *f22 = m_host.frame("Frame22");
    Command58 = ui::MakeButton(f22, "Command58", QStringLiteral("设置"), 8, 24, 49, 25);
    UP_speed = ui::MakeList(f22, "UP_speed", input::UpdateRateItems(), 64, 24, 97, 22);
    Command59 = ui::MakeButton(f22, "Command59", QStringLiteral("读取"), 168, 24, 49, 25);

    QGroupBox *f2 = m_host.frame("Frame2");
    Command3 = ui::MakeButton(f2, "Command3", QStringLiteral("设置"), 8, 24, 65, 25);
    Fullset = ui::MakeBox(f2, "Fullset", 80, 24, 57, 25);
    Fullset->setToolTip(QStringLiteral("RTD模式输入值为温度的100倍，电流电压输入为整数，设置范围为(-1000~+1000)"));
    Command2 = ui::MakeButton(f2, "Command2", QStringLiteral("读取"), 152, 24, 65, 25);

    QGroupBox *f8 = m_host.frame("Frame8");
    Command11 = ui::MakeButton(f8, "Command11", QStringLiteral("上限设置"), 8, 24, 73, 25, 10.5);
    Conversion_H = ui::MakeBox(f8, "Conversion_H", 88, 24, 57, 25);
    Command10 = ui::MakeButton(f8, "Command10", QStringLiteral("上限读取"), 152, 24, 65, 25, 10.5);
    Command13 = ui::MakeButton(f8, "Command13", QStringLiteral("下限设置"), 8, 56, 73, 25, 10.5);
    Conversion_L = ui::MakeBox(f8, "Conversion_L", 88, 56, 57, 25);
    Command12 = ui::MakeButton(f8, "Command12", QStringLiteral("下限读取"), 152, 56, 65, 25, 10.5);

    connect(Command30, &QPushButton::clicked, this, &InputChannelsUnit::Command30_Click);
    connect(Command31, &QPushButton::clicked, this, &InputChannelsUnit::Command31_Click);
    connect(Command59, &QPushButton::clicked, this, &InputChannelsUnit::Command59_Click);
    connect(Command58, &QPushButton::clicked, this, &InputChannelsUnit::Command58_Click);
    connect(Command2, &QPushButton::clicked, this, &InputChannelsUnit::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &InputChannelsUnit::Command3_Click);
    connect(Command10, &QPushButton::clicked, this, &InputChannelsUnit::Command10_Click);
    connect(Command11, &QPushButton::clicked, this, &InputChannelsUnit::Command11_Click);
    connect(Command12, &QPushButton::clicked, this, &InputChannelsUnit::Command12_Click);
    connect(Command13, &QPushButton::clicked, this, &InputChannelsUnit::Command13_Click);
}

void InputChannelsUnit::registerDecoders()
{
    cTransaction *tx = m_host.tx;
    const auto list = [](QComboBox *target, std::optional<int> (*decode)(const QByteArray &)) {
        return [target, decode](const QByteArray &reply) {
            if (const auto pos = decode(reply))
                target->setCurrentIndex(*pos);
        };
    };
    const auto box = [](QLineEdit *target, std::optional<QString> (*decode)(const QByteArray &)) {
        return [target, decode](const QByteArray &reply) {
            if (const auto text = decode(reply))
                target->setText(*text);
        };
    };
    tx->registerDecoder(input::SettingReadId(Setting::InputType), list(IN_Type, &input::DecodeInputType));
    tx->registerDecoder(input::SettingReadId(Setting::UpdateRate), list(UP_speed, &input::DecodeUpdateRate));
    tx->registerDecoder(input::SettingReadId(Setting::FullScaleOffset), box(Fullset, &input::DecodeFullScaleOffset));
    tx->registerDecoder(input::SettingReadId(Setting::UpperLimit), box(Conversion_H, &input::DecodeLimit));
    tx->registerDecoder(input::SettingReadId(Setting::LowerLimit), box(Conversion_L, &input::DecodeLimit));
}

std::optional<int> InputChannelsUnit::chosenChannel()
{
    const int ch = m_host.CHx ? m_host.CHx->currentIndex() : -1;
    if (!input::SettingRegister(Setting::InputType, ch)) {
        m_host.tx->RefuseSelection();
        return std::nullopt;
    }
    return ch;
}

void InputChannelsUnit::readList(Setting setting, QComboBox *target)
{
    const auto ch = chosenChannel();
    if (!ch)
        return;
    m_host.tx->PendingCommand = input::SettingReadId(setting);
    target->setCurrentIndex(-1);
    const auto station = m_host.tx->StationAddress();
    if (!station)
        return;
    if (const auto text = input::SettingReadRequest(*station, setting, *ch))
        m_host.tx->SendHexCommand(*text);
}

void InputChannelsUnit::readBox(Setting setting, QLineEdit *target)
{
    const auto ch = chosenChannel();
    if (!ch)
        return;
    m_host.tx->PendingCommand = input::SettingReadId(setting);
    target->setText(QStringLiteral(" "));
    const auto station = m_host.tx->StationAddress();
    if (!station)
        return;
    if (const auto text = input::SettingReadRequest(*station, setting, *ch))
        m_host.tx->SendHexCommand(*text);
}

void InputChannelsUnit::writeValue(Setting setting, std::uint16_t value)
{
    const auto ch = chosenChannel();
    if (!ch)
        return;
    m_host.tx->PendingCommand = id::Write;
    const auto station = m_host.tx->StationAddress();
    if (!station)
        return;
    if (const auto text = input::SettingWriteRequest(*station, setting, *ch, value))
        m_host.tx->SendHexCommand(*text);
}

void InputChannelsUnit::writeList(Setting setting, QComboBox *source, std::optional<std::uint16_t> (*value)(int))
{
    const auto v = value(source->currentIndex());
    if (!v) {
        m_host.tx->RefuseSelection();
        return;
    }
    writeValue(setting, *v);
}

void InputChannelsUnit::writeBox(Setting setting, QLineEdit *source,
                                 std::optional<std::uint16_t> (*value)(const QString &))
{
    const auto v = value(source->text());
    if (!v) {
        m_host.tx->RefuseValue();
        return;
    }
    writeValue(setting, *v);
}

void InputChannelsUnit::Command30_Click() { readList(Setting::InputType, IN_Type); }
void InputChannelsUnit::Command31_Click() { writeList(Setting::InputType, IN_Type, &input::InputTypeValue); }
void InputChannelsUnit::Command59_Click() { readList(Setting::UpdateRate, UP_speed); }
void InputChannelsUnit::Command58_Click() { writeList(Setting::UpdateRate, UP_speed, &input::UpdateRateValue); }
void InputChannelsUnit::Command2_Click() { readBox(Setting::FullScaleOffset, Fullset); }
void InputChannelsUnit::Command3_Click() { writeBox(Setting::FullScaleOffset, Fullset, &input::FullScaleOffsetValue); }
void InputChannelsUnit::Command10_Click() { readBox(Setting::UpperLimit, Conversion_H); }
void InputChannelsUnit::Command11_Click() { writeBox(Setting::UpperLimit, Conversion_H, &input::LimitValue); }
void InputChannelsUnit::Command12_Click() { readBox(Setting::LowerLimit, Conversion_L); }
void InputChannelsUnit::Command13_Click() { writeBox(Setting::LowerLimit, Conversion_L, &input::LimitValue); }

} // namespace kvt
