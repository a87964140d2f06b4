// Facts of the module that the tool and the simulated module share.
#pragma once

#include <cstdint>

namespace kvt {

// Written to the restart register, the module takes it as the order to restart.
constexpr std::uint16_t kRestartConfirmValue = 0x5AA5;

// Registers of requests of their own; the settings' registers are in their rows.
namespace reg {
constexpr std::uint16_t Restart = 0x0025;

constexpr std::uint16_t Temp16 = 0x0028; // + channel, tenths
constexpr std::uint16_t Ad16 = 0x0190;   // + channel
constexpr std::uint16_t Temp32 = 0x02A8; // + 2 * channel, hundredths, high word first
constexpr std::uint16_t Ad32 = 0x0334;   // + 2 * channel, high word first

constexpr std::uint16_t LookupTime = 0x0014; // 3 registers written; 0x0014 read gives the position found
constexpr std::uint16_t LoggingSwitch = 0x0017;
} // namespace reg

} // namespace kvt
