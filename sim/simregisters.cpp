/*
 * Plays the module's registers, clock, logger and restart in memory, on a time that callers pass
 * in as milliseconds. handle() takes a whole RTU request and turns it into read() or
 * writeRegisters(); the latter lets check() judge the whole block before apply() changes anything.
 * advanceTo() brings the restart and the record count up to the given time, so it has to run
 * before state is read. Line settings exist twice: writes go to m_stored, while m_active stays in
 * force until a restart ends. SimFramer cuts the incoming bytes into requests by length and CRC,
 * and flush() settles what is left at a silence.
 */
#include "simregisters.h"

#include "protocol/codec.h"
#include "protocol/exchange.h"

#include <algorithm>
#include <cmath>

namespace kvtsim {

namespace {

// The index is the baud code, so 9600 has code 5. A 0 marks a code without a rate, which check()
// refuses.
constexpr int kBaudRates[12] = {0, 0, 1200, 2400, 4800, 9600, 19200, 38400, 43000, 56000, 57600, 115200};
constexpr int kInputTypes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 32, 33, 34, 35, 38, 39, 40, 41, 64, 65, 66};
// Beyond this the oldest session is forgotten, and its record times are no longer found.
constexpr int kMaxSegments = 64;
constexpr int kMaxRecordPos = 0xFFFE; // 0xFFFF answers "not found"
constexpr double kPi = 3.14159265358979323846;

// Measuring range in degrees Celsius of the resistance thermometer types.
void rtdRange(int type, double &lo, double &hi)
{
    // clang-format off
    switch (type) {
    case 5: case 6: case 7: lo = -50; hi = 150; break;   // copper
    case 8: case 9: lo = -200; hi = 650; break;
    case 10: lo = -50; hi = 180; break;
    default: lo = -200; hi = 850; break;                  // platinum
    }
    // clang-format on
}

qint64 roundHalfAway(double v) { return qint64(std::llround(v)); }

// Integer division cuts toward zero, so negative values are mirrored first: 25 / 10 gives 3 and
// -25 / 10 gives -3. The divisor must be positive.
qint64 divRound(qint64 v, qint64 d) // halves away from zero
{
    return v >= 0 ? (v + d / 2) / d : -((-v + d / 2) / d);
}

// Looks at the low byte alone; callers shift a high byte down first. 0x59 gives 59, 0x5A gives -1.
int bcdValue(quint16 reg) // low byte as BCD, -1 when not BCD
{
    const int hi = (reg >> 4) & 0xF, lo = reg & 0xF;
    return (hi > 9 || lo > 9) ? -1 : hi * 10 + lo;
}

// Holds for 0 to 99: 47 becomes 0x47.
quint16 toBcd(int v) { return quint16(((v / 10) << 4) | (v % 10)); }

// Gives an invalid QDateTime for a date that does not exist, such as 30 February. UTC keeps
// daylight saving jumps out of the clock.
QDateTime fromFields(int yy, int mo, int dd, int hh, int mi, int ss)
{
    const QDate d(2000 + yy, mo, dd);
    const QTime t(hh, mi, ss);
    if (!d.isValid() || !t.isValid())
        return {};
    return QDateTime(d, t, Qt::UTC);
}

// The sum is done in int, so a range at the top of the address space does not wrap.
bool inRange(quint16 reg, quint16 base, int n) { return reg >= base && reg < base + n; }

} // namespace

SimRegisters::SimRegisters(const SimSettings &settings)
    : m_stored(settings)
    , m_active(settings)
    , m_clockBase(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC)
{}

int SimRegisters::baudRateForCode(int code) { return (code >= 0 && code < 12) ? kBaudRates[code] : 0; }

std::optional<quint16> SimRegisters::baudCodeForRate(int rate)
{
    // Starts at 2, as a rate of 0 would otherwise match the unused codes.
    for (int c = 2; c < 12; ++c)
        if (kBaudRates[c] == rate)
            return quint16(c);
    return std::nullopt;
}

bool SimRegisters::isInputTypeCode(int code)
{
    return std::find(std::begin(kInputTypes), std::end(kInputTypes), code) != std::end(kInputTypes);
}

void SimRegisters::setSensorFault(int channel, bool on)
{
    if (channel == 0 || channel == 1)
        m_sensorFault[size_t(channel)] = on;
}

