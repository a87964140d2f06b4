#include "protocol/texts.h"

namespace kvt {

const QString kPortNotOpenText = QStringLiteral("串口未打开!");
const QString kPortLostText = QStringLiteral("串口已断开!");
const QString kSelectFirstText = QStringLiteral("请先选择\r\n");
const QString kStationErrorText = QStringLiteral("站地址错误");
const QString kInvalidValueText = QStringLiteral("数值无效或超出范围!");

} // namespace kvt
