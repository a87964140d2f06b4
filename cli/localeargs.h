// Command-line arguments as the terminal typed them: in the locale's encoding (GB18030 on a
// Chinese terminal), which Qt alone reads as UTF-8 whatever the locale.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kvt::cli {

// `bytes` from the encoding named `codeset` (nl_langinfo's name); UTF-8 and ASCII codesets, and
// bytes the encoding does not take, are read as UTF-8.
QString FromEncoding(const QByteArray &bytes, const QByteArray &codeset);

// argv[1..] in the encoding of the locale the environment sets (LC_ALL, LC_CTYPE, LANG).
QStringList LocaleArguments(int argc, char **argv);

} // namespace kvt::cli
