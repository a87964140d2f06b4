// The typed-number parser and every box conversion built on it: no crash, nothing outside the
// range asked for, and shown numbers that read back as the same value.
#include "protocol/analogoutputs_core.h"
#include "protocol/commsettings_core.h"
#include "protocol/inputchannels_core.h"
#include "protocol/loggingclock_core.h"
#include "protocol/convert.h"
#include "protocol/requests.h"

#include <QString>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace kvt;

namespace {
// Ends the process, so the checks after a failed one never run on values already known to be
// wrong.
[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "fuzz_numbers: %s\n", what);
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    if (size < 8)
        return 0;
    // Eight bytes of bounds, then the text.
    std::int32_t a = 0, b = 0;
    // The bytes are copied because data has no promised alignment for a 32-bit read.
    std::memcpy(&a, data, 4);
    std::memcpy(&b, data + 4, 4);
    // The two bounds come in either order; sorting them keeps lo <= hi, so no input asks for an
    // inverted range.
    const std::int64_t lo = std::min(a, b), hi = std::max(a, b);
    const QString t = QString::fromUtf8(reinterpret_cast<const char *>(data + 8), int(size - 8));

    const auto v = ParseDecimal(t);
    if (v && !std::isfinite(*v))
        fail("a number that is not finite");
    const auto r = ParseRounded(t, lo, hi);
    if (r) {
        if (*r < lo || *r > hi)
            fail("a rounded value outside its bounds");
        // With the default rounding mode nearbyint sends ties to the even neighbour: 12.5 must
        // give 12 and 13.5 must give 14. A rounded value also requires that the plain parser took
        // the same text.
        if (!v || double(*r) != std::nearbyint(*v))
            fail("rounding gave another whole number than the typed one");
    }
    if (v) {
        // The comparison is exact, with no tolerance. Texts over 64 characters are not read back.
        const QString shown = DecimalText(*v);
        if (shown.size() <= 64) {
            const auto again = ParseDecimal(shown);
            if (!again || *again != *v)
                fail("a shown number does not read back as itself");
        }
    }

    // The conversions of the number boxes.
    if (rows::NumberValue(comm::StationAddress, t) && !ParseRounded(t, 0, 65535))
        fail("a station address accepted outside 0..65535");
    (void)rows::NumberValue(input::FullScaleOffset, t);
    // The register word is read as signed before the remainder is taken. 0xFC18 is -1000 and
    // passes, while the same word as unsigned 64536 would leave 6.
    if (const auto x = rows::NumberValue(input::UpperLimit, t); x && std::int16_t(*x) % 10 != 0)
        fail("a limit that is not a whole number of tenths");
    (void)rows::NumberValue(output::UpperLimit, t);
    (void)rows::NumberValue(output::Value, t, rows::Mode::Counts);
    if (const auto x = rows::NumberValue(output::Value, t, rows::Mode::Electrical); x && !v)
        fail("an electrical value accepted from text that is no number");
    (void)rows::NumberValue(logging::Interval, t);
    (void)StationFromText(t);

    // The lookup boxes read hex, never refusing.
    logging::LookupTexts boxes;
    // A text such as 24/3/6/9/5/7 fills all six boxes. Missing parts leave their boxes empty and
    // parts after the sixth are ignored, yet six bytes must come out each time.
    const QStringList parts = t.split(QLatin1Char('/'));
    for (int i = 0; i < 6; ++i)
        boxes[size_t(i)] = i < parts.size() ? parts[i] : QString();
    if (logging::LookupData(boxes).size() != 6)
        fail("the lookup time is not six bytes");
    (void)logging::LookupWriteRequest(1, boxes);
    return 0;
}
