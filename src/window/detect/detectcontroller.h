// The window's side of detection: the hidden Command1 starts a scan, the detector's events
// become monitor lines, and the answering port and rate are selected in the port panel.
#pragma once

#include "services/messagesink.h"
#include "services/timer.h"
#include "serial/detect/cautocomm.h"
#include "window/common/transaction.h"

#include <QByteArray>
#include <QComboBox>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>
#include <QPointer>
#include <functional>
#include <optional>

namespace kvt {

class DetectController : public QObject
{
    Q_OBJECT
public:
    // The window's controls that a scan reads and sets.
    struct Controls
    {
        QPushButton &detect;      // Command1
        QComboBox &ports;         // the port panel's port list
        QComboBox &rates;         // and its rate list
        QComboBox &moduleBaud;    // the module's baud-rate setting
        QLineEdit &moduleAddress; // the module's station-address setting
    };
    // messages: the window's boxes, for a scan that found no module.
    DetectController(QObject *parent, const Controls &controls, cTransaction &tx,
                     std::function<void(const QString &)> log, IMessageSink &messages);

    // The window's detector: idle from load, replaced at each press, none after a scan.
    cAutoComm *oAC() const { return m_oAC; }
    // A scan has been started and has not ended.
    bool scanning() const { return (m_oAC && m_oAC->DetectState() != cAutoComm::Idle) || m_netScan.has_value(); }

    // A network entry selected in the port list: its name and the number its connection is
    // opened under (0: none can be). A press then scans station addresses on it, not ports and rates.
    struct NetTarget
    {
        QString name;
        qint32 port = 0;
    };
    // selected: the network entry selected, when one is; station: the station-address box the
    // answering address goes to; timers: the scan's wait.
    void setNetwork(std::function<std::optional<NetTarget>()> selected, QLineEdit &station, ITimerSource &timers);
    // Addresses tried in a network scan, and how long each waits for its answer.
    static constexpr int FirstAddress = 1;
    static constexpr int LastAddress = 247;
    static constexpr int AddressWaitMs = 500;

    // The probe: station 00, read 5 registers from 0000, with its CRC.
    static QByteArray BuildProbe();

public slots:
    void Command1_Click();

private slots:
    void oAC_RecvData(QByteArray &outData, bool &isContinue);
    void oAC_StartDetect(qint32 CurCommPort, qint32 CurBaudrate);
    void oAC_EndDetect(qint32 CurCommPort, qint32 CurBaudrate, bool isOK);
    void oAC_AllOK();

private:
    void attach(cAutoComm *detector);
    void release();
    void startNetScan(const NetTarget &target);
    void nextAddress();
    void onNetComm();
    void endNetScan(bool answered);
    // "未找到模块!" with what to check, as a box.
    void notFound();

    Controls m_c;
    cTransaction &m_tx;
    std::function<void(const QString &)> m_log;
    IMessageSink &m_messages;
    QPointer<cAutoComm> m_oAC;
    bool m_answered = false; // the scan under way has had an answer

    struct NetScan
    {
        NetTarget target;
        int address = 0;
        QByteArray request;
    };
    std::function<std::optional<NetTarget>()> m_selectedNet;
    QLineEdit *m_station = nullptr;
    ITimer *m_netWait = nullptr;
    std::optional<NetScan> m_netScan;
    QMetaObject::Connection m_netComm;
};

} // namespace kvt