bool SimRegisters::sensorFault(int channel) const
{
    return (channel == 0 || channel == 1) && m_sensorFault[size_t(channel)];
}

// The clock is not ticked: it is the last set time plus the time passed since then.
QDateTime SimRegisters::clockAt(qint64 nowMs) const { return m_clockBase.addMSecs(nowMs - m_clockBaseMs); }

// Takes the date and time at face value, without time zone, and drops the milliseconds.
void SimRegisters::setClock(const QDateTime &dateTime, qint64 nowMs)
{
    advanceTo(nowMs);
    const QDateTime naive(dateTime.date(),
                          QTime(dateTime.time().hour(), dateTime.time().minute(), dateTime.time().second()), Qt::UTC);
    // The logger's record times follow the clock, so a running session restarts on the new time base.
    if (m_logging)
        closeSegment(nowMs);
    // The new base must be in place before startSegment(), which stamps the session with
    // clockAt().
    m_clockBase = naive;
    m_clockBaseMs = nowMs;
    if (m_logging)
        startSegment(nowMs);
}

bool SimRegisters::isRestarting(qint64 nowMs)
{
    advanceTo(nowMs);
    return m_restartUntil.has_value();
}

// Every count is worked out from the total time passed, so it does not matter how often this is
// called.
void SimRegisters::advanceTo(qint64 nowMs)
{
    // Time never runs backwards here: an earlier value is treated as the latest one seen.
    nowMs = std::max(nowMs, m_lastNow);
    m_lastNow = nowMs;
    // The end of the restart is where stored line settings, such as a new station address, come
    // into force.
    if (m_restartUntil && nowMs >= *m_restartUntil) {
        m_active = m_stored;
        m_restartUntil.reset();
    }
    if (m_logging && !m_segments.isEmpty()) {
        Segment &s = m_segments.last();
        // With an interval of 10 s, 35 s after the start there are 3 records. startSegment() keeps
        // the interval at 1 or more, so this never divides by zero.
        const qint64 n = (nowMs - s.startMs) / (qint64(s.intervalS) * 1000);
        // The count stops where the position reaches kMaxRecordPos; the comparison is done in 64
        // bits, before the value is narrowed to int.
        s.count = int(std::min<qint64>(n, kMaxRecordPos - s.firstIndex));
        m_recordPos = s.firstIndex + s.count;
    }
}

void SimRegisters::startSegment(qint64 nowMs)
{
    Segment s;
    s.startClock = clockAt(nowMs);
    s.startMs = nowMs;
    s.intervalS = std::max<int>(1, m_interval);
    // Positions go on from the previous session, so each record keeps a number of its own.
    s.firstIndex = m_recordPos;
    m_segments.append(s);
    while (m_segments.size() > kMaxSegments)
        m_segments.removeFirst();
}

// Fixes the count of the running session and drops a session without records, which would only use
// up room in the list. It leaves m_logging alone: a caller that keeps logging must start a new
// segment at once, or advanceTo() would go on counting in the last one left.
void SimRegisters::closeSegment(qint64 nowMs)
{
    advanceTo(nowMs);
    if (!m_segments.isEmpty() && m_segments.last().count == 0)
        m_segments.removeLast();
}

// Finds the record for the time in the three lookup registers, each holding two BCD bytes: year
// and month, day and hour, minute and second. The session counts must be current, so callers run
// advanceTo() first.
quint16 SimRegisters::lookupPosition() const
{
    const int yy = bcdValue(m_lookup[0] >> 8), mo = bcdValue(m_lookup[0]);
    const int dd = bcdValue(m_lookup[1] >> 8), hh = bcdValue(m_lookup[1]);
    const int mi = bcdValue(m_lookup[2] >> 8), ss = bcdValue(m_lookup[2]);
    if (std::min({yy, mo, dd, hh, mi, ss}) < 0)
        return kNotFound;
    const QDateTime t = fromFields(yy, mo, dd, hh, mi, ss);
    if (!t.isValid())
        return kNotFound;
    // Record k of a session (k from 1) is taken at start + k * interval and stands for the
    // interval that follows it; newer sessions win where clock changes made them overlap.
    for (auto it = m_segments.crbegin(); it != m_segments.crend(); ++it) {
        if (it->count <= 0)
            continue;
        // For a session started at 12:00:00 with interval 10, 3 records and firstIndex 5, the time
        // 12:00:25 gives k = 2 and position 6. 12:00:05 gives k = 0 and 12:00:45 gives k = 4, both
        // outside the session.
        const qint64 off = it->startClock.secsTo(t);
        const qint64 k = off / it->intervalS;
        if (off >= 0 && k >= 1 && k <= it->count)
            return quint16(it->firstIndex + k - 1);
    }
    return kNotFound;
}

