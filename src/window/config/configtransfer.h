// A module's whole configuration in the window: "保存配置..." reads every setting into the
// command line's file format, "载入配置..." checks such a file whole, shows how it differs from
// the module and writes the differing values, then reads them back. The reads and writes go out
// as the trend's polls do: one at a time, a reply taken only when it fits, 1 s without one ends it.
#pragma once

#include "protocol/configfile.h"
#include "services/localclock.h"
#include "services/messagesink.h"
#include "window/common/filedialogs.h"
#include "window/common/transaction.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableWidget>
#include <functional>
#include <optional>

namespace kvt {

// The differences of a file from the module, and what to write of them.
class ConfigLoadDialog : public QDialog
{
    Q_OBJECT
public:
    struct Row
    {
        config::Write write; // the file's value
        QString module;      // the module's value as read
        bool differs = false;
    };
    ConfigLoadDialog(QList<Row> rows, QWidget *parent);

    QTableWidget *Table = nullptr;
    QCheckBox *WithComm = nullptr;    // "包括通讯参数"
    QCheckBox *WithAddress = nullptr; // "包括站地址"
    QPushButton *WriteButton = nullptr;
    QPushButton *CancelButton = nullptr;

    // The differing values the boxes let through, in write order.
    QList<config::Write> toWrite() const;

signals:
    void writeRequested();

private:
    QList<Row> m_rows;
};

class ConfigTransfer : public QObject
{
    Q_OBJECT
public:
    struct Deps
    {
        // What a transfer cannot go without; everything else is set by name.
        Deps(QWidget &window, cTransaction &tx, IMessageSink &messages, IFileDialogs &files, ILocalClock &clock)
            : window(window)
            , tx(tx)
            , messages(messages)
            , files(files)
            , clock(clock)
        {}

        QWidget &window;
        cTransaction &tx;
        IMessageSink &messages;
        IFileDialogs &files;
        ILocalClock &clock;
        std::function<QString()> stationText;
        QString folder; // proposed for the files
        // Another user of the shared line (the trend's polling) that needs it shared still.
        std::function<bool()> othersShare;
    };
    explicit ConfigTransfer(Deps deps, QObject *parent = nullptr);

    QAction *saveAction() const { return m_save; }
    QAction *loadAction() const { return m_load; }
    // While a save or load runs: its progress, and the table of a load.
    QProgressDialog *progress() const { return m_progress.data(); }
    ConfigLoadDialog *loadDialog() const { return m_dialog.data(); }
    bool busy() const { return m_step != Step::Idle; }

    void save();
    void load();
    // The port closed: whatever runs ends.
    void portClosed();

private:
    enum class Step { Idle, Saving, ReadingForLoad, Writing, ReadingBack };
    // One exchange of the run: read or write an entry; done gets the fitting reply or none.
    using Done = std::function<void(const std::optional<QByteArray> &reply)>;
    void exchange(const QString &request, Done done);
    bool begin(Step step);
    void end();
    void readNext();
    void readDone();
    void writeNext();
    void readBackNext();
    void showProgress(const QString &label, int done, int total);
    QString defaultName() const;

    Deps m_deps;
    QAction *m_save = nullptr;
    QAction *m_load = nullptr;
    Step m_step = Step::Idle;
    quint64 m_run = 0; // each run's number: a cancelled run's replies are ignored
    bool m_wasSharing = false;
    std::uint8_t m_station = 0;
    std::optional<config::Reader> m_reader;
    config::Checked m_file;
    QList<config::Write> m_writes;
    int m_at = 0;
    QStringList m_differ;
    QPointer<QProgressDialog> m_progress;
    QPointer<ConfigLoadDialog> m_dialog;
};

} // namespace kvt
