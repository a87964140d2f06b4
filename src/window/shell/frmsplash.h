// The splash window: background picture, product line and the maker's link. Its 100 ms timer
// shows the main window at the 15th tick and closes the splash at the 20th.
#pragma once

#include "services/timer.h"
#include "window/shell/startup.h"

#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

class QWindow;

namespace kvt {

class frmSplash : public QWidget
{
    Q_OBJECT
public:
    // timers: where the splash's timer comes from; Qt's when none is given.
    explicit frmSplash(MainWindowFactory createMain, QWidget *parent = nullptr, ITimerSource *timers = nullptr);
    ~frmSplash() override;

    QGroupBox *Frame1 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *labURL = nullptr;
    ITimer *Timer1 = nullptr;

    qint32 tickCount() const { return m_tickCount; }
    // The window the factory gave, once it has been shown.
    QWidget *mainWindow() const { return m_main; }

    static QColor linkHoverColour() { return QColor(0, 0, 255); }
    static QColor linkRestColour() { return QColor(0, 0, 0); }

public slots:
    void Timer1_Timer();
    // The splash became the program's active window.
    void Form_Activate();
    // A click on the picture area.
    void Form_Click();
    void labURL_Click();

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildUi(ITimerSource &timers);
    void Form_Load();
    void setTimerEnabled(bool on);
    void showMainWindow();
    void setLinkColour(const QColor &c);
    void onFocusWindowChanged(QWindow *now);
    bool onPictureArea(const QPoint &pos) const;

    MainWindowFactory m_createMain;
    QPointer<QWidget> m_main;
    QPixmap m_picture;
    qint32 m_tickCount = 0;
    bool m_shownOnce = false;
    bool m_pressedOnPicture = false;
    bool m_pressedOnLink = false;
    // While the main window loads (it may show a message box) the ticks wait; this is what
    // the timer does once the load is over.
    bool m_loadingMain = false;
    bool m_timerAfterLoad = false;
    QPointer<QWindow> m_lastFocus;
};

} // namespace kvt
