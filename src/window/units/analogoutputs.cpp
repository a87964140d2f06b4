/*
 * Fills the analog output frame with its controls and ties each pair of read and write buttons to
 * one register row. The row binder asks for the chosen output and the value mode through
 * callbacks, so both come from the controls at the time of the call and no copy can go stale. The
 * mode box drives valueMode and its own caption. Controls have to be created before the rows are
 * bound, because a binding takes their pointers.
 */
#include "window/units/analogoutputs.h"

#include "window/common/uifonts.h"
#include "window/units/controls.h"

namespace kvt {

using output::ValueMode;

// The window owns the unit and the unit owns the binder. Both callbacks go through controls that
// are null until buildUi has run, so they can't be called before then.
AnalogOutputsUnit::AnalogOutputsUnit(const FeatureHost &host, const OutputFrames &frames)
    : QObject(&host.window)
    , m_rows(new RowBinder(
          host.tx, [this] { return DACch->currentIndex(); }, [this] { return valueMode(); }, this))
{
    setObjectName(QStringLiteral("AnalogOutputsUnit"));
    buildUi(&frames.Frame21);
    bindRows();
}

void AnalogOutputsUnit::buildUi(QGroupBox *f)
{
    AD_OR_MA = ui::MakeCheck(f, "AD_OR_MA", output::ModeCaption(ValueMode::Counts), 120, 0, 97, 19, 9);

    Label1 = new QLabel(tr("通道选择"), f);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(16, 24, 73, 17);
    Label1->setFont(SongFont(10.5));
    // Starts with nothing selected, so the binder's callback gives -1 until an output is chosen.
    DACch = ui::MakeList(f, "DACch", output::OutputItems(), 88, 24, 81, 22);

    const QString valueTip = tr("AD值：0~4000/电压电流值可带小数点");
    const QString limitTip = QStringLiteral("-3276.8~3276.7");
    Command27 = ui::MakeButton(f, "Command27", tr("设置值"), 8, 56, 65, 25, 10.5);
    DAC1 = ui::MakeBox(f, "DAC1", 88, 56, 57, 25, valueTip);
    Command28 = ui::MakeButton(f, "Command28", tr("读取"), 160, 56, 57, 25, 10.5);

    Command47 = ui::MakeButton(f, "Command47", tr("设置输入源"), 8, 88, 73, 25, 9);
    DACOUT_Type1 = ui::MakeList(f, "DACOUT_Type1", ui::TrItems(output::SourceItems()), 88, 88, 65, 22);
    Command46 = ui::MakeButton(f, "Command46", tr("读取"), 160, 88, 57, 25, 10.5);

    Command51 = ui::MakeButton(f, "Command51", tr("DAC上限设置"), 8, 120, 89, 25, 10.5);
    ADCOUT1_H = ui::MakeBox(f, "ADCOUT1_H", 104, 120, 57, 25, limitTip);
    Command50 = ui::MakeButton(f, "Command50", tr("读取"), 168, 120, 49, 25, 10.5);

    Command53 = ui::MakeButton(f, "Command53", tr("DAC下限设置"), 8, 152, 89, 25, 10.5);
    ADCOUT1_L = ui::MakeBox(f, "ADCOUT1_L", 104, 152, 57, 25, limitTip);
    Command52 = ui::MakeButton(f, "Command52", tr("读取"), 168, 152, 49, 25, 10.5);

    // The caption follows the state however it changes, by click or by code.
    connect(AD_OR_MA, &QCheckBox::toggled, this, &AnalogOutputsUnit::AD_OR_MA_Click);
}

void AnalogOutputsUnit::bindRows()
{
    m_rows->bind(RowBinding(output::Value).readBy(Command28).writeBy(Command27).shownIn(DAC1));
    // The value list is examined before the output selector.
    m_rows->bind(RowBinding(output::Source).readBy(Command46).writeBy(Command47).shownIn(DACOUT_Type1));
    m_rows->bind(RowBinding(output::UpperLimit).readBy(Command50).writeBy(Command51).shownIn(ADCOUT1_H));
    m_rows->bind(RowBinding(output::LowerLimit).readBy(Command52).writeBy(Command53).shownIn(ADCOUT1_L));
}

ValueMode AnalogOutputsUnit::valueMode() const
{
    return AD_OR_MA->isChecked() ? ValueMode::Electrical : ValueMode::Counts;
}

// Changing the caption doesn't toggle the box, so this can't call itself again.
void AnalogOutputsUnit::AD_OR_MA_Click() { AD_OR_MA->setText(output::ModeCaption(valueMode())); }

} // namespace kvt
