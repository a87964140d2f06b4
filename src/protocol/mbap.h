// Modbus TCP framing: each frame (ADU) is a 7-byte MBAP header (transaction id, protocol 0,
// length of what follows, unit id) and the PDU, with no CRC. Frames are taken by the header's
// length alone, however the stream splits or merges them.
#pragma once

#include <QByteArray>
#include <QList>
#include <cstdint>
#include <optional>

namespace kvt::mbap {

constexpr int HeaderSize = 7;
constexpr int MaxLength = 254; // unit id and a PDU of at most 253 bytes

struct Adu
{
    std::uint16_t transaction = 0;
    std::uint8_t unit = 0;
    QByteArray pdu;
    QByteArray wire; // the frame as it came
};

// The frame for a PDU.
QByteArray Wrap(std::uint16_t transaction, std::uint8_t unit, const QByteArray &pdu);

// An RTU frame (station, PDU, CRC) as its Modbus TCP frame: the CRC checked and dropped. No
// value for a frame shorter than station, function and CRC, or one whose CRC is wrong.
std::optional<QByteArray> FromRtu(std::uint16_t transaction, const QByteArray &rtuFrame);

// The RTU frame a serial line would carry for it: unit id, PDU and the CRC computed.
QByteArray ToRtu(const Adu &adu);

class Framer
{
public:
    // The whole frames in what has come so far, in order. Bytes that can't be a frame's header
    // (a protocol other than 0, a length outside 2...254) end the framing: they and every byte
    // held with them go to *junk (after the frames before them), and framing starts again with
    // the next bytes.
    QList<Adu> feed(const QByteArray &bytes, QByteArray *junk = nullptr);
    bool hasPending() const { return !m_buf.isEmpty(); }
    QByteArray pending() const { return m_buf; }
    void clear() { m_buf.clear(); }

private:
    QByteArray m_buf;
};

} // namespace kvt::mbap
