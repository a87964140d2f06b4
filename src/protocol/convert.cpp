#include "protocol/convert.h"

#include "protocol/codec.h"

#include <QLocale>
#include <QRegularExpression>
#include <charconv>
#include <cmath>
#include <limits>

namespace kvt {

QString DecimalText(double v)
{
    if (!std::isfinite(v))
        return QString();
    if (v == 0)
        v = 0; // no "-0"
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    if (res.ec != std::errc())
        return QString();
    return QString::fromLatin1(buf, int(res.ptr - buf));
}

std::optional<double> ParseDecimal(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > 64 || !form.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<std::int64_t> RoundHalfEven(double v, std::int64_t min, std::int64_t max)
{
    if (!std::isfinite(v))
        return std::nullopt;
    const double r = std::nearbyint(v); // the default rounding mode sends halves to the even neighbour
    if (r < double(min) || r > double(max))
        return std::nullopt;
    return std::int64_t(r);
}

std::optional<std::int64_t> ParseRounded(const QString &text, std::int64_t min, std::int64_t max)
{
    const auto v = ParseDecimal(text);
    if (!v)
        return std::nullopt;
    return RoundHalfEven(*v, min, max);
}

QString HexByte(std::int64_t v)
{
    static const char digits[] = "0123456789ABCDEF";
    const auto b = std::uint8_t(std::uint64_t(v) & 0xFF);
    const char pair[2] = {digits[b >> 4], digits[b & 0xF]};
    return QString::fromLatin1(pair, 2);
}

QString HexWord(std::int64_t v)
{
    const auto w = std::uint16_t(std::uint64_t(v) & 0xFFFF);
    return HexByte(w >> 8) + QLatin1Char(' ') + HexByte(w & 0xFF);
}

std::int16_t SignedWord(std::uint8_t hi, std::uint8_t lo)
{
    int v = hi * 256 + lo;
    if (hi >= 128)
        v -= 65536;
    return std::int16_t(v);
}

void byte_to_Integer(float &Nums, std::uint8_t a, std::uint8_t B) { Nums = float(SignedWord(a, B)); }

std::int32_t SignedLong(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3)
{
    const std::uint32_t u = (std::uint32_t(b0) << 24) | (std::uint32_t(b1) << 16) | (std::uint32_t(b2) << 8) | b3;
    return std::int32_t(u);
}

std::uint8_t BcdByte(int value)
{
    if (value < 0)
        value = 0;
    value %= 100;
    return std::uint8_t((value / 10) * 16 + value % 10);
}

int BcdReading(std::uint8_t b)
{
    const int hi = b >> 4, lo = b & 0xF;
    if (hi == 0)
        return lo <= 9 ? lo : 0;
    if (hi > 9)
        return 0;
    return lo <= 9 ? hi * 10 + lo : hi;
}

std::uint8_t HexPrefixByte(const QString &text)
{
    unsigned value = 0;
    for (QChar c : text) {
        if (c == QLatin1Char(' '))
            continue;
        const int d = HexDigit(c);
        if (d < 0)
            break;
        value = ((value << 4) | unsigned(d)) & 0xFFFF;
    }
    return std::uint8_t(value & 0xFF);
}

} // namespace kvt
