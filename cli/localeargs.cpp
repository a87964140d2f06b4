/*
 * Turns the raw argv bytes into Unicode strings. LocaleArguments asks the C library for the
 * codeset of the environment's locale, then passes every argument after the program name through
 * FromEncoding. On Unix that converts with iconv, and reads the bytes as UTF-8 when no converter
 * opens or the input isn't consumed to its end.
 */
#include "localeargs.h"

#ifdef Q_OS_UNIX
#include <clocale>
#include <iconv.h>
#include <langinfo.h>
#endif
#include <vector>

namespace kvt::cli {

namespace {

bool isUtf8(const QByteArray &codeset)
{
    const QByteArray c = codeset.toUpper();
    return c.isEmpty() || c == "UTF-8" || c == "UTF8" || c == "ANSI_X3.4-1968" || c == "ASCII";
}

} // namespace

QString FromEncoding(const QByteArray &bytes, const QByteArray &codeset)
{
#ifdef Q_OS_UNIX
    if (isUtf8(codeset) || bytes.isEmpty())
        return QString::fromUtf8(bytes);
    const iconv_t cd = iconv_open("UTF-8", codeset.constData());
    if (cd == iconv_t(-1))
        return QString::fromUtf8(bytes);
    QByteArray in = bytes;
    // Four bytes for each input byte; if that ran short, iconv would return -1 and the UTF-8
    // reading would apply.
    std::vector<char> out(size_t(bytes.size()) * 4 + 4);
    char *inp = in.data();
    size_t inLeft = size_t(in.size());
    char *outp = out.data();
    size_t outLeft = out.size();
    const size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    iconv_close(cd);
    if (r == size_t(-1) || inLeft != 0)
        return QString::fromUtf8(bytes); // not that encoding: as Qt would have read it
    return QString::fromUtf8(out.data(), qsizetype(out.size() - outLeft));
#else
    Q_UNUSED(codeset);
    return QString::fromLocal8Bit(bytes);
#endif
}

QStringList LocaleArguments(int argc, char **argv)
{
    QByteArray codeset;
#ifdef Q_OS_UNIX
    // nl_langinfo reports the locale in force, so the environment's has to be set first.
    std::setlocale(LC_CTYPE, "");
    codeset = nl_langinfo(CODESET);
#endif
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << FromEncoding(QByteArray(argv[i]), codeset);
    return args;
}

} // namespace kvt::cli
