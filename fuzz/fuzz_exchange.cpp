// One exchange: for any request bytes and any bytes received, the matcher's answer is one the
// bytes bear out, the request gives its bytes back as it got them, and the command line's
// reading of the answer agrees with it.
#include "replycheck.h"

#include "protocol/codec.h"
#include "protocol/exchange.h"

#include <cstdio>
#include <cstdlib>

using namespace kvt;
using kvt::cli::ReplyCheck;

namespace {
// Aborting is what makes libFuzzer record the input as a crash, so a broken rule is kept the same
// way as a real fault.
[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "fuzz_exchange: %s\n", what);
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    // The length is folded into 0..63 and cut so that the flags byte still exists. With 10 bytes
    // and a first byte of 70, the request takes 70 % 64 = 6 bytes, the flags are data[7] and the
    // last 2 bytes are the received ones.
    const size_t reqLen = std::min<size_t>(data[0] % 64, size - 2);
    QByteArray bytes(reinterpret_cast<const char *>(data + 1), int(reqLen));
    const std::uint8_t flags = data[1 + reqLen];
    QByteArray received(reinterpret_cast<const char *>(data + 2 + reqLen), int(size - 2 - reqLen));
    if (flags & 2)
        bytes = WithCRC(bytes);
    // Three bytes are needed so that at least one is left to compute a CRC over; shorter input
    // goes on unrepaired.
    if ((flags & 1) && received.size() >= 3)
        received = WithCRC(received.left(received.size() - 2));

    const Request request = Request::FromBytes(bytes);
    if (request.bytes() != bytes)
        fail("a request made from bytes does not give them back");
    // Its fields make the same request again.
    if (request.hasFields() && request.function == 0x03
        && Request::Read(request.station, request.reg, request.count).bytes() != bytes.left(6))
        fail("a read's fields make another read");
    // The CRC is no part of the fields, so just the first 6 bytes are compared. The value is put
    // together high byte first, 0x0F and 0xA0 giving 0x0FA0 = 4000; without the quint8 casts a
    // byte of 0x80 or more could sign-extend and spoil the high half.
    if (request.hasFields() && request.function == 0x06
        && Request::WriteSingle(request.station, request.reg,
                                std::uint16_t(quint8(request.data[0]) << 8 | quint8(request.data[1])))
                .bytes()
            != bytes.left(6))
        fail("a write's fields make another write");

    // Zero is allowed here, and the length check on a valid reply further down applies to a
    // positive length alone.
    const int expected = ExpectedReplyLength(request);
    if (expected < 0)
        fail("a negative reply length");
    const int framed = RequestFrameLength(bytes);
    if (framed < -1)
        fail("a request frame length below -1");

    const ReplyMatch m = MatchReply(request, received);
    if (m.expected != expected)
        fail("the match names another reply length");
    // This has to hold before the switch, which uses skipped as an offset into the received bytes.
    if (m.skipped < 0 || m.skipped > received.size())
        fail("skipped more bytes than were received");
    switch (m.answer) {
    case ReplyMatch::Valid:
    case ReplyMatch::Exception:
        if (!CheckCRC(m.frame, int(m.frame.size())))
            fail("an accepted reply fails its CRC");
        if (received.mid(m.skipped, m.frame.size()) != m.frame)
            fail("the reply is not where it is said to be in the bytes received");
        // The top bit of the function byte marks a Modbus exception: 0x83 must be answered as
        // Exception, 0x03 as Valid.
        if ((m.answer == ReplyMatch::Exception) != ((quint8(m.frame.at(1)) & 0x80) != 0))
            fail("an exception answer and the exception bit disagree");
        // Station 0 is the Modbus broadcast address, so a request to it names no station that a
        // reply could be held to.
        if (request.station != 0 && quint8(m.frame.at(0)) != request.station)
            fail("a reply from another station accepted");
        // Masking with 0x7F drops the exception bit, so 0x83 still counts as an answer to function
        // 0x03.
        if ((quint8(m.frame.at(1)) & 0x7F) != request.function)
            fail("a reply to another function accepted");
        // Exception replies are left out, since their length does not follow from what was asked
        // for.
        if (m.answer == ReplyMatch::Valid && expected > 0 && m.frame.size() != expected)
            fail("a reply of another length accepted");
        break;
    case ReplyMatch::Mismatch:
        if (m.field == ReplyMatch::NoField)
            fail("a mismatch without its field");
        break;
    case ReplyMatch::Incomplete:
        // An exception reply on a serial line is 5 bytes: station, function, code and two of CRC.
        // It is the upper limit whenever the expected length is smaller, zero included.
        if (m.missing < 0 || m.missing > std::max(expected, 5))
            fail("more bytes missing than the reply has");
        break;
    case ReplyMatch::BadCrc: break;
    }

    // Both Valid and Unframed count as a reply taken, and an exception reply counts as taken on
    // the matcher's side, so the two are compared by whether they took a frame and by which frame
    // it was.
    const ReplyCheck c = cli::CheckReply(request, received);
    const bool took = c.status == ReplyCheck::Valid || c.status == ReplyCheck::Unframed;
    if (took != (m.answer == ReplyMatch::Valid || m.answer == ReplyMatch::Exception) || (took && c.frame != m.frame))
        fail("the command line takes another reply than the matcher");
    if (c.exception && !cli::ExceptionName(c.exceptionCode))
        fail("an exception code without words");
    return 0;
}
