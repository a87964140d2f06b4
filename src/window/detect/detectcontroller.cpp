#include "window/detect/detectcontroller.h"

#include "protocol/codec.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace kvt {

DetectController::DetectController(QWidget *window, cTransaction &tx, std::function<void(const QString &)> log)
    : QObject(window)
    , m_window(window)
    , m_tx(tx)
    , m_log(std::move(log))
{
    if (auto *b = control<QPushButton>("Command1"))
        connect(b, &QPushButton::clicked, this, &DetectController::Command1_Click);
    attach(new cAutoComm(this));
}

QByteArray DetectController::BuildProbe()
{
    QByteArray probe = GetByteArrForHexString(QStringLiteral("00 03 00 00 00 05"), QStringLiteral(" ")).value_or(QByteArray());
    const int n = int(probe.size());
    probe.resize(n + 2);
    quint8 crcL = 0;
    quint8 crcH = 0;
    GetCRC(probe, n, crcL, crcH);
    probe[n] = char(crcL);
    probe[n + 1] = char(crcH);
    return probe;
}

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
    if (auto *bt = control<QComboBox>("bt"); bt && bt->count() > 0)
        bt->setCurrentIndex(0);
    if (auto *addr = control<QLineEdit>("fhGPRSaddr"))
        addr->setText(QStringLiteral(" "));

    const QByteArray probe = BuildProbe();
    if (auto *b = control<QPushButton>("Command1"))
        b->setEnabled(false);
    m_tx.PendingCommand = id::Detecting;

    release();
    attach(new cAutoComm(this));
    m_oAC->InitComm(m_tx.comm(), m_tx.timer1(), probe);
    m_oAC->StartAutoDetect();
}

void DetectController::oAC_RecvData(QByteArray &outData, bool &isContinue)
{
    m_log(QStringLiteral("收到: \r\n    ") + GetHEXString(outData));
    isContinue = false;
    if (!m_oAC)
        return;

    if (auto *ports = control<QComboBox>("ComboPort")) {
        for (int i = 0; i < ports->count(); ++i) {
            const QString text = ports->itemText(i);
            bool ok = false;
            const int n = text.startsWith(QLatin1String("COM")) ? text.mid(3).toInt(&ok) : 0;
            if (ok && n == m_oAC->ComPort()) {
                ports->setCurrentIndex(i);
                break;
            }
        }
    }
    if (auto *rates = control<QComboBox>("Combt")) {
        for (int i = 0; i < rates->count(); ++i) {
            bool ok = false;
            if (rates->itemText(i).toInt(&ok) == m_oAC->Baudrate() && ok) {
                rates->setCurrentIndex(i);
                break;
            }
        }
    }
}

void DetectController::oAC_StartDetect(qint32 CurCommPort, qint32 CurBaudrate)
{
    m_log(QStringLiteral("开始检测: COM-%1, 波特率 = %2").arg(CurCommPort).arg(CurBaudrate));
}

void DetectController::oAC_EndDetect(qint32 CurCommPort, qint32 CurBaudrate, bool isOK)
{
    m_log(QStringLiteral("完成检测: COM-%1, 波特率 = %2, %3")
              .arg(CurCommPort)
              .arg(CurBaudrate)
              .arg(isOK ? QStringLiteral("通讯正常") : QStringLiteral("通讯超时")));
}

void DetectController::oAC_AllOK()
{
    m_log(QStringLiteral("检测完成!"));
    release();
    if (auto *b = control<QPushButton>("Command1"))
        b->setEnabled(true);
}

} // namespace kvt
