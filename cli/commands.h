// The command line's one table of commands: parsing, dispatch and --help all come from it.
#pragma once

#include "session.h"

#include <QString>
#include <QStringList>
#include <utility>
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

// One command of the table, filled by name where the table lists it:
//   CommandDef("dump", &CmdDump).listedAs("dump FILE|-", "...").takesWords(1, 1).describedBy("Usage: ...")
//       .withLineHelp().filePerPort(0)
struct CommandDef
{
    enum SettingList { NoSettings, AllSettings, WritableSettings };
    static constexpr int kAnyCount = -1;
    static constexpr int kNoFile = -1;

    CommandDef(const char *commandName, int (*run)(Session &))
        : name(commandName)
        , handler(run)
    {}
    CommandDef &listedAs(const char *overviewSynopsis, const char *overviewSummary)
    {
        synopsis = overviewSynopsis;
        summary = overviewSummary;
        return *this;
    }
    CommandDef &takesWords(int least, int most)
    {
        minWords = least;
        maxWords = most;
        return *this;
    }
    CommandDef &takesAnyWords() { return takesWords(kAnyCount, kAnyCount); }
    CommandDef &takesOptions(QStringList names)
    {
        options = std::move(names);
        return *this;
    }
    CommandDef &describedBy(const char *text)
    {
        help = text;
        return *this;
    }
    CommandDef &listsSettings(SettingList which)
    {
        settings = which;
        return *this;
    }
    CommandDef &withLineHelp()
    {
        lineHelp = true;
        return *this;
    }
    CommandDef &followedBy(const char *text)
    {
        extraHelp = text;
        return *this;
    }
    CommandDef &takesPortList()
    {
        portList = true;
        return *this;
    }
    CommandDef &filePerPort(int word)
    {
        portFileWord = word;
        return takesPortList();
    }

    const char *name;
    const char *synopsis = ""; // the overview's line: "read temp|ad [ch1|ch2|all]"
    const char *summary = "";  // and what it does

    int minWords = 0; // positional arguments; kAnyCount: the command checks them itself
    int maxWords = 0;
    QStringList options; // options besides the line options

    const char *help = "";             // the command's own help: usage and description
    SettingList settings = NoSettings; // the settings listed after the help
    bool lineHelp = false;             // the line options' help follows
    const char *extraHelp = nullptr;

    bool portList = false; // --port takes a list, its ports worked side by side
    // On a list, this positional word (an output file) names one file per port: the port's
    // tag before the extension (PerPortFileName); "-" (standard output) is refused there.
    int portFileWord = kNoFile;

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
