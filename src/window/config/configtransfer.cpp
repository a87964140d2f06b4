/*
 * Saves a module's settings to a file and loads a file back into it, one request at a time over
 * the line shared with the window's buttons. A run starts with begin() and reads entry by entry
 * through readNext() until readDone() writes the file or shows the comparison dialog. A confirmed
 * load goes on with writeNext() and then readBackNext() over the same list. These steps send
 * through exchange() and continue from its reply callback. m_run changes when a run begins and
 * when it ends, so a callback left from an earlier run does nothing.
 */
#include "window/config/configtransfer.h"

#include "protocol/requests.h"
#include "protocol/texts.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTimer>
#include <QVBoxLayout>

namespace kvt {

namespace {

// A file bigger than this is no configuration the tools wrote.
constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

} // namespace

ConfigLoadDialog::ConfigLoadDialog(QList<Row> rows, QWidget *parent)
    : QDialog(parent)
    , m_rows(std::move(rows))
{
    setObjectName(QStringLiteral("configLoadDialog"));
    setWindowTitle(tr("载入配置"));
    auto *layout = new QVBoxLayout(this);
    Table = new QTableWidget(int(m_rows.size()), 3, this);
    Table->setObjectName(QStringLiteral("configTable"));
    Table->setHorizontalHeaderLabels({tr("设置"), tr("模块中的值"), tr("文件中的值")});
    Table->verticalHeader()->hide();
    Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int r = 0; r < m_rows.size(); ++r) {
        const Row &row = m_rows[r];
        const QStringList cells = {config::Key(row.write.entry), row.module, row.write.value};
        for (int c = 0; c < 3; ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            // Rows that differ are marked: bold on a light background, and for tests by their data.
            item->setData(Qt::UserRole, row.differs);
            if (row.differs) {
                QFont f = item->font();
                f.setBold(true);
                item->setFont(f);
                item->setBackground(QColor(255, 236, 179));
            }
            Table->setItem(r, c, item);
        }
    }
    Table->resizeColumnsToContents();
    layout->addWidget(Table);
    WithComm = new QCheckBox(tr("包括通讯参数"), this);
    WithComm->setObjectName(QStringLiteral("configWithComm"));
    WithAddress = new QCheckBox(tr("包括站地址"), this);
    WithAddress->setObjectName(QStringLiteral("configWithAddress"));
    WithAddress->setEnabled(false);
    // Unticking the first box also clears the second, so ticking the first again does not bring
    // back an address choice made earlier.
    connect(WithComm, &QCheckBox::toggled, WithAddress, [this](bool on) {
        WithAddress->setEnabled(on);
        if (!on)
            WithAddress->setChecked(false);
    });
    auto *boxes = new QHBoxLayout;
    boxes->addWidget(WithComm);
    boxes->addWidget(WithAddress);
    boxes->addStretch();
    layout->addLayout(boxes);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    WriteButton = new QPushButton(tr("写入"), this);
    WriteButton->setObjectName(QStringLiteral("configWrite"));
    CancelButton = new QPushButton(tr("取消"), this);
    CancelButton->setObjectName(QStringLiteral("configCancel"));
    buttons->addWidget(WriteButton);
    buttons->addWidget(CancelButton);
    layout->addLayout(buttons);
    // The signal goes out before accept(), while the dialog is still open: its receiver reads the
    // check boxes through toWrite().
    connect(WriteButton, &QPushButton::clicked, this, [this] {
        emit writeRequested();
        accept();
    });
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    resize(520, 480);
}

// Picks from the differing rows, in table order. With one ordinary, one communication and one
// address row differing, the result has one entry with both boxes clear, two with the first ticked
// and three with both. It may be empty.
QList<config::Write> ConfigLoadDialog::toWrite() const
{
    const QList<config::Entry> comm = config::CommEntries();
    QList<config::Write> out;
    for (const Row &r : m_rows) {
        if (!r.differs)
            continue;
        if (comm.contains(r.write.entry)) {
            if (!WithComm->isChecked())
                continue;
            // Two modules on one address would answer together: written only when asked for.
            if (config::IsStationAddress(r.write.entry) && !WithAddress->isChecked())
                continue;
        }
        out << r.write;
    }
    return out;
}

