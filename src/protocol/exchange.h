// One exchange with the module: the request as values, and the one decision of whether bytes
// received answer it. The window, the command line and the simulated module all go by these.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace kvt {

struct Request
{
    std::uint8_t station = 0;
    std::uint8_t function = 0;
    std::uint16_t reg = 0;   // first register (03, 06, 10)
    std::uint16_t count = 0; // registers read (03) or written (10); 1 for 06
    QByteArray data;         // the bytes written: 06 the value, 10 two a register

    static Request Read(std::uint8_t station, std::uint16_t reg, std::uint16_t count);
    static Request WriteSingle(std::uint8_t station, std::uint16_t reg, std::uint16_t value);
    static Request WriteMultiple(std::uint8_t station, std::uint16_t reg, const QByteArray &data);
    // A request as typed (raw bytes, with or without a CRC): the fields of its function are read
    // from it where its bytes hold them, and bytes() gives it back unchanged.
    static Request FromBytes(const QByteArray &bytes);

    // The function's fields are all there (always so for the makers above).
    bool hasFields() const { return m_fields; }
    QByteArray bytes() const; // without the CRC
    QByteArray frame() const; // with the CRC
    QString text() const;     // hex text of bytes(), as the monitor shows it

private:
    bool m_fields = true;
    bool m_asGiven = false; // FromBytes: m_raw is the request
    QByteArray m_raw;
};

// Length of a request's reply, CRC included: 03 -> 5 + 2 x count, 06 and 10 -> 8; 0 when the
// function has no fixed reply length.
int ExpectedReplyLength(const Request &request);

// Length of the request frame that starts at `at` in bytes received from a master, CRC
// included: -1 while too few bytes are there to tell, 0 for a function without a known layout.
int RequestFrameLength(const QByteArray &bytes, int at = 0);

struct ReplyMatch
{
    enum Answer {
        Valid,      // `frame` answers the request, CRC good
        Exception,  // `frame` is the request's exception reply (exceptionCode)
        BadCrc,     // a frame of the reply's length is there, but its CRC is wrong
        Mismatch,   // a frame with a good CRC that does not answer the request (field)
        Incomplete, // too few bytes yet (missing)
    };
    enum Field { NoField, Station, Function, ByteCount, Echo, Length };
    Answer answer = Incomplete;
    Field field = NoField;          // Mismatch: the first field that differs
    int expected = 0;               // ExpectedReplyLength of the request
    int missing = 0;                // Incomplete: bytes still expected; 0 when the length is not known
    QByteArray frame;               // Valid, Exception: the reply, CRC included
    int skipped = 0;                // Valid, Exception: bytes before the reply (line noise)
    std::uint8_t exceptionCode = 0; // Exception
};

// Looks for the reply to `request` in `received`. A reply may follow noise: the first start
// position that holds a complete, CRC-valid, matching frame wins. A request to station 0 takes
// a reply from any station. For a function without a fixed reply length, all that was received
// is the frame (the caller asks once the line is quiet).
ReplyMatch MatchReply(const Request &request, const QByteArray &received);

} // namespace kvt
