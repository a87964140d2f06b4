// The simulated module's request side: its framer over an arbitrary byte stream and its
// register handler over arbitrary frames, with time passing between them.
#include "fuzzformat.h"
#include "simregisters.h"

#include "protocol/codec.h"

#include <cstdio>
#include <cstdlib>

using namespace kvt;

namespace {
[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "fuzz_simrequest: %s\n", what);
    std::abort();
}

// No reply at all is a permitted outcome. A reply has 5 bytes at least, the size of an exception,
// and 256 at most, the limit of a Modbus serial frame.
void checkReply(const std::optional<QByteArray> &reply)
{
    if (!reply)
        return;
    if (reply->size() < 5 || reply->size() > 256)
        fail("a reply of impossible length");
    if (!CheckCRC(*reply, int(reply->size())))
        fail("a reply without its CRC");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const std::uint8_t flags = data[0];
    kvtsim::SimRegisters regs;
    // Time here is a plain number of milliseconds handed to the module, so hours can pass without
    // waiting and an input gives the same result on each run.
    qint64 now = 0;
    QByteArray stream;
    QList<int> gaps;
    size_t at = 1;
    // A record needs its gap and length bytes; a single byte left over is ignored.
    while (at + 2 <= size) {
        const int gap = data[at];
        // A length beyond the input is cut to what is left, so the last record may be shorter than
        // it says.
        const size_t len = std::min<size_t>(data[at + 1], size - at - 2);
        QByteArray frame(reinterpret_cast<const char *>(data + at + 2), int(len));
        at += 2 + len;
        if ((flags & 1) && frame.size() >= 3)
            frame = WithCRC(frame.left(frame.size() - 2));
        now += gap * 10;
        checkReply(regs.handle(frame, now));
        // The frame is added after any CRC repair, so the framer later sees the same bytes the
        // handler was given.
        stream += frame;
        gaps << gap;
    }
    // One long step with no request in between, to run whatever the module does as time passes.
    regs.advanceTo(now + 3600 * 1000);

    if (flags & 2) {
        kvtsim::SimFramer framer;
        int piece = 0, pos = 0;
        while (pos < stream.size()) {
            // The gaps serve a second time as piece sizes, used in turn and starting over at the
            // end. A gap of 25 gives 25 % 17 + 1 = 9 bytes; the + 1 keeps each piece non-empty, so
            // the loop moves on.
            const int n = gaps.isEmpty() ? 1 : gaps[piece++ % gaps.size()] % 17 + 1;
            for (const QByteArray &frame : framer.feed(stream.mid(pos, n))) {
                if (frame.size() > kvtsim::SimFramer::kMaxFrame || !CheckCRC(frame, int(frame.size())))
                    fail("the framer passed on a frame that is too long or fails its CRC");
                now += 5;
                checkReply(regs.handle(frame, now));
            }
            pos += n;
        }
        QByteArray dropped;
        // The stream can end with bytes still held; a flush must give them up, as a frame with a
        // good CRC or not at all.
        if (const auto last = framer.flush(&dropped)) {
            if (!CheckCRC(*last, int(last->size())))
                fail("the framer flushed a frame that fails its CRC");
            checkReply(regs.handle(*last, now + 5));
        }
        if (framer.hasPending())
            fail("bytes left in the framer after a flush");
    }
    return 0;
}
