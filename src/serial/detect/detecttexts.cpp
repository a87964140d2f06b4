/*
 * Supplies the probe, the rate list and the progress texts, translated in the context kvt::texts.
 */
#include "serial/detect/detecttexts.h"

#include "protocol/codec.h"

#include <QCoreApplication>

namespace kvt::detect {

// Six bytes; the two CRC bytes added by ProbeFrame make it eight on the line.
const QString kProbeText = QStringLiteral("00 03 00 00 00 05");
const QString kBaudListText = QStringLiteral("300,600,1200,2400,4800,9600,19200,38400,56000,57600,115200");
// QT_TRANSLATE_NOOP only marks the text for the translation tools: the constant holds the source
// text, and whoever shows it must translate it.
const QString kReceivedHead = QStringLiteral(QT_TRANSLATE_NOOP("kvt::texts", "收到: "));
const QString kReceivedIndent = QStringLiteral("    ");
const QString kAllDoneLine = QStringLiteral(QT_TRANSLATE_NOOP("kvt::texts", "检测完成!"));

// Gives an empty array when the codec can't turn the text into a frame.
QByteArray ProbeFrame()
{
    // Framed as every request is: the text's bytes, then their CRC low byte first.
    return FrameFromHexText(kProbeText).value_or(QByteArray());
}

QString StartLine(int port, int rate)
{
    return QCoreApplication::translate("kvt::texts", "开始检测: COM-%1, 波特率 = %2").arg(port).arg(rate);
}

QString EndLine(int port, int rate, bool isOK)
{
    return QCoreApplication::translate("kvt::texts", "完成检测: COM-%1, 波特率 = %2, %3")
        .arg(port)
        .arg(rate)
        .arg(isOK ? QCoreApplication::translate("kvt::texts", "通讯正常")
                  : QCoreApplication::translate("kvt::texts", "通讯超时"));
}

} // namespace kvt::detect
