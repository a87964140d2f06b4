// Refusal texts shared by the window's message boxes and the command line's errors.
#pragma once

#include <QString>

namespace kvt {

extern const QString kPortNotOpenText;  // "串口未打开!"
extern const QString kPortLostText;     // "串口已断开!"
extern const QString kSelectFirstText;  // "请先选择" CR LF
extern const QString kStationErrorText; // "站地址错误"
extern const QString kInvalidValueText; // "数值无效或超出范围!"

} // namespace kvt
