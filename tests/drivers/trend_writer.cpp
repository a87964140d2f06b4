// The real main window over the real serial layer, driven as a user would record the trend to a
// file: port 1 of KVT4410_PORTS at 115200, station 1, "记录到文件" ticked with FILE chosen, and
// "开始" pressed. It then polls on Qt's own timers until it is killed; the script tests kill it
// while it writes.  trend_writer FILE
#include "mainfixture.h"
#include "serial/qtseriallib.h"
#include "window/shell/frmmain.h"
#include "window/trend/trendlauncher.h"

#include <QApplication>
#include <cstdio>

using namespace kvt;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: trend_writer FILE\n");
        return 1;
    }
    QtSerialLib lib(PortTable::fromEnvironment());
    SystemTickCounter ticks;
    test::RecordingMessageSink messages;
    test::MemoryPreferenceStore settings;
    SystemLocalClock clock;
    test::RecordingFileDialogs files;
    files.answer = QString::fromLocal8Bit(argv[1]);
    const QString appName = QStringLiteral("trend_writer");
    settings.values.insert(appName + QStringLiteral("/Trend/RecordToFile"), QStringLiteral("1"));
    frmMain w(MainDeps{lib, ticks, messages, settings, clock, appName, &files});
    w.show();
    w.Slaveaddr->setText(QStringLiteral("1"));
    w.Combt->setCurrentIndex(w.Combt->findText(QStringLiteral("115200")));
    w.ComboPort->setCurrentIndex(w.ComboPort->findText(QStringLiteral("COM1")));
    w.cmdOpenPort_Click();
    w.trend->openAction()->trigger();
    trend::TrendWindow *tw = w.trend->window();
    tw->ChooseFile->click();
    tw->StartStop->click();
    if (!w.oComm->PortOpen() || !tw->polling() || !tw->recordFile()) {
        std::fprintf(stderr, "trend_writer: not recording: %s\n", qPrintable(messages.texts().join(QLatin1Char(' '))));
        return 1;
    }
    std::printf("recording %s\n", qPrintable(tw->recordFile()->currentPath()));
    std::fflush(stdout);
    return app.exec();
}
