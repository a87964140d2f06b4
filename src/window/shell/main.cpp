/*
 * Starts the program. The command line is checked first, and help, version and mistakes are
 * answered there, before a QApplication exists. Then main creates the services on its stack,
 * installs the language and hands kvt::Main a factory for the main window, which works through
 * references to those services. A QPointer in main follows that window, so the signal handling and
 * the screenshot timers can tell when it isn't there yet or is already gone. After the event loop
 * the windows are deleted before the services go out of scope.
 */
#include "window/shell/frmmain.h"
#include "window/shell/frmsplash.h"
#include "window/shell/qtpreferencestore.h"
#include "window/shell/language.h"
#include "window/shell/signalend.h"
#include "window/shell/startup.h"
#include "window/common/qtmessagesink.h"
#include "serial/qtseriallib.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <functional>

namespace {

// KVT4410_SCREENSHOTS=<folder>: saves splash.png while the splash is up and main-window.png
// once the main window is shown, then ends the program. Used for the documentation images.
// With KVT4410_SCREENSHOT_TRAFFIC=1 the port is opened first and a few reads are pressed, so that
// the monitor shows traffic, and the picture is the whole screen (screen.png).
void pressInTurn(QWidget *window, QStringList buttons, std::function<void()> then)
{
    // Each step takes one name off its own copy of the list and calls the function again 1200 ms
    // later; a name that isn't found is skipped but still costs its wait. Five names are pressed
    // at 0, 1.2, 2.4, 3.6 and 4.8 s, the empty list is met at 6 s, and then runs at 6.8 s. Timers
    // leave the event loop free to handle traffic between the clicks.
    if (buttons.isEmpty()) {
        QTimer::singleShot(800, std::move(then));
        return;
    }
    if (auto *b = window->findChild<QAbstractButton *>(buttons.takeFirst()))
        b->click();
    QTimer::singleShot(1200, [window, buttons, then = std::move(then)]() mutable {
        pressInTurn(window, std::move(buttons), std::move(then));
    });
}

// mainWindow points at main's QPointer instead of copying it: the window may not be made yet, and
// a copy taken now would stay null. That QPointer must therefore outlive the event loop. splash is
// copied, and the copy turns null by itself when the splash is destroyed.
void scheduleScreenshots(const QString &folder, const QPointer<kvt::frmSplash> &splash,
                         const QPointer<QWidget> *mainWindow)
{
    QDir().mkpath(folder);
    QTimer::singleShot(700, [folder, splash] {
        if (splash)
            splash->grab().save(QDir(folder).filePath(QStringLiteral("splash.png")));
    });
    // An unset or non-numeric variable reads as 0, so only the value 1 asks for traffic.
    const bool traffic = qEnvironmentVariableIntValue("KVT4410_SCREENSHOT_TRAFFIC") == 1;
    auto *poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, [folder, mainWindow, poll, traffic] {
        if (!*mainWindow || !(*mainWindow)->isVisible())
            return;
        // Stopped at the first tick that finds the window visible; otherwise a new picture or
        // round of clicks would be started every 50 ms.
        poll->stop();
        if (!traffic) {
            QTimer::singleShot(800, [folder, mainWindow] {
                if (*mainWindow)
                    (*mainWindow)->grab().save(QDir(folder).filePath(QStringLiteral("main-window.png")));
                QCoreApplication::quit();
            });
            return;
        }
        auto *w = qobject_cast<kvt::frmMain *>(mainWindow->data());
        if (!w)
            return QCoreApplication::quit();
        // Rate and address are set before the click because cmdOpenPort_Click reads the rate for
        // the open and saves both, so this run leaves them in the settings.
        w->Combt->setCurrentText(QStringLiteral("9600"));
        w->Slaveaddr->setText(QStringLiteral("1"));
        w->cmdOpenPort->click();
        pressInTurn(w,
                    {QStringLiteral("Command20"), QStringLiteral("Command45"), QStringLiteral("Command8"),
                     QStringLiteral("Command33"), QStringLiteral("Command45")},
                    [folder] {
                        if (QScreen *screen = QGuiApplication::primaryScreen())
                            screen->grabWindow(0).save(QDir(folder).filePath(QStringLiteral("screen.png")));
                        QCoreApplication::quit();
                    });
    });
    poll->start(50);
}

const char *const kHelp = "Usage: kvt4410 [OPTIONS]\n"
                          "The bench configuration and test window for the KVT-4410 temperature transmitter.\n"
                          "\n"
                          "Options:\n"
                          "  --lang en|zh          the window's language: English, or Chinese (the default);\n"
                          "                        before KVT4410_LANG and the choice in the context menu\n"
                          "  --help                this text\n"
                          "  --version             the program's name and version\n"
                          "\n"
                          "Qt's options that matter here (one dash or two):\n"
                          "  -platform NAME        the window system: xcb, wayland, offscreen (no screen at all)\n"
                          "  -display DISPLAY      the X display to open (xcb)\n"
                          "  -style NAME           the widget style: Fusion, Windows\n"
                          "  -reverse              mirrored layout, right to left\n"
                          "\n"
                          "Environment: KVT4410_PORTS=\"1=/dev/ttyUSB0,3=/tmp/kvt-sim\" replaces the port table\n"
                          "(see kvt4410-cli(1)); KVT4410_LANG=en|zh as --lang; QT_QPA_PLATFORM as -platform.\n";

