// The module's settings the command line gets and sets by name: the rows of the register-group
// cores, so every request, conversion, range check and decoder here is the window's own.
#pragma once

#include "protocol/registerrows.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace kvt::cli {

using SettingDef = rows::Row;
using rows::Scope;

const std::vector<const SettingDef *> &Settings();
const SettingDef *FindSetting(const QString &name);

// Where a setting lives and how its value is typed.
struct SettingContext
{
    int index = 0;           // channel 0..1 or output 0..3
    bool electrical = false; // output value as a voltage or current
};

// The setting's read; no value when it can't be read.
std::optional<Request> SettingRead(const SettingDef &s, std::uint8_t station, const SettingContext &c);

struct WriteRequest
{
    std::optional<Request> request; // no value = refused
    QString reason;                 // why, when refused
};
WriteRequest SettingWrite(const SettingDef &s, std::uint8_t station, const SettingContext &c, const QString &value);

// The shown text of a reply; no value when the reply lacks the bytes or holds a code outside the list.
// The names nearest to `word` (fewest letters to change, and few enough to be a slip), best
// first; empty when none is near.
QStringList ClosestNames(const QString &word, const QStringList &names);
// "unknown setting uper; did you mean upper? (see get --help)"
QString UnknownSettingText(const QString &word, const QString &command);

// What a write request leaves in the register, shown as a read of it shows it (12.7 written
// to a limit is 13).
std::optional<QString> WrittenValue(const SettingDef &s, const Request &request, const SettingContext &c);
std::optional<QString> SettingDecode(const SettingDef &s, const QByteArray &reply, const SettingContext &c);

// Entries of a list setting, empty for number settings.
QStringList SettingItems(const SettingDef &s);
// The entries the tool writes: those the window's selection rule keeps, and of the baud rate
// only the rates ("不支持" names none).
QStringList OfferedItems(const SettingDef &s);

// What a setting takes, from its conversion: "-3276 … 3276 after rounding to a whole number",
// "-163.84 … 327.675", or the offered entries "NONE, ODD, EVEN".
QString AcceptedText(const SettingDef &s, const SettingContext &c);
// The same as an expectation: "a whole number 0..65535", "a number -163.84..327.675", "one of: NONE, ODD, EVEN".
QString ExpectedText(const SettingDef &s, const SettingContext &c);

using rows::ListPositionOf;

// Unit of an output's electrical value: mA for the current outputs, V for the voltage ones.
QString ElectricalUnit(int output);

} // namespace kvt::cli
