// Frame codec: hex text of a command, CRC-16/MODBUS, hex dump.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>
#include <cstdint>
#include <optional>

namespace kvt {

// Value of one hexadecimal digit of either case, -1 for any other character.
int HexDigit(QChar c);

// CRC-16/MODBUS over the first nums bytes of data (nums <= 0 covers nothing).
void GetCRC(const QByteArray &data, int nums, quint8 &crcL, quint8 &crcH);
void GetCRC(const quint8 *data, int nums, quint8 &crcL, quint8 &crcH);

// True when the last two of the first nums bytes are the CRC (low byte first) of the bytes before them.
bool CheckCRC(const QByteArray &data, int nums);

// Two upper-case digits per byte, single blanks between.
QString GetHEXString(const QByteArray &bData);

// Accepts outer blanks, tokens of one or more hex digits (either case) up to FF.
// Ill-formed text gives no value.
std::optional<QByteArray> GetByteArrForHexString(const QString &inHexString,
                                                 const QString &delimiter = QStringLiteral(" "));

// "300,600,1200" -> {300, 600, 1200}; any piece that is not a 32-bit decimal gives no value.
std::optional<QVector<qint32>> initArr_Long(const QString &sArr);

// Frame = bytes of the hex text followed by their CRC, low byte first.
std::optional<QByteArray> FrameFromHexText(const QString &text);

// Appends the CRC (low byte first) to bytes.
QByteArray WithCRC(const QByteArray &bytes);

} // namespace kvt
