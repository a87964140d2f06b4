// Network port addresses: any text is an address or refused with a reason naming it; an
// address written back reads the same, and carries no character that would split a port list.
#include "protocol/netaddress.h"

#include <cstdio>
#include <cstdlib>

using namespace kvt;

namespace {
[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "fuzz_netaddress: %s\n", what);
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    QString error;
    for (const QString &t : {text, QStringLiteral("rtu+tcp://") + text, QStringLiteral("modbus+tcp://") + text}) {
        error.clear();
        const auto a = ParseNetAddress(t, &error);
        if (!a) {
            if (error.isEmpty())
                fail("a refusal without a reason");
            continue;
        }
        if (!HasNetScheme(t))
            fail("an address without its scheme");
        if (a->port == 0 || a->host.isEmpty())
            fail("an address without a host or port");
        const QString url = a->url();
        if (url.contains(QLatin1Char(',')) || url.contains(QLatin1Char('=')) || url.contains(QLatin1Char(' ')))
            fail("an address that would split a port list");
        const auto back = ParseNetAddress(url, &error);
        if (!back || !(*back == *a))
            fail("an address that reads otherwise written back");
    }
    error.clear();
    if (const auto hp = ParseHostPort(text, true, &error)) {
        if (hp->host.isEmpty())
            fail("HOST:PORT without a host");
    } else if (error.isEmpty()) {
        fail("HOST:PORT refused without a reason");
    }
    return 0;
}
