// Timers behind a small interface, so that the cycle, detection, the splash and the command line
// can be driven by a test's clock. The programs use Qt's timers (QtTimer, QtTimers()).
#pragma once

#include <QObject>
#include <QTimer>

namespace kvt {

class ITimer : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Starts, or restarts, with the set interval.
    virtual void start() = 0;
    // Sets the interval and starts, as QTimer::start(ms) does.
    void start(int ms)
    {
        setInterval(ms);
        start();
    }
    virtual void stop() = 0;
    virtual void setInterval(int ms) = 0;
    virtual int interval() const = 0;
    virtual bool isActive() const = 0;
    virtual void setSingleShot(bool on) = 0;
    virtual bool isSingleShot() const = 0;

signals:
    void timeout();
};

class ITimerSource
{
public:
    virtual ~ITimerSource() = default;
    // A stopped, repeating timer owned by parent.
    virtual ITimer *createTimer(QObject *parent, Qt::TimerType type = Qt::CoarseTimer) = 0;
};

class QtTimer : public ITimer
{
    Q_OBJECT
public:
    explicit QtTimer(QObject *parent = nullptr, Qt::TimerType type = Qt::CoarseTimer);

    using ITimer::start;

    void start() override { m_timer.start(); }
    void stop() override { m_timer.stop(); }
    void setInterval(int ms) override { m_timer.setInterval(ms); }
    int interval() const override { return m_timer.interval(); }
    bool isActive() const override { return m_timer.isActive(); }
    void setSingleShot(bool on) override { m_timer.setSingleShot(on); }
    bool isSingleShot() const override { return m_timer.isSingleShot(); }
    Qt::TimerType timerType() const { return m_timer.timerType(); }

private:
    QTimer m_timer;
};

class QtTimerSource : public ITimerSource
{
public:
    ITimer *createTimer(QObject *parent, Qt::TimerType type = Qt::CoarseTimer) override
    {
        return new QtTimer(parent, type);
    }
};

// The program's timers.
ITimerSource &QtTimers();

} // namespace kvt
