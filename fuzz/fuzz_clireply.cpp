// The command-line tool's reply recognition: for any request and any bytes received, a reply it
// accepts is a CRC-checked frame found in what was received.
#include "replycheck.h"

#include "protocol/codec.h"

#include <cstdio>
#include <cstdlib>

using namespace kvt;
using kvt::cli::ReplyCheck;

namespace {
[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "fuzz_clireply: %s\n", what);
    std::abort();
}
} // namespace

// The first byte gives the request's length, then come the request, a byte of flags and the bytes
// received. With 12 bytes and a first byte of 70, the request is 70 % 64 = 6 bytes long and 4
// bytes are left as received.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    // The length and flags bytes must be there, or size - 2 below would wrap around.
    if (size < 2)
        return 0;
    const size_t reqLen = std::min<size_t>(data[0] % 64, size - 2);
    QByteArray request(reinterpret_cast<const char *>(data + 1), int(reqLen));
    const std::uint8_t flags = data[1 + reqLen];
    QByteArray received(reinterpret_cast<const char *>(data + 2 + reqLen), int(size - 2 - reqLen));
    // Requests are tried with and without a CRC, as CheckReply takes both.
    if (flags & 2)
        request = WithCRC(request);
    // Puts a correct CRC over the last two bytes, since random bytes would seldom reach the
    // accepting paths. At least one byte must remain to be summed.
    if ((flags & 1) && received.size() >= 3)
        received = WithCRC(received.left(received.size() - 2));

    const int expected = cli::ExpectedReplyLength(request);
    if (expected < 0)
        fail("a negative reply length");
    const ReplyCheck c = cli::CheckReply(request, received);
    if (c.skipped < 0 || c.skipped > received.size())
        fail("skipped more bytes than were received");
    if (c.status == ReplyCheck::Valid || c.status == ReplyCheck::Unframed) {
        if (!CheckCRC(c.frame, int(c.frame.size())))
            fail("an accepted reply fails its CRC");
        if (received.mid(c.skipped, c.frame.size()) != c.frame)
            fail("the reply is not where it is said to be in the bytes received");
        if (c.exception && !(quint8(c.frame.at(1)) & 0x80))
            fail("an exception reply without the exception bit");
    }
    if (c.exception && !cli::ExceptionName(c.exceptionCode))
        fail("an exception code without words");
    return 0;
}
