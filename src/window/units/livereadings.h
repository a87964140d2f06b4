// Live readings in the window: AD values (Frame1) and temperatures (Frame20) of both channels.
#pragma once

#include "window/units/featureunit.h"
#include "protocol/livereadings_core.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>

namespace kvt {

class LiveReadingsUnit : public QObject
{
    Q_OBJECT
public:
    explicit LiveReadingsUnit(const FeatureHost &host);

    // Frame1
    QLineEdit *ADCH1 = nullptr;
    QPushButton *Command14 = nullptr;
    QLineEdit *ADCH2 = nullptr;
    QPushButton *Command9 = nullptr;
    QPushButton *Command8 = nullptr;
    QCheckBox *AD_High = nullptr;
    // Frame20
    QLineEdit *PT_T1 = nullptr;
    QPushButton *Command41 = nullptr;
    QLineEdit *PT_T2 = nullptr;
    QPushButton *Command43 = nullptr;
    QPushButton *Command45 = nullptr;
    QCheckBox *temp_High = nullptr;

public slots:
    void Command14_Click(); // CH1 AD
    void Command9_Click();  // CH2 AD
    void Command8_Click();  // both AD
    void Command41_Click(); // CH1 temperature
    void Command43_Click(); // CH2 temperature
    void Command45_Click(); // both temperatures

private:
    void buildUi(const FeatureHost &host);
    void registerDecoders();
    void readAd(int id, live::Which which);
    void readTemperature(int id, live::Which which);

    cTransaction *m_tx;
};

} // namespace kvt
