// The command line's one table of commands: parsing, dispatch and --help all come from it.
#pragma once

#include "session.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace kvt::cli {

// Every option the tool knows; a valued option takes the next word (or =VALUE).
struct OptionDef
{
    const char *name;
    bool valued;
    bool line; // a line option: every command that talks to a module takes it
};
const std::vector<OptionDef> &Options();

struct CommandDef
{
    enum SettingList { NoSettings, AllSettings, WritableSettings };
    static constexpr int kAnyCount = -1;

    const char *name;
    const char *synopsis; // the overview's line: "read temp|ad [ch1|ch2|all]"
    const char *summary;  // and what it does
    int minWords;         // positional arguments; kAnyCount: the command checks them itself
    int maxWords;
    QStringList options;  // options besides the line options
    const char *help;     // the command's own help: usage and description
    SettingList settings; // the settings listed after the help
    bool lineHelp;        // the line options' help follows
    const char *extraHelp;
    int (*handler)(Session &);
};
const std::vector<CommandDef> &Commands();
const CommandDef *FindCommand(const QString &name);

// Handlers, in files by group.
int CmdPorts(Session &s);
int CmdDetect(Session &s);
int CmdScan(Session &s);
int CmdRead(Session &s);
int CmdWatch(Session &s);
int CmdRaw(Session &s);
int CmdRestart(Session &s);
int CmdSyncClock(Session &s);
int CmdLogging(Session &s);
int CmdLookup(Session &s);
int CmdGet(Session &s);
int CmdSet(Session &s);
int CmdDump(Session &s);
int CmdApply(Session &s);
int CmdMonitor(Session &s);
int CmdProbe(Session &s);

} // namespace kvt::cli
