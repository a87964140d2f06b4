#include "serial/global.h"

#include <array>

namespace kvt {

namespace {
// Built once, on first use from whichever thread comes first: the command line opens its ports
// side by side, each in a thread of its own.
const std::array<BaudRow, 20> &baudTable()
{
    static const std::array<BaudRow, 20> table = [] {
        static const int rates[20] = {50,   75,   110,  134,   150,   300,   600,    1200,   1800,   2400,
                                      4800, 7200, 9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600};
        std::array<BaudRow, 20> t;
        for (int i = 0; i < 20; ++i)
            t[size_t(i)] = BaudRow{QString::number(rates[i]), i};
        return t;
    }();
    return table;
}
} // namespace

void InitTables() { (void)baudTable(); }

int GetBaudCode(int baudrate)
{
    for (const BaudRow &row : baudTable()) {
        if (row.rate.toInt() == baudrate)
            return row.code;
    }
    return -1;
}

int BaudOfCode(int code)
{
    for (const BaudRow &row : baudTable()) {
        if (row.code == code)
            return row.rate.toInt();
    }
    return 0;
}

int BaudTableSize() { return int(baudTable().size()); }

} // namespace kvt
