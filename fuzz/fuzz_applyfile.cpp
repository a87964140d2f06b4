// The duplicate-key finder apply runs over its file: no crash on any bytes, and a duplicate it
// names lies inside the text, its second line after its first.
#include "configfile.h"

#include <QByteArray>
#include <QJsonDocument>
#include <cstdio>
#include <cstdlib>

namespace {
[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "fuzz_applyfile: %s\n", what);
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), int(size));
    const auto dup = kvt::cli::FindDuplicateKey(text);
    if (!dup)
        return 0;
    const int lines = int(text.count('\n')) + 1;
    if (dup->firstLine < 1 || dup->line < dup->firstLine || dup->line > lines)
        fail("a duplicate named outside the text");
    // Valid JSON with a duplicate: the parser kept one value where the text has two.
    QJsonParseError e{};
    QJsonDocument::fromJson(text, &e);
    (void)e;
    return 0;
}
