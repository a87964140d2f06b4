#include "protocol/registerrows.h"

#include "protocol/analogoutputs_core.h"
#include "protocol/commsettings_core.h"
#include "protocol/convert.h"
#include "protocol/inputchannels_core.h"
#include "protocol/loggingclock_core.h"
#include "protocol/requests.h"

#include <cmath>

namespace kvt::rows {

namespace {

// Wide enough for any register value times any scale, narrow enough to stay exact in a double.
constexpr std::int64_t kRoundLimit = std::int64_t(1) << 40;

int listCount(const Row &row) { return row.list.items ? int(row.list.items().size()) : 0; }

std::optional<std::int64_t> takeValue(const NumberForm &form, const QByteArray &reply)
{
    switch (form.take) {
    case NumberForm::Signed16:
        if (const auto v = SignedAt(reply, 3))
            return *v;
        break;
    case NumberForm::Unsigned16:
        if (const auto v = UnsignedAt(reply, 3))
            return *v;
        break;
    case NumberForm::LowByte: // the high byte at 3 carries nothing
        if (const auto v = ByteAt(reply, 4))
            return *v;
        break;
    }
    return std::nullopt;
}

const NumberForm &formOf(const Row &row, Mode mode)
{
    return mode == Mode::Electrical && row.hasElectrical() ? row.electrical : row.number;
}

} // namespace

const std::vector<const Row *> &AllRows()
{
    static const std::vector<const Row *> all = [] {
        std::vector<const Row *> v;
        for (const auto *group : {&comm::Rows(), &input::Rows(), &output::Rows(), &logging::Rows()})
            v.insert(v.end(), group->begin(), group->end());
        return v;
    }();
    return all;
}

const Row *FindRow(const QString &name)
{
    for (const Row *r : AllRows())
        if (name == QLatin1String(r->name))
            return r;
    return nullptr;
}

std::optional<std::uint16_t> Register(const Row &row, int index)
{
    // Registers exist for the module's channels and outputs only; an unchosen selector must
    // not reach the register below the first one.
    if (index < 0 || index >= row.indexCount())
        return std::nullopt;
    return std::uint16_t(row.reg + index);
}

std::optional<Request> ReadOf(const Row &row, std::uint8_t station, int index)
{
    const auto r = Register(row, index);
    if (!r)
        return std::nullopt;
    return Request::Read(station, *r, std::uint16_t(row.count));
}

std::optional<Request> WriteOf(const Row &row, std::uint8_t station, int index, std::uint16_t value)
{
    const auto r = Register(row, index);
    if (!r || !row.writable)
        return std::nullopt;
    return Request::WriteSingle(station, *r, value);
}

std::optional<QString> ReadText(const Row &row, std::uint8_t station, int index)
{
    const auto r = ReadOf(row, station, index);
    return r ? std::optional<QString>(r->text()) : std::nullopt;
}

std::optional<QString> WriteText(const Row &row, std::uint8_t station, int index, std::uint16_t value)
{
    const auto w = WriteOf(row, station, index, value);
    return w ? std::optional<QString>(w->text()) : std::nullopt;
}

std::optional<std::uint16_t> ListValue(const Row &row, int position)
{
    if (row.kind != Kind::List || position < 0 || position >= listCount(row))
        return std::nullopt;
    if (row.list.rule && row.list.rule(position) != position)
        return std::nullopt;
    return std::uint16_t(row.list.codes ? row.list.codes[position] : position);
}

std::optional<std::uint16_t> NumberValue(const Row &row, const QString &text, Mode mode)
{
    if (row.kind == Kind::List || row.kind == Kind::Text || !row.writable)
        return std::nullopt;
    const NumberForm &f = formOf(row, mode);
    const auto x = ParseDecimal(text);
    if (!x)
        return std::nullopt;
    std::optional<std::int64_t> v;
    if (f.scaleFirst) {
        // Scaled before rounding, so fractions of a unit still reach the register.
        v = RoundHalfEven(*x * f.mul / f.div, f.min, f.max);
    } else {
        // Rounded before scaling: tenths typed into a limit are not kept.
        const auto whole = RoundHalfEven(*x, -kRoundLimit, kRoundLimit);
        if (whole)
            v = std::int64_t(double(*whole) * f.mul / f.div);
        if (v && (*v < f.min || *v > f.max))
            v.reset();
    }
    if (!v)
        return std::nullopt;
    return std::uint16_t(std::uint64_t(*v) & 0xFFFF);
}

std::optional<int> DecodePosition(const Row &row, const QByteArray &reply)
{
    if (row.kind != Kind::List)
        return std::nullopt;
    const auto code = ByteAt(reply, 4); // the high byte at 3 carries nothing
    if (!code)
        return std::nullopt;
    const int n = listCount(row);
    int position = -1;
    if (row.list.codes) {
        for (int i = 0; i < n && position < 0; ++i)
            if (row.list.codes[i] == *code)
                position = i;
    } else if (*code < n) {
        position = *code;
    }
    if (position < 0)
        return std::nullopt;
    return row.list.rule ? row.list.rule(position) : position;
}

std::optional<QString> DecodeText(const Row &row, const QByteArray &reply, Mode mode)
{
    if (row.kind == Kind::Text)
        return row.text ? row.text(reply) : std::nullopt;
    if (row.kind == Kind::List)
        return std::nullopt;
    const NumberForm &f = formOf(row, mode);
    const auto v = takeValue(f, reply);
    if (!v)
        return std::nullopt;
    if (f.mul == 1 && f.div == 1)
        return QString::number(*v);
    return DecimalText(double(*v) * f.div / f.mul);
}

std::optional<QString> Shown(const Row &row, const QByteArray &reply, Mode mode)
{
    if (row.kind != Kind::List)
        return DecodeText(row, reply, mode);
    const auto p = DecodePosition(row, reply);
    if (!p || *p < 0 || *p >= listCount(row))
        return std::nullopt;
    return row.list.items()[*p];
}

int ListPositionOf(const QStringList &items, const QString &text)
{
    const QString t = EntryOf(text);
    for (int i = 0; i < items.size(); ++i)
        if (items[i].compare(t, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

const std::vector<Alias> &AsciiAliases()
{
    static const std::vector<Alias> a = {
        {"不支持", "unsupported"}, {"设定值", "setpoint"}, {"±15mV", "+-15mV"}, {"±100mV", "+-100mV"},
        {"±1V", "+-1V"},           {"±2V", "+-2V"},        {"±20mA", "+-20mA"},
    };
    return a;
}

QString AsciiAlias(const QString &entry)
{
    for (const Alias &a : AsciiAliases())
        if (entry == QString::fromUtf8(a.entry))
            return QLatin1String(a.ascii);
    return entry;
}

QString EntryOf(const QString &text)
{
    const QString t = text.trimmed();
    for (const Alias &a : AsciiAliases())
        if (t.compare(QLatin1String(a.ascii), Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(a.entry);
    return t;
}

QString WithAsciiAliases(QString text)
{
    for (const Alias &a : AsciiAliases())
        text.replace(QString::fromUtf8(a.entry), QLatin1String(a.ascii));
    return text;
}

} // namespace kvt::rows
