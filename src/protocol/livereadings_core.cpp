/*
 * Makes the requests for temperature and A/D readings and turns the replies into texts or numbers.
 * A Reading pairs a quantity with its channels; ReadingRequest builds its request, and
 * DecodeReading or DecodeValue takes one slot out of the reply. The same wide flag must be given
 * to both steps, since it sets the registers asked for as well as the byte positions and scale of
 * the values.
 */
#include "protocol/livereadings_core.h"

#include "protocol/texts.h"
#include "protocol/convert.h"
#include "protocol/ids.h"
#include "protocol/module.h"
#include "protocol/requests.h"

namespace kvt::live {

const QString kErrorText = QStringLiteral(QT_TRANSLATE_NOOP("kvt::texts", "错误"));

namespace {

// One register per channel in the 16-bit form, two (high word first) in the 32-bit form.
Request request(std::uint8_t station, std::uint16_t base16, std::uint16_t base32, Which which, bool wide)
{
    // Channel 2 alone in the wide form starts at base32 + 2 and reads 2 registers; both channels
    // read 4 from base32.
    const int perChannel = wide ? 2 : 1;
    const int first = which == Which::Ch2 ? 1 : 0;
    const int channels = which == Which::Both ? 2 : 1;
    const std::uint16_t base = wide ? base32 : base16;
    return Request::Read(station, std::uint16_t(base + first * perChannel), std::uint16_t(channels * perChannel));
}

// Three bytes (station, function, byte count) come before the data, so slot 1 starts at 5, or at 7
// when wide. A slot counts values within the reply: channel 2 read alone is in slot 0.
int position(int slot, bool wide) { return 3 + slot * (wide ? 4 : 2); }

} // namespace

Request TemperatureRequest(std::uint8_t station, Which which, bool wide)
{
    return request(station, reg::Temp16, reg::Temp32, which, wide);
}

Request AdRequest(std::uint8_t station, Which which, bool wide)
{
    return request(station, reg::Ad16, reg::Ad32, which, wide);
}

// One exact value stands for the error; any other is tenths, so 255 gives "25.5" and 250 gives
// "25".
QString TenthsText(std::int16_t v)
{
    // Divided in double: the nearest double of a tenth prints back as that tenth.
    return v == kTemp16Error ? Tr(kErrorText) : DecimalText(double(v) / 10.0);
}

QString HundredthsText(std::int32_t v) { return v == kTemp32Error ? Tr(kErrorText) : DecimalText(double(v) / 100.0); }

// Unlike the temperatures, every value above the limit is an error, not just one marker.
QString AdText16(std::int16_t v) { return v > kAd16Limit ? Tr(kErrorText) : QString::number(v); }
QString AdText32(std::int32_t v) { return v > kAd32Limit ? Tr(kErrorText) : QString::number(v); }

namespace {

// The value of a slot, 16 or 32 bits wide, as the text function of its width shows it.
std::optional<QString> decode(const QByteArray &reply, int slot, bool wide, QString (*text16)(std::int16_t),
                              QString (*text32)(std::int32_t))
{
    const int pos = position(slot, wide);
    if (wide) {
        const auto v = Signed32At(reply, pos);
        return v ? std::optional<QString>(text32(*v)) : std::nullopt;
    }
    const auto v = SignedAt(reply, pos);
    return v ? std::optional<QString>(text16(*v)) : std::nullopt;
}

} // namespace

std::optional<QString> DecodeTemperature(const QByteArray &reply, int slot, bool wide)
{
    return decode(reply, slot, wide, &TenthsText, &HundredthsText);
}

std::optional<QString> DecodeAd(const QByteArray &reply, int slot, bool wide)
{
    return decode(reply, slot, wide, &AdText16, &AdText32);
}

const std::vector<Reading> &Readings()
{
    // Built once and never changed, so the pointers FindReading hands out stay good.
    static const std::vector<Reading> r = {
        {id::AdCh1, Quantity::Ad, Which::Ch1},
        {id::AdCh2, Quantity::Ad, Which::Ch2},
        {id::AdAll, Quantity::Ad, Which::Both},
        {id::TempCh1, Quantity::Temperature, Which::Ch1},
        {id::TempCh2, Quantity::Temperature, Which::Ch2},
        {id::TempAll, Quantity::Temperature, Which::Both},
    };
    return r;
}

const Reading *FindReading(Quantity quantity, Which which)
{
    for (const Reading &r : Readings())
        if (r.quantity == quantity && r.which == which)
            return &r;
    return nullptr;
}

Request ReadingRequest(const Reading &reading, std::uint8_t station, bool wide)
{
    return reading.quantity == Quantity::Temperature ? TemperatureRequest(station, reading.which, wide)
                                                     : AdRequest(station, reading.which, wide);
}

std::optional<QString> DecodeReading(const Reading &reading, const QByteArray &reply, int slot, bool wide)
{
    return reading.quantity == Quantity::Temperature ? DecodeTemperature(reply, slot, wide)
                                                     : DecodeAd(reply, slot, wide);
}

double Value::number() const
{
    double d = raw;
    for (int i = 0; i < decimals; ++i)
        d /= 10.0;
    return d;
}

// Keeps all decimals, where DecimalText drops trailing zeros: raw 250 with one decimal gives
// "25.0". A fault gives an empty text.
QString Value::fixedText() const
{
    if (fault)
        return QString();
    // In whole numbers, so no binary fraction can round a digit away.
    std::int64_t scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    // Widened before the sign is turned, because the lowest 32-bit value has no positive
    // counterpart in 32 bits.
    const std::int64_t a = raw < 0 ? -std::int64_t(raw) : std::int64_t(raw);
    // The sign is put down separately, since the whole part can be 0: raw -5 with one decimal
    // gives "-0.5".
    QString text = raw < 0 ? QStringLiteral("-") : QString();
    text += QString::number(a / scale);
    // The remainder is padded with zeros on the left: 2305 with two decimals leaves 5, which must
    // read "23.05" and not "23.5".
    if (decimals > 0)
        text += QLatin1Char('.') + QString::number(a % scale).rightJustified(decimals, QLatin1Char('0'));
    return text;
}

// Uses the same positions and error limits as the text decoders, but keeps the raw number with its
// decimals and reports an error value as a fault. No value comes back when the slot can't be read
// from the reply.
std::optional<Value> DecodeValue(Quantity quantity, const QByteArray &reply, int slot, bool wide)
{
    const int pos = position(slot, wide);
    const bool temp = quantity == Quantity::Temperature;
    Value v;
    if (wide) {
        const auto x = Signed32At(reply, pos);
        if (!x)
            return std::nullopt;
        v.raw = *x;
        // Wide temperatures are hundredths and 16-bit ones tenths; A/D values are whole in both
        // widths.
        v.decimals = temp ? 2 : 0;
        v.fault = temp ? *x == kTemp32Error : *x > kAd32Limit;
    } else {
        const auto x = SignedAt(reply, pos);
        if (!x)
            return std::nullopt;
        v.raw = *x;
        v.decimals = temp ? 1 : 0;
        v.fault = temp ? *x == kTemp16Error : *x > kAd16Limit;
    }
    return v;
}

} // namespace kvt::live
