/*
 * Fills the port drop-down, paints it and runs the panel's context menu. PortList asks the serial
 * layer for ports, adds the network ports and stores each entry's device or address in item data,
 * which later identifies the entry whatever its index or text. Refresh() and most menu actions
 * first ask an idle callback whether the port is free; a missing callback counts as idle. The menu
 * brings its items up to date before it shows, and its actions check their conditions again when
 * triggered.
 */
#include "window/shell/portpanel.h"

#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <algorithm>

namespace kvt {

namespace {

// The entry's own data: its device, which the tooltip shows with more beside it.
constexpr int kDeviceRole = Qt::UserRole;
// A network entry's address (NetAddress::Url()), and whether the user added it.
constexpr int kNetworkRole = Qt::UserRole + 1;
constexpr int kStoredRole = Qt::UserRole + 2;

} // namespace

// beforePopup runs first because it may rebuild the list, and the width must be measured on the
// new entries.
void PortCombo::showPopup()
{
    if (beforePopup)
        beforePopup();
    // Wide enough for the longest entry, never narrower than the list itself.
    int widest = 0;
    for (int i = 0; i < count(); ++i)
        widest = std::max(widest, view()->fontMetrics().horizontalAdvance(itemText(i)));
    const int frame = 2 * view()->frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const int wanted = widest + frame + 12;
    // m_widened remembers that a minimum width was set, so it can be taken back. In a box 120
    // wide, a wanted width of 180 sets the minimum to 180; if the next opening wants only 100, the
    // flag still leads in here and resets it to 0.
    if (wanted > width() || m_widened) {
        m_widened = wanted > width();
        view()->setMinimumWidth(m_widened ? wanted : 0);
    }
    ListBox::showPopup();
}

QString PortCombo::shownText() const
{
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    // Measures the same edit field the style draws the label in, so the elided text fits what
    // paintEvent() paints.
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
    return fontMetrics().elidedText(opt.currentText, Qt::ElideRight, field.width());
}

void PortCombo::paintEvent(QPaintEvent *)
{
    // As QComboBox paints, with a name too long for the field elided rather than cut.
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    painter.drawComplexControl(QStyle::CC_ComboBox, opt);
    // With no entry selected, the placeholder is drawn in its own colour and is not elided.
    if (currentIndex() < 0 && !placeholderText().isEmpty()) {
        opt.palette.setBrush(QPalette::ButtonText, opt.palette.placeholderText());
        opt.currentText = placeholderText();
    } else {
        opt.currentText = shownText();
    }
    painter.drawControl(QStyle::CE_ComboBoxLabel, opt);
}

PortList::PortList(QComboBox &combo, cComm &comm, std::function<bool()> idle, QObject *parent, NetworkPorts *net)
    : QObject(parent)
    , m_combo(combo)
    , m_comm(comm)
    , m_net(net)
    , m_idle(std::move(idle))
{}

// Unlike Refresh(), this neither asks for idle nor rescans, and it doesn't restore a selection.
qint32 PortList::Fill()
{
    QVector<qint32> ports;
    QVector<OpenCause> causes;
    const qint32 n = m_comm.GetComPortList(ports, &causes);
    if (m_net)
        m_net->Load(m_comm);
    // With neither serial nor network ports found, the old entries stay, and so does the last
    // AllAccessDenied() answer.
    if (n > 0 || (m_net && !m_net->entries().isEmpty()))
        setEntries(ports, causes, n);
    return n;
}

std::optional<NetAddress> PortList::NetworkAddress(int index) const
{
    if (index < 0 || index >= m_combo.count())
        return std::nullopt;
    // Serial entries carry no data under this role, so they read as an empty string and give no
    // address.
    const QString url = m_combo.itemData(index, kNetworkRole).toString();
    return url.isEmpty() ? std::nullopt : ParseNet(url);
}

bool PortList::IsStoredNetworkEntry(int index) const
{
    return NetworkAddress(index).has_value() && m_combo.itemData(index, kStoredRole).toBool();
}

bool PortList::AddNetwork(const NetAddress &address)
{
    if (!m_net || !m_net->Add(address))
        return false;
    // Only the new entry is appended; the other entries needn't be built again. It lands last,
    // which is why the last index is selected next.
    addNetworkEntry(m_net->entries().last());
    m_combo.setCurrentIndex(m_combo.count() - 1);
    return true;
}

bool PortList::RemoveNetwork(int index)
{
    const auto a = NetworkAddress(index);
    // The store is changed first, and the item leaves the drop-down only when that succeeded, so
    // the two stay in step.
    if (!m_net || !a || !IsStoredNetworkEntry(index) || !m_net->Remove(*a))
        return false;
    m_combo.removeItem(index);
    // QComboBox would move the selection to a neighbouring entry, a port the user never chose.
    m_combo.setCurrentIndex(-1);
    return true;
}

void PortList::addNetworkEntry(const NetEntry &entry)
{
    m_combo.addItem(NetworkPorts::EntryName(entry.address));
    const int at = m_combo.count() - 1;
    const QString url = entry.address.url();
    // The address serves as the device too, so identity() finds a network entry again after a
    // refresh just as it does a serial one.
    m_combo.setItemData(at, url, kDeviceRole);
    m_combo.setItemData(at, url, kNetworkRole);
    m_combo.setItemData(at, entry.stored, kStoredRole);
    m_combo.setItemData(at, url, Qt::ToolTipRole);
}

bool PortList::Refresh()
{
    // Probing opens and closes every port number: never while the session or a scan holds one.
    if (m_idle && !m_idle())
        return false;
    // A failed rescan returns before the list is touched, so entries and selection stay.
    if (!m_comm.RescanPorts())
        return false;
    // Must be read before setEntries(), which clears the drop-down and its item data.
    const QString selected = m_combo.currentIndex() >= 0 ? identity(m_combo.currentIndex()) : QString();
    QVector<qint32> ports;
    QVector<OpenCause> causes;
    const qint32 n = m_comm.GetComPortList(ports, &causes);
    if (m_net)
        m_net->Load(m_comm);
    setEntries(ports, causes, n);
    int index = -1;
    for (int i = 0; i < m_combo.count() && !selected.isEmpty(); ++i) {
        // If the selected adapter moves from COM5 to COM6, its device still matches and the COM6
        // entry becomes the selected one.
        if (identity(i) == selected) {
            index = i;
            break;
        }
    }
    // Needed for -1 as well: QComboBox selects the first item added to an empty list, and that
    // must not pass for the user's choice.
    m_combo.setCurrentIndex(index);
    return true;
}

void PortList::setEntries(const QVector<qint32> &ports, const QVector<OpenCause> &causes, qint32 count)
{
    m_combo.clear();
    // Starts false when there are no serial ports, as an empty list is not a refusal. One port
    // with any other cause turns it false for good.
    bool allDenied = count > 0;
    for (qint32 i = 0; i < count && i < ports.size(); ++i) {
        // A missing cause counts as None, so a shorter list of causes is no error.
        const OpenCause cause = i < causes.size() ? causes[i] : OpenCause::None;
        allDenied = allDenied && cause == OpenCause::AccessDenied;
        m_combo.addItem(QStringLiteral("COM%1").arg(ports[i]));
        const int at = m_combo.count() - 1;
        const QString device = m_comm.PortDevice(ports[i]);
        QString why;
        if (cause == OpenCause::AccessDenied)
            why = tr("没有权限");
        else if (cause == OpenCause::InUse)
            why = tr("被其他程序占用");
        if (!device.isEmpty())
            m_combo.setItemData(at, device, kDeviceRole);
        // Joins the parts that exist: device and cause with a space between, either one alone, or
        // no tooltip when both are empty.
        const QString tip = device.isEmpty() ? why : why.isEmpty() ? device : device + QLatin1Char(' ') + why;
        if (!tip.isEmpty())
            m_combo.setItemData(at, tip, Qt::ToolTipRole);
    }
    m_allAccessDenied = allDenied;
    if (m_net) {
        // Network entries come after the serial ones, in the order NetworkPorts keeps them.
        for (const NetEntry &e : m_net->entries())
            addNetworkEntry(e);
    }
}

QString PortList::identity(int index) const
{
    // The device, which keeps its entry when a new adapter renumbers the others; the entry's
    // text where the serial layer names no device.
    const QString device = m_combo.itemData(index, kDeviceRole).toString();
    return device.isEmpty() ? m_combo.itemText(index) : device;
}

PortPanelMenu::PortPanelMenu(QGroupBox &panel, PortList &list, std::function<bool()> idle,
                             std::function<void()> autoDetect, QObject *parent)
    : QObject(parent)
    , m_panel(panel)
    , m_idle(std::move(idle))
{
    m_menu = new QMenu(&m_panel);
    m_menu->setObjectName(QStringLiteral("portPanelMenu"));
    m_refresh = m_menu->addAction(tr("刷新串口列表"), &list, &PortList::Refresh);
    // Idle is asked again on the click, because a scan or session may have begun since the menu
    // opened. The refresh item needs no such check here, as Refresh() makes its own.
    m_autoDetect = m_menu->addAction(tr("自动查找"), this, [this, autoDetect = std::move(autoDetect)] {
        if (autoDetect && (!m_idle || m_idle()))
            autoDetect();
    });
    // Both items change the port list or the line: only while nothing holds the port.
    connect(m_menu, &QMenu::aboutToShow, this, &PortPanelMenu::updateItems);
    m_panel.setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&m_panel, &QWidget::customContextMenuRequested, this, &PortPanelMenu::popup);
    // The lists and buttons keep a right-click to themselves (a disabled one too): the menu
    // should come up wherever in the panel the user clicks.
    for (QWidget *w : m_panel.findChildren<QWidget *>()) {
        // Windows among the children, such as the menu itself, are left out. Only widgets that
        // exist by now get the filter; one added to the panel later would need its own.
        if (!w->isWindow())
            w->installEventFilter(this);
    }
}

