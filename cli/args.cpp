/*
 * Walks the words once from left to right and sorts each into the command, a positional word or an
 * option, checking options against the table behind Options(). The first error ends the walk with
 * a message and no result. Whether an option suits the command is not decided here.
 */
#include "args.h"

#include "commands.h"

#include <optional>

namespace kvt::cli {

namespace {

// Only the first two characters decide, so -5x becomes a positional word too.
bool looksNumeric(const QString &w)
{
    return w.size() >= 2 && w[0] == QLatin1Char('-') && (w[1].isDigit() || w[1] == QLatin1Char('.'));
}
} // namespace

namespace {
const OptionDef *findOption(const QString &name)
{
    for (const OptionDef &o : Options())
        if (name == QLatin1String(o.name))
            return &o;
    return nullptr;
}
} // namespace

// An unknown name gives false as well, so ParseArgs asks KnownOption first.
bool TakesValue(const QString &name)
{
    const OptionDef *o = findOption(name);
    return o && o->valued;
}

bool KnownOption(const QString &name) { return findOption(name) != nullptr; }

std::optional<Args> ParseArgs(const QStringList &words, QString *error)
{
    Args a;
    bool optionsDone = false;
    for (int i = 0; i < words.size(); ++i) {
        const QString &w = words[i];
        if (!optionsDone && w == QLatin1String("--")) {
            optionsDone = true;
            continue;
        }
        if (!optionsDone && (w == QLatin1String("-h") || w == QLatin1String("--help"))) {
            a.help = true;
            continue;
        }
        if (!optionsDone && w.startsWith(QLatin1String("--"))) {
            QString name = w.mid(2);
            QString value;
            bool inlineValue = false;
            // Splits at the first '=' only: --port=a=b gives the name port and the value a=b.
            if (const qsizetype eq = name.indexOf(QLatin1Char('=')); eq >= 0) {
                value = name.mid(eq + 1);
                name = name.left(eq);
                inlineValue = true;
            }
            if (!KnownOption(name)) {
                *error = QStringLiteral("unknown option --%1").arg(name);
                return std::nullopt;
            }
            if (TakesValue(name)) {
                if (!inlineValue) {
                    if (i + 1 >= words.size()) {
                        *error = QStringLiteral("--%1 needs a value").arg(name);
                        return std::nullopt;
                    }
                    // The next word is taken whatever it looks like, so --port --json makes --json
                    // the port's value. Stepping i keeps the loop from reading that word again.
                    value = words[++i];
                }
            } else if (inlineValue) {
                *error = QStringLiteral("--%1 takes no value").arg(name);
                return std::nullopt;
            }
            if (a.values.contains(name)) { // which one was meant is the user's to say
                *error = QStringLiteral("--%1 given twice").arg(name);
                return std::nullopt;
            }
            a.values.insert(name, value);
            continue;
        }
        // A lone "-" is let through as an ordinary word.
        if (!optionsDone && w.startsWith(QLatin1Char('-')) && w.size() > 1 && !looksNumeric(w)) {
            *error = QStringLiteral("unknown option %1").arg(w);
            return std::nullopt;
        }
        if (a.command.isEmpty())
            a.command = w;
        else
            a.positional << w;
    }
    return a;
}

} // namespace kvt::cli