ConfigTransfer::ConfigTransfer(Deps deps, QObject *parent)
    : QObject(parent)
    , m_deps(std::move(deps))
{
    m_save = new QAction(tr("保存配置..."), &m_deps.window);
    m_save->setObjectName(QStringLiteral("actionSaveConfig"));
    connect(m_save, &QAction::triggered, this, &ConfigTransfer::save);
    m_load = new QAction(tr("载入配置..."), &m_deps.window);
    m_load->setObjectName(QStringLiteral("actionLoadConfig"));
    connect(m_load, &QAction::triggered, this, &ConfigTransfer::load);
    m_deps.window.addAction(m_save);
    m_deps.window.addAction(m_load);
}

// Each refusal comes before any state is changed, so a caller that gets false has nothing to undo.
// On true, the run lasts until end().
bool ConfigTransfer::begin(Step step)
{
    if (busy())
        return false;
    if (m_deps.tx.Listening()) {
        m_deps.tx.RefuseListening();
        return false;
    }
    if (!m_deps.tx.comm().PortOpen()) {
        m_deps.messages.show(Tr(kPortNotOpenText), QString(), MsgIcon::Information);
        return false;
    }
    const auto station = StationFromText(m_deps.stationText ? m_deps.stationText() : QString());
    if (!station) {
        m_deps.messages.show(Tr(kStationErrorText), QString(), MsgIcon::Information);
        return false;
    }
    // The station is fixed here for the whole run; editing the address box later does not send the
    // remaining requests to another module.
    m_station = *station;
    m_step = step;
    ++m_run;
    // Remembered before sharing is switched on below, so that end() can tell whether this run was
    // the one that switched it on.
    m_wasSharing = m_deps.tx.Sharing();
    // Presses made meanwhile wait for the exchange on the line, as they do behind a poll.
    m_deps.tx.SetSharing(true);
    m_save->setEnabled(false);
    m_load->setEnabled(false);
    return true;
}

void ConfigTransfer::end()
{
    ++m_run; // replies still on their way belong to nothing now
    m_step = Step::Idle;
    // Sharing goes off only if it was off before the run and no other user needs it now; one that
    // started during the run keeps it.
    if (!m_wasSharing && !(m_deps.othersShare && m_deps.othersShare()))
        m_deps.tx.SetSharing(false);
    m_save->setEnabled(true);
    m_load->setEnabled(true);
    if (m_progress) {
        // Closing a QProgressDialog emits canceled, which would call end() a second time, so the
        // connection is cut first.
        m_progress->disconnect(this);
        m_progress->close();
        m_progress->deleteLater();
    }
}

// Closing the port makes cTransaction drop its flight and its waiting calls without running them.
// No reply callback would then finish the run, so it has to be ended from here.
void ConfigTransfer::portClosed()
{
    if (busy())
        end();
}

void ConfigTransfer::showProgress(const QString &label, int done, int total)
{
    if (!m_progress) {
        m_progress = new QProgressDialog(&m_deps.window);
        m_progress->setObjectName(QStringLiteral("configProgress"));
        m_progress->setWindowTitle(m_deps.window.windowTitle());
        m_progress->setCancelButtonText(tr("取消"));
        m_progress->setWindowModality(Qt::WindowModal);
        // With both off, reaching the maximum neither closes nor resets the dialog, so the same
        // one serves writing and then reading back.
        m_progress->setAutoClose(false);
        m_progress->setAutoReset(false);
        m_progress->setMinimumDuration(0);
        // Cancelled: the run ends where it is; a save writes no file.
        connect(m_progress, &QProgressDialog::canceled, this, [this] { end(); });
        m_progress->show();
    }
    m_progress->setMaximum(total);
    m_progress->setValue(done);
    // The label carries two places: 3 done of 40 turns "(%1/%2)" into "(3/40)".
    m_progress->setLabelText(label.arg(done).arg(total));
}

void ConfigTransfer::exchange(const QString &request, Done done)
{
    // cTransaction clears its flight before it calls done and sends the waiting presses only
    // afterwards. A next request made directly from done would find the line free and overtake
    // them; the zero timer puts it behind. The run number is tested at each later stage, since the
    // run may end during any of these waits.
    const quint64 run = m_run;
    // Presses that waited go first; then this exchange once the line is free.
    QTimer::singleShot(0, this, [this, run, request, done = std::move(done)] {
        if (run != m_run)
            return;
        m_deps.tx.WhenLineFree([this, run, request, done] {
            if (run != m_run)
                return;
            // done gets no value when nothing came, the CRC was bad or the reply did not fit the
            // request.
            const auto sent = m_deps.tx.SendPoll(request, true, [this, run, done](const std::optional<QByteArray> &r) {
                if (run == m_run)
                    done(r);
            });
            // A closed port ends the run without a message. When Busy, the request is queued again
            // through the timer, so retries do not nest on the stack.
            if (sent == cTransaction::PollSent::PortClosed)
                end();
            else if (sent == cTransaction::PollSent::Busy)
                exchange(request, done);
        });
    });
}

