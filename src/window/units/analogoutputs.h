// Frame21: value, input source and limits of the analog output chosen in DACch, with the
// value typed and shown as converter counts or as an electrical value (AD_OR_MA).
#pragma once

#include "protocol/analogoutputs_core.h"
#include "window/units/featureunit.h"
#include "window/units/rowbinding.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>

namespace kvt {

struct OutputFrames
{
    QGroupBox &Frame21; // "模拟量输出设置"
};

class AnalogOutputsUnit : public QObject
{
    Q_OBJECT
public:
    AnalogOutputsUnit(const FeatureHost &host, const OutputFrames &frames);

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
    const RowBinder &binder() const { return *m_rows; }

public slots:
    void AD_OR_MA_Click();

private:
    void buildUi(QGroupBox *f);
    void bindRows();

    RowBinder *m_rows = nullptr;
};

} // namespace kvt
