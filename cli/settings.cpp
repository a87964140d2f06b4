#include "settings.h"

#include "protocol/texts.h"

namespace kvt::cli {

namespace {

rows::Mode modeOf(const SettingContext &c) { return c.electrical ? rows::Mode::Electrical : rows::Mode::Counts; }

} // namespace

const std::vector<const SettingDef *> &Settings() { return rows::AllRows(); }

const SettingDef *FindSetting(const QString &name) { return rows::FindRow(name); }

QStringList SettingItems(const SettingDef &s)
{
    return s.kind == rows::Kind::List && s.list.items ? s.list.items() : QStringList();
}

QString ElectricalUnit(int output)
{
    return output < 2 ? QStringLiteral("mA") : QStringLiteral("V");
}

std::optional<QString> SettingReadText(const SettingDef &s, std::uint8_t station, const SettingContext &c)
{
    return rows::ReadText(s, station, c.index);
}

WriteText SettingWriteText(const SettingDef &s, std::uint8_t station, const SettingContext &c, const QString &value)
{
    WriteText w;
    if (!s.writable) {
        w.reason = QStringLiteral("%1 can't be written").arg(QLatin1String(s.name));
        return w;
    }
    std::optional<std::uint16_t> v;
    if (s.kind == rows::Kind::List) {
        const QStringList items = SettingItems(s);
        const int pos = ListPositionOf(items, value);
        if (pos < 0) {
            w.reason = QStringLiteral("%1 is not one of: %2").arg(value, items.join(QStringLiteral(", ")));
            return w;
        }
        v = rows::ListValue(s, pos);
        if (!v) {
            // An entry the window's selection rule moves: the window would write the other one.
            const int moved = s.list.rule ? s.list.rule(pos) : pos;
            w.reason = QStringLiteral("%1 is not offered for the module (the window writes %2 instead)")
                           .arg(items[pos], items.value(moved));
            return w;
        }
    } else {
        v = rows::NumberValue(s, value, modeOf(c));
    }
    if (v)
        w.request = rows::WriteText(s, station, c.index, *v);
    if (!w.request)
        w.reason = kInvalidValueText; // what the window answers to a number it can't take
    return w;
}

std::optional<QString> SettingDecode(const SettingDef &s, const QByteArray &reply, const SettingContext &c)
{
    return rows::Shown(s, reply, modeOf(c));
}

} // namespace kvt::cli
