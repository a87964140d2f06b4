// Refusal texts shared by the window's message boxes and the command line's errors.
#pragma once

#include <QString>

namespace kvt {

extern const QString kPortNotOpenText;  // "串口未打开!"
extern const QString kPortLostText;     // "串口已断开!"
extern const QString kSelectFirstText;  // "请先选择" CR LF
extern const QString kStationErrorText; // "站地址错误"
extern const QString kInvalidValueText; // "数值无效或超出范围!"

// The translation context of the texts shared by the layers: the ones above, the detection's
// lines and the decoders' fixed words.
inline constexpr const char *kTextsContext = "kvt::texts";

// One of the shared texts in the language loaded; without a translation, the text itself.
QString Tr(const QString &text);

} // namespace kvt
