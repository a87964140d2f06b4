#include "window/shell/frmsplash.h"

#include "window/shell/artwork.h"
#include "window/shell/modopenfile.h"
#include "window/common/uifonts.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

namespace kvt {

namespace {
constexpr int kClientWidth = 801;
constexpr int kClientHeight = 712;
constexpr int kShowMainTick = 15;
constexpr int kCloseTick = 20;
} // namespace

frmSplash::frmSplash(MainWindowFactory createMain, QWidget *parent, ITimerSource *timers)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
    , m_createMain(std::move(createMain))
{
    buildUi(timers ? *timers : QtTimers());
    Form_Load();
    // Tool windows don't keep the program alive by default; the splash must, once the
    // main window has been closed and the splash was kept open.
    setAttribute(Qt::WA_QuitOnClose, true);
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &frmSplash::onFocusWindowChanged);
}

frmSplash::~frmSplash() = default;

void frmSplash::buildUi(ITimerSource &timers)
{
    setObjectName(QStringLiteral("frmSplash"));
    setFixedSize(kClientWidth, kClientHeight);
    setWindowIcon(AppIcon());
    m_picture = SplashPicture(kClientWidth, kClientHeight);
    if (QScreen *s = screen()) {
        QRect r(QPoint(0, 0), size());
        r.moveCenter(s->availableGeometry().center());
        move(r.topLeft());
    }

    Frame1 = new QGroupBox(tr("版权信息"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(0, 642, 802, 67);
    Frame1->setFont(SongFont(9));
    Frame1->setAutoFillBackground(true);
    Frame1->setMouseTracking(true);
    // A click on the frame must not reach the picture below it.
    Frame1->setAttribute(Qt::WA_NoMousePropagation);
    Frame1->installEventFilter(this);

    Label1 = new QLabel(Frame1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(9, 18, 484, 19);
    Label1->setFont(SongFont(9));
    Label1->setAttribute(Qt::WA_NoMousePropagation);
    Label1->installEventFilter(this);

    labURL = new QLabel(QString::fromLatin1(kMakerWebAddress), Frame1);
    labURL->setObjectName(QStringLiteral("labURL"));
    labURL->setFont(SongFont(9));
    labURL->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    labURL->setCursor(Qt::PointingHandCursor);
    labURL->setMouseTracking(true);
    labURL->setAttribute(Qt::WA_NoMousePropagation);
    labURL->installEventFilter(this);
    // The label sizes itself to its text from its left edge.
    labURL->setGeometry(346, 36, 144, 12);
    labURL->resize(labURL->sizeHint());
    setLinkColour(linkRestColour());

    Timer1 = timers.createTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(100);
    connect(Timer1, &ITimer::timeout, this, &frmSplash::Timer1_Timer);
}

void frmSplash::Form_Load() { Label1->setText(SplashLabel()); }

void frmSplash::setTimerEnabled(bool on)
{
    if (m_loadingMain) {
        m_timerAfterLoad = on;
        return;
    }
    if (on) {
        if (!Timer1->isActive())
            Timer1->start();
    } else {
        Timer1->stop();
    }
}

void frmSplash::Form_Activate() { setTimerEnabled(ShowMainPending); }

void frmSplash::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Being shown is the first activation, whether or not the window system activates us.
    if (!m_shownOnce) {
        m_shownOnce = true;
        Form_Activate();
    }
}

void frmSplash::onFocusWindowChanged(QWindow *now)
{
    // Only a move from another of our windows counts; coming back from another program
    // (no focus window in between) does not.
    QWindow *mine = windowHandle();
    if (now && now == mine && m_lastFocus && m_lastFocus != mine)
        Form_Activate();
    m_lastFocus = now;
}

void frmSplash::Timer1_Timer()
{
    ++m_tickCount;
    if (m_tickCount == kShowMainTick) {
        ShowMainPending = false;
        showMainWindow();
    } else if (m_tickCount == kCloseTick) {
        setTimerEnabled(false);
        m_tickCount = 0;
        close();
    }
}

void frmSplash::showMainWindow()
{
    if (m_main || !m_createMain)
        return;
    m_loadingMain = true;
    m_timerAfterLoad = Timer1->isActive();
    Timer1->stop();
    QWidget *w = m_createMain();
    m_loadingMain = false;
    if (w) {
        m_main = w;
        w->show();
        w->raise();
        w->activateWindow();
    }
    setTimerEnabled(m_timerAfterLoad);
}

bool frmSplash::onPictureArea(const QPoint &pos) const
{
    return rect().contains(pos) && !Frame1->geometry().contains(pos);
}

void frmSplash::mousePressEvent(QMouseEvent *event)
{
    m_pressedOnPicture = event->button() == Qt::LeftButton && onPictureArea(event->position().toPoint());
    activateWindow();
    QWidget::mousePressEvent(event);
}

void frmSplash::mouseReleaseEvent(QMouseEvent *event)
{
    const bool click =
        m_pressedOnPicture && event->button() == Qt::LeftButton && onPictureArea(event->position().toPoint());
    m_pressedOnPicture = false;
    QWidget::mouseReleaseEvent(event);
    if (click)
        Form_Click();
}

void frmSplash::Form_Click()
{
    setTimerEnabled(false);
    // Closing before the main window has been shown would end the program without ever
    // showing it; show it now instead.
    if (ShowMainPending) {
        ShowMainPending = false;
        showMainWindow();
    }
    close();
}

void frmSplash::labURL_Click() { ModOpenFile::ShellOpen(labURL->text(), QString(), ModOpenFile::SW_SHOWNOACTIVATE); }

void frmSplash::setLinkColour(const QColor &c)
{
    QPalette pal = labURL->palette();
    pal.setColor(QPalette::WindowText, c);
    labURL->setPalette(pal);
}

bool frmSplash::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseMove:
        if (watched == labURL)
            setLinkColour(linkHoverColour());
        else if (watched == Frame1)
            setLinkColour(linkRestColour());
        break;
    case QEvent::MouseButtonPress:
        // A click on the frame or a label activates the splash like any click on a window.
        activateWindow();
        if (watched == labURL)
            m_pressedOnLink = static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
        break;
    case QEvent::MouseButtonRelease:
        if (watched == labURL) {
            auto *me = static_cast<QMouseEvent *>(event);
            const bool click =
                m_pressedOnLink && me->button() == Qt::LeftButton && labURL->rect().contains(me->position().toPoint());
            m_pressedOnLink = false;
            if (click)
                labURL_Click();
        }
        break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

void frmSplash::paintEvent(QPaintEvent *event)
{
    (void)event;
    QPainter p(this);
    p.drawPixmap(0, 0, m_picture);
}

} // namespace kvt
