// The main window's fixed layout: its frames and the shell's own controls, each placed by a
// row of a table, then the monitor's menu and the window's timers.
#include "window/shell/frmmain.h"

#include "window/common/listbox.h"
#include "window/common/uifonts.h"
#include "window/shell/artwork.h"
#include "window/shell/monitormenu.h"
#include "window/shell/portpanel.h"
#include "window/shell/startup.h"
#include "window/shell/trafficautosave.h"
#include "window/trend/trendlauncher.h"

#include <QPalette>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QStylePainter>

namespace kvt {

namespace {

// A frame whose caption alone is drawn in the system highlight colour; a palette on the frame
// would colour every label inside it too.
class HighlightCaptionFrame : public QGroupBox
{
public:
    using QGroupBox::QGroupBox;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter paint(this);
        QStyleOptionGroupBox option;
        initStyleOption(&option);
        const QColor c = palette().color(QPalette::Highlight);
        option.textColor = c;
        option.palette.setColor(QPalette::WindowText, c);
        paint.drawComplexControl(QStyle::CC_GroupBox, option);
    }
};

// A frame of the window: the port panel, the channel and the address, then the register
// groups' frames the units fill. Made in this order, which is the order of the window's children.
struct FrameRow
{
    QGroupBox *frmMain::*frame;
    const char *name;
    const char *caption; // a source text of frmMain's
    QRect at;
    double points;
    bool highlight; // the caption in the highlight colour
};

// clang-format off
const FrameRow kFrames[] = {
    {&frmMain::StopBits, "StopBits", QT_TRANSLATE_NOOP("kvt::frmMain", "通迅口"),              {16, 56, 254, 73},   9,    false},
    {&frmMain::Frame4,   "Frame4",   QT_TRANSLATE_NOOP("kvt::frmMain", "通道选择"),            {280, 72, 105, 54},  10.5, true},
    {&frmMain::Frame15,  "Frame15",  QT_TRANSLATE_NOOP("kvt::frmMain", "地址"),                {392, 72, 65, 54},   10.5, false},
    {&frmMain::Frame5,   "Frame5",   QT_TRANSLATE_NOOP("kvt::frmMain", "站地址设置"),          {8, 144, 225, 57},   10.5, false},
    {&frmMain::Frame2,   "Frame2",   QT_TRANSLATE_NOOP("kvt::frmMain", "满量程偏移值设置"),    {8, 208, 225, 54},   10.5, true},
    {&frmMain::Frame8,   "Frame8",   QT_TRANSLATE_NOOP("kvt::frmMain", "物理量设置"),          {8, 272, 225, 89},   10.5, true},
    {&frmMain::Frame22,  "Frame22",  QT_TRANSLATE_NOOP("kvt::frmMain", "数据更新速率"),        {8, 368, 225, 57},   10.5, true},
    {&frmMain::Frame12,  "Frame12",  QT_TRANSLATE_NOOP("kvt::frmMain", "输入类型"),            {8, 432, 225, 57},   10.5, true},
    {&frmMain::Frame24,  "Frame24",  QT_TRANSLATE_NOOP("kvt::frmMain", "停止位"),              {8, 496, 225, 57},   10.5, false},
    {&frmMain::Frame23,  "Frame23",  QT_TRANSLATE_NOOP("kvt::frmMain", "校验"),                {8, 560, 225, 59},   10.5, false},
    {&frmMain::Frame11,  "Frame11",  nullptr /* "ID" in every language */,                    {8, 624, 225, 54},   10.5, false},
    {&frmMain::Frame21,  "Frame21",  QT_TRANSLATE_NOOP("kvt::frmMain", "模拟量输出设置"),      {240, 144, 225, 185}, 10.5, false},
    {&frmMain::Frame7,   "Frame7",   QT_TRANSLATE_NOOP("kvt::frmMain", "波特率"),              {240, 336, 209, 57}, 10.5, false},
    {&frmMain::Frame1,   "Frame1",   QT_TRANSLATE_NOOP("kvt::frmMain", "实时AD值(0.1)"),       {240, 400, 225, 121}, 10.5, false},
    {&frmMain::Frame18,  "Frame18",  QT_TRANSLATE_NOOP("kvt::frmMain", "数据位置查找（年月日时分秒）"), {240, 528, 441, 89}, 10.5, false},
    {&frmMain::Frame9,   "Frame9",   QT_TRANSLATE_NOOP("kvt::frmMain", "记录功能"),            {472, 144, 225, 230}, 10.5, false},
    {&frmMain::Frame20,  "Frame20",  QT_TRANSLATE_NOOP("kvt::frmMain", "实时温度/物理量(0.1)"), {472, 400, 225, 121}, 10.5, false},
};
// clang-format on

// Where a control sits, its font (points; none: the window's, as Qt hands it on) and its
// tooltip (a source text of frmMain's, or none).
struct ControlRow
{
    QWidget *widget;
    const char *name;
    QRect at;
    double points;
    const char *tip;
};

} // namespace

