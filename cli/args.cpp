#include "args.h"

#include <optional>

namespace kvt::cli {

namespace {
const QStringList kValued = {QStringLiteral("port"), QStringLiteral("baud"), QStringLiteral("parity"),
                             QStringLiteral("stop"), QStringLiteral("address"), QStringLiteral("timeout"),
                             QStringLiteral("retries"), QStringLiteral("ch"), QStringLiteral("out"),
                             QStringLiteral("interval"), QStringLiteral("count"), QStringLiteral("ports")};
const QStringList kFlags = {QStringLiteral("verbose"), QStringLiteral("json"), QStringLiteral("wide"),
                            QStringLiteral("electrical"), QStringLiteral("ad"), QStringLiteral("with-comm"),
                            QStringLiteral("help")};

bool looksNumeric(const QString &w)
{
    return w.size() >= 2 && w[0] == QLatin1Char('-') && (w[1].isDigit() || w[1] == QLatin1Char('.'));
}
} // namespace

bool TakesValue(const QString &name) { return kValued.contains(name); }
bool KnownOption(const QString &name) { return kValued.contains(name) || kFlags.contains(name); }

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
                    value = words[++i];
                }
            } else if (inlineValue) {
                *error = QStringLiteral("--%1 takes no value").arg(name);
                return std::nullopt;
            }
            a.values.insert(name, value);
            continue;
        }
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
