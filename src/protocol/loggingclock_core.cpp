#include "protocol/loggingclock_core.h"

#include "protocol/convert.h"
#include "protocol/module.h"
#include "protocol/requests.h"

#include <QCoreApplication>

namespace kvt::logging {

namespace {

int YearOfCentury(const QDate &d)
{
    const int y = d.year() % 100;
    return y < 0 ? y + 100 : y;
}

} // namespace

const std::vector<const rows::Row *> &Rows()
{
    static const std::vector<const rows::Row *> r = {&Interval, &RecordPosition, &Clock};
    return r;
}

Request LookupPositionReadRequest(std::uint8_t station) { return Request::Read(station, reg::LookupTime, 1); }

Request LoggingSwitchRequest(std::uint8_t station, bool on)
{
    return Request::WriteSingle(station, reg::LoggingSwitch, std::uint16_t(on ? 1 : 0));
}

QByteArray ClockData(const QDateTime &moment)
{
    const QDate d = moment.date();
    const QTime t = moment.time();
    const int fields[kClockRegisterCount] = {YearOfCentury(d), d.month(),     d.day(),   t.hour(),
                                             t.minute(),       d.dayOfWeek(), t.second()};
    QByteArray data;
    for (int f : fields) {
        data.append(char(0));
        data.append(char(BcdByte(f)));
    }
    return data;
}

Request ClockSyncRequest(std::uint8_t station, const QDateTime &moment)
{
    return Request::WriteMultiple(station, Clock.reg, ClockData(moment));
}

LookupTexts LookupTextsFor(const QDateTime &moment)
{
    const QDate d = moment.date();
    const QTime t = moment.time();
    return {QString::number(YearOfCentury(d)), QString::number(d.month()),  QString::number(d.day()),
            QString::number(t.hour()),         QString::number(t.minute()), QString::number(t.second())};
}

QByteArray LookupData(const LookupTexts &texts)
{
    QByteArray data;
    for (const QString &t : texts)
        data.append(char(HexPrefixByte(t)));
    return data;
}

Request LookupWriteRequest(std::uint8_t station, const LookupTexts &texts)
{
    return Request::WriteMultiple(station, reg::LookupTime, LookupData(texts));
}

std::optional<QString> DecodeLookupPosition(const QByteArray &reply)
{
    if (const auto v = UnsignedAt(reply, 3))
        return QString::number(*v);
    return std::nullopt;
}

namespace {

std::optional<QString> clockText(const QByteArray &reply, bool translated)
{
    struct Field
    {
        int pos;
        const char *unit;
    };
    static const Field fields[] = {
        {4, QT_TRANSLATE_NOOP("kvt::texts", "年")},  {6, QT_TRANSLATE_NOOP("kvt::texts", "月")},
        {8, QT_TRANSLATE_NOOP("kvt::texts", "日")},  {10, QT_TRANSLATE_NOOP("kvt::texts", "时")},
        {12, QT_TRANSLATE_NOOP("kvt::texts", "分")}, {kClockSecondPos, QT_TRANSLATE_NOOP("kvt::texts", "秒")}};
    // The text is one value: a reply too short for any field shows nothing new.
    QString text;
    for (const Field &f : fields) {
        const auto b = ByteAt(reply, f.pos);
        if (!b)
            return std::nullopt;
        text += QString::number(BcdReading(*b))
            + (translated ? QCoreApplication::translate("kvt::texts", f.unit) : QString::fromUtf8(f.unit));
    }
    return text;
}

} // namespace

std::optional<QString> DecodeClock(const QByteArray &reply) { return clockText(reply, true); }

std::optional<QString> DecodeClockValue(const QByteArray &reply) { return clockText(reply, false); }

std::optional<QString> DecodeClockIso(const QByteArray &reply)
{
    int f[6];
    const int positions[6] = {4, 6, 8, 10, 12, kClockSecondPos};
    for (int i = 0; i < 6; ++i) {
        const auto b = ByteAt(reply, positions[i]);
        if (!b)
            return std::nullopt;
        f[i] = BcdReading(*b);
    }
    const QDate date(2000 + f[0], f[1], f[2]);
    const QTime time(f[3], f[4], f[5]);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time).toString(Qt::ISODate);
}

} // namespace kvt::logging