void ConfigTransfer::save()
{
    if (!begin(Step::Saving))
        return;
    m_reader.emplace();
    readNext();
}

void ConfigTransfer::load()
{
    if (busy())
        return;
    if (m_deps.tx.Listening()) { // before the file is asked for: it could not be written
        m_deps.tx.RefuseListening();
        return;
    }
    // The file is chosen and checked in full before begin(), so a cancelled choice or a refused
    // file leaves the line and the actions untouched. begin() tests the busy and listening states
    // again after the file dialog.
    const QString path = m_deps.files.getOpenFileName(&m_deps.window, tr("载入配置"), m_deps.folder);
    if (path.isEmpty())
        return;
    const QString title = tr("配置文件错误");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_deps.messages.show(path + QStringLiteral("\r\n") + file.errorString(), title, MsgIcon::Information);
        return;
    }
    // The read is capped at one byte over the limit: a file of exactly 16777216 bytes is read
    // whole, and a larger one cannot fill the memory.
    const QByteArray data = file.read(kMaxFileBytes + 1);
    config::Checked checked = config::Check(data, true);
    if (const auto &p = checked.problem) {
        const QString reason = config::ProblemText(*p);
        m_deps.messages.show(p->key.isEmpty() ? reason : p->key + QStringLiteral(": ") + reason, title,
                             MsgIcon::Information);
        return;
    }
    // One unknown key refuses the whole file, and only the first is named.
    if (!checked.unknown.isEmpty()) {
        config::Problem p;
        p.kind = config::Problem::Unknown;
        m_deps.messages.show(checked.unknown.first() + QStringLiteral(": ") + config::ProblemText(p), title,
                             MsgIcon::Information);
        return;
    }
    if (!begin(Step::ReadingForLoad))
        return;
    m_file = std::move(checked);
    m_reader.emplace();
    readNext();
}

// Serves both saving and loading; readDone() tells them apart by m_step. The next entry is asked
// for only after the reply to the current one was taken.
void ConfigTransfer::readNext()
{
    const auto e = m_reader->next();
    if (!e) {
        readDone();
        return;
    }
    showProgress(tr("正在读取配置 (%1/%2)"), m_reader->done(), m_reader->total());
    const auto request = rows::ReadText(*e->row, m_station, e->index);
    if (!request) {
        end();
        return;
    }
    // Copied into the callback, because the reply arrives after this function has returned.
    const config::Entry entry = *e;
    exchange(*request, [this, entry](const std::optional<QByteArray> &reply) {
        const auto shown = reply ? rows::Shown(*entry.row, *reply) : std::nullopt;
        if (!shown) {
            // The run ends before the box is shown, so the line and the actions are already
            // released while the user reads it.
            end();
            m_deps.messages.show(tr("读取失败: %1 无应答").arg(config::Key(entry)), QString(), MsgIcon::Information);
            return;
        }
        m_reader->take(*shown);
        readNext();
    });
}

// Other characters than ASCII letters, digits, "_" and "-" become "_", so the id can't add a path
// separator: "A 1/2" gives "A_1_2".
QString ConfigTransfer::defaultName() const
{
    QString id = m_reader->config().value(QStringLiteral("id")).toString().trimmed();
    id.replace(QRegularExpression(QStringLiteral("[^0-9A-Za-z_-]")), QStringLiteral("_"));
    return QStringLiteral("kvt4410-config-%1-%2.json")
        .arg(id, m_deps.clock.now().toString(QStringLiteral("yyyyMMdd-hhmmss")));
}

