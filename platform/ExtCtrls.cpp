// Panels, timers and the virtual clock both faces share.
#include "platform/ExtCtrls.h"

#include <algorithm>
#include <vector>

#include "platform/Forms.h"
#include "platform/NativeWindows.h"

namespace vornel {

// ---------------------------------------------------------------- TPanel

const TClassInfo& TPanel::StaticClassInfo() {
  static const TClassInfo info = TClassInfo("TPanel", &TCustomControl::StaticClassInfo())
                                     .Field("Alignment", &TPanel::Alignment)
                                     .Field("BevelInner", &TPanel::BevelInner)
                                     .Field("BevelOuter", &TPanel::BevelOuter)
                                     .Field("BevelWidth", &TPanel::BevelWidth)
                                     .Field("BorderWidth", &TPanel::BorderWidth)
                                     .SetComponentFactory([](TComponent* owner) -> TComponent* {
                                       return new TPanel(owner);
                                     });
  return info;
}
const TClassInfo& TPanel::ClassInfo() const { return StaticClassInfo(); }

TPanel::TPanel(TComponent* owner) : TCustomControl(owner) {
  SetColor(clBtnFace);
  SetBounds(0, 0, 185, 41);
}

void TPanel::Paint() {
  TRect r = ClientRect();
  // Captures r by reference: each cut shrinks it, so the border, the inner bevel and the caption
  // are laid out inside what came before. bvSpace takes the room of a bevel without drawing one.
  auto bevel = [&](TBevelCut cut) {
    if (cut == bvNone) return;
    if (cut != bvSpace)
      Canvas().Frame3D(r, cut == bvRaised ? clBtnHighlight : clBtnShadow,
                       cut == bvRaised ? clBtnShadow : clBtnHighlight, BevelWidth);
    r = {r.Left + BevelWidth, r.Top + BevelWidth, r.Right - BevelWidth, r.Bottom - BevelWidth};
  };
  bevel(BevelOuter);
  r = {r.Left + BorderWidth, r.Top + BorderWidth, r.Right - BorderWidth, r.Bottom - BorderWidth};
  bevel(BevelInner);
  if (Caption().empty()) return;
  const TSize extent = Canvas().TextExtent(Caption());
  int x = r.Left;
  // With the default bevels a client area of 185 by 41 leaves r at 1,1,184,40; a caption 83 wide
  // then starts at 1 + (183 - 83) / 2 = 51.
  if (Alignment == taCenter) x = r.Left + (r.Width() - extent.Width) / 2;
  if (Alignment == taRightJustify) x = r.Right - extent.Width;
  Canvas().TextRect(r, x, r.Top + (r.Height() - extent.Height) / 2, Caption());
}

// ---------------------------------------------------------------- the clock

namespace {

// A timer's next firing on the virtual clock. Serial grows with each scheduling and decides
// between entries with equal Due.
struct TScheduled {
  TTimer* Timer;
  std::uint64_t Due;
  std::uint64_t Serial;
};

// Window thread only. Made before the application object (see
// KeepWindowSystem), so timers the application owns can still leave it
// when they go at exit or when the library unloads.
std::vector<TScheduled>& Queue() {
  static std::vector<TScheduled> queue;
  return queue;
}
// The scheduled timers that run on the virtual clock.
std::vector<const TTimer*>& OnVirtualClock() {
  // Remembers where a running timer was started, because UseVirtualClock may be called between its
  // start and its stop.
  static std::vector<const TTimer*> timers;
  return timers;
}
std::uint64_t gClock = 0;
std::uint64_t gSerial = 0;
bool gVirtualRequested = false;

void Unschedule(const TTimer* timer) {
  auto& q = Queue();
  q.erase(std::remove_if(q.begin(), q.end(), [timer](const TScheduled& s) { return s.Timer == timer; }), q.end());
}

}  // namespace

bool VirtualClockInUse() noexcept { return gVirtualRequested || !native::RealTimersAvailable(); }
// Running timers stay on the clock they started on; the choice is read when UpdateTimer next
// schedules one.
void UseVirtualClock(bool on) { gVirtualRequested = on; }
std::uint64_t VirtualClock() noexcept { return gClock; }

// Fires one timer per pass and searches the queue afresh each time, because a handler may add or
// remove entries. A 50 ms timer scheduled at 0 and advanced by 200 fires at 50, 100, 150 and 200;
// its next due time, 250, lies past the target and ends the loop.
void AdvanceClock(unsigned milliseconds) {
  const std::uint64_t target = gClock + milliseconds;
  for (;;) {
    auto& q = Queue();
    auto next = q.end();
    for (auto it = q.begin(); it != q.end(); ++it)
      if (it->Due <= target && (next == q.end() || it->Due < next->Due ||
                                (it->Due == next->Due && it->Serial < next->Serial)))
        next = it;
    if (next == q.end()) break;
    // The clock moves before the handler runs, so a timer started inside it counts from this due
    // time and not from the target.
    gClock = next->Due;
    TTimer* timer = next->Timer;
    // Rescheduled before firing, since the handler may change the queue and leave next dangling.
    // UpdateTimer queues no timer with interval 0, so Due moves forward. The new serial places it
    // behind timers already waiting for the same moment.
    next->Due += timer->Interval();
    next->Serial = ++gSerial;
    native::FireTimer(*timer);  // may disable, restart or free timers
  }
  // Covers the stretch after the last due timer, or the whole step when none was due.
  gClock = target;
}

// ---------------------------------------------------------------- TTimer

const TClassInfo& TTimer::StaticClassInfo() {
  static const TClassInfo info = TClassInfo("TTimer", &TComponent::StaticClassInfo())
                                     .Property("Enabled", &TTimer::SetEnabled)
                                     .Property("Interval", &TTimer::SetInterval)
                                     .Property("OnTimer", &TTimer::SetOnTimer)
                                     .SetComponentFactory([](TComponent* owner) -> TComponent* {
                                       return new TTimer(owner);
                                     });
  return info;
}
const TClassInfo& TTimer::ClassInfo() const { return StaticClassInfo(); }

TTimer::TTimer(TComponent* owner) : TComponent(owner) {}

TTimer::~TTimer() {
  // Disabled first, so UpdateTimer only stops the timer and does not schedule it again. The native
  // window is released last, once nothing is due to fire through it.
  FEnabled = false;
  UpdateTimer();
  native::ReleaseTimer(*this);
}

void TTimer::SetEnabled(bool enabled) {
  FEnabled = enabled;
  UpdateTimer();
}

void TTimer::SetInterval(unsigned milliseconds) {
  FInterval = milliseconds;
  UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent handler) {
  FOnTimer = handler;
  UpdateTimer();
}

// Stops the timer if it runs, then schedules it again if all three conditions hold. The setters go
// through here, so even setting an unchanged value restarts the interval.
void TTimer::UpdateTimer() {
  if (FRunning) {
    auto& onVirtualClock = OnVirtualClock();
    // The list decides how to stop, not VirtualClockInUse, whose answer may have changed since the
    // start.
    const auto it = std::find(onVirtualClock.begin(), onVirtualClock.end(), this);
    if (it != onVirtualClock.end()) {
      onVirtualClock.erase(it);
      Unschedule(this);
    } else {
      native::StopTimer(*this);
    }
    FRunning = false;
  }
  if (!FEnabled || FInterval == 0 || !FOnTimer.Assigned()) return;
  if (VirtualClockInUse()) {
    Queue().push_back(TScheduled{this, gClock + FInterval, ++gSerial});
    OnVirtualClock().push_back(this);
  } else {
    native::StartTimer(*this, FInterval);
  }
  // Set only after scheduling succeeded: StartTimer can throw on Windows, and the timer then
  // counts as not running.
  FRunning = true;
}

// Exceptions must end here: the caller may be a window procedure, and the function is noexcept, so
// one that escaped would terminate the program.
void TTimer::Timer() noexcept {
  try {
    if (FOnTimer.Assigned()) FOnTimer(this);  // nothing of this timer is touched afterwards
  } catch (const std::exception& e) {
    Application().HandleException(e);
  } catch (...) {
    Application().HandleException(Exception("Unknown exception in OnTimer"));
  }
}

// Calling the accessors is enough, as a function's static object is built on the first call.
// Static objects are destroyed in reverse order, so these outlive whatever is built after them.
void native::KeepTimers() noexcept {
  Queue();
  OnVirtualClock();
}

}  // namespace vornel
