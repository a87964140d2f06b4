#include "window/units/livereadings.h"

#include "window/common/requeststeps.h"
#include "window/units/controls.h"

namespace kvt {

LiveReadingsUnit::LiveReadingsUnit(const FeatureHost &host, const LiveFrames &frames)
    : QObject(&host.window)
    , m_tx(host.tx)
{
    buildUi(frames);
}

void LiveReadingsUnit::buildUi(const LiveFrames &frames)
{
    QWidget *f1 = &frames.Frame1;
    ADCH1 = ui::MakeBox(f1, "ADCH1", 8, 24, 137, 25, QStringLiteral("实时温度"));
    Command14 = ui::MakeButton(f1, "Command14", QStringLiteral("CH1读取"), 152, 24, 65, 25, 10.5);
    ADCH2 = ui::MakeBox(f1, "ADCH2", 8, 56, 137, 25, QStringLiteral("实时温度"));
    Command9 = ui::MakeButton(f1, "Command9", QStringLiteral("CH2读取"), 152, 56, 65, 25, 10.5);
    Command8 = ui::MakeButton(f1, "Command8", QStringLiteral("读取全部"), 32, 88, 89, 25, 10.5);
    AD_High = ui::MakeCheck(f1, "AD_High", QStringLiteral("32位"), 152, 0, 57, 19, 12);

    QWidget *f20 = &frames.Frame20;
    PT_T1 = ui::MakeBox(f20, "PT_T1", 8, 24, 137, 25, QStringLiteral("实时温度"));
    Command41 = ui::MakeButton(f20, "Command41", QStringLiteral("CH1读取"), 152, 24, 65, 25, 10.5);
    PT_T2 = ui::MakeBox(f20, "PT_T2", 8, 56, 137, 25, QStringLiteral("实时温度"));
    Command43 = ui::MakeButton(f20, "Command43", QStringLiteral("CH2读取"), 152, 56, 65, 25, 10.5);
    Command45 = ui::MakeButton(f20, "Command45", QStringLiteral("读取全部"), 32, 88, 89, 25, 10.5);
    temp_High = ui::MakeCheck(f20, "temp_High", QStringLiteral("0.01度"), 152, 0, 73, 19, 12);

    using live::Quantity;
    using live::Which;
    const auto row = [](Quantity q, Which w) { return live::FindReading(q, w); };
    bind({row(Quantity::Ad, Which::Ch1), Command14, ADCH1, ADCH2, AD_High});
    bind({row(Quantity::Ad, Which::Ch2), Command9, ADCH1, ADCH2, AD_High});
    bind({row(Quantity::Ad, Which::Both), Command8, ADCH1, ADCH2, AD_High});
    bind({row(Quantity::Temperature, Which::Ch1), Command41, PT_T1, PT_T2, temp_High});
    bind({row(Quantity::Temperature, Which::Ch2), Command43, PT_T1, PT_T2, temp_High});
    bind({row(Quantity::Temperature, Which::Both), Command45, PT_T1, PT_T2, temp_High});
}

void LiveReadingsUnit::bind(const Binding &b)
{
    m_bindings.push_back(b);
    connect(b.button, &QPushButton::clicked, this, [this, b] { read(b); });
    // The mode box counts as it stands when the reply is decoded, not as it stood at the press.
    // The fields of a read of both are decoded one after the other and independently.
    m_tx.registerDecoder(b.reading->id, [b](const QByteArray &reply) {
        for (int slot = 0; slot < b.reading->slotCount(); ++slot)
            ui::Show(b.field(slot), live::DecodeReading(*b.reading, reply, slot, b.wide->isChecked()));
    });
}

void LiveReadingsUnit::read(const Binding &b)
{
    const auto blank = [&b] {
        for (int slot = 0; slot < b.reading->slotCount(); ++slot)
            b.field(slot)->setText(QStringLiteral(" "));
    };
    SendRead(m_tx, b.reading->id, {}, blank, [&b](std::uint8_t station) {
        return std::optional<QString>(live::ReadingRequest(*b.reading, station, b.wide->isChecked()));
    });
}

} // namespace kvt
