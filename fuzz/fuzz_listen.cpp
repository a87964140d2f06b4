// The listening framer: any bytes, fed in any pieces, come out once each and in order, as
// frames or noise; a request left waiting at the end is said to have no reply.
#include "protocol/listenframer.h"

#include <cstdio>
#include <cstdlib>

using namespace kvt;

namespace {
[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "fuzz_listen: %s\n", what);
    std::abort();
}
} // namespace

// [piece length][bytes ...]
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const int piece = 1 + data[0] % 64;
    const QByteArray line(reinterpret_cast<const char *>(data + 1), int(size - 1));
    listen::Framer framer;
    QList<listen::Heard> heard;
    for (int at = 0; at < line.size(); at += piece)
        heard += framer.feed(line.mid(at, piece));
    heard += framer.finish();
    QByteArray again;
    for (const listen::Heard &h : heard) {
        if (h.kind == listen::Heard::NoReply)
            continue;
        if (h.bytes.isEmpty())
            fail("an empty frame or noise");
        if (h.kind == listen::Heard::ReplyFrame && !h.request)
            fail("a reply without its request");
        again += h.bytes;
    }
    if (again != line)
        fail("the bytes heard are not the bytes on the line");
    return 0;
}
