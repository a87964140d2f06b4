// Facts of the module that the tool and the simulated module share.
#pragma once

#include <cstdint>

namespace kvt {

// Written to the restart register, the module takes it as the order to restart.
constexpr std::uint16_t kRestartConfirmValue = 0x5AA5;

namespace reg {
constexpr std::uint16_t StationAddress = 0x001E;
constexpr std::uint16_t BaudCode = 0x001F;
constexpr std::uint16_t HardwareId = 0x0021;
constexpr std::uint16_t StopBitCode = 0x0022;
constexpr std::uint16_t ParityCode = 0x0023;
constexpr std::uint16_t Restart = 0x0025;

constexpr std::uint16_t UpperLimit = 0x003C;      // + channel
constexpr std::uint16_t LowerLimit = 0x0050;      // + channel
constexpr std::uint16_t InputType = 0x00DC;       // + channel
constexpr std::uint16_t UpdateRate = 0x0258;      // + channel
constexpr std::uint16_t FullScaleOffset = 0x02F8; // + channel

constexpr std::uint16_t Temp16 = 0x0028; // + channel, tenths
constexpr std::uint16_t Ad16 = 0x0190;   // + channel
constexpr std::uint16_t Temp32 = 0x02A8; // + 2 * channel, hundredths, high word first
constexpr std::uint16_t Ad32 = 0x0334;   // + 2 * channel, high word first

constexpr std::uint16_t OutputValue = 0x01A4;  // + output
constexpr std::uint16_t OutputSource = 0x0208; // + output
constexpr std::uint16_t OutputUpper = 0x021C;  // + output
constexpr std::uint16_t OutputLower = 0x0230;  // + output

constexpr std::uint16_t LookupTime = 0x0014; // 3 registers written; 0x0014 read gives the position found
constexpr std::uint16_t LoggingSwitch = 0x0017;
constexpr std::uint16_t LoggingInterval = 0x0018;
constexpr std::uint16_t RecordPosition = 0x0019;
constexpr std::uint16_t Clock = 0x00F0; // 7 registers: yy mm dd hh mi weekday ss, BCD in the low byte
} // namespace reg

} // namespace kvt
