// Input layouts shared by the harnesses and the seed writer, so that seeds made from real
// frames start where the harnesses look.
#pragma once

#include "protocol/commsettings_core.h"
#include "protocol/analogoutputs_core.h"
#include "protocol/loggingclock_core.h"
#include "protocol/inputchannels_core.h"
#include "window/common/transaction.h"

#include <array>
#include <cstdint>

namespace kvtfuzz {

// fuzz_reply: [id choice][flags][reply bytes ...]
// The id is kReplyIds[choice % size]: every decoder's id, then the ids that select none.
inline constexpr std::array<int, 27> kReplyIds = {kvt::input::UpperLimit.readId,
                                                  kvt::input::LowerLimit.readId,
                                                  kvt::input::FullScaleOffset.readId,
                                                  kvt::input::InputType.readId,
                                                  kvt::comm::HardwareId.readId,
                                                  kvt::logging::Interval.readId,
                                                  kvt::comm::BaudCode.readId,
                                                  kvt::logging::Clock.readId,
                                                  kvt::comm::StationAddress.readId,
                                                  kvt::output::Value.readId,
                                                  kvt::logging::RecordPosition.readId,
                                                  kvt::id::LookupPosition,
                                                  kvt::id::TempCh1,
                                                  kvt::id::TempCh2,
                                                  kvt::id::TempAll,
                                                  kvt::input::UpdateRate.readId,
                                                  kvt::output::Source.readId,
                                                  kvt::output::UpperLimit.readId,
                                                  kvt::output::LowerLimit.readId,
                                                  kvt::comm::StopBits.readId,
                                                  kvt::comm::Parity.readId,
                                                  kvt::id::AdAll,
                                                  kvt::id::AdCh1,
                                                  kvt::id::AdCh2,
                                                  kvt::id::Write,
                                                  kvt::id::Detecting,
                                                  99};
inline constexpr int kDecoderIdCount = 24; // the first 24 entries name a decoder

inline int replyIdIndex(int id)
{
    for (int i = 0; i < int(kReplyIds.size()); ++i)
        if (kReplyIds[size_t(i)] == id)
            return i;
    return -1;
}

enum ReplyFlags : std::uint8_t {
    kElectrical = 0x01, // AD_OR_MA ticked
    kAdWide = 0x02,     // AD_High ticked
    kTempWide = 0x04,   // temp_High ticked
    kRepairCrc = 0x08,  // the last two bytes are replaced by the CRC of the others
    kSplitRead = 0x10,  // the bytes arrive in two reads within one frame
    kNoMonitor = 0x20,  // AllowMonitor off
};

// fuzz_simrequest: [flags] then records [gap][length][bytes ...]; gap x 10 ms passes before the
// record; bit 0 of flags repairs the CRC of each record, bit 1 feeds all records to the framer in
// pieces of (gap % 17 + 1) bytes as well.
// fuzz_exchange: [request length][request ...][flags][received ...]; flags bit 0 repairs the CRC
// of the received bytes, bit 1 gives the request its CRC.

} // namespace kvtfuzz