bool PortPanelMenu::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ContextMenu && watched != m_menu) {
        // popup() expects panel coordinates, while the event comes from some child, so the global
        // position is converted.
        popup(m_panel.mapFromGlobal(static_cast<QContextMenuEvent *>(event)->globalPos()));
        // Consumes the event, so a child's own context menu, such as a text field's, doesn't open
        // as well.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void PortPanelMenu::addListen(std::function<void()> start, std::function<void()> stop, std::function<bool()> listening)
{
    m_listening = std::move(listening);
    m_listen = m_menu->addAction(tr("监听模式..."), this, [this, start = std::move(start)] {
        if (start && (!m_idle || m_idle()))
            start();
    });
    m_listen->setObjectName(QStringLiteral("actionListen"));
    m_stopListen = m_menu->addAction(tr("停止监听"), this, [this, stop = std::move(stop)] {
        // Stopping depends on listening() and not on idle, since the port is in use while
        // listening.
        if (stop && m_listening && m_listening())
            stop();
    });
    m_stopListen->setObjectName(QStringLiteral("actionStopListen"));
    // Sets at once which of the two items is visible, without waiting for the menu to open.
    updateItems();
}

QAction *PortPanelMenu::addItem(const QString &text, std::function<void()> run, std::function<bool()> enabled)
{
    QAction *item = m_menu->addAction(text);
    // enabled is copied into the handler and not moved, because m_more below still needs it to set
    // the item's state.
    connect(item, &QAction::triggered, this, [run = std::move(run), enabled] {
        if (run && (!enabled || enabled()))
            run();
    });
    m_more.append({item, std::move(enabled)});
    return item;
}

void PortPanelMenu::updateItems()
{
    const bool idle = !m_idle || m_idle();
    m_refresh->setEnabled(idle);
    m_autoDetect->setEnabled(idle);
    // Null until addListen() is called; a panel without listening skips this part.
    if (m_listen) {
        const bool listening = m_listening && m_listening();
        m_listen->setVisible(!listening);
        m_listen->setEnabled(idle);
        m_stopListen->setVisible(listening);
    }
    for (const auto &[item, enabled] : m_more)
        item->setEnabled(!enabled || enabled());
}

void PortPanelMenu::popup(const QPoint &pos)
{
    updateItems();
    // Opens the menu without waiting for a choice, so the caller goes on at once.
    m_menu->popup(m_panel.mapToGlobal(pos));
}

} // namespace kvt
