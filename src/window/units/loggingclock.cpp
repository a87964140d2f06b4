/*
 * Builds the controls of the two frames and turns their buttons into serial requests. Interval,
 * record position and device clock go through RowBinder, which connects their buttons and shows
 * their replies. The other sending buttons run a CommandNN_Click inside m_tx.Press, which ends in
 * SendWrite or SendRead. A read's reply does not come back to the click: it reaches its box
 * through the decoder registered in bindRows under the read's id.
 */
#include "window/units/loggingclock.h"

#include "window/units/controls.h"
#include "protocol/loggingclock_core.h"

namespace kvt {

// The binder gets no index and no mode function, so its index() gives 0 and its mode() gives
// Counts for these rows. As a child of this unit it is deleted with it.
LoggingClockUnit::LoggingClockUnit(const FeatureHost &host, const LoggingFrames &frames, ILocalClock &clock)
    : QObject(&host.window)
    , m_tx(host.tx)
    , m_clock(clock)
    , m_rows(new RowBinder(host.tx, {}, {}, this))
{
    // Both frames come before bindRows, which copies the control pointers into the bindings. A
    // button still null there would be skipped by RowBinder::bind without a message.
    buildFrame9(&frames.Frame9);
    buildFrame18(&frames.Frame18);
    bindRows();
}

void LoggingClockUnit::buildFrame9(QWidget *frame)
{
    Command16 = ui::MakeButton(frame, "Command16", tr("同步设备时间"), 80, 0, 97, 25, 10.5);
    Command17 = ui::MakeButton(frame, "Command17", tr("记录开"), 8, 32, 65, 25, 10.5);
    Command18 = ui::MakeButton(frame, "Command18", tr("记录关"), 80, 32, 65, 25, 10.5);
    Command22 = ui::MakeButton(frame, "Command22", tr("记录间隔设置"), 8, 64, 97, 25, 10.5);
    baocuntime = ui::MakeBox(frame, "baocuntime", 112, 72, 65, 39, QString(), 0, true);
    baocuntime->setToolTip(tr("时间单位为秒（1~65535）"));
    Command19 = ui::MakeButton(frame, "Command19", tr("记录间隔读取"), 8, 96, 97, 25, 10.5);
    Command33 = ui::MakeButton(frame, "Command33", tr("读取设备时间"), 8, 128, 97, 25, 10.5);
    readtime = ui::MakeBox(frame, "readtime", 8, 160, 193, 25, QString(), 10.5, true);
    readtime->setToolTip(tr("设备当前时间"));
    Command36 = ui::MakeButton(frame, "Command36", tr("读取当前记录位置"), 8, 192, 129, 25, 10.5);
    listnum = ui::MakeBox(frame, "listnum", 144, 192, 57, 25, QString(), 10.5, true);

    // Only the buttons without a table row are connected here. RowBinder::bind connects Command19,
    // Command22, Command33 and Command36; a second connection would run their request twice per
    // click.
    connect(Command16, &QPushButton::clicked, this, [this] { m_tx.Press([this] { Command16_Click(); }); });
    connect(Command17, &QPushButton::clicked, this, [this] { m_tx.Press([this] { Command17_Click(); }); });
    connect(Command18, &QPushButton::clicked, this, [this] { m_tx.Press([this] { Command18_Click(); }); });
}

void LoggingClockUnit::buildFrame18(QWidget *frame)
{
    Command63 = ui::MakeButton(frame, "Command63", tr("设置日期"), 8, 24, 89, 25);
    // Holds the addresses of the member pointers, so the loop below sets date1 to date6
    // themselves. The boxes start at 104, 144 and so on up to 304; the last ends at 337, just
    // before Command61 at 344.
    QLineEdit **boxes[] = {&date1, &date2, &date3, &date4, &date5, &date6};
    static const char *const names[] = {"date1", "date2", "date3", "date4", "date5", "date6"};
    for (int i = 0; i < 6; ++i)
        *boxes[i] = ui::MakeBox(frame, names[i], 104 + 40 * i, 24, 33, 27, QString(), 0, false);
    Command61 = ui::MakeButton(frame, "Command61", tr("现在时间"), 344, 24, 89, 25);
    Command62 = ui::MakeButton(frame, "Command62", tr("读取位置"), 8, 56, 89, 25);
    dateaddr = ui::MakeBox(frame, "dateaddr", 104, 56, 105, 27, QString(), 0, true);

    connect(Command63, &QPushButton::clicked, this, [this] { m_tx.Press([this] { Command63_Click(); }); });
    // Connected without m_tx.Press, since this click only fills boxes and sends nothing.
    connect(Command61, &QPushButton::clicked, this, &LoggingClockUnit::Command61_Click);
    connect(Command62, &QPushButton::clicked, this, [this] { m_tx.Press([this] { Command62_Click(); }); });
}

void LoggingClockUnit::bindRows()
{
    // The one row here with a write button: baocuntime both shows the interval read and supplies
    // the one to write.
    m_rows->bind(RowBinding(logging::Interval).readBy(Command19).writeBy(Command22).shownIn(baocuntime));
    m_rows->bind(RowBinding(logging::RecordPosition).readBy(Command36).shownIn(listnum));
    m_rows->bind(RowBinding(logging::Clock).readBy(Command33).shownIn(readtime));
    // The position found for the lookup time is no setting of its own: a plain read.
    m_tx.registerDecoder(id::LookupPosition,
                         [this](const QByteArray &r) { ui::Show(dateaddr, logging::DecodeLookupPosition(r)); });
}

// Passes true and an empty guard because there is no typed value or selection to check first. The
// request is captured by reference, so it can only be used until SendWrite returns.
void LoggingClockUnit::write(const std::function<QString(std::uint8_t)> &request)
{
    SendWrite(m_tx, true, Refusal::Value, {},
              [&request](std::uint8_t station) { return std::optional<QString>(request(station)); });
}

void LoggingClockUnit::Command16_Click()
{
    const QDateTime now = m_clock.now();
    write([&now](std::uint8_t st) { return logging::ClockSyncRequest(st, now).text(); });
}

void LoggingClockUnit::Command17_Click()
{
    write([](std::uint8_t st) { return logging::LoggingSwitchRequest(st, true).text(); });
}

void LoggingClockUnit::Command18_Click()
{
    write([](std::uint8_t st) { return logging::LoggingSwitchRequest(st, false).text(); });
}

// Puts a single space in dateaddr so that an earlier position is not taken for the new answer,
// which the LookupPosition decoder fills in.
void LoggingClockUnit::Command62_Click()
{
    SendRead(
        m_tx, id::LookupPosition, {}, [this] { dateaddr->setText(QStringLiteral(" ")); },
        [](std::uint8_t station) {
            return std::optional<QString>(logging::LookupPositionReadRequest(station).text());
        });
}

void LoggingClockUnit::Command63_Click()
{
    const logging::LookupTexts texts{date1->text(), date2->text(), date3->text(),
                                     date4->text(), date5->text(), date6->text()};
    write([&texts](std::uint8_t st) { return logging::LookupWriteRequest(st, texts).text(); });
}

void LoggingClockUnit::Command61_Click()
{
    // Takes the time from m_clock, not from the device. The texts reach the device only when
    // Command63 is pressed.
    const logging::LookupTexts texts = logging::LookupTextsFor(m_clock.now());
    QLineEdit *boxes[] = {date1, date2, date3, date4, date5, date6};
    for (int i = 0; i < 6; ++i)
        boxes[i]->setText(texts[size_t(i)]);
}

} // namespace kvt
