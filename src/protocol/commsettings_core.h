// The module's own line settings: station address, baud code, parity, stop bits, hardware ID
// and restart. The group's rows, its lists and the restart request, without widgets, shared by
// the window, the command-line tool and the simulated module.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "protocol/registerrows.h"

namespace kvt::comm {

// List entries; an entry's position is the code the module stores.
const QStringList &BaudItems();    // 12 entries, codes 0 and 1 both "不支持"
const QStringList &ParityItems();  // "NONE", "ODD", "EVEN"
const QStringList &StopBitItems(); // "1.0", "1.5", "2.0"

// The tool does not offer 43000 and 56000 (positions 8 and 9): they turn into 9600 (5).
// Any other position, -1 included, stays as it is.
int BaudSelection(int position);

// Written as a 16-bit number (0 to 65535, the register's range: wider values would be cut to
// their low 16 bits and write an address nobody typed), read back by its low byte.
inline constexpr rows::Row StationAddress = rows::NumberRow(
    "address", QT_TRANSLATE_NOOP("rows", "站地址"), "comm", rows::Scope::Module, 0x001E, 13, rows::Kind::Whole, true,
    "the module's station address (1~254)", rows::NumberForm{1, 1, false, 0, 0xFFFF, rows::NumberForm::LowByte});
inline constexpr rows::Row BaudCode =
    rows::ListRow("baud", QT_TRANSLATE_NOOP("rows", "波特率"), "comm", rows::Scope::Module, 0x001F, 10,
                  "the module's baud rate, as listed (\"9600\"; 43000 and 56000 are not offered)",
                  rows::ListForm{&BaudItems, nullptr, &BaudSelection});
inline constexpr rows::Row Parity =
    rows::ListRow("parity", QT_TRANSLATE_NOOP("rows", "校验"), "comm", rows::Scope::Module, 0x0023, 35,
                  "the module's parity: NONE, ODD, EVEN", rows::ListForm{&ParityItems, nullptr, nullptr});
inline constexpr rows::Row StopBits =
    rows::ListRow("stop", QT_TRANSLATE_NOOP("rows", "停止位"), "comm", rows::Scope::Module, 0x0022, 34,
                  "the module's stop bits: 1.0, 1.5, 2.0", rows::ListForm{&StopBitItems, nullptr, nullptr});
inline constexpr rows::Row HardwareId =
    rows::NumberRow("id", "ID", "comm", rows::Scope::Module, 0x0021, 8, rows::Kind::Whole, false,
                    "hardware ID (read only)", rows::NumberForm{1, 1, false, 0, 0xFFFF, rows::NumberForm::Unsigned16});

// The group's table, in the command line's order.
const std::vector<const rows::Row *> &Rows();

// Written to 0x0025, the confirmation value restarts the module.
Request RestartRequest(std::uint8_t station);

} // namespace kvt::comm
