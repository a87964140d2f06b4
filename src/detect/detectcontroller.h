#pragma once

#include "modbus/transaction.h"

#include <QObject>
#include <functional>

namespace kvt {

// Placeholder until detection lands: binds the hidden Command1 to the detector.
class DetectController : public QObject
{
    Q_OBJECT
public:
    DetectController(QWidget *window, cTransaction &tx, std::function<void(const QString &)> log)
        : QObject(window) { (void)tx; (void)log; }
};

} // namespace kvt
