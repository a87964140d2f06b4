#include "window/common/requeststeps.h"

namespace kvt {

namespace {

void sendFor(cTransaction &tx, const RequestText &request)
{
    const auto station = tx.StationAddress();
    if (!station)
        return;
    if (const auto text = request(*station))
        tx.SendHexCommand(*text);
}

} // namespace

void SendRead(cTransaction &tx, int id, const Guard &guard, const std::function<void()> &blank,
              const RequestText &request)
{
    if (guard && !guard())
        return;
    if (tx.CheckingPress()) {
        tx.PressPassed();
        return;
    }
    tx.PendingCommand = id;
    if (blank)
        blank();
    sendFor(tx, request);
}

void SendWrite(cTransaction &tx, bool accepted, Refusal refusal, const Guard &guard, const RequestText &request)
{
    if (!accepted) {
        if (refusal == Refusal::Selection)
            tx.RefuseSelection();
        else
            tx.RefuseValue();
        return;
    }
    if (guard && !guard())
        return;
    if (tx.CheckingPress()) {
        tx.PressPassed();
        return;
    }
    tx.PendingCommand = id::Write;
    sendFor(tx, request);
}

} // namespace kvt
