// The port panel's additions: the port list is built again each time the user opens it, and
// the panel's context menu offers "刷新串口列表", "自动查找" and "监听模式...".
#pragma once

#include "serial/ccomm.h"
#include "protocol/netaddress.h"
#include "window/common/listbox.h"
#include "window/shell/netports.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QMenu>
#include <QObject>
#include <functional>
#include <optional>

namespace kvt {

// A drop-down list that says when the user is about to open it. It keeps its size: a name too
// long for it is elided, and the open list is as wide as its longest entry.
class PortCombo : public ListBox
{
    Q_OBJECT
public:
    using ListBox::ListBox;
    std::function<void()> beforePopup;
    void showPopup() override;
    // The text the closed list shows for its current entry.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_widened = false;
};

// Entries "COM<n>" for the ports that exist, each with its device as tooltip; one that can't be
// opened now has the cause after the device ("没有权限", "被其他程序占用"). The network ports
// follow them ("TCP 192.168.1.20:4001", "MBTCP 192.168.1.20:502"), each with its address as tooltip.
class PortList : public QObject
{
    Q_OBJECT
public:
    // idle: the port is closed and no scan runs, so the ports may be probed. net: the network
    // ports (none: serial ports only).
    PortList(QComboBox &combo, cComm &comm, std::function<bool()> idle, QObject *parent = nullptr,
             NetworkPorts *net = nullptr);

    // At load: the entries of the ports found and the network ports, or the list left as it is when
    // there is none; the count of serial ports found.
    qint32 Fill();
    // The network address of an entry; nothing for a serial port's.
    std::optional<NetAddress> NetworkAddress(int index) const;
    // An entry the user added (and may remove).
    bool IsStoredNetworkEntry(int index) const;
    // Adds a network port the user gave, at the end, and selects it; false when it is listed already.
    bool AddNetwork(const NetAddress &address);
    // Removes the user's network port at index; false for any other entry.
    bool RemoveNetwork(int index);
    // Ports were found at the last listing and the system refused access to every one.
    bool AllAccessDenied() const { return m_allAccessDenied; }
    // Enumerates the ports anew while idle; the entry selected before stays selected by its device,
    // and none is when its device has gone. False, with nothing probed, when not idle.
    bool Refresh();

private:
    void setEntries(const QVector<qint32> &ports, const QVector<OpenCause> &causes, qint32 count);
    void addNetworkEntry(const NetEntry &entry);
    QString identity(int index) const;

    QComboBox &m_combo;
    cComm &m_comm;
    NetworkPorts *m_net = nullptr;
    std::function<bool()> m_idle;
    bool m_allAccessDenied = false;
};

// The panel's context menu; both items are enabled while the port is closed and no scan runs.
class PortPanelMenu : public QObject
{
    Q_OBJECT
public:
    PortPanelMenu(QGroupBox &panel, PortList &list, std::function<bool()> idle, std::function<void()> autoDetect,
                  QObject *parent = nullptr);

    QMenu *menu() const { return m_menu; }
    QAction *refreshAction() const { return m_refresh; }
    QAction *autoDetectAction() const { return m_autoDetect; }
    // "监听模式..." after the items above, and "停止监听" in its place while listening: start
    // opens the chosen port to listen only (offered while idle), stop ends it.
    void addListen(std::function<void()> start, std::function<void()> stop, std::function<bool()> listening);
    QAction *listenAction() const { return m_listen; }
    QAction *stopListenAction() const { return m_stopListen; }
    // An item after the panel's own, enabled while enabled() holds.
    QAction *addItem(const QString &text, std::function<void()> run, std::function<bool()> enabled);
    // Brings the items' enabled state in line with the port and the scan.
    void updateItems();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void popup(const QPoint &pos);

    QGroupBox &m_panel;
    std::function<bool()> m_idle;
    QMenu *m_menu = nullptr;
    QAction *m_refresh = nullptr;
    QAction *m_autoDetect = nullptr;
    QAction *m_listen = nullptr;
    QAction *m_stopListen = nullptr;
    std::function<bool()> m_listening;
    QList<std::pair<QAction *, std::function<bool()>>> m_more;
};

} // namespace kvt