// Depends on nothing but the settings and the time given, so the two halves of a 32-bit value read
// in one request belong together.
SimRegisters::Live SimRegisters::live(int channel, qint64 nowMs) const
{
    const size_t ch = channel == 1 ? 1 : 0;
    // Fixed marks for a faulty sensor; the steps below keep normal readings from ever equalling
    // them.
    if (m_sensorFault[ch])
        return {-2048, -20480, 32767, 327670};

    const double t = double(nowMs) / 1000.0;
    // Slow drift plus a little ripple, different per channel, so repeated reads differ.
    const double wobble = ch == 0 ? std::sin(2 * kPi * t / 40.0) + 0.1 * std::sin(2 * kPi * t / 7.3)
                                  : std::sin(2 * kPi * t / 90.0 + 1.0) + 0.1 * std::sin(2 * kPi * t / 11.1);
    const int type = m_inputType[ch] & 0xFF;
    const bool rtd = type <= 10;

    double lo = 0, hi = 1, fraction;
    if (rtd) {
        rtdRange(type, lo, hi);
        const double celsius = std::clamp((ch == 0 ? 25.0 : 62.5) + 0.6 * wobble, lo, hi);
        fraction = (celsius - lo) / (hi - lo);
    } else {
        fraction = (ch == 0 ? 0.40 : 0.65) + 0.01 * wobble;
    }

    // The converter reading carries the full-scale offset; the value is derived from it.
    qint64 ad32 = roundHalfAway(fraction * 250000.0) + qint64(m_fullScaleOffset[ch]) * 10;
    // An offset can push the reading past full scale, up to 1.2 times 250000 either way. This
    // bound also keeps the 16-bit reading within 30000, away from the fault mark 32767.
    ad32 = std::clamp<qint64>(ad32, -300000, 300000);
    const double eff = double(ad32) / 250000.0;
    // Worked back from the rounded reading, so value and reading agree. For the range -200 to 850
    // at 25.0 degrees and no offset, the fraction 0.21429 gives 53571 counts, and these give
    // 2499.8, rounded to 2500 hundredths.
    double hundredths;
    if (rtd)
        hundredths = (lo + eff * (hi - lo)) * 100.0;
    else // limits are tenths of the physical quantity
        hundredths = (m_lowerLimit[ch] + eff * (double(m_upperLimit[ch]) - m_lowerLimit[ch])) * 10.0;

    qint64 t32 = std::clamp<qint64>(roundHalfAway(hundredths), INT32_MIN, INT32_MAX);
    if (t32 == -20480)
        t32 = -20479; // a live value never looks like the fault mark
    qint64 t16 = std::clamp<qint64>(divRound(t32, 10), -32768, 32767);
    // Needed besides the check on the 32-bit value: -20479 is allowed there, yet it rounds to
    // -2048 here.
    if (t16 == -2048)
        t16 = -2047;
    const qint64 ad16 = std::clamp<qint64>(divRound(ad32, 10), -30000, 30000);
    return {qint16(t16), qint32(t32), qint16(ad16), qint32(ad32)};
}

// Source 0 gives the value written to the output; 1 and 2 follow CH1 and CH2, scaled from the
// lower to the upper limit as 0 to 4000 counts. The output index must be 0 to 3.
quint16 SimRegisters::outputCounts(int output, qint64 nowMs) const
{
    const size_t k = size_t(output);
    const quint16 src = m_outSource[k] & 0xFF;
    if (src == 0)
        return m_outValue[k];
    const int ch = src - 1;
    if (sensorFault(ch))
        return 0;
    // Equal limits would divide by zero. An upper limit below the lower one works and reverses the
    // output.
    const double span = double(m_outUpper[k]) - m_outLower[k];
    if (span == 0)
        return 0;
    // Limits are in the unit of temp16: with limits 0 and 1000, a reading of 250 gives 1000
    // counts.
    const double v = (live(ch, nowMs).temp16 - double(m_outLower[k])) / span * 4000.0;
    return quint16(std::clamp<qint64>(roundHalfAway(v), 0, 4000));
}

