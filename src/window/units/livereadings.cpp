/*
 * Shows live AD values and temperatures in two frames of the same shape, each with a read button
 * per channel, one for both and a mode box. Each button is bound to one reading: a press blanks
 * the boxes concerned and sends the request, and a decoder registered under the reading's id fills
 * them from the reply. The list of bindings is kept so that temperatures can also be shown from a
 * reply passed in directly.
 */
#include "window/units/livereadings.h"

#include "window/common/requeststeps.h"
#include "window/units/controls.h"

#include <tuple>

namespace kvt {

LiveReadingsUnit::LiveReadingsUnit(const FeatureHost &host, const LiveFrames &frames)
    : QObject(&host.window)
    , m_tx(host.tx)
{
    buildUi(frames);
    // Only the temperature mode is announced; the box is created in buildUi, so the connection
    // follows it.
    connect(temp_High, &QCheckBox::toggled, this, &LiveReadingsUnit::temperatureModeChanged);
}

void LiveReadingsUnit::buildUi(const LiveFrames &frames)
{
    // Both frames alike: a box and a read button per channel, "读取全部", the mode box on the edge.
    const auto frame = [](QWidget *f, const char *const names[6], const QString &mode, int modeWidth) {
        const QString tip = tr("实时温度");
        QLineEdit *ch1 = ui::MakeBox(f, names[0], 8, 24, 137, 25, tip);
        QPushButton *read1 = ui::MakeButton(f, names[1], tr("CH1读取"), 152, 24, 65, 25, 10.5);
        QLineEdit *ch2 = ui::MakeBox(f, names[2], 8, 56, 137, 25, tip);
        QPushButton *read2 = ui::MakeButton(f, names[3], tr("CH2读取"), 152, 56, 65, 25, 10.5);
        QPushButton *all = ui::MakeButton(f, names[4], tr("读取全部"), 32, 88, 89, 25, 10.5);
        QCheckBox *wide = ui::MakeCheck(f, names[5], mode, 152, 0, modeWidth, 19, 12);
        // The same order as the name arrays and the std::tie calls below; a change in one has to
        // be made in all.
        return std::make_tuple(ch1, read1, ch2, read2, all, wide);
    };
    static const char *const adNames[6] = {"ADCH1", "Command14", "ADCH2", "Command9", "Command8", "AD_High"};
    static const char *const tempNames[6] = {"PT_T1", "Command41", "PT_T2", "Command43", "Command45", "temp_High"};
    std::tie(ADCH1, Command14, ADCH2, Command9, Command8, AD_High) = frame(&frames.Frame1, adNames, tr("32位"), 57);
    std::tie(PT_T1, Command41, PT_T2, Command43, Command45, temp_High) =
        frame(&frames.Frame20, tempNames, tr("0.01度"), 73);

    using live::Quantity;
    using live::Which;
    // FindReading gives a pointer that bind follows without a check, so each pair asked for here
    // has to exist.
    const auto row = [](Quantity q, Which w) { return live::FindReading(q, w); };
    bind(Binding(row(Quantity::Ad, Which::Ch1)).readBy(Command14).into(ADCH1, ADCH2).wideWhen(AD_High));
    bind(Binding(row(Quantity::Ad, Which::Ch2)).readBy(Command9).into(ADCH1, ADCH2).wideWhen(AD_High));
    bind(Binding(row(Quantity::Ad, Which::Both)).readBy(Command8).into(ADCH1, ADCH2).wideWhen(AD_High));
    bind(Binding(row(Quantity::Temperature, Which::Ch1)).readBy(Command41).into(PT_T1, PT_T2).wideWhen(temp_High));
    bind(Binding(row(Quantity::Temperature, Which::Ch2)).readBy(Command43).into(PT_T1, PT_T2).wideWhen(temp_High));
    bind(Binding(row(Quantity::Temperature, Which::Both)).readBy(Command45).into(PT_T1, PT_T2).wideWhen(temp_High));
}

void LiveReadingsUnit::bind(const Binding &b)
{
    // The binding passed in is a temporary from buildUi. The list, the click handler and the
    // decoder therefore each keep a copy, and so does the inner lambda given to Press.
    m_bindings.push_back(b);
    connect(b.button, &QPushButton::clicked, this, [this, b] { m_tx.Press([this, b] { read(b); }); });
    // The mode box counts as it stands when the reply is decoded, not as it stood at the press.
    // The fields of a read of both are decoded one after the other and independently.
    m_tx.registerDecoder(b.reading->id, [b](const QByteArray &reply) { show(b, reply, b.wide->isChecked()); });
}

void LiveReadingsUnit::show(const Binding &b, const QByteArray &reply, bool wide)
{
    // A slot that can't be decoded leaves its own box alone, and the other slot is still shown.
    // After a press, that box keeps the blank which read put there.
    for (int slot = 0; slot < b.reading->slotCount(); ++slot)
        ui::Show(b.field(slot), live::DecodeReading(*b.reading, reply, slot, wide));
}

void LiveReadingsUnit::showTemperatures(const QByteArray &reply, bool wide)
{
    const live::Reading *both = live::FindReading(live::Quantity::Temperature, live::Which::Both);
    for (const Binding &b : m_bindings) {
        // Compares addresses, which relies on FindReading giving the same entry as it did in
        // buildUi. Only the binding for both channels matches, and the width comes from the
        // caller, not from the mode box.
        if (b.reading == both)
            show(b, reply, wide);
    }
}

void LiveReadingsUnit::read(const Binding &b)
{
    // Blanks each box of the reading so that an old value can't be taken for the new one. Like the
    // request lambda, it refers to b and is valid only as long as b is.
    const auto blank = [&b] {
        for (int slot = 0; slot < b.reading->slotCount(); ++slot)
            b.field(slot)->setText(QStringLiteral(" "));
    };
    // The request takes the mode box as it stands when the text is built; the decoder looks at the
    // box again for itself.
    SendRead(m_tx, b.reading->id, {}, blank, [&b](std::uint8_t station) {
        return std::optional<QString>(live::ReadingRequest(*b.reading, station, b.wide->isChecked()).text());
    });
}

} // namespace kvt
