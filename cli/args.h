// Command-line words into a command, its positional words and its options.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

namespace kvt::cli {

struct Args
{
    QString command;
    QStringList positional;
    QMap<QString, QString> values; // option name (no dashes) -> value; flags map to ""
    bool help = false;

    bool has(const QString &name) const { return values.contains(name); }
    QString value(const QString &name, const QString &def = QString()) const { return values.value(name, def); }
};

// Options that take a value; every other --name is a flag.
bool TakesValue(const QString &name);
bool KnownOption(const QString &name);

// No value and a message in *error for unknown options or a missing value. A word that starts
// with '-' and a digit or a point is a number (set offset -5), not an option; "--" ends options.
std::optional<Args> ParseArgs(const QStringList &words, QString *error);

} // namespace kvt::cli
