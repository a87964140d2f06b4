// The register groups as tables: one row per setting of the module, with its registers, its
// kind, the texts of its list, its conversion with the accepted range and its decoder. The
// window's units bind their controls to rows, and the command line's get, set, dump and apply
// walk the same rows, so a new setting is one row in its group's core header. Rows are named
// constants (comm::StationAddress) and hold their register and their read's id themselves.
#pragma once

#include "protocol/exchange.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace kvt::rows {

enum class Scope { Module, Channel, Output };
enum class Kind { List, Scaled, Whole, Text };
// How the output value is typed and shown; every other row has one form only.
enum class Mode { Counts, Electrical };

constexpr int kChannelCount = 2;
constexpr int kOutputCount = 4;

// A number row: register value = typed value x mul / div, rounded half to even to a whole
// number, either after the scaling (scaleFirst) or before it; the result must lie in
// [min, max] and goes out as its low 16 bits. Shown: the register value x div / mul.
struct NumberForm
{
    enum Take { Signed16, Unsigned16, LowByte }; // how the reply's value at position 3 is read
    double mul = 1;
    double div = 1;
    bool scaleFirst = false;
    std::int64_t min = 0;
    std::int64_t max = 0;
    Take take = Unsigned16;
};

// Limits in tenths, of the channels and of the outputs alike: the typed whole number times ten
// must fit 16 bits signed, so -3276..3276 after rounding.
constexpr NumberForm kTenthsForm{10, 1, false, -32768, 32767, NumberForm::Signed16};

// A list row: the register's low byte holds the code of the chosen entry.
struct ListForm
{
    const QStringList &(*items)() = nullptr; // the entries, in list order
    const std::uint8_t *codes = nullptr;     // code of each entry; none: the position is the code
    int (*rule)(int position) = nullptr;     // selection rule (positions the tool does not offer)
};

struct Row
{
    const char *name;    // the command line's setting name
    const char *caption; // the window's name of it (UTF-8), as the traffic monitor says it
    const char *group;   // the dump file's section: "comm", "channels", "outputs", "logging"
    Scope scope;
    std::uint16_t reg; // register of the module, CH1 or output 1; + channel or output
    int count;         // registers read
    int readId;        // PendingCommand id of the read
    Kind kind;
    bool writable;
    const char *summary; // one line of the command line's help
    ListForm list{};
    NumberForm number{};
    NumberForm electrical{};                                      // mul 0: the row has no electrical form
    std::optional<QString> (*text)(const QByteArray &) = nullptr; // Text rows: their decoder

    bool hasElectrical() const { return electrical.mul != 0; }
    int indexCount() const
    {
        return scope == Scope::Channel ? kChannelCount : scope == Scope::Output ? kOutputCount : 1;
    }
};

// A row without an electrical form, and a row without a list.
constexpr NumberForm kNoForm{0, 0, false, 0, 0, NumberForm::Unsigned16};
constexpr ListForm kNoList{nullptr, nullptr, nullptr};

// Rows are made by these, so that each table row names only what its kind needs.
constexpr Row ListRow(const char *name, const char *caption, const char *group, Scope scope, std::uint16_t reg,
                      int readId, const char *summary, ListForm list)
{
    return Row{name,       caption, group,   scope, reg,          1,       readId,
               Kind::List, true,    summary, list,  NumberForm{}, kNoForm, nullptr};
}
constexpr Row NumberRow(const char *name, const char *caption, const char *group, Scope scope, std::uint16_t reg,
                        int readId, Kind kind, bool writable, const char *summary, NumberForm number,
                        NumberForm electrical = kNoForm)
{
    return Row{name, caption,  group,   scope,   reg,    1,          readId,
               kind, writable, summary, kNoList, number, electrical, nullptr};
}
constexpr Row TextRow(const char *name, const char *caption, const char *group, std::uint16_t reg, int count,
                      int readId, const char *summary, std::optional<QString> (*decoder)(const QByteArray &))
{
    return Row{name,       caption, group,   Scope::Module, reg,          count,   readId,
               Kind::Text, false,   summary, kNoList,       NumberForm{}, kNoForm, decoder};
}

// Every row of every group, in the order the command line lists them.
const std::vector<const Row *> &AllRows();
const Row *FindRow(const QString &name);

// Register for a channel (0, 1) or output (0..3); module rows take index 0. No value outside.
std::optional<std::uint16_t> Register(const Row &row, int index);
// A row's read, and its write of a register value; no value outside or for a read-only row.
std::optional<Request> ReadOf(const Row &row, std::uint8_t station, int index);
std::optional<Request> WriteOf(const Row &row, std::uint8_t station, int index, std::uint16_t value);
// Their texts, as the window's cycle sends them.
std::optional<QString> ReadText(const Row &row, std::uint8_t station, int index);
std::optional<QString> WriteText(const Row &row, std::uint8_t station, int index, std::uint16_t value);

// Conversions; no value = refused. A list position outside the list, or one the selection rule
// moves, is refused too.
std::optional<std::uint16_t> ListValue(const Row &row, int position);
std::optional<std::uint16_t> NumberValue(const Row &row, const QString &text, Mode mode = Mode::Counts);

// Decoders of the reply as received; no value = the control keeps what it shows.
std::optional<int> DecodePosition(const Row &row, const QByteArray &reply);                           // List
std::optional<QString> DecodeText(const Row &row, const QByteArray &reply, Mode mode = Mode::Counts); // others
// The shown text of any row: a list's entry text, or the number or text.
std::optional<QString> Shown(const Row &row, const QByteArray &reply, Mode mode = Mode::Counts);

// Position of a typed entry text; case and outer blanks don't count, the first entry wins. An
// entry's ASCII alias names it as the entry itself does.
int ListPositionOf(const QStringList &items, const QString &text);

// ASCII names for the list entries that are not ASCII ("setpoint" for "设定值"), so that a
// script needs no other characters; in list order of their rows.
struct Alias
{
    const char *entry; // UTF-8
    const char *ascii;
};
const std::vector<Alias> &AsciiAliases();
// The entry's alias; the text itself when it has none.
QString AsciiAlias(const QString &entry);
// The entry an alias names (any case, outer blanks dropped); the text itself otherwise.
QString EntryOf(const QString &text);
// Every entry in a text replaced by its alias, for text that must be ASCII.
QString WithAsciiAliases(QString text);

} // namespace kvt::rows
