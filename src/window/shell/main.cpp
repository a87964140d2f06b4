#include "window/shell/frmmain.h"
#include "window/shell/frmsplash.h"
#include "window/shell/qtsettingsstore.h"
#include "window/shell/qttranslations.h"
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

void scheduleScreenshots(const QString &folder, const QPointer<kvt::frmSplash> &splash,
                         const QPointer<QWidget> *mainWindow)
{
    QDir().mkpath(folder);
    QTimer::singleShot(700, [folder, splash] {
        if (splash)
            splash->grab().save(QDir(folder).filePath(QStringLiteral("splash.png")));
    });
    const bool traffic = qEnvironmentVariableIntValue("KVT4410_SCREENSHOT_TRAFFIC") == 1;
    auto *poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, [folder, mainWindow, poll, traffic] {
        if (!*mainWindow || !(*mainWindow)->isVisible())
            return;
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

} // namespace

int main(int argc, char **argv)
{
    // Before QApplication: no display is needed and no window opens.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s\n", qPrintable(kvt::VersionLine()));
            return 0;
        }
    }
    QApplication app(argc, argv);
    kvt::InstallQtTranslations();
    kvt::QtSerialLib lib;
    kvt::SystemTickCounter ticks;
    kvt::QtMessageSink messages;
    kvt::QtSettingsStore settings;
    kvt::SystemLocalClock clock;
    const kvt::MainDeps deps{lib, ticks, messages, settings, clock, kvt::ApplicationName()};

    QPointer<QWidget> mainWindow;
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

    const int rc = app.exec();
    // The windows hold references to the services above; they go first.
    delete mainWindow.data();
    delete splash.data();
    return rc;
}
