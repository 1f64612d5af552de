// Panels and timers.
#pragma once

#include <cstdint>

#include "platform/Classes.h"
#include "platform/Controls.h"
#include "platform/Events.h"

namespace vornel {

enum TBevelCut : std::uint8_t { bvNone, bvLowered, bvRaised, bvSpace };
template <>
struct TEnumNames<TBevelCut> {
  static constexpr TEnumEntry<TBevelCut> Entries[] = {
      VORNEL_ENUM_ENTRY(TBevelCut, bvNone), VORNEL_ENUM_ENTRY(TBevelCut, bvLowered),
      VORNEL_ENUM_ENTRY(TBevelCut, bvRaised), VORNEL_ENUM_ENTRY(TBevelCut, bvSpace)};
};

// A windowed container with bevels and a centred caption.
class TPanel : public TCustomControl {
 public:
  explicit TPanel(TComponent* owner);
  TAlignment Alignment = taCenter;
  TBevelCut BevelInner = bvNone;
  TBevelCut BevelOuter = bvRaised;
  int BevelWidth = 1;
  int BorderWidth = 0;

  const TClassInfo& ClassInfo() const override;
  static const TClassInfo& StaticClassInfo();

 protected:
  void Paint() override;
};

// Fires OnTimer every Interval milliseconds while Enabled, Interval > 0 and
// OnTimer is assigned, on the thread that owns the windows. Every change of
// Enabled, Interval or OnTimer starts the interval anew. A handler may
// disable or free its own timer, or free the form that owns it.
class TTimer : public TComponent {
 public:
  explicit TTimer(TComponent* owner);
  ~TTimer() override;

  bool Enabled() const noexcept { return FEnabled; }
  void SetEnabled(bool enabled);
  unsigned Interval() const noexcept { return FInterval; }
  void SetInterval(unsigned milliseconds);
  const TNotifyEvent& OnTimer() const noexcept { return FOnTimer; }
  void SetOnTimer(TNotifyEvent handler);
  // Whether the timer is scheduled.
  bool Running() const noexcept { return FRunning; }

  // Fires OnTimer (what it raises goes to the application's handler). The
  // window system's timer message calls it.
  void Timer() noexcept;

  const TClassInfo& ClassInfo() const override;
  static const TClassInfo& StaticClassInfo();

  // What the window system keeps for the timer (Windows: the window that
  // receives its WM_TIMER messages).
  void* NativeWindow = nullptr;

 private:
  void UpdateTimer();
  bool FEnabled = true;
  unsigned FInterval = 1000;
  TNotifyEvent FOnTimer;
  bool FRunning = false;
};

// The clock timers run on.
//
// Linux: timers always run on a virtual clock that only AdvanceClock moves,
// so tests decide when time passes. Windows: timers are real (SetTimer,
// WM_TIMER through the message loop) unless UseVirtualClock(true) is in
// force; then they wait for AdvanceClock, which delivers their WM_TIMER
// messages through the same window procedure.
//
// [main-thread] AdvanceClock moves the clock forward by Milliseconds and
// fires every timer that falls due on the way, in the order of their due
// times (timers due at the same moment in the order they were scheduled),
// each at its due time: a 50 ms timer fires four times in 200 ms.
void AdvanceClock(unsigned milliseconds);
std::uint64_t VirtualClock() noexcept;
void UseVirtualClock(bool on);
bool VirtualClockInUse() noexcept;

}  // namespace vornel
