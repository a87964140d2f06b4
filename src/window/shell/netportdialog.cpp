/*
 * Tries out a network port and lets the user add it. The dialog turns its fields into a NetAddress
 * and hands it to the test callback or, through the added signal, to whoever owns the port list.
 * The tester opens a session of its own, sends one register read and then waits for one of three
 * events: a matching reply, a lost port or the timeout. Each of these, like a failed open, ends in
 * finish(), which closes the port before it reports. The set m_done marks a run in progress, as
 * m_testing does in the dialog.
 */
#include "window/shell/netportdialog.h"

#include "protocol/codec.h"
#include "window/common/uifonts.h"
#include "window/shell/netports.h"

#include <QGridLayout>
#include <QPointer>
#include <QHBoxLayout>

namespace kvt {

NetPortTester::NetPortTester(ISerialLib &lib, ITickCounter &ticks, ITimerSource &timers, QObject *parent)
    : QObject(parent)
    , m_lib(lib)
    , m_ticks(ticks)
{
    m_poll = timers.createTimer(this);
    m_wait = timers.createTimer(this);
    m_wait->setSingleShot(true);
    // The timer starts only after the port opened and the request went out, so running out means
    // connected but without a matching reply.
    connect(m_wait, &ITimer::timeout, this, [this] { finish(tr("连接成功,无应答")); });
}

// Covers a tester destroyed in the middle of a run: the port is closed, but the pending callback
// is not called.
NetPortTester::~NetPortTester()
{
    if (m_comm && m_comm->PortOpen())
        m_comm->CloseComm();
}

// done must hold a function: with an empty one the handlers below would take the run as over and
// ignore the reply. An open that fails calls done before Run() returns.
void NetPortTester::Run(const NetAddress &address, quint8 station, std::function<void(const QString &)> done)
{
    // A call during a run is dropped, and its done is never called.
    if (m_done)
        return;
    m_done = std::move(done);
    // The session is kept for later runs, so its handlers are connected just once; connecting them
    // at each run would make them fire several times for one event.
    if (!m_comm) {
        m_comm = std::make_unique<cComm>(m_lib, m_ticks);
        m_comm->InitObject(m_poll);
        connect(m_comm.get(), &cComm::OnComm, this, [this] {
            if (!m_done)
                return;
            // The data is taken only while a run waits. For station 1 a match is 01 03 02, two
            // data bytes and two CRC bytes: 7 in all. Anything else leaves the timer running.
            const QByteArray reply = m_comm->GetData();
            // A reply to this read: the station asked, function 03, two bytes, a good CRC.
            if (reply.size() == 7 && CheckCRC(reply, int(reply.size())) && reply[0] == m_request[0]
                && quint8(reply[1]) == 0x03 && quint8(reply[2]) == 2)
                finish(tr("连接成功,模块已应答"));
        });
        connect(m_comm.get(), &cComm::OnPortLost, this, [this] {
            if (m_done)
                finish(NetTexts::Lost());
        });
    }
    const qint32 number = m_comm->NetworkPort(address.url());
    // Without a valid number no open is tried, so LastOpenCause() would have nothing to say about
    // this address and Other stands in for it.
    if (number <= 0 || m_comm->OpenComm(number, 9600, 0, 0) != OpenOk) {
        finish(NetTexts::OpenFailed(number <= 0 ? OpenCause::Other : m_comm->LastOpenCause()));
        return;
    }
    m_comm->GetData(); // nothing left from an earlier run
    // Read the station address register, as the module's own "读取" does.
    QByteArray request = QByteArray(1, char(station)) + QByteArray::fromHex("03001E0001");
    // The CRC covers the six bytes so far and goes out low byte first, as Modbus RTU wants it.
    // Station 1 gives 01 03 00 1E 00 01 and then the two CRC bytes.
    quint8 lo = 0, hi = 0;
    GetCRC(request, int(request.size()), lo, hi);
    request.append(char(lo));
    request.append(char(hi));
    // Kept before sending, because the reply handler compares the station byte with it.
    m_request = request;
    m_comm->SendData(request);
    m_wait->start(WaitMs);
}

void NetPortTester::finish(const QString &text)
{
    // After a reply or a lost port the timer is still running; left alone it would call finish() a
    // second time.
    m_wait->stop();
    if (m_comm && m_comm->PortOpen())
        m_comm->CloseComm();
    // A closed session still polls its port number, which the window's session opens next.
    m_poll->stop();
    // Moved out and cleared before the call, so running() is already false while done executes.
    // The explicit nullptr is needed because a moved-from std::function has no specified state.
    auto done = std::move(m_done);
    m_done = nullptr;
    if (done)
        done(text);
}

NetPortDialog::NetPortDialog(QWidget *parent, std::function<bool(const NetAddress &)> exists, IMessageSink &messages,
                             Test test)
    : QDialog(parent)
    , m_exists(std::move(exists))
    , m_messages(messages)
    , m_test(std::move(test))
{
    setObjectName(QStringLiteral("netPortDialog"));
    setWindowTitle(tr("网络端口"));
    setFont(SongFont(10.5));

    address = new QLineEdit(this);
    address->setObjectName(QStringLiteral("netAddress"));
    address->setMinimumWidth(200);
    port = new QSpinBox(this);
    port->setObjectName(QStringLiteral("netPort"));
    port->setRange(1, 65535);
    // Has to match the initial m_shownKind, or the first change of protocol would take this value
    // for one the user typed.
    port->setValue(DefaultNetPort(NetKind::RtuOverTcp));
    protocol = new QComboBox(this);
    protocol->setObjectName(QStringLiteral("netProtocol"));
    // The order matters: kind() reads index 1 as Modbus TCP and any other index as RTU over TCP.
    protocol->addItems({QStringLiteral("RTU over TCP"), QStringLiteral("Modbus TCP")});
    protocol->setCurrentIndex(0);
    result = new QLabel(this);
    result->setObjectName(QStringLiteral("netResult"));
    result->setWordWrap(true);
    testButton = new QPushButton(tr("测试"), this);
    testButton->setObjectName(QStringLiteral("netTest"));
    okButton = new QPushButton(tr("确定"), this);
    okButton->setObjectName(QStringLiteral("netOk"));
    okButton->setDefault(true);
    cancelButton = new QPushButton(tr("取消"), this);
    cancelButton->setObjectName(QStringLiteral("netCancel"));

    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(tr("地址"), this), 0, 0);
    grid->addWidget(address, 0, 1);
    grid->addWidget(new QLabel(tr("端口"), this), 1, 0);
    grid->addWidget(port, 1, 1);
    grid->addWidget(new QLabel(tr("协议"), this), 2, 0);
    grid->addWidget(protocol, 2, 1);
    grid->addWidget(result, 3, 0, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(testButton);
    buttons->addStretch(1);
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    grid->addLayout(buttons, 4, 0, 1, 2);

    connect(address, &QLineEdit::textChanged, this, &NetPortDialog::updateButtons);
    connect(protocol, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] {
        // A port the user did not change follows the protocol: 4001 for a device server, 502 for a gateway.
        const NetKind now = kind();
        // Compared with the default of the kind shown before, so m_shownKind may change only
        // afterwards. 4001 becomes 502 on a switch to Modbus TCP, while a typed 5000 stays.
        if (port->value() == DefaultNetPort(m_shownKind))
            port->setValue(DefaultNetPort(now));
        m_shownKind = now;
    });
    connect(okButton, &QPushButton::clicked, this, &NetPortDialog::confirm);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(testButton, &QPushButton::clicked, this, &NetPortDialog::runTest);
    // The address is still empty here, so both buttons start disabled.
    updateButtons();
}

