/*
 * Builds the controls for live AD values (Frame1) and temperatures (Frame20) and ties them to the
 * transaction object. A button press goes through readAd or readTemperature, which sets the
 * pending command id, blanks the fields concerned and sends the request. The decoder registered
 * under the same id turns the reply into text for those fields. Request and decoder each read the
 * mode box for themselves, at their own moment.
 */
#include "features/livereadings.h"

#include "app/uifonts.h"

namespace kvt {

namespace {

// The parent widget owns the new control, as in the two helpers below, so nothing here deletes it.
QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption, int x, int y, int w, int h)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(x, y, w, h);
    b->setFont(SongFont(10.5));
    return b;
}

QLineEdit *makeField(QWidget *parent, const char *name, int x, int y)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setGeometry(x, y, 137, 25);
    e->setAlignment(Qt::AlignCenter);
    e->setToolTip(QStringLiteral("实时温度"));
    return e;
}

// Position and height are fixed because each frame holds one such box; only the width follows the
// caption. It starts unchecked, which selects the narrow form.
QCheckBox *makeModeBox(QWidget *parent, const char *name, const QString &caption, int w)
{
    auto *c = new QCheckBox(caption, parent);
    c->setObjectName(QLatin1String(name));
    c->setGeometry(152, 0, w, 19);
    c->setFont(SongFont(12));
    c->setChecked(false);
    return c;
}

// Without a decoded text the field keeps what it has, which after a button press is the blank set
// by readAd or readTemperature.
void show(QLineEdit *field, const std::optional<QString> &text)
{
    if (text)
        field->setText(*text);
}

} // namespace

LiveReadingsUnit::LiveReadingsUnit(const FeatureHost &host)
    : QObject(host.window)
    , m_tx(host.tx)
{
    // The controls come first because the decoders use the field and mode box pointers when they
    // run.
    buildUi(host);
    registerDecoders();
}

void LiveReadingsUnit::buildUi(const FeatureHost &host)
{
    QWidget *f1 = host.frame("Frame1");
    ADCH1 = makeField(f1, "ADCH1", 8, 24);
    Command14 = makeButton(f1, "Command14", QStringLiteral("CH1读取"), 152, 24, 65, 25);
    ADCH2 = makeField(f1, "ADCH2", 8, 56);
    Command9 = makeButton(f1, "Command9", QStringLiteral("CH2读取"), 152, 56, 65, 25);
    Command8 = makeButton(f1, "Command8", QStringLiteral("读取全部"), 32, 88, 89, 25);
    AD_High = makeModeBox(f1, "AD_High", QStringLiteral("32位"), 57);

    QWidget *f20 = host.frame("Frame20");
    PT_T1 = makeField(f20, "PT_T1", 8, 24);
    Command41 = makeButton(f20, "Command41", QStringLiteral("CH1读取"), 152, 24, 65, 25);
    PT_T2 = makeField(f20, "PT_T2", 8, 56);
    Command43 = makeButton(f20, "Command43", QStringLiteral("CH2读取"), 152, 56, 65, 25);
    Command45 = makeButton(f20, "Command45", QStringLiteral("读取全部"), 32, 88, 89, 25);
    temp_High = makeModeBox(f20, "temp_High", QStringLiteral("0.01度"), 73);

    connect(Command14, &QPushButton::clicked, this, &LiveReadingsUnit::Command14_Click);
    connect(Command9, &QPushButton::clicked, this, &LiveReadingsUnit::Command9_Click);
    connect(Command8, &QPushButton::clicked, this, &LiveReadingsUnit::Command8_Click);
    connect(Command41, &QPushButton::clicked, this, &LiveReadingsUnit::Command41_Click);
    connect(Command43, &QPushButton::clicked, this, &LiveReadingsUnit::Command43_Click);
    connect(Command45, &QPushButton::clicked, this, &LiveReadingsUnit::Command45_Click);
}

