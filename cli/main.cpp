// kvt4410-cli: the command-line front end; everything but the streams lives in kvtcli_lib.
#include "cliapp.h"
#include "kvt_version.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("kvt4410-cli %s\n", KVT_VERSION);
        return 0;
    }
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kvt4410-cli"));
    const auto line = [](std::FILE *f) {
        return [f](const QString &text) {
            const QByteArray bytes = text.toUtf8();
            std::fwrite(bytes.constData(), 1, size_t(bytes.size()), f);
            std::fputc('\n', f);
            std::fflush(f);
        };
    };
    kvt::cli::Env env = kvt::cli::SystemEnv(line(stdout), line(stderr));
    return kvt::cli::Run(app.arguments().mid(1), env);
}