void ConfigTransfer::readDone()
{
    if (m_step == Step::Saving) {
        // Text and name are taken from the reader first; then the run ends, so the line is not
        // held while the user chooses a file.
        const QByteArray text = m_reader->text();
        const QString proposed = QDir(m_deps.folder).filePath(defaultName());
        end();
        const QString path = m_deps.files.getSaveFileName(&m_deps.window, tr("保存配置"), proposed);
        if (path.isEmpty())
            return;
        // QSaveFile replaces the target only on commit(), so a failed or short write leaves an
        // existing file as it was.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
            m_deps.messages.show(tr("保存失败!") + QStringLiteral("\n") + file.errorString(), tr("警告"),
                                 MsgIcon::Information);
        return;
    }
    // Loading: the module's values beside the file's.
    QList<ConfigLoadDialog::Row> rows;
    // Settings come before communication parameters. The dialog keeps this order, so it is also
    // the order of writing.
    for (const config::Write &w : m_file.settings + m_file.comm) {
        const QString module = config::ValueIn(m_reader->config(), w.entry).toString();
        rows << ConfigLoadDialog::Row{w, module, !config::SameValue(module, w.value)};
    }
    // Only the progress window goes; the run stays open behind the dialog. Without the disconnect,
    // closing it would count as a cancel and end the load.
    if (m_progress) {
        m_progress->disconnect(this);
        m_progress->close();
        m_progress->deleteLater();
    }
    auto *dialog = new ConfigLoadDialog(std::move(rows), &m_deps.window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_dialog = dialog;
    // If the port closes while the dialog is open, end() changes m_run and both of the dialog's
    // outcomes below are ignored.
    const quint64 run = m_run;
    connect(dialog, &ConfigLoadDialog::writeRequested, this, [this, dialog, run] {
        if (run != m_run)
            return;
        m_writes = dialog->toWrite();
        m_at = 0;
        m_step = Step::Writing;
        writeNext();
    });
    // Cancel, Esc and the window's close button all arrive here. accept() does not emit rejected,
    // so a confirmed load goes on.
    connect(dialog, &QDialog::rejected, this, [this, run] {
        if (run == m_run)
            end();
    });
    dialog->show();
}

// m_at is the index of the current write and also the number already answered. An empty list
// passes straight through reading back and reports 0 items checked.
void ConfigTransfer::writeNext()
{
    if (m_at >= m_writes.size()) {
        m_at = 0;
        m_differ.clear();
        m_step = Step::ReadingBack;
        readBackNext();
        return;
    }
    showProgress(tr("正在写入配置 (%1/%2)"), m_at, int(m_writes.size()));
    const config::Write w = m_writes[m_at];
    const auto value = config::Accept(*w.entry.row, w.value).value;
    const auto request = value ? rows::WriteText(*w.entry.row, m_station, w.entry.index, *value) : std::nullopt;
    if (!request) { // checked with the file; not reached
        end();
        return;
    }
    exchange(*request, [this, w](const std::optional<QByteArray> &reply) {
        if (!reply) {
            // If the fifth write gets no fitting reply, m_at is 4 and four items are reported.
            // Those stay in the module; nothing is rolled back.
            const int written = m_at;
            end();
            m_deps.messages.show(tr("写入失败: %1 无应答,已写入 %2 项").arg(config::Key(w.entry)).arg(written),
                                 QString(), MsgIcon::Information);
            return;
        }
        ++m_at;
        writeNext();
    });
}

// Goes over m_writes again from the start and compares what the module now holds with the file. A
// missing reply stops the run, while a differing value is only noted and the check continues.
void ConfigTransfer::readBackNext()
{
    if (m_at >= m_writes.size()) {
        // Taken before end(), after which a new run may start and reuse these members.
        const int checked = int(m_writes.size());
        const QStringList differ = m_differ;
        end();
        if (differ.isEmpty())
            m_deps.messages.show(tr("写入完成,%1 项已核对").arg(checked), QString(), MsgIcon::Information);
        else
            m_deps.messages.show(tr("以下各项读回的值不同:") + QStringLiteral("\r\n")
                                     + differ.join(QStringLiteral("\r\n")),
                                 QString(), MsgIcon::Information);
        return;
    }
    showProgress(tr("正在核对 (%1/%2)"), m_at, int(m_writes.size()));
    const config::Write w = m_writes[m_at];
    const auto request = rows::ReadText(*w.entry.row, m_station, w.entry.index);
    if (!request) {
        end();
        return;
    }
    exchange(*request, [this, w](const std::optional<QByteArray> &reply) {
        const auto shown = reply ? rows::Shown(*w.entry.row, *reply) : std::nullopt;
        if (!shown) {
            end();
            m_deps.messages.show(tr("读取失败: %1 无应答").arg(config::Key(w.entry)), QString(), MsgIcon::Information);
            return;
        }
        // Compared with SameValue, as in the load dialog, so both places agree on what counts as a
        // difference.
        if (!config::SameValue(*shown, w.value))
            m_differ << tr("%1: 文件 %2, 模块 %3").arg(config::Key(w.entry), w.value, *shown);
        ++m_at;
        readBackNext();
    });
}

} // namespace kvt
