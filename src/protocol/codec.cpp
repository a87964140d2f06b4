/*
 * Converts between hex text and bytes and adds or checks the Modbus CRC-16. To build a frame,
 * FrameFromHexText parses typed text with GetByteArrForHexString and passes the bytes to WithCRC;
 * CheckCRC tests the two trailing bytes of a frame. The parsers reject the whole input at the
 * first bad piece instead of returning a partial result.
 */
#include "protocol/codec.h"

namespace kvt {

int HexDigit(QChar c)
{
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return c.unicode() - '0';
    if (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
        return c.unicode() - 'a' + 10;
    if (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
        return c.unicode() - 'A' + 10;
    return -1;
}

void GetCRC(const quint8 *data, int nums, quint8 &crcL, quint8 &crcH)
{
    // Start value 0xFFFF and the reflected polynomial 0xA001, shifted right, are what Modbus RTU
    // prescribes; changing either breaks every frame.
    quint16 crc = 0xFFFF;
    for (int i = 0; i < nums; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
    }
    crcL = quint8(crc & 0xFF);
    crcH = quint8(crc >> 8);
}

void GetCRC(const QByteArray &data, int nums, quint8 &crcL, quint8 &crcH)
{
    // Clamped so that the raw pointer version never reads past the end of the array.
    if (nums > data.size())
        nums = int(data.size());
    GetCRC(reinterpret_cast<const quint8 *>(data.constData()), nums, crcL, crcH);
}

bool CheckCRC(const QByteArray &data, int nums)
{
    // The smallest frame that can be checked is one data byte plus the two CRC bytes.
    if (nums < 3 || nums > data.size())
        return false;
    quint8 lo = 0, hi = 0;
    GetCRC(data, nums - 2, lo, hi);
    return quint8(data[nums - 2]) == lo && quint8(data[nums - 1]) == hi;
}

QString GetHEXString(const QByteArray &bData)
{
    static const char digits[] = "0123456789ABCDEF";
    QString out;
    out.reserve(bData.size() * 3);
    for (qsizetype i = 0; i < bData.size(); ++i) {
        if (i)
            out += QLatin1Char(' ');
        const quint8 b = quint8(bData[i]);
        out += QLatin1Char(digits[b >> 4]);
        out += QLatin1Char(digits[b & 0xF]);
    }
    return out;
}

// Strips spaces only; a tab stays in the text and later fails as a non-hex character.
static QString trimBlanks(const QString &s)
{
    qsizetype a = 0, b = s.size();
    while (a < b && s[a] == QLatin1Char(' '))
        ++a;
    while (b > a && s[b - 1] == QLatin1Char(' '))
        --b;
    return s.mid(a, b - a);
}

std::optional<QByteArray> GetByteArrForHexString(const QString &inHexString, const QString &delimiter)
{
    if (delimiter.isEmpty())
        return std::nullopt;
    const QString text = trimBlanks(inHexString);
    if (text.isEmpty())
        return std::nullopt;
    // Empty parts are kept so that a doubled delimiter, as in "01  03", is rejected below and not
    // silently skipped.
    const QStringList pieces = text.split(delimiter, Qt::KeepEmptyParts);
    QByteArray out;
    out.reserve(pieces.size());
    for (const QString &piece : pieces) {
        if (piece.isEmpty())
            return std::nullopt;
        unsigned value = 0;
        for (QChar c : piece) {
            const int d = HexDigit(c);
            if (d < 0)
                return std::nullopt;
            value = value * 16 + unsigned(d);
            // Checked after each digit, so a long piece cannot overflow value: "1FF" gives 1, 31,
            // 511 and is refused, while "001" passes as 1.
            if (value > 0xFF)
                return std::nullopt;
        }
        out.append(char(value));
    }
    return out;
}

std::optional<QVector<qint32>> initArr_Long(const QString &sArr)
{
    QVector<qint32> out;
    for (const QString &piece : sArr.split(QLatin1Char(','), Qt::KeepEmptyParts)) {
        bool ok = false;
        const qint32 v = piece.toInt(&ok, 10);
        // toInt tolerates surrounding blanks, so the trimmed comparison is what refuses "1, 2". An
        // empty string yields one empty piece and fails too.
        if (!ok || piece.trimmed() != piece)
            return std::nullopt;
        out.append(v);
    }
    return out;
}

QByteArray WithCRC(const QByteArray &bytes)
{
    QByteArray frame = bytes;
    quint8 lo = 0, hi = 0;
    GetCRC(bytes, int(bytes.size()), lo, hi);
    // Low byte first, the order CheckCRC expects: 01 03 00 00 00 01 becomes 01 03 00 00 00 01 84
    // 0A.
    frame.append(char(lo));
    frame.append(char(hi));
    return frame;
}

std::optional<QByteArray> FrameFromHexText(const QString &text)
{
    auto bytes = GetByteArrForHexString(text, QStringLiteral(" "));
    if (!bytes)
        return std::nullopt;
    return WithCRC(*bytes);
}

} // namespace kvt
