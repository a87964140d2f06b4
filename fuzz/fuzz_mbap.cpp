// Modbus TCP framing: any bytes, fed in any pieces, come out once each and in order, as whole
// frames, junk or bytes still held; each frame is its header's length and frames again alone.
#include "protocol/mbap.h"

#include <cstdio>
#include <cstdlib>

using namespace kvt;

namespace {
[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "fuzz_mbap: %s\n", what);
    std::abort();
}
} // namespace

// [piece length][bytes ...]
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const int piece = 1 + data[0] % 64;
    const QByteArray stream(reinterpret_cast<const char *>(data + 1), int(size - 1));
    mbap::Framer framer;
    QByteArray again;
    for (int at = 0; at < stream.size(); at += piece) {
        QByteArray junk;
        // Junk ends a feed's framing: it comes after the frames before it.
        for (const mbap::Adu &a : framer.feed(stream.mid(at, piece), &junk)) {
            if (a.wire.size() < mbap::HeaderSize + 1 || a.wire.size() > 6 + mbap::MaxLength)
                fail("a frame of impossible length");
            if (a.wire != mbap::Wrap(a.transaction, a.unit, a.pdu))
                fail("a frame that is not its own header and PDU");
            mbap::Framer alone;
            const auto re = alone.feed(a.wire);
            if (re.size() != 1 || re.first().wire != a.wire || alone.hasPending())
                fail("a frame that does not frame again alone");
            again += a.wire;
        }
        again += junk;
    }
    again += framer.pending();
    if (again != stream)
        fail("the bytes framed are not the bytes that came");
    return 0;
}
