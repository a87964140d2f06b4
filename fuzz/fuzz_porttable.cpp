// The port table's strict reader of KVT4410_PORTS: no crash, and every entry is either in the
// table or named in an error, never both, never silently dropped.
#include "protocol/netaddress.h"
#include "serial/porttable.h"

#include <QSet>
#include <QString>
#include <cstdio>
#include <cstdlib>

using namespace kvt;

namespace {
// Each rule below ends here when broken, with its own words on stderr to tell the crashes apart.
[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "fuzz_porttable: %s\n", what);
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    // No port is opened: the table is built from the text alone, as if it were the variable's
    // value.
    const PortTable t = PortTable::fromList(text);
    QSet<QString> devices;
    for (auto it = t.entries().cbegin(); it != t.entries().cend(); ++it) {
        if (it.key() < 1 || it.key() > PortTable::MaxListedPort)
            fail("a port number outside 1...9999");
        // Commas part the entries and an equals sign parts number from device, so neither may
        // survive inside a device.
        if (it.value().isEmpty() || it.value().contains(QLatin1Char(',')) || it.value().contains(QLatin1Char('=')))
            fail("a device path that is empty or holds a separator");
        QString why;
        // A plain device path has no scheme and is not parsed; just the values that claim to be
        // network addresses must read as one.
        if (HasNetScheme(it.value()) && !ParseNetAddress(it.value(), &why))
            fail("a network address in the table that does not read");
        // Two port numbers must not lead to the same device, which the keys alone cannot show.
        if (devices.contains(it.value()))
            fail("a device listed twice");
        devices.insert(it.value());
    }
    // Blank text has to be counted apart, because splitting an empty string still gives one item.
    // Empty items between commas do count: "1=a,,2=b" is three, so the empty one must turn up as
    // an error.
    const int items = text.trimmed().isEmpty() ? 0 : int(text.split(QLatin1Char(',')).size());
    if (int(t.entries().size() + t.errors().size()) != items)
        fail("an entry neither listed nor refused");
    for (const QString &e : t.errors())
        if (!e.startsWith(QLatin1String("KVT4410_PORTS: entry ")))
            fail("an error that names neither the variable nor the entry");
    return 0;
}
