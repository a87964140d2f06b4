/*
 * Starts the program: main creates the serial library, tick counter, message sink, settings store
 * and clock, hands them to the main window and runs the event loop.
 */
#include "app/frmmain.h"
#include "serial/qtseriallib.h"

#include <QApplication>
#include <QFileInfo>
#include <QSettings>

namespace {

class QtSettingsStore : public kvt::ISettingsStore
{
public:
    QString GetSetting(const QString &app, const QString &section, const QString &key, const QString &def) override
    {
        QSettings s(QStringLiteral("VB and VBA Program Settings"), app);
        // The slash makes section a QSettings group, so equal keys in different sections stay
        // apart; def comes back when the key is absent.
        return s.value(section + QLatin1Char('/') + key, def).toString();
    }
    void SaveSetting(const QString &app, const QString &section, const QString &key, const QString &value) override
    {
        QSettings s(QStringLiteral("VB and VBA Program Settings"), app);
        s.setValue(section + QLatin1Char('/') + key, value);
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    kvt::QtSerialLib lib;
    kvt::SystemTickCounter ticks;
    kvt::QtMessageSink messages;
    QtSettingsStore settings;
    kvt::SystemLocalClock clock;
    // Declared last, so the window is destroyed before the objects passed to it.
    kvt::frmMain w({lib, ticks, messages, settings, clock, QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName()});
    w.show();
    return app.exec();
}
