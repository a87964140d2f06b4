// The trend file's reader: no crash on any text, and every sample it takes writes back as a line
// that reads as the same sample.
#include "window/trend/trendrecord.h"

#include <QByteArray>
#include <cstdio>
#include <cstdlib>

using namespace kvt::trend;

namespace {
[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "fuzz_trendcsv: %s\n", what);
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::vector<Sample> samples = ParseCsv(text);
    if (qsizetype(samples.size()) > text.count('\n'))
        fail("more samples than complete lines");
    for (const Sample &s : samples) {
        const std::vector<Sample> again = ParseCsv(CsvLine(s));
        if (again.size() != 1)
            fail("a sample's own line does not read back");
        const Sample &b = again.front();
        if (b.ms != s.ms || b.missing != s.missing || b.decimals != s.decimals)
            fail("a sample read back with another time, fault or decimals");
        for (int c = 0; c < kChannels; ++c)
            if (s.has(c) && b.raw[size_t(c)] != s.raw[size_t(c)])
                fail("a value read back changed");
    }
    return 0;
}