// Empty for an address outside the map, which handle() answers with exception 2. Positions and
// lookups are right only after advanceTo().
std::optional<quint16> SimRegisters::read(quint16 reg, qint64 nowMs) const
{
    using namespace regs;
    switch (reg) {
    case 0x0000: return kModel;
    case 0x0001: return kFirmware;
    case 0x0002: return m_stored.hardwareId;
    // These two show the settings in force, while StationAddress and BaudCode show the stored
    // ones; they differ between a write and the end of the next restart.
    case 0x0003: return quint16(m_active.address & 0xFF);
    case 0x0004: return m_active.baudCode;
    // Reading this register gives the result of the lookup, not the value written to it; the next
    // two give back what was written.
    case LookupTime: return lookupPosition();
    case LookupTime + 1: return m_lookup[1];
    case LookupTime + 2: return m_lookup[2];
    case LoggingSwitch: return quint16(m_logging ? 1 : 0);
    case LoggingInterval: return m_interval;
    case RecordPosition: return quint16(m_recordPos);
    case StationAddress: return m_stored.address;
    case BaudCode: return m_stored.baudCode;
    case HardwareId: return m_stored.hardwareId;
    case StopBitCode: return m_stored.stopCode;
    case ParityCode: return m_stored.parityCode;
    case Restart: return 0;
    default: break;
    }
    const auto ch = [](quint16 r, quint16 base) { return size_t(r - base); };
    if (inRange(reg, Temp16, 2))
        return quint16(live(int(reg - Temp16), nowMs).temp16);
    if (inRange(reg, Ad16, 2))
        return quint16(live(int(reg - Ad16), nowMs).ad16);
    if (inRange(reg, Temp32, 4)) {
        const quint32 v = quint32(live(int(reg - Temp32) / 2, nowMs).temp32);
        // The high word comes first: 2500 is 0x0000, then 0x09C4.
        return quint16(((reg - Temp32) % 2) ? v & 0xFFFF : v >> 16);
    }
    if (inRange(reg, Ad32, 4)) {
        const quint32 v = quint32(live(int(reg - Ad32) / 2, nowMs).ad32);
        return quint16(((reg - Ad32) % 2) ? v & 0xFFFF : v >> 16);
    }
    if (inRange(reg, UpperLimit, 2))
        return quint16(m_upperLimit[ch(reg, UpperLimit)]);
    if (inRange(reg, LowerLimit, 2))
        return quint16(m_lowerLimit[ch(reg, LowerLimit)]);
    if (inRange(reg, InputType, 2))
        return m_inputType[ch(reg, InputType)];
    if (inRange(reg, UpdateRate, 2))
        return m_updateRate[ch(reg, UpdateRate)];
    if (inRange(reg, FullScaleOffset, 2))
        return quint16(m_fullScaleOffset[ch(reg, FullScaleOffset)]);
    if (inRange(reg, OutputValue, 4))
        return outputCounts(int(reg - OutputValue), nowMs);
    if (inRange(reg, OutputSource, 4))
        return m_outSource[ch(reg, OutputSource)];
    if (inRange(reg, OutputUpper, 4))
        return quint16(m_outUpper[ch(reg, OutputUpper)]);
    if (inRange(reg, OutputLower, 4))
        return quint16(m_outLower[ch(reg, OutputLower)]);
    if (inRange(reg, Clock, 7)) {
        const QDateTime c = clockAt(nowMs);
        const QDate d = c.date();
        const QTime t = c.time();
        // The weekday, 1 for Monday, sits between minutes and seconds, so the seconds are the
        // seventh field.
        const int fields[7] = {d.year() % 100, d.month(), d.day(), t.hour(), t.minute(), d.dayOfWeek(), t.second()};
        return toBcd(fields[reg - Clock]);
    }
    return std::nullopt;
}

