/*
 * Expands a --port list into PortItems, names ports for messages and file names, and runs one job
 * per port in parallel. RunSideBySide gives each thread its own Env: output lines gather in that
 * port's PortRun, while error text goes to the shared env.err at once, under a lock. The calling
 * thread keeps pumping events until the last job has ended, then returns the results in index
 * order.
 */
#include "portlist.h"

#include "link.h"
#include "protocol/netaddress.h"
#include "session.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <atomic>
#include <memory>

namespace kvt::cli {

QString PortItem::label(const PortTable &table) const
{
    if (!isNumber())
        return name;
    const QString device = table.device(port);
    if (device.isEmpty())
        return QStringLiteral("port %1").arg(port); // not in the table
    return QStringLiteral("port %1 (%2)").arg(port).arg(device);
}

// The tag has to fit inside a file name, so the colons of an IPv6 host become hyphens and a device
// path is cut to its last part: /dev/ttyS3 gives ttyS3. A path that ends in a slash has no last
// part and is returned whole.
QString PortItem::fileTag() const
{
    if (isNumber())
        return QString::number(port);
    QString why;
    if (const auto a = ParseNetAddress(name, &why)) // 192.168.1.20-4001
        return QString(a->host).replace(QLatin1Char(':'), QLatin1Char('-')) + QLatin1Char('-')
            + QString::number(a->port);
    const QString base = QFileInfo(name).fileName();
    return base.isEmpty() ? name : base;
}

std::optional<QList<PortItem>> ParsePortList(const QString &text, QString *error)
{
    static const QRegularExpression number(QStringLiteral("^\\d+$"));
    static const QRegularExpression range(QStringLiteral("^(\\d+)\\s*-\\s*(\\d+)$"));
    QList<PortItem> items;
    if (text.trimmed().isEmpty()) {
        *error = QStringLiteral("--port needs a port number or a device path");
        return std::nullopt;
    }
    for (const QString &raw : text.split(QLatin1Char(','))) {
        const QString item = raw.trimmed();
        if (item.isEmpty()) {
            *error = QStringLiteral("--port %1: an empty item in the list").arg(text);
            return std::nullopt;
        }
        // A network address before the path rule: its "//" makes no path of it.
        if (HasNetScheme(item)) {
            QString why;
            if (!ParseNetAddress(item, &why)) {
                *error = QStringLiteral("--port %1").arg(why);
                return std::nullopt;
            }
            items << PortItem{0, item};
            continue;
        }
        if (item.contains(QLatin1Char('/'))) {
            items << PortItem{0, item};
            continue;
        }
        if (const auto m = range.match(item); m.hasMatch()) {
            // toInt() gives 0 for digits too large for an int, so an overflowing A fails a < 1 and
            // an overflowing B fails b < a. 7-7 passes and gives one port.
            const int a = m.captured(1).toInt(), b = m.captured(2).toInt();
            if (a < 1 || b < a || b > 255) {
                *error = QStringLiteral("--port %1: a range A-B needs 1 <= A <= B <= 255").arg(item);
                return std::nullopt;
            }
            for (int p = a; p <= b; ++p)
                items << PortItem{p, QString()};
            continue;
        }
        // Both tests have to pass: the value within the bounds, and digits only. An item that
        // fails either one isn't refused here but falls through to the name rule.
        if (const auto n = WholeNumber(item, 1, PortTable::MaxListedPort); n && number.match(item).hasMatch()) {
            items << PortItem{*n, QString()};
            continue;
        }
        items << PortItem{0, item}; // a name the port layer resolves (COM3)
    }
    // Checked after the ranges are expanded, so an overlap is caught as well: 1-3,2 becomes 1, 2,
    // 3, 2 and the second 2 is refused. Two jobs would otherwise compete for one port.
    QSet<QString> seen;
    for (const PortItem &i : items) {
        const QString key = i.portArg();
        if (seen.contains(key)) {
            *error = QStringLiteral("--port %1: %2 is in the list twice").arg(text, key);
            return std::nullopt;
        }
        seen.insert(key);
    }
    return items;
}

// With tag 3, run.csv becomes run-3.csv. In logs.d/run the last dot lies before the slash, so it
// belongs to the folder and the result is logs.d/run-3.
QString PerPortFileName(const QString &file, const QString &tag)
{
    const qsizetype slash = file.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    // A dot that starts the file's name (.config) is no extension.
    if (dot > slash + 1)
        return file.left(dot) + QLatin1Char('-') + tag + file.mid(dot);
    return file + QLatin1Char('-') + tag;
}

QList<PortRun> RunSideBySide(Env &env, int count, const std::function<QString(int index)> &errPrefix,
                             const std::function<int(int index, Env &portEnv, QStringList *messages)> &run)
{
    static SystemTickCounter systemTicks; // reads a monotonic clock: any thread may
    ITickCounter *ticks = env.threads.ticks ? env.threads.ticks : &systemTicks;
    const Link::Pump pump = env.threads.pump ? env.threads.pump : Link::Pump(&WaitForEvents);
    // Sized before any thread starts and not resized or copied while they run: each thread holds a
    // reference to its own element, which a reallocation would leave dangling.
    QList<PortRun> runs(count);
    QMutex errLock;
    std::atomic<int> left{count};
    const PortTable table = env.portTable(); // listed once, here, before the threads start
    std::vector<std::unique_ptr<QThread>> threads;
    for (int i = 0; i < count; ++i) {
        // The index is captured by value because the loop goes on changing it; the rest is
        // captured by reference, so this function must not return before every thread has ended.
        threads.emplace_back(QThread::create([&, i] {
            PortRun &r = runs[i];
            const QString prefix = errPrefix(i);
            Env e;
            e.out = [&r](const QString &line) { r.out << line; };
            // Lines given together (joined by newlines) stay together.
            e.err = [&, prefix](const QString &text) {
                // The port's prefix goes after the program name when a line starts with it, and at
                // the front of other lines.
                const QString head = kProgram + QStringLiteral(": ");
                QMutexLocker lock(&errLock);
                for (const QString &line : text.split(QLatin1Char('\n')))
                    env.err(line.startsWith(head) ? head + prefix + line.mid(head.size()) : prefix + line);
            };
            e.serial = env.serial;
            e.ports = table;
            e.ticks = ticks;
            e.pump = pump;
            e.now = env.now;
            r.exit = run(i, e, &r.messages);
            if (env.threads.run)
                env.threads.run(false);
            // Counted down before the event is posted, so the waiting loop sees the new count when
            // the event wakes it.
            --left;
            if (QCoreApplication *app = QCoreApplication::instance())
                QMetaObject::invokeMethod(
                    app, [] {}, Qt::QueuedConnection); // wakes the waiting thread
        }));
        // Announced before the start, since a quick job could otherwise report its end ahead of
        // its beginning.
        if (env.threads.run)
            env.threads.run(true);
        threads.back()->start();
    }
    while (left > 0)
        env.pump(20);
    // A zero count only says that the jobs have returned; a thread may still be posting its
    // wake-up. Waiting here keeps the captured locals alive until each has finished.
    for (auto &t : threads)
        t->wait();
    return runs;
}

} // namespace kvt::cli