NetKind NetPortDialog::kind() const { return protocol->currentIndex() == 1 ? NetKind::ModbusTcp : NetKind::RtuOverTcp; }

std::optional<NetAddress> NetPortDialog::Address() const
{
    const auto host = HostAsTyped(address->text());
    if (!host)
        return std::nullopt;
    // The cast loses nothing, since the spin box keeps the port within 1 to 65535.
    return NetAddress{kind(), *host, std::uint16_t(port->value())};
}

void NetPortDialog::updateButtons()
{
    const bool valid = Address().has_value();
    okButton->setEnabled(valid && !m_testing);
    testButton->setEnabled(valid && !m_testing && bool(m_test));
}

void NetPortDialog::confirm()
{
    const auto a = Address();
    if (!a || m_testing)
        return;
    // A duplicate leaves the dialog open with its fields as they are, so the user can correct the
    // address.
    if (m_exists && m_exists(*a)) {
        m_messages.show(tr("该网络端口已存在"), tr("网络端口"), MsgIcon::Information);
        return;
    }
    emit added(*a);
    accept();
}

void NetPortDialog::runTest()
{
    const auto a = Address();
    if (!a || !m_test || m_testing)
        return;
    // Set before the test starts, because the test may report at once, as a failed open does. Set
    // afterwards, it would overwrite the callback's false and leave the buttons disabled.
    m_testing = true;
    result->clear();
    updateButtons();
    // The user can cancel during a test, so the result may arrive after the dialog is gone; the
    // QPointer is null then and the text is dropped.
    m_test(*a, [self = QPointer<NetPortDialog>(this)](const QString &text) {
        if (!self)
            return;
        self->m_testing = false;
        self->result->setText(text);
        self->updateButtons();
    });
}

} // namespace kvt