// Judges one register without changing anything. An address accepted here needs a matching branch
// in apply(), or in the clock part of writeRegisters(); otherwise the write would be confirmed and
// lost.
SimRegisters::Write SimRegisters::check(quint16 reg, quint16 value) const
{
    using namespace regs;
    // Code registers are judged by their low byte, and apply() stores just that byte: 0x0105 as a
    // baud code counts as 5.
    const quint16 low = value & 0xFF;
    switch (reg) {
    case LookupTime:
    case LookupTime + 1:
    case LookupTime + 2: return Write::Ok;
    case LoggingSwitch: return value <= 1 ? Write::Ok : Write::BadValue;
    case LoggingInterval: return value >= 1 ? Write::Ok : Write::BadValue;
    case StationAddress: return (value >= 1 && value <= 254) ? Write::Ok : Write::BadValue;
    case BaudCode: return baudRateForCode(low) ? Write::Ok : Write::BadValue;
    case StopBitCode:
    case ParityCode: return low <= 2 ? Write::Ok : Write::BadValue;
    case Restart: return value == kvt::kRestartConfirmValue ? Write::Ok : Write::BadValue;
    default: break;
    }
    if (inRange(reg, InputType, 2))
        return isInputTypeCode(low) ? Write::Ok : Write::BadValue;
    if (inRange(reg, UpdateRate, 2))
        return low <= 6 ? Write::Ok : Write::BadValue;
    if (inRange(reg, OutputSource, 4))
        return low <= 2 ? Write::Ok : Write::BadValue;
    if (inRange(reg, UpperLimit, 2) || inRange(reg, LowerLimit, 2) || inRange(reg, FullScaleOffset, 2)
        || inRange(reg, OutputValue, 4) || inRange(reg, OutputUpper, 4) || inRange(reg, OutputLower, 4))
        return Write::Ok;
    if (inRange(reg, Clock, 7)) {
        static constexpr int kMin[7] = {0, 1, 1, 0, 0, 1, 0};
        static constexpr int kMax[7] = {99, 12, 31, 23, 59, 7, 59};
        const int v = bcdValue(low);
        const int i = reg - Clock;
        // A value that is not BCD is -1 and so below every minimum. Day 31 passes for any month
        // here; writeRegisters() checks the date as a whole.
        return (v >= kMin[i] && v <= kMax[i]) ? Write::Ok : Write::BadValue;
    }
    return Write::BadAddress; // outside the map or read-only
}

// Expects a value that check() has accepted and a time already advanced. Clock registers fall
// through without effect, as writeRegisters() sets the clock in one go.
void SimRegisters::apply(quint16 reg, quint16 value, qint64 nowMs)
{
    using namespace regs;
    const quint16 low = value & 0xFF;
    const auto ch = [](quint16 r, quint16 base) { return size_t(r - base); };
    switch (reg) {
    case LookupTime:
    case LookupTime + 1:
    case LookupTime + 2: m_lookup[size_t(reg - LookupTime)] = value; return;
    case LoggingSwitch:
        // Writing 1 while logging runs leaves the session as it is.
        if (value && !m_logging) {
            m_logging = true;
            startSegment(nowMs);
        } else if (!value && m_logging) {
            // Must come before the flag is cleared, because advanceTo() counts the last records
            // only while m_logging is set.
            closeSegment(nowMs);
            m_logging = false;
        }
        return;
    case LoggingInterval:
        // A session has one interval for all its records, so a write here ends it and starts
        // another, even when the value is the same.
        if (m_logging)
            closeSegment(nowMs);
        m_interval = value;
        if (m_logging)
            startSegment(nowMs);
        return;
    // Line settings are stored now and put in force by the next restart.
    case StationAddress: m_stored.address = value; return;
    case BaudCode: m_stored.baudCode = low; return;
    case StopBitCode: m_stored.stopCode = low; return;
    case ParityCode: m_stored.parityCode = low; return;
    // This only sets the end of the silence. handle() has already passed its restart check for
    // this request, so the write is still confirmed and the next request meets a deaf module.
    case Restart: m_restartUntil = nowMs + kRestartSilenceMs; return;
    default: break;
    }
    if (inRange(reg, InputType, 2))
        m_inputType[ch(reg, InputType)] = low;
    else if (inRange(reg, UpdateRate, 2))
        m_updateRate[ch(reg, UpdateRate)] = low;
    else if (inRange(reg, FullScaleOffset, 2))
        m_fullScaleOffset[ch(reg, FullScaleOffset)] = qint16(value);
    else if (inRange(reg, UpperLimit, 2))
        m_upperLimit[ch(reg, UpperLimit)] = qint16(value);
    else if (inRange(reg, LowerLimit, 2))
        m_lowerLimit[ch(reg, LowerLimit)] = qint16(value);
    else if (inRange(reg, OutputValue, 4))
        m_outValue[ch(reg, OutputValue)] = value;
    else if (inRange(reg, OutputSource, 4))
        m_outSource[ch(reg, OutputSource)] = low;
    else if (inRange(reg, OutputUpper, 4))
        m_outUpper[ch(reg, OutputUpper)] = qint16(value);
    else if (inRange(reg, OutputLower, 4))
        m_outLower[ch(reg, OutputLower)] = qint16(value);
}

