// What the window's detection and the command line's `detect` share: the probe, the rates tried
// on each port and the progress lines.
#pragma once

#include <QByteArray>
#include <QString>

namespace kvt::detect {

// Station 00, read five registers from 0000.
extern const QString kProbeText;
// The rates tried on each port, lowest first.
extern const QString kBaudListText;

// The probe as it goes on the line: the text's bytes and their CRC from the codec.
QByteArray ProbeFrame();

QString StartLine(int port, int rate);          // "开始检测: COM-3, 波特率 = 9600"
QString EndLine(int port, int rate, bool isOK); // "完成检测: ..., 通讯正常" / "通讯超时"
extern const QString kReceivedHead;             // "收到: "
extern const QString kReceivedIndent;           // the answer's hex line is indented by four blanks
extern const QString kAllDoneLine;              // "检测完成!"

} // namespace kvt::detect