// Qt's own options: the window takes them as Qt does; any other is a mistake to say at once.
bool qtOption(const char *arg, bool *valued)
{
    // An option in neither list ends the program as unknown, so a further Qt option has to be
    // added here or to flags. The list matters: a name in this one makes main step over the next
    // argument unchecked.
    static const char *const withValue[] = {
        "platform", "platformpluginpath", "platformtheme",   "plugin",       "display",     "style", "stylesheet",
        "session",  "geometry",           "qwindowgeometry", "qwindowtitle", "qwindowicon", "title", "name",
        "visual",   "qmljsdebugger"};
    static const char *const flags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};
    if (arg[0] != '-')
        return false;
    // "-style Fusion" and "--style=Fusion" both give the name "style", length 5. Without the "="
    // the value is the next argument and *valued becomes true. Comparing the lengths first keeps a
    // prefix such as "plat" from matching "platform".
    const char *name = arg[1] == '-' ? arg + 2 : arg + 1;
    const char *eq = std::strchr(name, '=');
    const size_t len = eq ? size_t(eq - name) : std::strlen(name);
    for (const char *o : withValue)
        if (std::strlen(o) == len && std::strncmp(name, o, len) == 0) {
            *valued = !eq;
            return true;
        }
    // A flag takes no value, so "-reverse=1" is not recognised and main refuses it.
    for (const char *o : flags)
        if (std::strlen(o) == len && std::strncmp(name, o, len) == 0 && !eq) {
            *valued = false;
            return true;
        }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    // Before QApplication: no display is needed and no window opens.
    QString lang;
    for (int i = 1; i < argc; ++i) {
        bool valued = false;
        if (std::strcmp(argv[i], "--lang") == 0 || std::strncmp(argv[i], "--lang=", 7) == 0) {
            // Index 6 is the character after "--lang". In "--lang=en" it is "=" and the value
            // starts at index 7; in "--lang en" it is the terminating zero, so the next argument
            // is taken and i moves past it. When the option is repeated, the last one counts.
            lang = QString::fromLocal8Bit(argv[i][6] == '=' ? argv[i] + 7 : (i + 1 < argc ? argv[++i] : ""));
            if (!kvt::i18n::ParseLanguage(lang)) {
                std::fprintf(stderr, "kvt4410: --lang takes en or zh\n");
                return 1;
            }
            continue;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s\n", qPrintable(kvt::VersionLine()));
            // Output to a file or pipe is buffered, so a failed write, as on a full disk, may only
            // show at the flush; the exit code then is 1.
            return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
        }
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(kHelp, stdout);
            return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
        }
        if (qtOption(argv[i], &valued)) {
            // Steps over the option's value, which could itself begin with a dash and be refused
            // as an unknown option.
            i += valued ? 1 : 0;
            continue;
        }
        if (argv[i][0] != '-')
            continue; // words are Qt's to take or leave, as before
        std::fprintf(stderr, "kvt4410: unknown option %s (see --help)\n", argv[i]);
        return 1;
    }
    QApplication app(argc, argv);
    kvt::QtPreferenceStore settings;
    // English: the window's texts and Qt's own (Qt's Chinese is not loaded); Chinese otherwise.
    kvt::InstallLanguage(kvt::StartLanguage(lang, settings, kvt::ApplicationName()));
    // These objects are locals of main, so they last through the event loop and until after the
    // windows are deleted below.
    kvt::QtSerialLib lib;
    kvt::SystemTickCounter ticks;
    kvt::QtMessageSink messages;
    kvt::SystemLocalClock clock;
    const kvt::MainDeps deps{lib, ticks, messages, settings, clock, kvt::ApplicationName()};

    QPointer<QWidget> mainWindow;
    // The factory captures deps and mainWindow by reference. mainWindow stays null until the
    // factory has run and turns null again when the window is closed, since WA_DeleteOnClose
    // deletes it.
    QPointer<kvt::frmSplash> splash = kvt::Main([&deps, &mainWindow]() -> QWidget * {
        auto *w = new kvt::frmMain(deps);
        w->setAttribute(Qt::WA_DeleteOnClose);
        mainWindow = w;
        return w;
    });

    // Logout, shutdown or Ctrl+C: the port is closed and its lock file goes, as at a close.
    const kvt::SignalEnd ending([&mainWindow] { return qobject_cast<kvt::frmMain *>(mainWindow.data()); });

    const QString shots = qEnvironmentVariable("KVT4410_SCREENSHOTS");
    if (!shots.isEmpty())
        scheduleScreenshots(shots, splash, &mainWindow);

    // A window that was closed is already deleted and its QPointer null; deleting null does
    // nothing, so both ways out of the loop end alike.
    const int rc = app.exec();
    // The windows hold references to the services above; they go first.
    delete mainWindow.data();
    delete splash.data();
    return rc;
}