void frmMain::buildUi()
{
    setObjectName(QStringLiteral("frmMain"));
    // Fixed border with the close box only.
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowTitle(MainCaption());
    setWindowIcon(AppIcon());
    setFont(SongFont(14.25));
    setFixedSize(705, 806);

    Label5 = new QLabel(tr("KVT-4410调试软件"), this);
    Label5->setAlignment(Qt::AlignCenter);
    QPalette pal = Label5->palette();
    pal.setColor(QPalette::WindowText, QColor(0, 0, 255));
    Label5->setPalette(pal);
    for (const FrameRow &row : kFrames) {
        const QString caption = row.caption ? tr(row.caption) : QStringLiteral("ID");
        QGroupBox *f = row.highlight ? new HighlightCaptionFrame(caption, this) : new QGroupBox(caption, this);
        f->setObjectName(QLatin1String(row.name));
        f->setGeometry(row.at);
        f->setFont(SongFont(row.points));
        f->setProperty("captionHighlighted", row.highlight);
        this->*row.frame = f;
    }
    Frame2->setToolTip(QStringLiteral("(-12.8-12.7)"));
    placeControls();
    fillControls();
    makeMonitorMenu();
    makeTimers();

    connect(cmdOpenPort, &QPushButton::clicked, this, &frmMain::cmdOpenPort_Click);
    connect(cmdClosePort, &QPushButton::clicked, this, &frmMain::cmdClosePort_Click);
    connect(Command23, &QPushButton::clicked, this, &frmMain::Command23_Click);
}

void frmMain::placeControls()
{
    ComboPort = new PortCombo(StopBits);
    Combt = new ListBox(StopBits);
    StopBit = new ListBox(StopBits);
    Parity = new ListBox(StopBits);
    cmdClosePort = new QPushButton(tr("关闭"), StopBits);
    cmdOpenPort = new QPushButton(tr("打开"), StopBits);
    // Detection's start button: enabled and disabled with the port, never shown.
    Command1 = new QPushButton(tr("自动查找"), StopBits);
    CHx = new ListBox(Frame4);
    Slaveaddr = new QLineEdit(QStringLiteral("0"), Frame15);
    Command23 = new QPushButton(QStringLiteral("CLR"), this);
    txtMonitor = new QPlainTextEdit(this);
    // Controls inside frames take the window font unless they name their own; Qt would
    // otherwise hand them the frame's: "Command1" and "Slaveaddr" name it.
    const double window = 14.25;
    // clang-format off
    const ControlRow controls[] = {
        {Label5,       "Label5",       {16, 8, 656, 41},   0,      nullptr},
        {ComboPort,    "ComboPort",    {8, 16, 65, 20},    9,      nullptr},
        {Combt,        "Combt",        {80, 16, 81, 22},   10.5,   QT_TR_NOOP("不支持43000")},
        {StopBit,      "StopBit",      {168, 16, 81, 22},  10.5,   QT_TR_NOOP("不支持1.5位")},
        {Parity,       "Parity",       {168, 40, 81, 22},  10.5,   QT_TR_NOOP("不支持43000")},
        {cmdClosePort, "cmdClosePort", {32, 40, 37, 23},   9,      nullptr},
        {cmdOpenPort,  "cmdOpenPort",  {96, 39, 39, 23},   9,      nullptr},
        {Command1,     "Command1",     {256, 15, 89, 49},  window, QT_TR_NOOP("请先关闭串口")},
        {CHx,          "CHx",          {8, 24, 81, 22},    10.5,   QT_TR_NOOP("先选择再操作")},
        {Slaveaddr,    "Slaveaddr",    {7, 21, 49, 25},    window, QT_TR_NOOP("需要配置的设备的站地址")},
        {Command23,    "Command23",    {584, 680, 55, 22}, 0,      nullptr},
        {txtMonitor,   "txtMonitor",   {8, 688, 654, 107}, 9,      nullptr},
    };
    // clang-format on
    for (const ControlRow &row : controls) {
        row.widget->setObjectName(QLatin1String(row.name));
        row.widget->setGeometry(row.at);
        if (row.points > 0)
            row.widget->setFont(SongFont(row.points));
        if (row.tip)
            row.widget->setToolTip(tr(row.tip));
    }
    Label5->setFont(SongFont(27.75, true));
}

