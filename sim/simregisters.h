// Register model and request handler of the simulated KVT-4410. No I/O: time comes in as a
// monotonic millisecond count, so tests and fuzzers can drive it directly.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QVector>
#include <array>
#include <cstdint>
#include <optional>

#include "protocol/analogoutputs_core.h"
#include "protocol/commsettings_core.h"
#include "protocol/inputchannels_core.h"
#include "protocol/loggingclock_core.h"
#include "protocol/module.h"

namespace kvtsim {

// The register map: the requests' own registers and those of the tool's rows; + channel or
// output where the row has them.
namespace regs {
using kvt::reg::Ad16, kvt::reg::Ad32, kvt::reg::LoggingSwitch, kvt::reg::LookupTime, kvt::reg::Restart,
    kvt::reg::Temp16, kvt::reg::Temp32;
constexpr quint16 StationAddress = kvt::comm::StationAddress.reg;
constexpr quint16 BaudCode = kvt::comm::BaudCode.reg;
constexpr quint16 HardwareId = kvt::comm::HardwareId.reg;
constexpr quint16 StopBitCode = kvt::comm::StopBits.reg;
constexpr quint16 ParityCode = kvt::comm::Parity.reg;
constexpr quint16 UpperLimit = kvt::input::UpperLimit.reg; // + channel
constexpr quint16 LowerLimit = kvt::input::LowerLimit.reg;
constexpr quint16 InputType = kvt::input::InputType.reg;
constexpr quint16 UpdateRate = kvt::input::UpdateRate.reg;
constexpr quint16 FullScaleOffset = kvt::input::FullScaleOffset.reg;
constexpr quint16 OutputValue = kvt::output::Value.reg; // + output
constexpr quint16 OutputSource = kvt::output::Source.reg;
constexpr quint16 OutputUpper = kvt::output::UpperLimit.reg;
constexpr quint16 OutputLower = kvt::output::LowerLimit.reg;
constexpr quint16 LoggingInterval = kvt::logging::Interval.reg;
constexpr quint16 RecordPosition = kvt::logging::RecordPosition.reg;
constexpr quint16 Clock = kvt::logging::Clock.reg; // 7 registers: yy mm dd hh mi weekday ss, BCD in the low byte
} // namespace regs

struct SimSettings
{
    quint16 address = 1;    // station address register (the line uses its low byte)
    quint16 baudCode = 5;   // 9600
    quint16 stopCode = 0;   // 0 one, 1 one and a half, 2 two stop bits
    quint16 parityCode = 0; // 0 none, 1 odd, 2 even
    quint16 hardwareId = 0x1234;
};

class SimRegisters
{
public:
    static constexpr quint16 kModel = 4410;
    static constexpr quint16 kFirmware = 0x0103; // major.minor in the two bytes
    static constexpr qint64 kRestartSilenceMs = 1000;
    static constexpr quint16 kNotFound = 0xFFFF;

    enum class Write { Ok, BadAddress, BadValue };

    explicit SimRegisters(const SimSettings &settings = {});

    // One request frame (with CRC) in, the reply frame (with CRC) out; no value means no reply.
    std::optional<QByteArray> handle(const QByteArray &requestFrame, qint64 nowMs);

    // Applies what time brings: end of a restart, logger progress.
    void advanceTo(qint64 nowMs);

    // Register access without framing; no value / BadAddress for registers outside the map.
    std::optional<quint16> readRegister(quint16 reg, qint64 nowMs);
    Write writeRegisters(quint16 first, const QVector<quint16> &values, qint64 nowMs);

    // Settings as stored (what reads report) and as in force on the line.
    SimSettings stored() const { return m_stored; }
    SimSettings active() const { return m_active; }
    quint8 activeStation() const { return quint8(m_active.address & 0xFF); }
    bool isRestarting(qint64 nowMs);

    void setSensorFault(int channel, bool on); // channel 0 = CH1, 1 = CH2
    bool sensorFault(int channel) const;
    void setClock(const QDateTime &dateTime, qint64 nowMs); // seconds resolution
    QDateTime clockAt(qint64 nowMs) const;

    // Live readings of one channel, all four forms computed from one sample.
    struct Live
    {
        qint16 temp16; // tenths
        qint32 temp32; // hundredths
        qint16 ad16;
        qint32 ad32;
    };
    Live live(int channel, qint64 nowMs) const;

    // 0 when the code names no rate.
    static int baudRateForCode(int code);
    static std::optional<quint16> baudCodeForRate(int rate);
    static bool isInputTypeCode(int code);

private:
    struct Segment
    {
        QDateTime startClock;
        qint64 startMs = 0;
        int intervalS = 1;
        int firstIndex = 0;
        int count = 0;
    };

    std::optional<quint16> read(quint16 reg, qint64 nowMs) const;
    Write check(quint16 reg, quint16 value) const;
    void apply(quint16 reg, quint16 value, qint64 nowMs);
    void startSegment(qint64 nowMs);
    void closeSegment(qint64 nowMs);
    quint16 lookupPosition() const;
    quint16 outputCounts(int output, qint64 nowMs) const;
    static QByteArray exception(quint8 station, quint8 function, quint8 code);

    SimSettings m_stored;
    SimSettings m_active;
    std::optional<qint64> m_restartUntil;
    qint64 m_lastNow = 0;

    std::array<quint16, 2> m_inputType{{0, 0}};
    std::array<quint16, 2> m_updateRate{{0, 0}};
    std::array<qint16, 2> m_fullScaleOffset{{0, 0}};
    std::array<qint16, 2> m_upperLimit{{1000, 1000}};
    std::array<qint16, 2> m_lowerLimit{{0, 0}};
    std::array<bool, 2> m_sensorFault{{false, false}};

    std::array<quint16, 4> m_outValue{{0, 0, 0, 0}};
    std::array<quint16, 4> m_outSource{{0, 0, 0, 0}};
    std::array<qint16, 4> m_outUpper{{1000, 1000, 1000, 1000}};
    std::array<qint16, 4> m_outLower{{0, 0, 0, 0}};

    bool m_logging = false;
    quint16 m_interval = 60;
    int m_recordPos = 0;
    QList<Segment> m_segments; // the last one is open while logging
    std::array<quint16, 3> m_lookup{{0, 0, 0}};

    QDateTime m_clockBase;
    qint64 m_clockBaseMs = 0;
};

// Splits the byte stream from the master into request frames.
class SimFramer
{
public:
    static constexpr int kMaxFrame = 256;

    // Frames that are complete by their length and carry a valid CRC.
    QList<QByteArray> feed(const QByteArray &bytes);
    // The line fell silent: the pending bytes as a frame if they hold one; the rest is dropped.
    std::optional<QByteArray> flush(QByteArray *dropped = nullptr);
    bool hasPending() const { return !m_buf.isEmpty(); }

private:
    QByteArray m_buf;
};

} // namespace kvtsim
