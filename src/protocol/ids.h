// Ids of the replies the window awaits (PendingCommand); the command line names its
// requests by the same ids. Each setting's read has its id in its row.
#pragma once

namespace kvt {

namespace id {
constexpr int Detecting = -1;
constexpr int Write = 0;
constexpr int LookupPosition = 19;
constexpr int TempCh1 = 22;
constexpr int TempCh2 = 23;
constexpr int TempAll = 26;
constexpr int AdAll = 36;
constexpr int AdCh1 = 37;
constexpr int AdCh2 = 38;
} // namespace id

} // namespace kvt