std::optional<quint16> SimRegisters::readRegister(quint16 reg, qint64 nowMs)
{
    advanceTo(nowMs);
    return read(reg, m_lastNow);
}

SimRegisters::Write SimRegisters::writeRegisters(quint16 first, const QVector<quint16> &values, qint64 nowMs)
{
    advanceTo(nowMs);
    nowMs = m_lastNow;
    // A block may end at 0xFFFF but must not run past it.
    if (values.isEmpty() || int(first) + values.size() > 0x10000)
        return Write::BadAddress;
    // All or nothing: check every register before changing any.
    Write worst = Write::Ok;
    bool clock = false;
    for (int i = 0; i < values.size(); ++i) {
        const quint16 reg = quint16(first + i);
        const Write w = check(reg, values[i]);
        // A wrong address ends the check at once, while a wrong value is only noted, so a wrong
        // address further on in the block still decides the answer.
        if (w == Write::BadAddress)
            return w;
        if (w == Write::BadValue)
            worst = w;
        clock = clock || inRange(reg, regs::Clock, 7);
    }
    if (worst != Write::Ok)
        return worst;

    // Fields that are valid one by one can still make no date, so the new time is put together
    // before anything is applied. With the clock on 31 January, writing month 2 alone gives 31
    // February: BadValue, and nothing changes.
    QDateTime newClock;
    if (clock) {
        // Fields not written keep their running value; the weekday follows from the date.
        int f[7];
        for (int i = 0; i < 7; ++i)
            f[i] = bcdValue(*read(quint16(regs::Clock + i), nowMs));
        for (int i = 0; i < values.size(); ++i) {
            const int reg = first + i;
            if (inRange(quint16(reg), regs::Clock, 7))
                f[reg - regs::Clock] = bcdValue(values[i] & 0xFF);
        }
        newClock = fromFields(f[0], f[1], f[2], f[3], f[4], f[6]);
        if (!newClock.isValid())
            return Write::BadValue;
    }
    for (int i = 0; i < values.size(); ++i)
        apply(quint16(first + i), values[i], nowMs);
    // Comes last, so that a session started by the same block is restarted on the new time.
    if (clock)
        setClock(newClock, nowMs);
    return Write::Ok;
}

QByteArray SimRegisters::exception(quint8 station, quint8 function, quint8 code)
{
    QByteArray r;
    r.append(char(station));
    r.append(char(function | 0x80));
    r.append(char(code));
    return kvt::WithCRC(r);
}

