/*
 * Builds the caption and version texts and starts the splash, handing it the factory for the main
 * window.
 */
#include "window/shell/startup.h"

#include "window/shell/frmsplash.h"
#include "kvt_version.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace kvt {

bool ShowMainPending = false;

QString MainCaption()
{
    return QCoreApplication::translate("kvt::frmMain", "KVT-4410 调试软件 ")
        + QString::fromLatin1(kMakerWebAddress).toUpper() + QLatin1Char(' ') + QLatin1String(kVersion);
}

QString SplashLabel()
{
    return QCoreApplication::translate("kvt::frmSplash", "KVT-4410温度变送模块调试软件 Quorvane") + QLatin1Char(' ')
        + QLatin1String(kVersion);
}

QString VersionLine() { return QStringLiteral("kvt4410 " KVT_VERSION); }

// Only the last extension is dropped: "tool.v2.exe" gives "tool.v2".
QString ApplicationName() { return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName(); }

frmSplash *Main(MainWindowFactory createMain, ITimerSource *timers)
{
    ShowMainPending = true;
    auto *splash = new frmSplash(std::move(createMain), nullptr, timers);
    // The pointer returned by Main() therefore dangles once the splash has closed; a caller that
    // keeps it needs a guarded pointer.
    splash->setAttribute(Qt::WA_DeleteOnClose);
    splash->show();
    return splash;
}

} // namespace kvt
