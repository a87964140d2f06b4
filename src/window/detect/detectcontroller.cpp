#include "window/detect/detectcontroller.h"

#include "protocol/texts.h"
#include "protocol/codec.h"
#include "protocol/commsettings_core.h"
#include "protocol/exchange.h"
#include "protocol/requests.h"
#include "serial/detect/detecttexts.h"
#include "window/common/nettexts.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace kvt {

DetectController::DetectController(QObject *parent, const Controls &controls, cTransaction &tx,
                                   std::function<void(const QString &)> log, IMessageSink &messages)
    : QObject(parent)
    , m_c(controls)
    , m_tx(tx)
    , m_log(std::move(log))
    , m_messages(messages)
{
    connect(&m_c.detect, &QPushButton::clicked, this, &DetectController::Command1_Click);
    attach(new cAutoComm(this));
}

QByteArray DetectController::BuildProbe() { return detect::ProbeFrame(); }

void DetectController::attach(cAutoComm *detector)
{
    m_oAC = detector;
    // Direct: RecvData hands its flag by reference.
    connect(detector, &cAutoComm::RecvData, this, &DetectController::oAC_RecvData, Qt::DirectConnection);
    connect(detector, &cAutoComm::StartDetect, this, &DetectController::oAC_StartDetect);
    connect(detector, &cAutoComm::EndDetect, this, &DetectController::oAC_EndDetect);
    connect(detector, &cAutoComm::AllOK, this, &DetectController::oAC_AllOK);
}

void DetectController::release()
{
    if (!m_oAC)
        return;
    cAutoComm *old = m_oAC;
    m_oAC = nullptr;
    old->Detach();
    disconnect(old, nullptr, this, nullptr);
    // It may be the sender of the event being handled.
    old->deleteLater();
}

void DetectController::Command1_Click()
{
    if (m_netScan)
        return;
    // A scan sends its probe on every port: nothing for a line that is only listened to.
    if (m_tx.Listening()) {
        m_tx.RefuseListening();
        return;
    }
    if (QComboBox &bt = m_c.moduleBaud; bt.count() > 0)
        bt.setCurrentIndex(0);
    m_c.moduleAddress.setText(QStringLiteral(" "));
    if (const auto target = m_selectedNet ? m_selectedNet() : std::nullopt) {
        startNetScan(*target);
        return;
    }

    const QByteArray probe = BuildProbe();
    m_c.detect.setEnabled(false);
    m_tx.PendingCommand = id::Detecting;

    release();
    m_answered = false;
    attach(new cAutoComm(this));
    m_oAC->InitComm(m_tx.comm(), m_tx.timer1(), probe);
    m_oAC->StartAutoDetect();
}

void DetectController::setNetwork(std::function<std::optional<NetTarget>()> selected, QLineEdit &station,
                                  ITimerSource &timers)
{
    m_selectedNet = std::move(selected);
    m_station = &station;
    m_netWait = timers.createTimer(this);
    m_netWait->setSingleShot(true);
    connect(m_netWait, &ITimer::timeout, this, &DetectController::nextAddress);
}

void DetectController::startNetScan(const NetTarget &target)
{
    // The box behind the network owns the line's rate: only the station address is looked for,
    // on one connection.
    m_c.detect.setEnabled(false);
    m_tx.PendingCommand = id::Detecting;
    release();
    cComm &comm = m_tx.comm();
    comm.CloseComm();
    m_netScan = NetScan{target, FirstAddress - 1, {}};
    m_answered = false;
    if (target.port <= 0 || comm.OpenComm(target.port, 9600, 0, 0) != OpenOk) {
        const OpenCause cause = target.port <= 0 ? OpenCause::Other : comm.LastOpenCause();
        m_netScan.reset();
        m_log(Tr(detect::kAllDoneLine));
        m_c.detect.setEnabled(true);
        m_messages.show(NetTexts::OpenFailed(cause), tr("警告"), MsgIcon::Information);
        return;
    }
    m_netComm = connect(&comm, &cComm::OnComm, this, &DetectController::onNetComm);
    nextAddress();
}