// Gives the whole reply with CRC, or nothing when the module stays silent: a damaged frame, a
// restart in progress, another station's request, or a broadcast write.
std::optional<QByteArray> SimRegisters::handle(const QByteArray &f, qint64 nowMs)
{
    advanceTo(nowMs);
    nowMs = m_lastNow;
    // 4 bytes are the least that hold station, function and CRC, so the accesses to f[0] and f[1]
    // below are within the frame.
    if (f.size() < 4 || !kvt::CheckCRC(f, int(f.size())))
        return std::nullopt;
    if (m_restartUntil)
        return std::nullopt; // restarting: deaf
    const quint8 station = quint8(f[0]);
    const bool broadcast = station == 0;
    if (!broadcast && station != activeStation())
        return std::nullopt;
    const quint8 fn = quint8(f[1]);
    const quint8 me = activeStation();
    const auto u8 = [&f](int i) { return quint8(f[i]); };
    const auto u16 = [&u8](int i) { return quint16((u8(i) << 8) | u8(i + 1)); };
    const auto writeReply = [&](quint8 code) -> std::optional<QByteArray> {
        if (broadcast)
            return std::nullopt; // broadcast writes are never answered
        return exception(me, fn, code);
    };

    switch (fn) {
    // A read sent to station 0 is answered, unlike a write, and the reply carries the module's own
    // address.
    case 0x03: {
        if (f.size() != 8)
            return exception(me, fn, 3);
        const quint16 first = u16(2), count = u16(4);
        // 125 registers make 250 data bytes, which fit the one-byte count in the reply.
        if (count == 0 || count > 125)
            return exception(me, fn, 3);
        if (int(first) + count > 0x10000)
            return exception(me, fn, 2);
        QByteArray r;
        r.append(char(me));
        r.append(char(fn));
        r.append(char(count * 2));
        for (int i = 0; i < count; ++i) {
            // A single unmapped register fails the whole request; the bytes gathered so far are
            // thrown away.
            const auto v = read(quint16(first + i), nowMs);
            if (!v)
                return exception(me, fn, 2);
            r.append(char(*v >> 8));
            r.append(char(*v & 0xFF));
        }
        return kvt::WithCRC(r);
    }
    case 0x06: {
        if (f.size() != 8)
            return writeReply(3);
        const Write w = writeRegisters(u16(2), {u16(4)}, nowMs);
        if (w != Write::Ok)
            return writeReply(w == Write::BadAddress ? 2 : 3);
        if (broadcast)
            return std::nullopt;
        // The confirmation repeats the first six bytes of the request. After a write to
        // StationAddress it still has the old address, as the new one waits for a restart.
        QByteArray r = f.left(6);
        r[0] = char(me);
        return kvt::WithCRC(r);
    }
    case 0x10: {
        // 9 bytes are the fixed part with CRC, so the byte count at index 6 is there to read.
        if (f.size() < 9)
            return writeReply(3);
        const quint16 first = u16(2), count = u16(4);
        const int bytes = u8(6);
        // Count, byte count and frame length must agree: 2 registers need 4 data bytes and a frame
        // of 13.
        if (count == 0 || count > 123 || bytes != count * 2 || f.size() != 9 + bytes)
            return writeReply(3);
        QVector<quint16> values;
        values.reserve(count);
        for (int i = 0; i < count; ++i)
            values.append(u16(7 + 2 * i));
        const Write w = writeRegisters(first, values, nowMs);
        if (w != Write::Ok)
            return writeReply(w == Write::BadAddress ? 2 : 3);
        if (broadcast)
            return std::nullopt;
        QByteArray r = f.left(6);
        r[0] = char(me);
        return kvt::WithCRC(r);
    }
    default: return writeReply(1);
    }
}

// ---- framing ----

QList<QByteArray> SimFramer::feed(const QByteArray &bytes)
{
    QList<QByteArray> out;
    m_buf.append(bytes);
    for (;;) {
        const int len = kvt::RequestFrameLength(m_buf, 0);
        // Stops at the first bytes that are not a whole, intact request and keeps them, be they
        // the start of a request or junk. Nothing behind junk is found here; flush() does that
        // after a silence.
        if (len <= 0 || m_buf.size() < len || !kvt::CheckCRC(m_buf, len))
            break;
        out.append(m_buf.left(len));
        m_buf.remove(0, len);
    }
    if (m_buf.size() > kMaxFrame)
        m_buf.clear(); // no request is this long: junk
    return out;
}

std::optional<QByteArray> SimFramer::flush(QByteArray *dropped)
{
    QByteArray buf;
    // Empties the member first, so the next burst starts afresh whichever way this returns.
    buf.swap(m_buf);
    if (dropped)
        dropped->clear();
    // The CRC alone decides here, without a rule for the length, so a function unknown to handle()
    // can still reach it and get exception 1.
    if (buf.size() >= 4 && kvt::CheckCRC(buf, int(buf.size())))
        return buf;
    // Junk before a request: find a request that ends the burst.
    for (int at = 1; at + 4 <= buf.size(); ++at) {
        // The request has to end exactly where the burst ends: with 2 junk bytes before 8 good
        // ones, position 2 fits as 2 + 8 = 10, and the 2 bytes are reported as dropped.
        const int len = kvt::RequestFrameLength(buf, at);
        if (len > 0 && at + len == buf.size() && kvt::CheckCRC(buf.mid(at), len)) {
            if (dropped)
                *dropped = buf.left(at);
            return buf.mid(at);
        }
    }
    if (dropped)
        *dropped = buf;
    return std::nullopt;
}

} // namespace kvtsim
