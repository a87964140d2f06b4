#include "window/units/commsettings.h"

#include "window/units/controls.h"
#include "protocol/commsettings_core.h"

#include <QEvent>

namespace kvt {

CommSettingsUnit::CommSettingsUnit(const FeatureHost &host)
    : QObject(host.window)
    , m_tx(host.tx)
{
    buildUi(host);
    registerDecoders();
}

void CommSettingsUnit::buildUi(const FeatureHost &host)
{
    QWidget *f5 = host.frame("Frame5");
    Command21 = ui::MakeButton(f5, "Command21", QStringLiteral("设置"), 8, 24, 57, 25);
    fhGPRSaddr = ui::MakeBox(f5, "fhGPRSaddr", 72, 24, 81, 25, QStringLiteral("1~254"));
    Command20 = ui::MakeButton(f5, "Command20", QStringLiteral("读取"), 160, 24, 57, 25);

    QWidget *f7 = host.frame("Frame7");
    Command6 = ui::MakeButton(f7, "Command6", QStringLiteral("设置"), 8, 24, 49, 25);
    bt = ui::MakeList(f7, "bt", comm::BaudItems(), 64, 24, 81, 22);
    bt->setToolTip(QStringLiteral("不支持43000 56000"));
    Command7 = ui::MakeButton(f7, "Command7", QStringLiteral("读取"), 152, 24, 49, 25);

    QWidget *f23 = host.frame("Frame23");
    Command60 = ui::MakeButton(f23, "Command60", QStringLiteral("设置"), 8, 24, 49, 25);
    usart_PS = ui::MakeList(f23, "usart_PS", comm::ParityItems(), 64, 24, 97, 22);
    Command55 = ui::MakeButton(f23, "Command55", QStringLiteral("读取"), 168, 24, 49, 25);

    QWidget *f24 = host.frame("Frame24");
    Command64 = ui::MakeButton(f24, "Command64", QStringLiteral("设置"), 8, 24, 49, 25);
    usart_stop = ui::MakeList(f24, "usart_stop", comm::StopBitItems(), 64, 24, 97, 22);
    usart_stop->setToolTip(QStringLiteral("PC端不支持1.5，可使用2.0停止位测试"));
    Command65 = ui::MakeButton(f24, "Command65", QStringLiteral("读取"), 168, 24, 49, 25);

    QWidget *f11 = host.frame("Frame11");
    random_ID = ui::MakeBox(f11, "random_ID", 7, 21, 145, 25, QStringLiteral("硬件随机编号"));
    Command29 = ui::MakeButton(f11, "Command29", QStringLiteral("读取"), 160, 21, 57, 25);

    Command38 = ui::MakeButton(host.window, "Command38", QStringLiteral("重启模块"), 464, 80, 89, 41);

    connect(Command20, &QPushButton::clicked, this, &CommSettingsUnit::Command20_Click);
    connect(Command7, &QPushButton::clicked, this, &CommSettingsUnit::Command7_Click);
    connect(Command65, &QPushButton::clicked, this, &CommSettingsUnit::Command65_Click);
    connect(Command55, &QPushButton::clicked, this, &CommSettingsUnit::Command55_Click);
    connect(Command29, &QPushButton::clicked, this, &CommSettingsUnit::Command29_Click);
    connect(Command21, &QPushButton::clicked, this, &CommSettingsUnit::Command21_Click);
    connect(Command6, &QPushButton::clicked, this, &CommSettingsUnit::Command6_Click);
    connect(Command64, &QPushButton::clicked, this, &CommSettingsUnit::Command64_Click);
    connect(Command60, &QPushButton::clicked, this, &CommSettingsUnit::Command60_Click);
    connect(Command38, &QPushButton::clicked, this, &CommSettingsUnit::Command38_Click);

    // Click, change (by the user or by a decoder) and losing the focus all apply the rule.
    connect(bt, &QComboBox::activated, this, &CommSettingsUnit::applyBaudRule);
    connect(bt, &QComboBox::currentIndexChanged, this, &CommSettingsUnit::applyBaudRule);
    bt->installEventFilter(this);
}

void CommSettingsUnit::registerDecoders()
{
    m_tx->registerDecoder(id::StationAddress, [this](const QByteArray &r) {
        if (const auto t = comm::DecodeStationAddress(r))
            fhGPRSaddr->setText(*t);
    });
    m_tx->registerDecoder(id::BaudCode, [this](const QByteArray &r) {
        if (const auto p = comm::DecodeBaudCode(r))
            bt->setCurrentIndex(*p);
    });
    m_tx->registerDecoder(id::StopBitCode, [this](const QByteArray &r) {
        if (const auto p = comm::DecodeStopBits(r))
            usart_stop->setCurrentIndex(*p);
    });
    m_tx->registerDecoder(id::ParityCode, [this](const QByteArray &r) {
        if (const auto p = comm::DecodeParity(r))
            usart_PS->setCurrentIndex(*p);
    });
    m_tx->registerDecoder(id::HardwareId, [this](const QByteArray &r) {
        if (const auto t = comm::DecodeHardwareId(r))
            random_ID->setText(*t);
    });
}

bool CommSettingsUnit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == bt && event->type() == QEvent::FocusOut)
        applyBaudRule();
    return QObject::eventFilter(watched, event);
}