// The lambdas capture this, so the unit must still exist whenever the transaction object runs one
// of them.
void LiveReadingsUnit::registerDecoders()
{
    // The mode box counts as it stands when the reply is decoded, not as it stood at the press.
    m_tx->registerDecoder(id::TempCh1, [this](const QByteArray &r) {
        show(PT_T1, live::DecodeTemperature(r, 0, temp_High->isChecked()));
    });
    m_tx->registerDecoder(id::TempCh2, [this](const QByteArray &r) {
        // The index is the position within the reply, not the channel: a reply to a CH2-only
        // request has its value at 0.
        show(PT_T2, live::DecodeTemperature(r, 0, temp_High->isChecked()));
    });
    m_tx->registerDecoder(id::TempAll, [this](const QByteArray &r) {
        show(PT_T1, live::DecodeTemperature(r, 0, temp_High->isChecked()));
        // A reply for both channels carries CH2 second, hence index 1 here.
        show(PT_T2, live::DecodeTemperature(r, 1, temp_High->isChecked()));
    });
    m_tx->registerDecoder(id::AdCh1, [this](const QByteArray &r) {
        show(ADCH1, live::DecodeAd(r, 0, AD_High->isChecked()));
    });
    m_tx->registerDecoder(id::AdCh2, [this](const QByteArray &r) {
        show(ADCH2, live::DecodeAd(r, 0, AD_High->isChecked()));
    });
    m_tx->registerDecoder(id::AdAll, [this](const QByteArray &r) {
        show(ADCH1, live::DecodeAd(r, 0, AD_High->isChecked()));
        show(ADCH2, live::DecodeAd(r, 1, AD_High->isChecked()));
    });
}

// The id must be the one whose decoder fills the fields selected by which; otherwise the reply
// would land in a field that was not blanked.
void LiveReadingsUnit::readAd(int id, live::Which which)
{
    m_tx->PendingCommand = id;
    // Testing for "not the other channel" lets Both pass the two checks: Command8 blanks ADCH1 and
    // ADCH2, Command14 only ADCH1.
    if (which != live::Which::Ch2)
        ADCH1->setText(QStringLiteral(" "));
    if (which != live::Which::Ch1)
        ADCH2->setText(QStringLiteral(" "));
    const bool wide = AD_High->isChecked();
    // The address is optional and must be checked before it is dereferenced. Without one nothing
    // is sent, and the fields blanked above stay blank.
    const auto station = m_tx->StationAddress();
    if (!station)
        return;
    m_tx->SendHexCommand(live::AdRequest(*station, which, wide));
}

// Temperature counterpart of readAd, with the same order of steps; here temp_High decides the
// width of the request.
void LiveReadingsUnit::readTemperature(int id, live::Which which)
{
    m_tx->PendingCommand = id;
    if (which != live::Which::Ch2)
        PT_T1->setText(QStringLiteral(" "));
    if (which != live::Which::Ch1)
        PT_T2->setText(QStringLiteral(" "));
    const bool wide = temp_High->isChecked();
    const auto station = m_tx->StationAddress();
    if (!station)
        return;
    m_tx->SendHexCommand(live::TemperatureRequest(*station, which, wide));
}

// Each handler pairs a command id with the matching channel choice; the two have to be changed
// together.
void LiveReadingsUnit::Command14_Click() { readAd(id::AdCh1, live::Which::Ch1); }
void LiveReadingsUnit::Command9_Click() { readAd(id::AdCh2, live::Which::Ch2); }
void LiveReadingsUnit::Command8_Click() { readAd(id::AdAll, live::Which::Both); }
void LiveReadingsUnit::Command41_Click() { readTemperature(id::TempCh1, live::Which::Ch1); }
void LiveReadingsUnit::Command43_Click() { readTemperature(id::TempCh2, live::Which::Ch2); }
void LiveReadingsUnit::Command45_Click() { readTemperature(id::TempAll, live::Which::Both); }

} // namespace kvt
