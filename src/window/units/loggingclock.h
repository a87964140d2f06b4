// The data logger and device clock frames of the window: logging switch, interval, clock
// synchronisation and read, current record position, and the position lookup by time.
#pragma once

#include "window/units/featureunit.h"
#include "window/units/rowbinding.h"
#include "services/localclock.h"

#include <QLineEdit>
#include <QObject>
#include <QPushButton>
#include <cstdint>
#include <functional>

namespace kvt {

struct LoggingFrames
{
    QGroupBox &Frame9;  // "记录功能"
    QGroupBox &Frame18; // "数据位置查找（年月日时分秒）"
};

class LoggingClockUnit : public QObject
{
    Q_OBJECT
public:
    LoggingClockUnit(const FeatureHost &host, const LoggingFrames &frames, ILocalClock &clock);

    // Frame9, logging.
    QPushButton *Command16 = nullptr; // "同步设备时间"
    QPushButton *Command17 = nullptr; // "记录开"
    QPushButton *Command18 = nullptr; // "记录关"
    QPushButton *Command22 = nullptr; // "记录间隔设置"
    QLineEdit *baocuntime = nullptr;
    QPushButton *Command19 = nullptr; // "记录间隔读取"
    QPushButton *Command33 = nullptr; // "读取设备时间"
    QLineEdit *readtime = nullptr;
    QPushButton *Command36 = nullptr; // "读取当前记录位置"
    QLineEdit *listnum = nullptr;

    // Frame18, position lookup.
    QPushButton *Command63 = nullptr; // "设置日期"
    QLineEdit *date1 = nullptr;
    QLineEdit *date2 = nullptr;
    QLineEdit *date3 = nullptr;
    QLineEdit *date4 = nullptr;
    QLineEdit *date5 = nullptr;
    QLineEdit *date6 = nullptr;
    QPushButton *Command61 = nullptr; // "现在时间"
    QPushButton *Command62 = nullptr; // "读取位置"
    QLineEdit *dateaddr = nullptr;

    // The interval, record position and clock rows and the controls bound to them.
    const RowBinder &binder() const { return *m_rows; }

public slots:
    void Command16_Click();
    void Command17_Click();
    void Command18_Click();
    void Command63_Click();
    void Command61_Click();
    void Command62_Click();

private:
    void buildFrame9(QWidget *frame);
    void buildFrame18(QWidget *frame);
    void bindRows();
    // A write that needs no conversion.
    void write(const std::function<QString(std::uint8_t)> &request);

    cTransaction &m_tx;
    ILocalClock &m_clock;
    RowBinder *m_rows = nullptr;
};

} // namespace kvt