void frmMain::fillControls()
{
    Combt->addItems(
        {"300", "600", "1200", "2400", "4800", "9600", "19200", "38400", "43000", "56000", "57600", "115200"});
    StopBit->addItems({"1", "2"});
    Parity->addItems({"None", "Odd", "Even"});
    Command1->setVisible(false);
    CHx->addItems({"CH1", "CH2"});
    CHx->setCurrentIndex(-1);
    Slaveaddr->setAlignment(Qt::AlignCenter);
    txtMonitor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The monitor grows for the whole session; an undo history would keep a second copy.
    txtMonitor->setUndoRedoEnabled(false);
    txtMonitor->setPlainText(tr("本软件不支持43000波特率\r\n自动查找功能只能接一个设备\r\n"));
    // "CLR" overlaps the monitor's top edge and must stay clickable.
    Command23->raise();
}

void frmMain::makeMonitorMenu()
{
    if (!m_deps.files) {
        m_ownFiles = std::make_unique<QtFileDialogs>();
        m_deps.files = m_ownFiles.get();
    }
    monitorMenu = new MonitorMenu(
        *txtMonitor, m_deps.clock, m_deps.messages, *m_deps.files, [this] { Command23_Click(); }, this);
    TrafficAutosave::Deps autosave(*this, m_deps.clock, *timerSource().createTimer(this), m_deps.messages,
                                   *m_deps.files);
    autosave.setting = [&store = m_deps.settings, app = m_deps.appName](const QString &key) {
        return store.GetSetting(app, QStringLiteral("Monitor"), key, QString());
    };
    autosave.saveSetting = [&store = m_deps.settings, app = m_deps.appName](const QString &key, const QString &value) {
        store.SaveSetting(app, QStringLiteral("Monitor"), key, value);
    };
    autosave.defaultFolder = trend::DocumentsFolder();
    trafficAutosave = new TrafficAutosave(std::move(autosave), this);
    monitorMenu->menu()->addAction(trafficAutosave->action());
}

void frmMain::makeTimers()
{
    ITimerSource &timers = timerSource();
    timerPCComm = timers.createTimer(this);
    timerPCComm->setObjectName(QStringLiteral("timerPCComm"));
    // A coarse timer may fire up to 5 % late; replies should be handled on time.
    Timer1 = timers.createTimer(this, Qt::PreciseTimer);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(300);
    timerNoReply = timers.createTimer(this, Qt::PreciseTimer);
    timerNoReply->setObjectName(QStringLiteral("timerNoReply"));
    timerSettle = timers.createTimer(this, Qt::PreciseTimer);
    timerSettle->setObjectName(QStringLiteral("timerSettle"));
}

} // namespace kvt
