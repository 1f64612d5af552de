// Timers on Linux run on the virtual clock only.
#include "platform/NativeWindows.h"

namespace vornel::native {

bool RealTimersAvailable() noexcept { return false; }
void StartTimer(TTimer&, unsigned) {}
void StopTimer(TTimer&) noexcept {}
void FireTimer(TTimer& timer) { timer.Timer(); }
void ReleaseTimer(TTimer&) noexcept {}

}  // namespace vornel::native
