/*
 * Builds the module's line settings in five frames and the restart button on the window itself.
 * Reads and writes of the settings run through the row binder, while the restart goes straight to
 * the transaction. The baud list has a rule of its own, applied on every change, on losing the
 * focus and once more before a write, so an entry the rule replaces isn't left selected.
 */
#include "window/units/commsettings.h"

#include "window/units/controls.h"
#include "protocol/commsettings_core.h"

#include <QEvent>

namespace kvt {

// The binder's two callbacks are empty: these settings belong to the whole module, with no channel
// to choose and no value mode. The transaction is held by reference and has to outlive the unit.
CommSettingsUnit::CommSettingsUnit(const FeatureHost &host, const CommFrames &frames)
    : QObject(&host.window)
    , m_tx(host.tx)
    , m_rows(new RowBinder(host.tx, {}, {}, this))
{
    buildUi(host.window, frames);
    bindRows();
}

void CommSettingsUnit::buildUi(QWidget &window, const CommFrames &frames)
{
    QWidget *f5 = &frames.Frame5;
    Command21 = ui::MakeButton(f5, "Command21", tr("设置"), 8, 24, 57, 25);
    fhGPRSaddr = ui::MakeBox(f5, "fhGPRSaddr", 72, 24, 81, 25, QStringLiteral("1~254"));
    Command20 = ui::MakeButton(f5, "Command20", tr("读取"), 160, 24, 57, 25);

    // The order is write button, list, read button. Swapping the two buttons would still compile
    // but exchange reading and writing.
    std::tie(Command6, bt, Command7) =
        ui::MakeListSetting(&frames.Frame7, "Command6", "bt", ui::TrItems(comm::BaudItems()), "Command7", 81);
    bt->setToolTip(tr("不支持43000 56000"));

    std::tie(Command60, usart_PS, Command55) =
        ui::MakeListSetting(&frames.Frame23, "Command60", "usart_PS", comm::ParityItems(), "Command55");

    std::tie(Command64, usart_stop, Command65) =
        ui::MakeListSetting(&frames.Frame24, "Command64", "usart_stop", comm::StopBitItems(), "Command65");
    usart_stop->setToolTip(tr("PC端不支持1.5，可使用2.0停止位测试"));

    QWidget *f11 = &frames.Frame11;
    random_ID = ui::MakeBox(f11, "random_ID", 7, 21, 145, 25, tr("硬件随机编号"));
    Command29 = ui::MakeButton(f11, "Command29", tr("读取"), 160, 21, 57, 25);

    Command38 = ui::MakeButton(&window, "Command38", tr("重启模块"), 464, 80, 89, 41);
    connect(Command38, &QPushButton::clicked, this, [this] { m_tx.Press([this] { Command38_Click(); }); });

    // Click, change (by the user or by a decoder) and losing the focus all apply the rule.
    connect(bt, &QComboBox::activated, this, &CommSettingsUnit::applyBaudRule);
    connect(bt, &QComboBox::currentIndexChanged, this, &CommSettingsUnit::applyBaudRule);
    // QComboBox has no signal for losing the focus, so the unit watches the list's events.
    bt->installEventFilter(this);
}

void CommSettingsUnit::bindRows()
{
    m_rows->bind(RowBinding(comm::StationAddress).readBy(Command20).writeBy(Command21).shownIn(fhGPRSaddr));
    // Pressing the button takes the focus from the list, which validates its selection.
    m_rows->bind(RowBinding(comm::BaudCode).readBy(Command7).writeBy(Command6).shownIn(bt).beforeWriting([this] {
        applyBaudRule();
    }));
    m_rows->bind(RowBinding(comm::Parity).readBy(Command55).writeBy(Command60).shownIn(usart_PS));
    m_rows->bind(RowBinding(comm::StopBits).readBy(Command65).writeBy(Command64).shownIn(usart_stop));
    // Has no write button: the ID can only be read.
    m_rows->bind(RowBinding(comm::HardwareId).readBy(Command29).shownIn(random_ID));
}

bool CommSettingsUnit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == bt && event->type() == QEvent::FocusOut)
        applyBaudRule();
    // The event is passed on, so the list still does its own focus handling.
    return QObject::eventFilter(watched, event);
}

void CommSettingsUnit::applyBaudRule()
{
    // Setting another index raises currentIndexChanged and enters this method again. The nested
    // call stops once BaudSelection gives back the index it was given, so each index it returns
    // has to map to itself.
    const int p = comm::BaudSelection(bt->currentIndex());
    if (p != bt->currentIndex())
        bt->setCurrentIndex(p);
}

void CommSettingsUnit::Command38_Click()
{
    SendWrite(m_tx, true, Refusal::Value, {},
              [](std::uint8_t station) { return comm::RestartRequest(station).text(); });
}

} // namespace kvt
