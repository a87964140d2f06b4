/*
 * Supplies the input channel group's row table and the texts of its two lists, each built on first
 * use and then shared by reference.
 */
#include "protocol/inputchannels_core.h"

namespace kvt::input {

const std::vector<const rows::Row *> &Rows()
{
    static const std::vector<const rows::Row *> r = {&InputType, &UpdateRate, &FullScaleOffset, &UpperLimit,
                                                     &LowerLimit};
    return r;
}

const QStringList &InputTypeItems()
{
    static const QStringList items = [] {
        QStringList l;
        // Filled in table order, so a list position is also the index into kInputTypes that gives
        // the code.
        for (const auto &e : kInputTypes)
            l << QString::fromUtf8(e.item);
        return l;
    }();
    return items;
}

const QStringList &UpdateRateItems()
{
    static const QStringList items{QStringLiteral("20HZ"),  QStringLiteral("45HZ"),  QStringLiteral("90HZ"),
                                   QStringLiteral("175HZ"), QStringLiteral("330HZ"), QStringLiteral("600HZ"),
                                   QStringLiteral("1000HZ")};
    return items;
}

} // namespace kvt::input
