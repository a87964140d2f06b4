// Line-setting table: baud rates and the serial library's speed codes.
#pragma once

#include <QString>

namespace kvt {

struct BaudRow
{
    QString rate; // decimal text, compared as a whole number
    int code;
};

void InitTables();
// Speed code of a baud rate, -1 when the table has no such rate.
int GetBaudCode(int baudrate);
// Rate in bit/s of a speed code, 0 when there is none.
int BaudOfCode(int code);
int BaudTableSize();

} // namespace kvt
