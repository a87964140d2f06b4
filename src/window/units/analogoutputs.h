// Frame21: value, input source and limits of the analog output chosen in DACch, with the
// value typed and shown as converter counts or as an electrical value (AD_OR_MA).
#pragma once

#include "protocol/analogoutputs_core.h"
#include "window/units/featureunit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>

namespace kvt {

class AnalogOutputsUnit : public QObject
{
    Q_OBJECT
public:
    explicit AnalogOutputsUnit(const FeatureHost &host);

    QCheckBox *AD_OR_MA = nullptr;
    QLabel *Label1 = nullptr;
    QComboBox *DACch = nullptr;
    QPushButton *Command27 = nullptr;
    QLineEdit *DAC1 = nullptr;
    QPushButton *Command28 = nullptr;
    QPushButton *Command47 = nullptr;
    QComboBox *DACOUT_Type1 = nullptr;
    QPushButton *Command46 = nullptr;
    QPushButton *Command51 = nullptr;
    QLineEdit *ADCOUT1_H = nullptr;
    QPushButton *Command50 = nullptr;
    QPushButton *Command53 = nullptr;
    QLineEdit *ADCOUT1_L = nullptr;
    QPushButton *Command52 = nullptr;

    output::ValueMode valueMode() const;

public slots:
    void Command28_Click(); // read value
    void Command27_Click(); // write value
    void Command46_Click(); // read source
    void Command47_Click(); // write source
    void Command50_Click(); // read upper limit
    void Command51_Click(); // write upper limit
    void Command52_Click(); // read lower limit
    void Command53_Click(); // write lower limit
    void AD_OR_MA_Click();

private:
    void buildUi();
    void registerDecoders();
    // Gives the output or shows the selection message.
    std::optional<int> chosenOutput();
    void readBox(output::Setting setting, QLineEdit *target);
    void writeValue(output::Setting setting, std::optional<std::uint16_t> value);

    FeatureHost m_host;
};

} // namespace kvt
