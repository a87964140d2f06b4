// The module's own line settings in the window: station address, baud rate, parity, stop bits,
// hardware ID, and the restart button.
#pragma once

#include "window/units/featureunit.h"
#include "window/units/rowbinding.h"

#include <QComboBox>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>

namespace kvt {

struct CommFrames
{
    QGroupBox &Frame5;  // "站地址设置"
    QGroupBox &Frame7;  // "波特率"
    QGroupBox &Frame23; // "校验"
    QGroupBox &Frame24; // "停止位"
    QGroupBox &Frame11; // "ID"
};

class CommSettingsUnit : public QObject
{
    Q_OBJECT
public:
    CommSettingsUnit(const FeatureHost &host, const CommFrames &frames);

    // Frame5
    QPushButton *Command21 = nullptr;
    QLineEdit *fhGPRSaddr = nullptr;
    QPushButton *Command20 = nullptr;
    // Frame7
    QPushButton *Command6 = nullptr;
    QComboBox *bt = nullptr;
    QPushButton *Command7 = nullptr;
    // Frame23
    QPushButton *Command60 = nullptr;
    QComboBox *usart_PS = nullptr;
    QPushButton *Command55 = nullptr;
    // Frame24
    QPushButton *Command64 = nullptr;
    QComboBox *usart_stop = nullptr;
    QPushButton *Command65 = nullptr;
    // Frame11
    QLineEdit *random_ID = nullptr;
    QPushButton *Command29 = nullptr;
    // on the window
    QPushButton *Command38 = nullptr;

    // The rows of the group and the controls bound to them.
    const RowBinder &binder() const { return *m_rows; }

public slots:
    void Command38_Click(); // restart

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildUi(QWidget &window, const CommFrames &frames);
    void bindRows();
    void applyBaudRule();

    cTransaction &m_tx;
    RowBinder *m_rows = nullptr;
};

} // namespace kvt
