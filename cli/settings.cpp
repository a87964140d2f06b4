/*
 * Joins the commands to the shared setting rows and the configuration rules. Lookups, read
 * requests and decoding are handed on, while the texts about accepted values and the reasons for a
 * refusal are put together here. A SettingContext picks the channel or output and says whether
 * values are counts or electrical, so a value has to be written and shown with the same context to
 * mean the same thing.
 */
#include "settings.h"

#include "protocol/commsettings_core.h"
#include "protocol/configfile.h"
#include "protocol/convert.h"
#include "protocol/texts.h"

#include <cmath>

namespace kvt::cli {

namespace {

rows::Mode modeOf(const SettingContext &c) { return c.electrical ? rows::Mode::Electrical : rows::Mode::Counts; }

const rows::NumberForm &formOf(const SettingDef &s, const SettingContext &c)
{
    // A setting without an electrical form falls back to its plain number form, even with the flag
    // set.
    return c.electrical && s.hasElectrical() ? s.electrical : s.number;
}

// The typed range of a number form: the register's bounds brought back through the scale; a
// form rounded before scaling takes the whole numbers inside.
std::pair<QString, QString> typedRange(const rows::NumberForm &f)
{
    // The cast comes first so that the division keeps its fraction. `mul` must not be 0.
    const double lo = double(f.min) * f.div / f.mul, hi = double(f.max) * f.div / f.mul;
    if (f.scaleFirst)
        return {DecimalText(lo), DecimalText(hi)};
    // Rounding goes inwards, so both ends can be typed. With min 1, max 100, mul 3 and div 1 the
    // bounds are 0.33 and 33.3, giving 1 to 33; 34 would scale to 102, past the maximum.
    return {QString::number(std::int64_t(std::ceil(lo))), QString::number(std::int64_t(std::floor(hi)))};
}

} // namespace

const std::vector<const SettingDef *> &Settings() { return rows::AllRows(); }

const SettingDef *FindSetting(const QString &name) { return rows::FindRow(name); }

QStringList SettingItems(const SettingDef &s) { return config::Items(s); }

QStringList OfferedItems(const SettingDef &s) { return config::OfferedItems(s); }

QString AcceptedText(const SettingDef &s, const SettingContext &c)
{
    if (s.kind == rows::Kind::List)
        return OfferedItems(s).join(QStringLiteral(", "));
    const rows::NumberForm &f = formOf(s, c);
    const auto [lo, hi] = typedRange(f);
    return QStringLiteral("%1 … %2").arg(lo, hi)
        + (f.scaleFirst ? QString() : QStringLiteral(" after rounding to a whole number"));
}

QString ExpectedText(const SettingDef &s, const SettingContext &c)
{
    if (s.kind == rows::Kind::List)
        return QStringLiteral("one of: ") + OfferedItems(s).join(QStringLiteral(", "));
    const rows::NumberForm &f = formOf(s, c);
    const auto [lo, hi] = typedRange(f);
    return QStringLiteral("%1 %2..%3")
        .arg(f.scaleFirst ? QStringLiteral("a number") : QStringLiteral("a whole number"), lo, hi);
}

// `output` counts from 0: 0 and 1 are in mA, higher ones in V, so --out 3 is in V.
QString ElectricalUnit(int output) { return output < 2 ? QStringLiteral("mA") : QStringLiteral("V"); }

std::optional<Request> SettingRead(const SettingDef &s, std::uint8_t station, const SettingContext &c)
{
    return rows::ReadOf(s, station, c.index);
}

// The result has either a request or a reason, never both.
WriteRequest SettingWrite(const SettingDef &s, std::uint8_t station, const SettingContext &c, const QString &value)
{
    WriteRequest w;
    if (!s.writable) {
        w.reason = QStringLiteral("%1 can't be written").arg(QLatin1String(s.name));
        return w;
    }
    const config::Accepted a = config::Accept(s, value, modeOf(c));
    // Positions in the answer are looked up in this full list, not in the offered one, which may
    // be shorter.
    const QStringList items = SettingItems(s);
    switch (a.refusal) {
    case config::Accepted::NotAnEntry:
        w.reason = QStringLiteral("%1 is not one of: %2").arg(value, AcceptedText(s, c));
        return w;
    case config::Accepted::Moved:
        // An entry the window's selection rule moves: the window would write the other one.
        w.reason = QStringLiteral("%1 is not offered for the module (the window writes %2 instead); accepted: %3")
                       .arg(items[a.position], items.value(a.movedTo), AcceptedText(s, c));
        return w;
    case config::Accepted::NotOffered:
        w.reason =
            QStringLiteral("%1 is not offered for the module; accepted: %2").arg(items[a.position], AcceptedText(s, c));
        return w;
    case config::Accepted::None:
    case config::Accepted::Invalid: break;
    }
    // WriteOf may give no request either, so the test below covers both a value that was not
    // accepted and one that can't be written.
    if (a.value)
        w.request = rows::WriteOf(s, station, c.index, *a.value);
    if (!w.request) // what the window answers to a number it can't take, and what it would take
        w.reason = QStringLiteral("%1 (accepted: %2)").arg(kInvalidValueText, AcceptedText(s, c));
    return w;
}

std::optional<QString> SettingDecode(const SettingDef &s, const QByteArray &reply, const SettingContext &c)
{
    // c.index plays no part: the read request has already picked the register.
    return rows::Shown(s, reply, modeOf(c));
}

} // namespace kvt::cli