void DetectController::nextAddress()
{
    if (!m_netScan)
        return;
    cComm &comm = m_tx.comm();
    if (!comm.PortOpen() || m_netScan->address >= LastAddress) {
        endNetScan(false);
        return;
    }
    const int address = ++m_netScan->address;
    m_log(tr("开始检测: %1, 地址 = %2").arg(m_netScan->target.name).arg(address));
    comm.GetData(); // what a try before left behind is no answer to this one
    m_netScan->request = Request::Read(std::uint8_t(address), comm::StationAddress.reg, 1).frame();
    comm.SendData(m_netScan->request);
    m_netWait->start(AddressWaitMs);
}

void DetectController::onNetComm()
{
    if (!m_netScan)
        return;
    cComm &comm = m_tx.comm();
    const QByteArray reply = comm.GetData();
    // Only the module asked, with its register: a gateway's exception for an empty address, or a
    // late answer to an earlier try, is no find.
    if (!ReplyFitsRequest(m_netScan->request, reply)) {
        const ReplyMatch m = MatchReply(Request::FromBytes(m_netScan->request), reply);
        if (m.answer == ReplyMatch::Exception && m.skipped == 0 && m.frame.size() == reply.size()) {
            // Said at once that nobody is there: on to the next address.
            m_netWait->stop();
            nextAddress();
        }
        return;
    }
    m_netWait->stop();
    m_log(Tr(detect::kReceivedHead) + QStringLiteral("\r\n") + detect::kReceivedIndent
          + GetHEXString(comm.WireOf(reply, false)));
    if (m_station)
        m_station->setText(QString::number(m_netScan->address));
    m_answered = true;
    endNetScan(true);
}

void DetectController::endNetScan(bool answered)
{
    m_netWait->stop();
    disconnect(m_netComm);
    m_netScan.reset();
    m_tx.comm().CloseComm();
    m_log(Tr(detect::kAllDoneLine));
    m_c.detect.setEnabled(true);
    if (!answered)
        notFound();
}

void DetectController::notFound()
{
    m_messages.show(tr("未找到模块!") + QStringLiteral("\r\n") + tr("请检查接线、电源和波特率,自动查找时只接一个模块"),
                    tr("警告"), MsgIcon::Information);
}

void DetectController::oAC_RecvData(QByteArray &outData, bool &isContinue)
{
    m_log(Tr(detect::kReceivedHead) + QStringLiteral("\r\n") + detect::kReceivedIndent + GetHEXString(outData));
    m_answered = true;
    isContinue = false;
    if (!m_oAC)
        return;

    QComboBox &ports = m_c.ports;
    for (int i = 0; i < ports.count(); ++i) {
        const QString text = ports.itemText(i);
        bool ok = false;
        const int n = text.startsWith(QLatin1String("COM")) ? text.mid(3).toInt(&ok) : 0;
        if (ok && n == m_oAC->ComPort()) {
            ports.setCurrentIndex(i);
            break;
        }
    }
    QComboBox &rates = m_c.rates;
    for (int i = 0; i < rates.count(); ++i) {
        bool ok = false;
        if (rates.itemText(i).toInt(&ok) == m_oAC->Baudrate() && ok) {
            rates.setCurrentIndex(i);
            break;
        }
    }
}

void DetectController::oAC_StartDetect(qint32 CurCommPort, qint32 CurBaudrate)
{
    m_log(detect::StartLine(CurCommPort, CurBaudrate));
}

void DetectController::oAC_EndDetect(qint32 CurCommPort, qint32 CurBaudrate, bool isOK)
{
    m_log(detect::EndLine(CurCommPort, CurBaudrate, isOK));
}

void DetectController::oAC_AllOK()
{
    m_log(Tr(detect::kAllDoneLine));
    release();
    // Timer1 keeps the interval the detector gave it last (300 ms after an answer, 10 ms after
    // a scan that found nothing), and the reply cycle runs with it from now on: that is meant.
    m_c.detect.setEnabled(true);
    // Last: the box waits for the user, and the scan is over by then.
    if (!m_answered)
        notFound();
}

} // namespace kvt
