// Traffic in words: any request and reply, well formed or not, give a line or none, never a
// crash; a line is never empty and says the same exchange in both languages or in neither.
#include "protocol/codec.h"
#include "protocol/trafficdecode.h"

#include <cstdio>
#include <cstdlib>

using namespace kvt;

namespace {
[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "fuzz_decode: %s\n", what);
    std::abort();
}
} // namespace

// [request length n][request: n bytes][flags][reply ...]; flags bit 0: the CRCs are put right.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const size_t n = data[0];
    if (size < 2 + n)
        return 0;
    QByteArray request(reinterpret_cast<const char *>(data + 1), int(n));
    const std::uint8_t flags = data[1 + n];
    QByteArray reply(reinterpret_cast<const char *>(data + 2 + n), int(size - 2 - n));
    if ((flags & 1) && request.size() >= 2 && reply.size() >= 2) {
        request = WithCRC(request.chopped(2));
        reply = WithCRC(reply.chopped(2));
    }
    const Request asked = Request::FromBytes(request);
    const auto window = traffic::DecodeExchange(asked, reply, traffic::Words::Window);
    const auto line = traffic::DecodeExchange(asked, reply, traffic::Words::CommandLine);
    if (window.has_value() != line.has_value())
        fail("one language decodes what the other does not");
    if (window && (window->isEmpty() || line->isEmpty()))
        fail("an empty decoded line");
    return 0;
}
