#include "serial/global.h"

#include <array>

namespace kvt {

namespace {
bool tablesReady = false;
std::array<BaudRow, 20> baudTable;
} // namespace

void InitTables()
{
    if (tablesReady)
        return;
    static const int rates[20] = {50, 75, 110, 134, 150, 300, 600, 1200, 1800, 2400,
                                  4800, 7200, 9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600};
    for (int i = 0; i < 20; ++i)
        baudTable[size_t(i)] = BaudRow{QString::number(rates[i]), i};
    tablesReady = true;
}

int GetBaudCode(int baudrate)
{
    InitTables();
    for (const BaudRow &row : baudTable) {
        if (row.rate.toInt() == baudrate)
            return row.code;
    }
    return -1;
}

int BaudOfCode(int code)
{
    InitTables();
    for (const BaudRow &row : baudTable) {
        if (row.code == code)
            return row.rate.toInt();
    }
    return 0;
}

int BaudTableSize()
{
    return int(baudTable.size());
}

} // namespace kvt
