/*
 * Holds the shared texts untranslated but marked for the translation tools; they are built during
 * static initialisation, so Tr looks up the translation only when a text is needed.
 */
#include "protocol/texts.h"

#include <QCoreApplication>

namespace kvt {

const QString kPortNotOpenText = QStringLiteral(QT_TRANSLATE_NOOP("kvt::texts", "串口未打开!"));
const QString kPortLostText = QStringLiteral(QT_TRANSLATE_NOOP("kvt::texts", "串口已断开!"));
const QString kSelectFirstText = QStringLiteral(QT_TRANSLATE_NOOP("kvt::texts", "请先选择\r\n"));
const QString kStationErrorText = QStringLiteral(QT_TRANSLATE_NOOP("kvt::texts", "站地址错误"));
const QString kInvalidValueText = QStringLiteral(QT_TRANSLATE_NOOP("kvt::texts", "数值无效或超出范围!"));

// The text itself is the lookup key: a changed literal loses its translation.
QString Tr(const QString &text) { return QCoreApplication::translate(kTextsContext, text.toUtf8().constData()); }

} // namespace kvt
