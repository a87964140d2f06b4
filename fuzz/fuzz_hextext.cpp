// The hex-text parser: whatever it accepts must come back unchanged through the written form,
// and a framed command must carry a CRC that checks.
#include "protocol/codec.h"
#include "protocol/convert.h"

#include <QString>
#include <cstdio>
#include <cstdlib>

using namespace kvt;

namespace {
[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "fuzz_hextext: %s\n", what);
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // First byte: bit 0 reads the rest as Latin-1 instead of UTF-8; bit 1 uses "," as delimiter.
    const char *text = reinterpret_cast<const char *>(data + 1);
    const int n = int(size - 1);
    const QString s = (data[0] & 1) ? QString::fromLatin1(text, n) : QString::fromUtf8(text, n);
    const QString delimiter = (data[0] & 2) ? QStringLiteral(",") : QStringLiteral(" ");

    const auto bytes = GetByteArrForHexString(s, delimiter);
    if (bytes) {
        if (bytes->isEmpty())
            fail("accepted text without a token");
        const auto back = GetByteArrForHexString(GetHEXString(*bytes));
        if (!back || *back != *bytes)
            fail("the written form does not read back as the same bytes");
    }
    if (delimiter == QLatin1String(" ")) {
        const auto framed = FrameFromHexText(s);
        if (bool(framed) != bool(bytes))
            fail("framing accepts other text than the parser");
        if (framed && (framed->left(framed->size() - 2) != *bytes || !CheckCRC(*framed, int(framed->size()))))
            fail("a framed command does not end with its CRC");
    }
    if (const auto list = initArr_Long(s)) {
        if (list->isEmpty())
            fail("a number list without numbers");
    }
    (void)HexPrefixByte(s);
    return 0;
}
