// The main window's port panel at work: "打开" and "关闭", a port that goes away, listening,
// and the network ports' dialog.
#include "window/shell/frmmain.h"

#include "protocol/texts.h"
#include "window/common/listenmonitor.h"
#include "window/config/configtransfer.h"
#include "window/detect/detectcontroller.h"
#include "window/shell/netportdialog.h"
#include "window/shell/netports.h"
#include "window/shell/portpanel.h"
#include "window/trend/trendlauncher.h"

namespace kvt {

// For serial ports only; cmdOpenPort_Click takes the text for a network entry from NetTexts.
// Causes without a case of their own get the general text.
QString frmMain::openFailureMessage(OpenCause cause)
{
    switch (cause) {
    case OpenCause::RateRefused: return tr("本软件不支持该波特率!");
    case OpenCause::NoSuchPort: return tr("串口不存在!");
    case OpenCause::InUse: return tr("串口被占用!");
    case OpenCause::AccessDenied:
#ifdef Q_OS_LINUX
        // Serial devices commonly belong to the dialout group on Linux, and a new membership
        // counts only from the next login.
        return tr("没有权限打开串口!\r\n请将用户加入 dialout 组后重新登录");
#else
        return tr("没有权限打开串口!");
#endif
    default: return tr("串口打开失败!");
    }
}

// Blanks around the number are allowed: " 12 " gives 12. For "1.5", an empty text or a number too
// big for int the result is false and value is overwritten with 0, so a caller with a default must
// set it again.
bool frmMain::wholeNumber(const QString &text, int &value)
{
    bool ok = false;
    value = text.trimmed().toInt(&ok);
    return ok;
}

// Reads the state from the port itself, so it has to run after each open or close. Command1 is not
// covered; the open and close handlers switch it.
void frmMain::SetButtonState()
{
    const bool open = oComm && oComm->PortOpen();
    ComboPort->setEnabled(!open);
    cmdOpenPort->setEnabled(!open);
    cmdClosePort->setEnabled(open);
}

void frmMain::cmdOpenPort_Click()
{
    if (ComboPort->currentText().isEmpty())
        return;
    // A network entry connects; the line settings are passed and not applied.
    const auto net = portList->NetworkAddress(ComboPort->currentIndex());
    // A serial entry's number follows its first three characters: "COM3" gives 3. For a network
    // entry the library supplies a number for the address, and 0 or less means there is none.
    const int port = net ? oComm->NetworkPort(net->url()) : ComboPort->currentText().mid(3).toInt();
    tx->PortOpened();
    // Without a number OpenComm isn't called, so LastOpenCause would not describe this attempt;
    // the cause is therefore set to Other below.
    const qint32 opened = net && port <= 0
        ? qint32(OpenFailed)
        : oComm->OpenComm(port, Combt->currentText().toInt(), StopBit->currentIndex(), Parity->currentIndex());
    SetButtonState();
    // Saved whether or not the port opened.
    saveSetting(kComPortKey, QString::number(ComboPort->currentIndex()));
    saveSetting(kBaudrateKey, QString::number(Combt->currentIndex()));
    saveSetting(kParityKey, QString::number(Parity->currentIndex()));
    saveSetting(kStopBitKey, QString::number(StopBit->currentIndex()));
    saveSetting(kSlaveaddrKey, Slaveaddr->text());
    Command1->setEnabled(false);
    if (opened != OpenOk) {
        const OpenCause cause = net && port <= 0 ? OpenCause::Other : oComm->LastOpenCause();
        m_deps.messages.show(net ? NetTexts::OpenFailed(cause) : openFailureMessage(cause), tr("警告"),
                             MsgIcon::Information);
    }
}

bool frmMain::onNetworkPort() const { return oComm && oComm->IsNetworkPort(oComm->CommPort()); }

void frmMain::updateLineTooltips()
{
    const bool net = portList && portList->NetworkAddress(ComboPort->currentIndex()).has_value();
    const QString unused = NetTexts::LineSettingsUnused();
    Combt->setToolTip(net ? unused : tr("不支持43000"));
    StopBit->setToolTip(net ? unused : tr("不支持1.5位"));
    Parity->setToolTip(net ? unused : tr("不支持43000"));
}

NetPortDialog *frmMain::ShowNetPortDialog()
{
    auto *dialog = new NetPortDialog(
        this,
        [this](const NetAddress &a) {
            // Only network entries have an address here, so serial ones never count as duplicates.
            for (int i = 0; i < ComboPort->count(); ++i) {
                const auto there = portList->NetworkAddress(i);
                if (there && SameNetPort(*there, a))
                    return true;
            }
            return false;
        },
        m_deps.messages,
        [this](const NetAddress &a, std::function<void(const QString &)> done) {
            // The station typed in "地址"; one that can't be formed asks station 1.
            int v = 1;
            if (!wholeNumber(Slaveaddr->text(), v))
                v = 1;
            // The station goes out as one byte, the low eight bits of the number: 257 becomes 1.
            netTester->Run(a, quint8(v & 0xFF), std::move(done));
        });
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &NetPortDialog::added, this, [this](const NetAddress &a) { portList->AddNetwork(a); });
    // open() returns at once, so the caller gets a dialog still on screen, which deletes itself
    // when closed.
    dialog->open();
    return dialog;
}

void frmMain::RemoveNetPort()
{
    if (PortIdle())
        portList->RemoveNetwork(ComboPort->currentIndex());
}

// Opens the port just as the button does, including the saved settings and the failure message,
// and switches to listening only once the port is really open.
void frmMain::StartListening()
{
    if (!PortIdle())
        return;
    cmdOpenPort_Click();
    if (!oComm->PortOpen())
        return;
    tx->SetListening(true);
    listener->start();
}

// A port opened for normal work is left open; only a listening one is closed.
void frmMain::StopListening()
{
    if (tx->Listening())
        cmdClosePort_Click();
}

// Also the way out for StopListening and a lost port. Whatever uses the port is told before
// CloseComm, and SetButtonState comes after it because it asks whether the port is open. The
// checks allow for helpers that don't exist.
void frmMain::cmdClosePort_Click()
{
    if (listener && listener->active())
        listener->stop();
    tx->SetListening(false);
    if (trend)
        trend->portClosed();
    if (configTransfer)
        configTransfer->portClosed();
    tx->CancelNoReply();
    oComm->CloseComm();
    SetButtonState();
    Command1->setEnabled(true);
}

void frmMain::oComm_OnPortLost()
{
    // During a scan the detector owns the port: the try fails and the scan goes on.
    if (detect && detect->scanning())
        return;
    // As "关闭" would, so that the port can be opened again once the adapter is back.
    const bool net = onNetworkPort();
    // Closed before the message, so the panel already allows a new open when the text appears.
    cmdClosePort_Click();
    m_deps.messages.show(net ? NetTexts::Lost() : Tr(kPortLostText), tr("警告"), MsgIcon::Information);
}

// A scan counts as busy even at moments when the port itself is closed.
bool frmMain::PortIdle() const { return oComm && !oComm->PortOpen() && !(detect && detect->scanning()); }

} // namespace kvt
