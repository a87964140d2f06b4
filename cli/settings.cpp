#include "settings.h"

#include "protocol/commsettings_core.h"
#include "protocol/convert.h"
#include "protocol/texts.h"

#include <cmath>

namespace kvt::cli {

namespace {

rows::Mode modeOf(const SettingContext &c) { return c.electrical ? rows::Mode::Electrical : rows::Mode::Counts; }

const rows::NumberForm &formOf(const SettingDef &s, const SettingContext &c)
{
    return c.electrical && s.hasElectrical() ? s.electrical : s.number;
}

// The typed range of a number form: the register's bounds brought back through the scale; a
// form rounded before scaling takes the whole numbers inside.
std::pair<QString, QString> typedRange(const rows::NumberForm &f)
{
    const double lo = double(f.min) * f.div / f.mul, hi = double(f.max) * f.div / f.mul;
    if (f.scaleFirst)
        return {DecimalText(lo), DecimalText(hi)};
    return {QString::number(std::int64_t(std::ceil(lo))), QString::number(std::int64_t(std::floor(hi)))};
}

} // namespace

const std::vector<const SettingDef *> &Settings() { return rows::AllRows(); }

const SettingDef *FindSetting(const QString &name) { return rows::FindRow(name); }

QStringList SettingItems(const SettingDef &s)
{
    return s.kind == rows::Kind::List && s.list.items ? s.list.items() : QStringList();
}

QStringList OfferedItems(const SettingDef &s)
{
    const QStringList items = SettingItems(s);
    const bool rates = &s == &comm::BaudCode;
    QStringList offered;
    for (int i = 0; i < items.size(); ++i) {
        if (!rows::ListValue(s, i))
            continue;
        if (rates && items[i].toInt() <= 0)
            continue;
        offered << items[i];
    }
    return offered;
}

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
    std::optional<std::uint16_t> v;
    if (s.kind == rows::Kind::List) {
        const QStringList items = SettingItems(s);
        const QString accepted = AcceptedText(s, c);
        const int pos = ListPositionOf(items, value);
        if (pos < 0) {
            w.reason = QStringLiteral("%1 is not one of: %2").arg(value, accepted);
            return w;
        }
        v = rows::ListValue(s, pos);
        const int moved = s.list.rule ? s.list.rule(pos) : pos;
        if (moved != pos) {
            // An entry the window's selection rule moves: the window would write the other one.
            w.reason = QStringLiteral("%1 is not offered for the module (the window writes %2 instead); accepted: %3")
                           .arg(items[pos], items.value(moved), accepted);
            return w;
        }
        if (!v || !OfferedItems(s).contains(items[pos])) {
            w.reason = QStringLiteral("%1 is not offered for the module; accepted: %2").arg(items[pos], accepted);
            return w;
        }
    } else {
        v = rows::NumberValue(s, value, modeOf(c));
    }
    if (v)
        w.request = rows::WriteOf(s, station, c.index, *v);
    if (!w.request) // what the window answers to a number it can't take, and what it would take
        w.reason = QStringLiteral("%1 (accepted: %2)").arg(kInvalidValueText, AcceptedText(s, c));
    return w;
}

std::optional<QString> SettingDecode(const SettingDef &s, const QByteArray &reply, const SettingContext &c)
{
    return rows::Shown(s, reply, modeOf(c));
}

} // namespace kvt::cli
