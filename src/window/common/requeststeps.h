// The steps every request handler of the window goes through, in this order, so that no
// handler repeats them: a read and a write over the request/reply cycle.
#pragma once

#include "window/common/transaction.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace kvt {

// The request text for the station address; no value: nothing is sent.
using RequestText = std::function<std::optional<QString>(std::uint8_t station)>;
// A selector check (channel, output) that shows its own message when it fails; empty: none.
using Guard = std::function<bool()>;
// Which message refuses a value that can't be converted.
enum class Refusal { Selection, Value };

// The guard, PendingCommand = id, blank the fields the reply will fill, the station address, send.
void SendRead(cTransaction &tx, int id, const Guard &guard, const std::function<void()> &blank,
              const RequestText &request);

// The value's conversion (not accepted: its refusal's message, and nothing else happens), the
// guard, PendingCommand = 0, the station address, send.
void SendWrite(cTransaction &tx, bool accepted, Refusal refusal, const Guard &guard, const RequestText &request);

} // namespace kvt
