#include "modulesettings.h"

#include "protocol/codec.h"
#include "protocol/commsettings_core.h"
#include "protocol/configfile.h"
#include "protocol/convert.h"
#include "protocol/loggingclock_core.h"
#include "protocol/texts.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kvt::cli {

namespace {

rows::Mode modeOf(const SettingContext &c) { return c.electrical ? rows::Mode::Electrical : rows::Mode::Counts; }

const rows::NumberForm &formOf(const SettingDef &s, const SettingContext &c)
{
    return c.electrical && s.hasElectrical() ? s.electrical : s.number;
}

// The smallest value a register of the form holds: an unsigned one none below 0, whatever the
// window's form lets wrap round (an electrical output of -3 mA would be 324.68 mA).
std::int64_t lowest(const rows::NumberForm &f)
{
    return f.take == rows::NumberForm::Unsigned16 ? std::max<std::int64_t>(f.min, 0) : f.min;
}

// The typed range of a number form: the register's bounds brought back through the scale; a
// form rounded before scaling takes the whole numbers inside.
std::pair<QString, QString> typedRange(const rows::NumberForm &f)
{
    const double lo = double(lowest(f)) * f.div / f.mul, hi = double(f.max) * f.div / f.mul;
    if (f.scaleFirst)
        return {DecimalText(lo), DecimalText(hi)};
    return {QString::number(std::int64_t(std::ceil(lo))), QString::number(std::int64_t(std::floor(hi)))};
}

} // namespace

const std::vector<const SettingDef *> &Settings() { return rows::AllRows(); }

const SettingDef *FindSetting(const QString &name) { return rows::FindRow(name); }

QStringList SettingItems(const SettingDef &s) { return config::Items(s); }

QStringList OfferedItems(const SettingDef &s) { return config::OfferedItems(s); }

QString AcceptedText(const SettingDef &s, const SettingContext &c)
{
    if (s.kind == rows::Kind::List) // messages name entries by their ASCII names
        return rows::WithAsciiAliases(OfferedItems(s).join(QStringLiteral(", ")));
    const rows::NumberForm &f = formOf(s, c);
    const auto [lo, hi] = typedRange(f);
    return QStringLiteral("%1 … %2").arg(lo, hi)
        + (f.scaleFirst ? QString() : QStringLiteral(" after rounding to a whole number"));
}

QString ExpectedText(const SettingDef &s, const SettingContext &c)
{
    if (s.kind == rows::Kind::List)
        return QStringLiteral("one of: ") + rows::WithAsciiAliases(OfferedItems(s).join(QStringLiteral(", ")));
    const rows::NumberForm &f = formOf(s, c);
    const auto [lo, hi] = typedRange(f);
    return QStringLiteral("%1 %2..%3")
        .arg(f.scaleFirst ? QStringLiteral("a number") : QStringLiteral("a whole number"), lo, hi);
}

QString ElectricalUnit(int output) { return output < 2 ? QStringLiteral("mA") : QStringLiteral("V"); }

std::optional<Request> SettingRead(const SettingDef &s, std::uint8_t station, const SettingContext &c)
{
    return rows::ReadOf(s, station, c.index);
}

WriteRequest SettingWrite(const SettingDef &s, std::uint8_t station, const SettingContext &c, const QString &value)
{
    WriteRequest w;
    if (!s.writable) {
        w.reason = QStringLiteral("%1 can't be written").arg(QLatin1String(s.name));
        return w;
    }
    config::Accepted a = config::Accept(s, value, modeOf(c));
    const QStringList items = SettingItems(s);
    switch (a.refusal) {
    case config::Accepted::NotAnEntry:
        w.reason = QStringLiteral("%1 is not one of: %2").arg(value, AcceptedText(s, c));
        return w;
    case config::Accepted::Moved:
        // An entry the window's selection rule moves: the window would write the other one.
        w.reason =
            QStringLiteral("%1 is not offered for the module (the window writes %2 instead); accepted: %3")
                .arg(rows::AsciiAlias(items[a.position]), rows::AsciiAlias(items.value(a.movedTo)), AcceptedText(s, c));
        return w;
    case config::Accepted::NotOffered:
        w.reason = QStringLiteral("%1 is not offered for the module; accepted: %2")
                       .arg(rows::AsciiAlias(items[a.position]), AcceptedText(s, c));
        return w;
    case config::Accepted::None:
    case config::Accepted::Invalid: break;
    }
    if (a.value && s.kind != rows::Kind::List) {
        const rows::NumberForm &f = formOf(s, c);
        const auto x = ParseDecimal(value);
        if (x && f.scaleFirst && !RoundHalfEven(*x * f.mul / f.div, lowest(f), f.max))
            a.value.reset();
    }
    if (a.value)
        w.request = rows::WriteOf(s, station, c.index, *a.value);
    if (!w.request) // what the window answers to a number it can't take, and what it would take
        w.reason = QStringLiteral("%1 (accepted: %2)").arg(Tr(kInvalidValueText), AcceptedText(s, c));
    return w;
}

QStringList ClosestNames(const QString &word, const QStringList &names) { return config::ClosestNames(word, names); }

QString UnknownSettingText(const QString &word, const QString &command)
{
    QStringList names;
    for (const SettingDef *d : Settings())
        names << QLatin1String(d->name);
    const QStringList near = ClosestNames(word, names);
    QString text = QStringLiteral("unknown setting %1").arg(word);
    if (!near.isEmpty())
        text += QStringLiteral("; did you mean %1?").arg(near.join(QStringLiteral(" or ")));
    return text + QStringLiteral(" (see %1 --help)").arg(command);
}

std::optional<QString> WrittenValue(const SettingDef &s, const Request &request, const SettingContext &c)
{
    // The register's value as a read of it would bring it back.
    if (request.function != 0x06 || request.data.size() != 2)
        return std::nullopt;
    QByteArray reply;
    reply.append(char(request.station)).append(char(0x03)).append(char(0x02)).append(request.data);
    return SettingDecode(s, WithCRC(reply), c);
}

std::optional<QString> SettingDecode(const SettingDef &s, const QByteArray &reply, const SettingContext &c)
{
    // The clock is a value scripts read: its units stay the Chinese ones in any language.
    if (&s == &logging::Clock)
        return logging::DecodeClockValue(reply);
    return rows::Shown(s, reply, modeOf(c));
}

} // namespace kvt::cli
