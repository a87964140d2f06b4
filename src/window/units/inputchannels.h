// The four frames of the input channel settings: input type, update rate, full-scale offset
// and the physical range, for the channel chosen in CHx.
#pragma once

#include "window/units/featureunit.h"
#include "protocol/inputchannels_core.h"

#include <QComboBox>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>

namespace kvt {

class InputChannelsUnit : public QObject
{
    Q_OBJECT
public:
    explicit InputChannelsUnit(const FeatureHost &host);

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

public slots:
    void Command30_Click(); // read input type
    void Command31_Click(); // write input type
    void Command59_Click(); // read rate
    void Command58_Click(); // write rate
    void Command2_Click();  // read offset
    void Command3_Click();  // write offset
    void Command10_Click(); // read upper limit
    void Command11_Click(); // write upper limit
    void Command12_Click(); // read lower limit
    void Command13_Click(); // write lower limit

private:
    void buildUi();
    void registerDecoders();
    // Gives the channel or shows the selection message.
    std::optional<int> chosenChannel();
    void readList(input::Setting setting, QComboBox *target);
    void readBox(input::Setting setting, QLineEdit *target);
    void writeValue(input::Setting setting, std::uint16_t value);
    void writeList(input::Setting setting, QComboBox *source, std::optional<std::uint16_t> (*value)(int));
    void writeBox(input::Setting setting, QLineEdit *source, std::optional<std::uint16_t> (*value)(const QString &));

    FeatureHost m_host;
};

} // namespace kvt
