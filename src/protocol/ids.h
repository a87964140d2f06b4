// Ids of the replies the window awaits (PendingCommand); the command line names its
// requests by the same ids.
#pragma once

namespace kvt {

namespace id {
constexpr int Detecting = -1;
constexpr int Write = 0;
constexpr int UpperLimit = 4;
constexpr int LowerLimit = 5;
constexpr int FullScaleOffset = 6;
constexpr int InputType = 7;
constexpr int HardwareId = 8;
constexpr int LoggingInterval = 9;
constexpr int BaudCode = 10;
constexpr int Clock = 12;
constexpr int StationAddress = 13;
constexpr int OutputValue = 14;
constexpr int RecordPosition = 17;
constexpr int LookupPosition = 19;
constexpr int TempCh1 = 22;
constexpr int TempCh2 = 23;
constexpr int TempAll = 26;
constexpr int UpdateRate = 27;
constexpr int OutputSource = 28;
constexpr int OutputUpper = 30;
constexpr int OutputLower = 31;
constexpr int StopBitCode = 34;
constexpr int ParityCode = 35;
constexpr int AdAll = 36;
constexpr int AdCh1 = 37;
constexpr int AdCh2 = 38;
} // namespace id

} // namespace kvt
