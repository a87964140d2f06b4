#include "protocol/analogoutputs_core.h"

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
    static const QStringList items{QStringLiteral("设定值"), QStringLiteral("CH1"), QStringLiteral("CH2")};
    return items;
}

QString ModeCaption(ValueMode mode)
{
    return mode == ValueMode::Electrical ? QStringLiteral("电压/电流值") : QStringLiteral("AD值");
}

} // namespace kvt::output
