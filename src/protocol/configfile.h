// A module's whole configuration as a file: which settings it holds and in what order they are
// read and written, the JSON format ("kvt4410-config", version 1), the check of a file before
// anything is written, and the comparison of values. The command line's dump and apply and the
// window's save and load all go through here; each carries the requests its own way.
#pragma once

#include "protocol/registerrows.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace kvt::config {

constexpr int kVersion = 1;
extern const QString kFormat; // "kvt4410-config"

// One setting of the file: a row, for a channel or output its index.
struct Entry
{
    QString group; // the row's group: the file's section
    int index = 0; // channel or output, from 0
    const rows::Row *row = nullptr;
    bool operator==(const Entry &o) const { return row == o.row && index == o.index; }
};

// The settings of the channels, outputs and logger, in the order they are written (an output's
// value after its source).
QList<Entry> SettingEntries();
// The line settings, the station address the very last: after them the module may answer
// differently.
QList<Entry> CommEntries();
bool IsStationAddress(const Entry &e);

// "ch1 upper", "out2 value", "baud".
QString Label(const Entry &e);
// The key in the file as a script would name it: "logging.interval", "channels[0].upper".
QString Key(const Entry &e);

// An output's value is a setting only while its source is the set value (otherwise the module
// computes it from an input).
bool IsOutputValue(const Entry &e);
bool SourceIsSetValue(const QJsonObject &config, int output);

QJsonObject NewConfig();
QJsonValue ValueIn(const QJsonObject &config, const Entry &e);
void SetValue(QJsonObject &config, const Entry &e, const QString &value);

// A shown number against a stored one: equal as numbers when both are numbers, otherwise as
// texts without regard to case (list entries).
bool SameValue(const QString &a, const QString &b);

// The entries of a list row, empty for number rows; and those the tool writes (the window's
// selection rule keeps them, and of the baud rates only real rates).
QStringList Items(const rows::Row &row);
QStringList OfferedItems(const rows::Row &row);

// A typed value as the row takes it; no value when refused, with why.
struct Accepted
{
    enum Refusal { None, NotAnEntry, Moved, NotOffered, Invalid };
    std::optional<std::uint16_t> value;
    Refusal refusal = None;
    int position = -1; // the entry typed (lists)
    int movedTo = -1;  // the entry the selection rule would take instead
};
Accepted Accept(const rows::Row &row, const QString &text, rows::Mode mode = rows::Mode::Counts);

// Reading a module's configuration one setting at a time, in dump's order: the line settings,
// then the others, then the hardware ID (for the record; never written).
class Reader
{
public:
    Reader();
    // The next setting to read; none once all have been read.
    std::optional<Entry> next() const;
    // The value of the setting next() gave, as shown.
    void take(const QString &shown);
    int done() const { return m_done; }
    // Settings to read in all (an output value skipped for its source lowers it).
    int total() const;
    bool finished() const { return !next(); }
    // The file's contents (complete once finished).
    const QJsonObject &config() const { return m_config; }
    QByteArray text() const;

private:
    void skip();
    QList<Entry> m_plan;
    int m_at = 0;
    int m_done = 0;
    int m_skipped = 0;
    QJsonObject m_config;
};

// What is wrong with a file, for the first wrong place.
struct Problem
{
    enum Kind {
        NotJson,   // line, column, detail
        NotObject, // a list or a value at the top
        Format,    // not a configuration of this format
        Version,
        Missing,   // key
        WrongType, // key; a number or a text was expected
        Unknown,   // key
        Refused,   // key: the value is of the right kind, the row does not take it
    };
    Kind kind = NotJson;
    QString key;
    int line = 0, column = 0;
    QString detail; // NotJson: the parser's words
    QJsonValue found;
    bool wantNumber = false; // WrongType
    std::optional<Entry> entry;
};

// One value to write.
struct Write
{
    Entry entry;
    QString value;
};

struct Checked
{
    std::optional<Problem> problem;
    QJsonObject config;
    QStringList unknown;   // keys the file has and no setting takes
    QStringList closest;   // for each unknown key the known one nearest to it, or empty
    QList<Write> settings; // in write order
    QList<Write> comm;     // the line settings, the station address last
};

// Checks a whole file before anything is written: its JSON, format and version, then every
// value, the line settings too when withComm (the station address only when withAddress).
// Unknown keys are listed; a caller decides what they mean.
Checked Check(const QByteArray &data, bool withComm, bool withAddress = true);

// The names nearest to `word` (fewest letters to change, and few enough to be a slip), best
// first; empty when none is near.
QStringList ClosestNames(const QString &word, const QStringList &names);

// Line and column, from 1, of a byte offset into the text (columns count characters).
std::pair<int, int> LineColumn(const QByteArray &data, int offset);
// A value of the file as a refusal names it: nothing, null, true, 12.5, "text", a list.
QString FoundText(const QJsonValue &v);
// The text of a file's value as the row takes it: a text as it is, a number as its list entry
// (9600, 1.5) or its decimal text; none for anything else.
std::optional<QString> ValueText(const Entry &e, const QJsonValue &v);

// The reason of a problem as the window shows it, in Chinese.
QString ProblemText(const Problem &p);

} // namespace kvt::config
