/*
 * Puts one request and its reply into a line of words. DecodeExchange first makes sure that the
 * reply as a whole answers the request, then hands over by function code. Each decoder tries the
 * table of rows first, then the registers with wording of their own, and ends with the bare
 * register number. A read takes its value from the reply; a write takes it from the request's
 * data, reshaped as a read reply so that the same row decoders serve both. Said travels through
 * all of them and settles which of the two vocabularies is used.
 */
#include "protocol/trafficdecode.h"

#include "protocol/analogoutputs_core.h"
#include "protocol/codec.h"
#include "protocol/exchange.h"
#include "protocol/livereadings_core.h"
#include "protocol/loggingclock_core.h"
#include "protocol/module.h"
#include "protocol/requests.h"
#include "protocol/registerrows.h"
#include "protocol/texts.h"

#include <QCoreApplication>

namespace kvt::traffic {

namespace {

// Registers the tool reads or writes without a row of their own: the detection probe's five,
// the lookup time, the logging switch, the restart and the live readings.
bool knownRegister(int reg)
{
    // Half-open range: in(0x0000, 5) covers registers 0 to 4.
    const auto in = [reg](int first, int n) { return reg >= first && reg < first + n; };
    if (in(0x0000, 5) || in(reg::LookupTime, 3) || reg == reg::LoggingSwitch || reg == reg::Restart
        || in(reg::Temp16, 2) || in(reg::Ad16, 2) || in(reg::Temp32, 4) || in(reg::Ad32, 4))
        return true;
    // A row takes up count registers for each of its channels or outputs, so two registers for
    // each of 4 channels make a span of 8.
    for (const rows::Row *r : rows::AllRows())
        if (reg >= r->reg && reg < r->reg + r->indexCount() * r->count)
            return true;
    return false;
}

// Carries the choice of words through the decoders, so that they build a line once for both
// vocabularies. Every phrase comes as a pair: the window's, which is also its translation key, and
// the command line's.
struct Said
{
    Words words;
    bool window() const { return words == Words::Window; }
    // The window's words go through the translation functions, as its other texts do.
    QString pick(const char *w, const char *c) const
    {
        // The command line's word is read as Latin-1, so it must stay within that set; the
        // window's literal is UTF-8.
        return window() ? QCoreApplication::translate("traffic", w) : QString::fromLatin1(c);
    }
    QString read() const { return pick(QT_TRANSLATE_NOOP("traffic", "读"), "read"); }
    QString write() const { return pick(QT_TRANSLATE_NOOP("traffic", "写"), "write"); }
    // Not marked for translation: without an entry in the catalogue, translate gives the sign back
    // as it is.
    QString arrow() const { return pick(" → ", " -> "); }
    QString times() const { return pick("×", "x"); }
    QString unknown() const { return pick(QT_TRANSLATE_NOOP("traffic", " (未知寄存器)"), " (unknown register)"); }
};

QString hexRegister(int reg)
{
    // toUpper also raises the prefix, so the character at index 1 is put back: 60 goes from
    // "0x003c" through "0X003C" to "0x003C".
    return QStringLiteral("0x%1").arg(reg, 4, 16, QLatin1Char('0')).toUpper().replace(1, 1, QLatin1Char('x'));
}

// Joins two bytes, high byte first, without a bounds check: the caller must know that pos + 1 lies
// inside.
std::uint16_t wordAt(const QByteArray &b, int pos)
{
    return std::uint16_t(std::uint8_t(b[pos]) << 8 | std::uint8_t(b[pos + 1]));
}

// A row's name in the words asked for, with its channel or output: "CH1 上限" / "ch1 upper".
QString rowName(const rows::Row &row, int index, const Said &s)
{
    const QString name = s.window() ? QCoreApplication::translate("rows", row.caption) : QString::fromLatin1(row.name);
    if (row.scope == rows::Scope::Channel)
        return (s.window() ? QStringLiteral("CH%1 ") : QStringLiteral("ch%1 ")).arg(index + 1) + name;
    if (row.scope == rows::Scope::Output) {
        // An index beyond the list gives an empty name here instead of failing.
        const QString item = output::OutputItems().value(index);
        // The window's name is cut before its bracket. Without a bracket indexOf gives -1, and
        // left(-1) keeps the whole text.
        return (s.window() ? item.left(item.indexOf(QLatin1Char('('))) : QStringLiteral("out%1").arg(index + 1))
            + QLatin1Char(' ') + name;
    }
    return name;
}

// "站地址" for a module row, "0x003C (CH1 上限)" for the register of a channel or an output.
QString rowSubject(const rows::Row &row, int index, const Said &s)
{
    if (row.scope == rows::Scope::Module)
        return rowName(row, index, s);
    return hexRegister(row.reg + index) + QStringLiteral(" (") + rowName(row, index, s) + QLatin1Char(')');
}

// The row (and its channel or output) whose request reads `count` registers from `reg`.
const rows::Row *rowAt(int reg, int count, int *index)
{
    // The first match in table order wins. A negative count accepts a row of any length, which
    // single writes need because they carry no count. index is written only on a match, so callers
    // set it beforehand.
    for (const rows::Row *r : rows::AllRows())
        for (int i = 0; i < r->indexCount(); ++i)
            if (rows::Register(*r, i) == reg && (count < 0 || r->count == count)) {
                *index = i;
                return r;
            }
    return nullptr;
}

// The value of a reply as shown; the register value in hex where no entry or number fits.
QString shownValue(const rows::Row &row, const QByteArray &reply, const Said &s)
{
    // Compared by address: only the Clock object itself takes this path, not a copy of it. A clock
    // that does not decode falls through to the general forms below.
    if (&row == &logging::Clock && !s.window())
        if (const auto iso = logging::DecodeClockIso(reply))
            return *iso;
    // Only list entries are words that need translating; other values are shown as the row gives
    // them.
    if (const auto v = rows::Shown(row, reply))
        return s.window() && row.kind == rows::Kind::List ? Tr(*v) : *v;
    // Data starts at position 3, after station, function and byte count. A reply too short even
    // for one register ends in the empty text.
    if (const auto raw = UnsignedAt(reply, 3))
        return hexRegister(*raw);
    return QString();
}

// Recognises a live reading by building the request each reading would send, narrow form first and
// then wide, and comparing register and count. No value means that no reading asks for this span,
// and decodeRead goes on with its other cases.
std::optional<QString> decodeReadings(const Request &request, const QByteArray &reply, const Said &s)
{
    for (const bool wide : {false, true})
        for (const live::Reading &r : live::Readings()) {
            const Request asked = live::ReadingRequest(r, request.station, wide);
            if (asked.reg != request.reg || asked.count != request.count)
                continue;
            const bool temp = r.quantity == live::Quantity::Temperature;
            QStringList parts;
            for (int slot = 0; slot < r.slotCount(); ++slot) {
                // A slot is the place within the reply; the channel it stands for is counted from
                // 0 and shown from 1.
                const int ch = r.channel(slot) + 1;
                // The empty second word is never shown, since pick is called here only for the
                // window.
                const QString name = s.window() ? QStringLiteral("CH%1 ").arg(ch)
                        + s.pick(temp ? QT_TRANSLATE_NOOP("traffic", "温度/物理量")
                                      : QT_TRANSLATE_NOOP("traffic", "AD值"),
                                 "")
                                                : QStringLiteral("ch%1 ").arg(ch) + QLatin1String(temp ? "temp" : "ad");
                // A slot that does not decode keeps its name and arrow with nothing after them, so
                // the other channels still appear.
                parts << name + s.arrow() + live::DecodeReading(r, reply, slot, wide).value_or(QString());
            }
            return s.read() + QLatin1Char(' ') + parts.join(QStringLiteral(", "));
        }
    return std::nullopt;
}

QString decodeRead(const Request &request, const QByteArray &reply, const Said &s)
{
    const int reg = request.reg;
    const int count = request.count;
    int index = 0;
    // Rows match only on exact start and length. A read that spans several rows therefore passes
    // on to the cases below.
    if (const rows::Row *row = rowAt(reg, count, &index))
        return s.read() + QLatin1Char(' ') + rowSubject(*row, index, s) + s.arrow() + shownValue(*row, reply, s);
    if (const auto r = decodeReadings(request, reply, s))
        return *r;
    if (reg == reg::LookupTime && count == 1)
        return s.read() + QLatin1Char(' ') + s.pick(QT_TRANSLATE_NOOP("traffic", "查找位置"), "lookup") + s.arrow()
            + logging::DecodeLookupPosition(reply).value_or(QString());
    // No values here, only where the read starts and how many registers it takes. The unknown mark
    // depends on the first register alone.
    return s.read() + QLatin1Char(' ') + hexRegister(reg) + QLatin1Char(' ') + s.times() + QString::number(count)
        + (knownRegister(reg) ? QString() : s.unknown());
}

// A reply of one register holding value, as the rows' decoders address it.
QByteArray oneRegister(std::uint16_t value)
{
    // Station 0, function 03 and byte count 2 put the value at position 3: 500 becomes 00 03 02 01
    // F4. No CRC follows.
    QByteArray b = QByteArray::fromHex("000302");
    b.append(char(value >> 8));
    b.append(char(value & 0xFF));
    return b;
}

QString decodeWriteSingle(const Request &request, const Said &s)
{
    const int reg = request.reg;
    // wordAt does not check its bounds, so data of any other length counts as 0.
    const std::uint16_t value = request.data.size() == 2 ? wordAt(request.data, 0) : 0;
    int index = 0;
    const QString w = s.write() + QLatin1Char(' ');
    // A row that is not writable is passed over, and the write is then shown by its register.
    if (const rows::Row *row = rowAt(reg, -1, &index); row && row->writable) {
        QString text = w + rowSubject(*row, index, s) + QStringLiteral(" = ") + shownValue(*row, oneRegister(value), s);
        // The code follows the entry's text, taken from the low byte only: a value of 0x0005 adds
        // code 5.
        if (row->kind == rows::Kind::List)
            text += QStringLiteral(" (") + s.pick(QT_TRANSLATE_NOOP("traffic", "代码 "), "code ")
                + QString::number(value & 0xFF) + QLatin1Char(')');
        return text;
    }
    // Only 1 and 0 have words; any other value is shown as its number.
    if (reg == reg::LoggingSwitch)
        return w + s.pick(QT_TRANSLATE_NOOP("traffic", "记录功能"), "logging") + QStringLiteral(" = ")
            + (value == 1       ? s.pick(QT_TRANSLATE_NOOP("traffic", "开"), "on")
                   : value == 0 ? s.pick(QT_TRANSLATE_NOOP("traffic", "关"), "off")
                                : QString::number(value));
    if (reg == reg::Restart)
        return w + s.pick(QT_TRANSLATE_NOOP("traffic", "重启模块"), "restart") + QStringLiteral(" = ")
            + hexRegister(value);
    return w + hexRegister(reg) + QStringLiteral(" = ") + QString::number(value)
        + (knownRegister(reg) ? QString() : s.unknown());
}

QString decodeWriteMultiple(const Request &request, const Said &s)
{
    const int reg = request.reg;
    const int count = request.count;
    const QString w = s.write() + QLatin1Char(' ');
    if (reg == logging::Clock.reg && count == logging::Clock.count) {
        // The three bytes in front move the data to position 3, where a read reply has it. The
        // byte count among them stays 0.
        const QByteArray asRead = QByteArray::fromHex("000300") + request.data;
        return w + rowName(logging::Clock, 0, s) + QStringLiteral(" = ") + shownValue(logging::Clock, asRead, s);
    }
    // The time written is shown as the raw bytes in hex, not decoded.
    if (reg == reg::LookupTime && count == 3)
        return w + s.pick(QT_TRANSLATE_NOOP("traffic", "查找时间"), "lookup time") + QStringLiteral(" = ")
            + GetHEXString(request.data);
    return w + hexRegister(reg) + QLatin1Char(' ') + s.times() + QString::number(count)
        + (knownRegister(reg) ? QString() : s.unknown());
}

} // namespace

QString ExceptionText(std::uint8_t code, Words words)
{
    struct Name
    {
        std::uint8_t code;
        const char *window;
        const char *line;
    };
    static const Name names[] = {
        {0x01, QT_TRANSLATE_NOOP("traffic", "非法功能码"), "illegal function"},
        {0x02, QT_TRANSLATE_NOOP("traffic", "非法数据地址"), "illegal data address"},
        {0x03, QT_TRANSLATE_NOOP("traffic", "非法数据值"), "illegal data value"},
        {0x04, QT_TRANSLATE_NOOP("traffic", "从站设备故障"), "device failure"},
        {0x05, QT_TRANSLATE_NOOP("traffic", "确认"), "acknowledge"},
        {0x06, QT_TRANSLATE_NOOP("traffic", "从站设备忙"), "device busy"},
        {0x08, QT_TRANSLATE_NOOP("traffic", "存储奇偶校验错误"), "memory parity error"},
        {0x0A, QT_TRANSLATE_NOOP("traffic", "网关路径不可用"), "gateway path unavailable"},
        {0x0B, QT_TRANSLATE_NOOP("traffic", "网关目标设备无响应"), "gateway target device failed to respond"},
    };
    const Said s{words};
    // toUpper applies to the number alone, so 0x0a gives "exception 0A" with the word left in
    // lower case.
    const QString head = s.pick(QT_TRANSLATE_NOOP("traffic", "异常 "), "exception ")
        + QStringLiteral("%1").arg(code, 2, 16, QLatin1Char('0')).toUpper();
    for (const Name &n : names)
        if (n.code == code)
            return head + QStringLiteral(": ") + s.pick(n.window, n.line);
    return head;
}

std::optional<QString> DecodeExchange(const Request &request, const QByteArray &reply, Words words)
{
    // The decoders use register, count and data unchecked, so a request without these fields must
    // stop here.
    if (!request.hasFields())
        return std::nullopt;
    const ReplyMatch m = MatchReply(request, reply);
    if (m.frame != reply)
        return std::nullopt; // noise around it, or not the reply at all
    // Tested before Valid, since an exception reply also answers the request but carries a code in
    // place of data.
    if (m.answer == ReplyMatch::Exception)
        return ExceptionText(m.exceptionCode, words);
    if (m.answer != ReplyMatch::Valid)
        return std::nullopt;
    const Said s{words};
    // The reply is known to match by now; the write decoders do not need it, as the request holds
    // what was written.
    switch (request.function) {
    case 0x03: return decodeRead(request, reply, s);
    case 0x06: return decodeWriteSingle(request, s);
    case 0x10: return decodeWriteMultiple(request, s);
    default: return std::nullopt;
    }
}

} // namespace kvt::traffic
