/*
 * Builds the four frames of input channel settings and binds each setting to its read and write
 * buttons. The channel comes from a selector that is handed in, and the binder asks for its index
 * on each call. Reading an input type also stores its code per channel, which inputTypeRead hands
 * out afterwards.
 */
#include "window/units/inputchannels.h"

#include "window/units/controls.h"
#include "protocol/inputchannels_core.h"

namespace kvt {

// The callback captures the selector's own address, not the frames struct or m_chx: m_chx is
// declared after m_rows and so isn't set yet at this point.
InputChannelsUnit::InputChannelsUnit(const FeatureHost &host, const ChannelFrames &frames)
    : QObject(&host.window)
    , m_rows(new RowBinder(
          host.tx, [chx = &frames.CHx] { return chx->currentIndex(); }, {}, this))
    , m_chx(&frames.CHx)
{
    setObjectName(QStringLiteral("InputChannelsUnit"));
    buildUi(frames);
    bindRows();
}

void InputChannelsUnit::buildUi(const ChannelFrames &frames)
{
    std::tie(Command31, IN_Type, Command30) =
        ui::MakeListSetting(&frames.Frame12, "Command31", "IN_Type", input::InputTypeItems(), "Command30");

    std::tie(Command58, UP_speed, Command59) =
        ui::MakeListSetting(&frames.Frame22, "Command58", "UP_speed", input::UpdateRateItems(), "Command59");

    QGroupBox *f2 = &frames.Frame2;
    Command3 = ui::MakeButton(f2, "Command3", tr("设置"), 8, 24, 65, 25);
    Fullset = ui::MakeBox(f2, "Fullset", 80, 24, 57, 25);
    // By this tip, RTD mode takes hundredths: an offset of 2.5 degrees is typed as 250, and the
    // limit of 1000 means 10 degrees.
    Fullset->setToolTip(tr("RTD模式输入值为温度的100倍，电流电压输入为整数，设置范围为(-1000~+1000)"));
    Command2 = ui::MakeButton(f2, "Command2", tr("读取"), 152, 24, 65, 25);

    QGroupBox *f8 = &frames.Frame8;
    Command11 = ui::MakeButton(f8, "Command11", tr("上限设置"), 8, 24, 73, 25, 10.5);
    Conversion_H = ui::MakeBox(f8, "Conversion_H", 88, 24, 57, 25);
    Command10 = ui::MakeButton(f8, "Command10", tr("上限读取"), 152, 24, 65, 25, 10.5);
    Command13 = ui::MakeButton(f8, "Command13", tr("下限设置"), 8, 56, 73, 25, 10.5);
    Conversion_L = ui::MakeBox(f8, "Conversion_L", 88, 56, 57, 25);
    Command12 = ui::MakeButton(f8, "Command12", tr("下限读取"), 152, 56, 65, 25, 10.5);
}

void InputChannelsUnit::bindRows()
{
    // The trend's axis titles follow the type each channel last read as.
    m_rows->bind(RowBinding(input::InputType).readBy(Command30).writeBy(Command31).shownIn(IN_Type), [this] {
        // Takes the channel selected when the callback runs.
        const int ch = m_chx->currentIndex();
        const int pos = IN_Type->currentIndex();
        // Either index is -1 when nothing is selected, and m_typeRead has room for two channels.
        // The position is used as an index into kInputTypes, so the list's entries have to keep
        // that table's order.
        if (ch >= 0 && ch < 2 && pos >= 0 && pos < input::kInputTypeCount)
            m_typeRead[ch] = input::kInputTypes[pos].code;
    });
    m_rows->bind(RowBinding(input::UpdateRate).readBy(Command59).writeBy(Command58).shownIn(UP_speed));
    m_rows->bind(RowBinding(input::FullScaleOffset).readBy(Command2).writeBy(Command3).shownIn(Fullset));
    m_rows->bind(RowBinding(input::UpperLimit).readBy(Command10).writeBy(Command11).shownIn(Conversion_H));
    m_rows->bind(RowBinding(input::LowerLimit).readBy(Command12).writeBy(Command13).shownIn(Conversion_L));
}

// A channel out of range gives the same answer as one whose type hasn't been read.
std::optional<int> InputChannelsUnit::inputTypeRead(int ch) const
{
    return ch >= 0 && ch < 2 ? m_typeRead[ch] : std::nullopt;
}

} // namespace kvt