void CommSettingsUnit::applyBaudRule()
{
    const int p = comm::BaudSelection(bt->currentIndex());
    if (p != bt->currentIndex())
        bt->setCurrentIndex(p);
}

void CommSettingsUnit::readText(int id, QLineEdit *target, QString (*request)(std::uint8_t))
{
    m_tx->PendingCommand = id;
    target->setText(QStringLiteral(" "));
    const auto station = m_tx->StationAddress();
    if (!station)
        return;
    m_tx->SendHexCommand(request(*station));
}

void CommSettingsUnit::readList(int id, QComboBox *target, QString (*request)(std::uint8_t))
{
    m_tx->PendingCommand = id;
    target->setCurrentIndex(-1);
    const auto station = m_tx->StationAddress();
    if (!station)
        return;
    m_tx->SendHexCommand(request(*station));
}

void CommSettingsUnit::writeList(QComboBox *source, std::optional<QString> (*request)(std::uint8_t, int))
{
    const int position = source->currentIndex();
    if (position < 0) {
        m_tx->RefuseSelection();
        return;
    }
    m_tx->PendingCommand = id::Write;
    const auto station = m_tx->StationAddress();
    if (!station)
        return;
    if (const auto text = request(*station, position))
        m_tx->SendHexCommand(*text);
}

void CommSettingsUnit::Command20_Click() { readText(id::StationAddress, fhGPRSaddr, comm::ReadStationAddressRequest); }
void CommSettingsUnit::Command7_Click() { readList(id::BaudCode, bt, comm::ReadBaudCodeRequest); }
void CommSettingsUnit::Command65_Click() { readList(id::StopBitCode, usart_stop, comm::ReadStopBitsRequest); }
void CommSettingsUnit::Command55_Click() { readList(id::ParityCode, usart_PS, comm::ReadParityRequest); }
void CommSettingsUnit::Command29_Click() { readText(id::HardwareId, random_ID, comm::ReadHardwareIdRequest); }

void CommSettingsUnit::Command21_Click()
{
    const auto address = comm::StationAddressValue(fhGPRSaddr->text());
    if (!address) {
        m_tx->RefuseValue();
        return;
    }
    m_tx->PendingCommand = id::Write;
    const auto station = m_tx->StationAddress();
    if (!station)
        return;
    m_tx->SendHexCommand(comm::WriteStationAddressRequest(*station, *address));
}

void CommSettingsUnit::Command6_Click()
{
    // Pressing the button takes the focus from the list, which validates its selection.
    applyBaudRule();
    writeList(bt, comm::WriteBaudCodeRequest);
}
void CommSettingsUnit::Command64_Click() { writeList(usart_stop, comm::WriteStopBitsRequest); }
void CommSettingsUnit::Command60_Click() { writeList(usart_PS, comm::WriteParityRequest); }

void CommSettingsUnit::Command38_Click()
{
    m_tx->PendingCommand = id::Write;
    const auto station = m_tx->StationAddress();
    if (!station)
        return;
    m_tx->SendHexCommand(comm::RestartRequest(*station));
}

} // namespace kvt
