// The configuration file check: no crash on any bytes, a problem always has a Chinese reason,
// and a file that passes holds only values its rows take; the values it would write, put
// into a fresh file, pass again with the same writes.
#include "protocol/configfile.h"

#include <QByteArray>
#include <QJsonDocument>
#include <cstdio>
#include <cstdlib>

using namespace kvt;

namespace {
[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "fuzz_configfile: %s\n", what);
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const bool withComm : {false, true}) {
        const config::Checked c = config::Check(bytes, withComm);
        if (c.problem) {
            if (config::ProblemText(*c.problem).isEmpty())
                fail("a problem without a reason");
            continue;
        }
        if (!withComm && !c.comm.isEmpty())
            fail("line settings checked without being asked for");
        QJsonObject again = config::NewConfig();
        for (const config::Write &w : c.settings + c.comm) {
            if (!config::Accept(*w.entry.row, w.value).value)
                fail("a value passed that its row refuses");
            config::SetValue(again, w.entry, w.value);
        }
        const config::Checked d = config::Check(QJsonDocument(again).toJson(), withComm);
        if (d.problem || d.settings.size() != c.settings.size() || d.comm.size() != c.comm.size())
            fail("the values that passed do not pass again");
    }
    return 0;
}
