/*
 * Supplies the row table of the analog output group and the texts for its outputs, sources and
 * value modes.
 */
#include "protocol/analogoutputs_core.h"

#include <QCoreApplication>

namespace kvt::output {

const std::vector<const rows::Row *> &Rows()
{
    static const std::vector<const rows::Row *> r = {&Value, &Source, &UpperLimit, &LowerLimit};
    return r;
}

QStringList OutputItems()
{
    return {QStringLiteral("Iout1(CH1)"), QStringLiteral("Iout2(CH2)"), QStringLiteral("Vout1(CH3)"),
            QStringLiteral("Vout2(CH4)")};
}

const QStringList &SourceItems()
{
    // The first item is only marked for translation and stored in its source form; ModeCaption, by
    // contrast, translates on every call.
    static const QStringList items{QStringLiteral(QT_TRANSLATE_NOOP("kvt::texts", "设定值")), QStringLiteral("CH1"),
                                   QStringLiteral("CH2")};
    return items;
}

QString ModeCaption(ValueMode mode)
{
    return mode == ValueMode::Electrical ? QCoreApplication::translate("kvt::texts", "电压/电流值")
                                         : QCoreApplication::translate("kvt::texts", "AD值");
}

} // namespace kvt::output
