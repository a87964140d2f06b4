// "网络端口": a serial device server or a Modbus TCP gateway added as a port, with a test of the
// connection before it is added.
#pragma once

#include "services/messagesink.h"
#include "services/timer.h"
#include "serial/ccomm.h"
#include "protocol/netaddress.h"
#include "serial/siolib.h"
#include "services/tickcounter.h"
#include "window/common/nettexts.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <functional>
#include <memory>
#include <optional>

namespace kvt {

// Connects to a network port with a session of its own, sends one read of the station address and
// says what came of it. Only while the window's own session holds no port.
class NetPortTester : public QObject
{
    Q_OBJECT
public:
    static constexpr int WaitMs = 1500; // the reply, and the silence that ends it

    NetPortTester(ISerialLib &lib, ITickCounter &ticks, ITimerSource &timers, QObject *parent = nullptr);
    ~NetPortTester() override;
    // done gets "连接成功,模块已应答", "连接成功,无应答" or why the connection failed.
    void Run(const NetAddress &address, quint8 station, std::function<void(const QString &)> done);
    bool running() const { return bool(m_done); }

private:
    void finish(const QString &text);

    ISerialLib &m_lib;
    ITickCounter &m_ticks;
    ITimer *m_poll = nullptr;
    ITimer *m_wait = nullptr;
    std::unique_ptr<cComm> m_comm; // made at the first run: a session that never opened closes nothing
    QByteArray m_request;
    std::function<void(const QString &)> m_done;
};

class NetPortDialog : public QDialog
{
    Q_OBJECT
public:
    // exists: an entry with that address is in the port list already. test: runs "测试".
    using Test = std::function<void(const NetAddress &, std::function<void(const QString &)> done)>;
    NetPortDialog(QWidget *parent, std::function<bool(const NetAddress &)> exists, IMessageSink &messages, Test test);

    // The address the fields give; nothing while "地址" is no host name or address.
    std::optional<NetAddress> Address() const;

    QLineEdit *address = nullptr;  // "地址"
    QSpinBox *port = nullptr;      // "端口"
    QComboBox *protocol = nullptr; // "协议": "RTU over TCP", "Modbus TCP"
    QPushButton *testButton = nullptr;
    QPushButton *okButton = nullptr;
    QPushButton *cancelButton = nullptr;
    QLabel *result = nullptr; // what "测试" found

signals:
    // "确定" with an address not in the list yet; the dialog then closes.
    void added(const NetAddress &address);

private:
    NetKind kind() const;
    void updateButtons();
    void confirm();
    void runTest();

    std::function<bool(const NetAddress &)> m_exists;
    IMessageSink &m_messages;
    Test m_test;
    NetKind m_shownKind = NetKind::RtuOverTcp;
    bool m_testing = false;
};

} // namespace kvt
