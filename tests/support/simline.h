// Simulated modules of a test, opened on the test's clock and watched as one line by it.
#pragma once

#include "simmodule.h"
#include "virtualclock.h"

#include <QString>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace kvt::test {

using SimList = std::vector<std::unique_ptr<kvtsim::SimModule>>;

// A module whose own time and timers run on the test's clock; opened, or the test stops.
inline kvtsim::SimModule &AddSim(SimList &sims, kvtsim::SimOptions o, ITimerSource &timers, std::function<qint64()> now)
{
    o.clockMs = std::move(now);
    o.timers = &timers;
    sims.push_back(std::make_unique<kvtsim::SimModule>(o));
    QString error;
    if (!sims.back()->open(&error))
        qFatal("sim: %s", qPrintable(error));
    return *sims.back();
}

inline bool AllAtRest(const SimList &sims)
{
    return std::all_of(sims.cbegin(), sims.cend(), [](const auto &s) { return s->lineAtRest(); });
}

inline bool NothingInTransit(const SimList &sims)
{
    return std::all_of(sims.cbegin(), sims.cend(), [](const auto &s) { return s->nothingInTransit(); });
}

// The modules as the clock's line: at rest, nothing in transit, and the bytes they wrote.
inline LineWatch WatchSims(const SimList &sims)
{
    return {[&sims] { return AllAtRest(sims); },
            [&sims] { return NothingInTransit(sims); },
            [&sims] {
                quint64 n = 0;
                for (const auto &s : sims)
                    n += s->bytesSent();
                return n;
            },
            {}};
}

} // namespace kvt::test
