#include "configfile.h"

#include <QFile>
#include <QMap>
#include <QStringList>
#include <vector>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kvt::cli {

namespace {

QString tooLarge() { return QStringLiteral("larger than 16 MiB, not a configuration written by dump"); }

#ifdef Q_OS_UNIX
QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a FIFO (named pipe)");
    if (S_ISCHR(mode))
        return QStringLiteral("a character device");
    if (S_ISBLK(mode))
        return QStringLiteral("a block device");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("not a regular file");
}
#endif

} // namespace

std::optional<QByteArray> ReadConfigFile(const QString &path, QString *why)
{
#ifdef Q_OS_UNIX
    // Without blocking: opening a FIFO would wait for a writer, deaf to every signal.
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return std::nullopt;
    }
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st = {};
    if (::fstat(fd, &st) != 0) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        *why = kindOf(st.st_mode) + QStringLiteral(", not a configuration written by dump");
        return std::nullopt;
    }
    if (st.st_size > kMaxConfigBytes) {
        *why = tooLarge();
        return std::nullopt;
    }
    QByteArray data;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *why = QString::fromLocal8Bit(std::strerror(errno));
            return std::nullopt;
        }
        if (n == 0)
            break;
        data.append(buf, int(n));
        if (data.size() > kMaxConfigBytes) { // a file that grows while it is read
            *why = tooLarge();
            return std::nullopt;
        }
    }
    return data;
#else
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *why = file.errorString();
        return std::nullopt;
    }
    if (file.isSequential()) {
        *why = QStringLiteral("not a regular file, not a configuration written by dump");
        return std::nullopt;
    }
    QByteArray data = file.read(kMaxConfigBytes + 1);
    if (data.size() > kMaxConfigBytes) {
        *why = tooLarge();
        return std::nullopt;
    }
    return data;
#endif
}

std::optional<DuplicateKey> FindDuplicateKey(const QByteArray &json)
{
    struct Level
    {
        bool object;
        QString path;            // of this container: "", "channels[0]"
        int index = 0;           // the array's element now
        QMap<QString, int> keys; // the object's keys and their lines
        bool expectKey = true;   // in an object: the next string is a key
        QString lastKey;
    };
    std::vector<Level> stack;
    int line = 1;
    const auto childPath = [&](const Level &l) {
        if (l.object)
            return l.path.isEmpty() ? l.lastKey : l.path + QLatin1Char('.') + l.lastKey;
        return QStringLiteral("%1[%2]").arg(l.path).arg(l.index);
    };
    for (qsizetype i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (c == '\n') {
            ++line;
        } else if (c == '"') {
            QByteArray raw;
            for (++i; i < json.size() && json[i] != '"'; ++i) {
                if (json[i] == '\\' && i + 1 < json.size())
                    raw.append(json[i++]);
                if (json[i] == '\n')
                    ++line;
                raw.append(json[i]);
            }
            if (stack.empty() || !stack.back().object || !stack.back().expectKey)
                continue;
            Level &l = stack.back();
            const QString key = QString::fromUtf8(raw);
            l.lastKey = key;
            l.expectKey = false;
            if (l.keys.contains(key))
                return DuplicateKey{childPath(l), l.keys.value(key), line};
            l.keys.insert(key, line);
        } else if (c == '{' || c == '[') {
            const QString path = stack.empty() ? QString() : childPath(stack.back());
            stack.push_back(Level{c == '{', path, 0, {}, true, {}});
        } else if (c == '}' || c == ']') {
            if (!stack.empty())
                stack.pop_back();
        } else if (c == ',' && !stack.empty()) {
            if (stack.back().object)
                stack.back().expectKey = true;
            else
                ++stack.back().index;
        }
    }
    return std::nullopt;
}

} // namespace kvt::cli
