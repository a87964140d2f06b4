// Start-up: the program-wide flag the splash reads, the maker's address and the captions.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>

namespace kvt {

class frmSplash;
class ITimerSource;

// True from start-up until the splash has shown the main window.
extern bool ShowMainPending;

// The maker's web address: the splash's link and part of the main window's caption.
inline constexpr const char *kMakerWebAddress = "www.quorvane.com";
inline constexpr const char *kVersion = "V1.0";

QString MainCaption(); // "KVT-4410 调试软件 WWW.QUORVANE.COM V1.0"
QString SplashLabel(); // "KVT-4410温度变送模块调试软件 Quorvane V1.0"

// "kvt4410 " and the version of the build: what --version prints and the About box shows.
QString VersionLine();

// The executable's file name without its extension: the settings' application name.
QString ApplicationName();

// Creates, loads and returns the main window; called by the splash when it is time to show it.
using MainWindowFactory = std::function<QWidget *()>;

// Sets ShowMainPending and shows the splash without waiting for it. The splash deletes
// itself when closed; its timer comes from timers (Qt's when none is given).
frmSplash *Main(MainWindowFactory createMain, ITimerSource *timers = nullptr);

} // namespace kvt
