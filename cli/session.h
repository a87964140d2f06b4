// One run of a command: its words, the line it talks over, and the steps every command shares
// (line options, opening the port, one exchange, a setting read or written, output).
#pragma once

#include "args.h"
#include "cliapp.h"
#include "link.h"
#include "modulesettings.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <memory>
#include <optional>

namespace kvt::cli {

extern const QString kProgram;

// The one error of the session's steps: an exit code and its line for stderr (empty for a
// signal). A step gives no value when it went well; the command reports a failure with fail().
struct Failure
{
    int exit;
    QString message;
};
using Status = std::optional<Failure>;

// A hardware ID as the module's label shows it: 0x1234.
QString HexId(int id);

// A whole decimal number in [min, max], or nothing.
std::optional<int> WholeNumber(const QString &text, int min, int max);

// A setting's value in JSON: a number for the number settings, the entry's or the shown text for the others.
QJsonValue TypedValue(const SettingDef &s, const QString &shown);

class Session
{
public:
    Session(Env &env, const Args &args)
        : m_env(env)
        , m_args(args)
    {}

    Env &env() { return m_env; }
    const Args &args() const { return m_args; }
    // The same run on another port (one port of a list written as a range: 3-3).
    void setPort(const QString &port) { m_args.values.insert(QStringLiteral("port"), port); }
    const QStringList &words() const { return m_args.positional; }
    std::uint8_t station() const { return m_station; }

    // Output
    void out(const QString &line) { m_env.out(line); }
    // True once a write to standard output has failed: nothing more can reach the reader.
    bool outputFailed() const;
    // Ends the command for a failed standard output: its message once, and ExitOutput.
    int failOutput();
    int fail(int exit, const QString &message);
    int fail(const Failure &f) { return fail(f.exit, f.message); }
    // Every message fail() gave in this run, in order.
    const QStringList &failures() const { return m_failures; }
    bool json() const { return m_args.has(QStringLiteral("json")); }
    // A value as printed: with --ascii a Chinese entry or reading text by its ASCII name.
    QString shown(const QString &value) const;
    void outJson(const QJsonObject &o);
    // With --json a failure is one object on stdout; true once the command has printed its own.
    bool failureShown() const { return m_failureShown; }
    void setFailureShown() { m_failureShown = true; }
    // {"ok":false,"exit":K,"message":...} with the run's messages, and `extra`'s keys.
    QJsonObject failureJson(int exit, const QJsonObject &extra = {}) const;

    // The port table, when a port is named by number: ExitUsage naming each entry of a port
    // table that could not be read (a typo must not send a configuration to another module).
    Status portTableStatus();

    // Line
    Status parseLine();
    const LineSettings &line() const { return m_line; }
    Status openLine();
    // The same port again with other line settings (a module after its restart).
    Status reopenLine(const LineSettings &line);
    Link &link() { return *m_link; }
    // One exchange of the run; the line is checked for stray bytes before it is sent.
    Status exchange(const Request &request, QByteArray *reply = nullptr);
    // The run's quiet time after its last reply (see Link::finish); done before any output.
    Status finishLine();

    // Settings
    Status contextFor(const SettingDef &s, SettingContext *c);
    Status readSetting(const SettingDef &s, const SettingContext &c, QString *value, QByteArray *reply = nullptr);
    Status writeSetting(const SettingDef &s, const SettingContext &c, const QString &value);

    // The serial library for a port table; kept for the whole run.
    ISerialLib &serial(const PortTable &table);
    // --echo: auto, or as told.
    Link::Echo echoMode() const { return m_echo; }

private:
    Env &m_env;
    Args m_args;
    LineSettings m_line;
    std::uint8_t m_station = 1;
    int m_timeout = 500;
    int m_retries = 0;
    int m_guard = 20;
    int m_connectTimeout = 3000;
    Link::Echo m_echo = Link::Echo::Auto;
    int m_port = 0;
    SerialAccess m_serial;
    std::unique_ptr<Link> m_link;
    QStringList m_failures;
    bool m_outputFailReported = false;
    bool m_failureShown = false;
    bool m_broadcastNoted = false;
    bool m_readAllNoted = false;
};

} // namespace kvt::cli
