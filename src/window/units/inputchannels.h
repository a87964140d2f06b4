// The four frames of the input channel settings: input type, update rate, full-scale offset
// and the physical range, for the channel chosen in CHx.
#pragma once

#include "window/units/featureunit.h"
#include "window/units/rowbinding.h"

#include <QComboBox>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>
#include <optional>

namespace kvt {

struct ChannelFrames
{
    QGroupBox &Frame12; // "输入类型"
    QGroupBox &Frame22; // "数据更新速率"
    QGroupBox &Frame2;  // "满量程偏移值设置"
    QGroupBox &Frame8;  // "物理量设置"
    QComboBox &CHx;     // channel selector: 0 CH1, 1 CH2, -1 none chosen
};

class InputChannelsUnit : public QObject
{
    Q_OBJECT
public:
    InputChannelsUnit(const FeatureHost &host, const ChannelFrames &frames);

    // Frame12
    QPushButton *Command31 = nullptr;
    QComboBox *IN_Type = nullptr;
    QPushButton *Command30 = nullptr;
    // Frame22
    QPushButton *Command58 = nullptr;
    QComboBox *UP_speed = nullptr;
    QPushButton *Command59 = nullptr;
    // Frame2
    QPushButton *Command3 = nullptr;
    QLineEdit *Fullset = nullptr;
    QPushButton *Command2 = nullptr;
    // Frame8
    QPushButton *Command11 = nullptr;
    QLineEdit *Conversion_H = nullptr;
    QPushButton *Command10 = nullptr;
    QPushButton *Command13 = nullptr;
    QLineEdit *Conversion_L = nullptr;
    QPushButton *Command12 = nullptr;

    const RowBinder &binder() const { return *m_rows; }
    // The input-type code last read for channel 0 or 1, if one was read.
    std::optional<int> inputTypeRead(int ch) const;

private:
    void buildUi(const ChannelFrames &frames);
    void bindRows();

    RowBinder *m_rows = nullptr;
    QComboBox *m_chx = nullptr;
    std::optional<int> m_typeRead[2];
};

} // namespace kvt
