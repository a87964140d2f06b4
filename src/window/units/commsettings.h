// The module's own line settings in the window: station address, baud rate, parity, stop bits,
// hardware ID, and the restart button.
#pragma once

#include "window/units/featureunit.h"

#include <QComboBox>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>

namespace kvt {

class CommSettingsUnit : public QObject
{
    Q_OBJECT
public:
    explicit CommSettingsUnit(const FeatureHost &host);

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

public slots:
    void Command20_Click(); // read station address
    void Command7_Click();  // read baud code
    void Command65_Click(); // read stop bits
    void Command55_Click(); // read parity
    void Command29_Click(); // read hardware ID
    void Command21_Click(); // write station address
    void Command6_Click();  // write baud code
    void Command64_Click(); // write stop bits
    void Command60_Click(); // write parity
    void Command38_Click(); // restart

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildUi(const FeatureHost &host);
    void registerDecoders();
    void applyBaudRule();
    void readText(int id, QLineEdit *target, QString (*request)(std::uint8_t));
    void readList(int id, QComboBox *target, QString (*request)(std::uint8_t));
    void writeList(QComboBox *source, std::optional<QString> (*request)(std::uint8_t, int));

    cTransaction *m_tx;
};

} // namespace kvt
