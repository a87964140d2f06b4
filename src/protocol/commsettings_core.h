// The module's own line settings: station address, baud code, parity, stop bits, hardware ID
// and restart. Request texts, typed-value conversion and reply decoding, without widgets, shared
// by the window and the command-line tool.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

#include "protocol/settingrows.h"

namespace kvt::comm {

// The group's table, in the command line's order.
enum class Setting { StationAddress, BaudCode, Parity, StopBits, HardwareId };
const std::vector<rows::Row> &Rows();
const rows::Row &RowOf(Setting setting);

// List entries; an entry's position is the code the module stores.
const QStringList &BaudItems();    // 12 entries, codes 0 and 1 both "不支持"
const QStringList &ParityItems();  // "NONE", "ODD", "EVEN"
const QStringList &StopBitItems(); // "1.0", "1.5", "2.0"

// The tool does not offer 43000 and 56000 (positions 8 and 9): they turn into 9600 (5).
// Any other position, -1 included, stays as it is.
int BaudSelection(int position);

// Reads, 03 for one register.
QString ReadStationAddressRequest(std::uint8_t station);
QString ReadBaudCodeRequest(std::uint8_t station);
QString ReadHardwareIdRequest(std::uint8_t station);
QString ReadStopBitsRequest(std::uint8_t station);
QString ReadParityRequest(std::uint8_t station);

// The typed station address: decimal, rounded half to even, 0 to 65535 (the register's range).
// No value for anything else, the blank a read leaves included.
std::optional<std::uint16_t> StationAddressValue(const QString &text);

// Writes, 06 for one register. List writes take the list position; a position outside the
// list (or 8 and 9 of the baud list) gives no value.
QString WriteStationAddressRequest(std::uint8_t station, std::uint16_t address);
std::optional<QString> WriteBaudCodeRequest(std::uint8_t station, int position);
std::optional<QString> WriteStopBitsRequest(std::uint8_t station, int position);
std::optional<QString> WriteParityRequest(std::uint8_t station, int position);
Request RestartRequest(std::uint8_t station);

// Decoders: the reply frame as received (station, function, count, data from position 3).
// No value: missing bytes, or a code outside its list; the control keeps what it shows.
std::optional<QString> DecodeStationAddress(const QByteArray &reply); // low byte only
std::optional<int> DecodeBaudCode(const QByteArray &reply);           // BaudSelection applied
std::optional<int> DecodeStopBits(const QByteArray &reply);
std::optional<int> DecodeParity(const QByteArray &reply);
std::optional<QString> DecodeHardwareId(const QByteArray &reply);

} // namespace kvt::comm
