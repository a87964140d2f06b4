// Live readings in the window: AD values (Frame1) and temperatures (Frame20) of both channels.
#pragma once

#include "window/units/featureunit.h"
#include "protocol/livereadings_core.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>
#include <vector>

namespace kvt {

struct LiveFrames
{
    QGroupBox &Frame1;  // "实时AD值(0.1)"
    QGroupBox &Frame20; // "实时温度/物理量(0.1)"
};

class LiveReadingsUnit : public QObject
{
    Q_OBJECT
public:
    LiveReadingsUnit(const FeatureHost &host, const LiveFrames &frames);

    // Frame1
    QLineEdit *ADCH1 = nullptr;
    QPushButton *Command14 = nullptr;
    QLineEdit *ADCH2 = nullptr;
    QPushButton *Command9 = nullptr;
    QPushButton *Command8 = nullptr;
    QCheckBox *AD_High = nullptr;
    // Frame20
    QLineEdit *PT_T1 = nullptr;
    QPushButton *Command41 = nullptr;
    QLineEdit *PT_T2 = nullptr;
    QPushButton *Command43 = nullptr;
    QPushButton *Command45 = nullptr;
    QCheckBox *temp_High = nullptr;

    // A read button bound to its row of the readings table, with its frame's fields and mode box.
    // Binding(reading).readBy(Command41).into(PT_T1, PT_T2).wideWhen(temp_High)
    struct Binding
    {
        explicit Binding(const live::Reading *r)
            : reading(r)
        {}
        Binding &readBy(QPushButton *b)
        {
            button = b;
            return *this;
        }
        Binding &into(QLineEdit *first, QLineEdit *second)
        {
            ch1 = first;
            ch2 = second;
            return *this;
        }
        Binding &wideWhen(QCheckBox *box)
        {
            wide = box;
            return *this;
        }

        const live::Reading *reading;
        QPushButton *button = nullptr;
        QLineEdit *ch1 = nullptr;
        QLineEdit *ch2 = nullptr;
        QCheckBox *wide = nullptr;
        QLineEdit *field(int slot) const { return reading->channel(slot) == 0 ? ch1 : ch2; }
    };
    const std::vector<Binding> &bindings() const { return m_bindings; }

    // "0.01度" as it stands.
    bool temperatureWide() const { return temp_High->isChecked(); }

public slots:
    // A reply to a read of both temperatures that went out in the mode wide, shown in PT_T1 and
    // PT_T2 as "读取全部" shows its own, but in that mode rather than as the box stands now.
    void showTemperatures(const QByteArray &reply, bool wide);

signals:
    // "0.01度" was ticked or unticked.
    void temperatureModeChanged(bool wide);

private:
    void buildUi(const LiveFrames &frames);
    void bind(const Binding &b);
    void read(const Binding &b);
    static void show(const Binding &b, const QByteArray &reply, bool wide);

    std::vector<Binding> m_bindings;

    cTransaction &m_tx;
};

} // namespace kvt
