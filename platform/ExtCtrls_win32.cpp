// Timers on Windows: each timer has a message-only window that receives its
// WM_TIMER messages, from SetTimer or, on the virtual clock, from AdvanceClock.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "platform/Forms.h"
#include "platform/NativeWindows.h"

namespace vornel::native {

namespace {

const char* const kTimerProp = "VornelTimer";

// [main-thread] Called by the message loop (or AdvanceClock's SendMessage)
// on the thread that made the timer, with the timer alive: its window goes
// when it does. TTimer::Timer catches everything.
LRESULT CALLBACK TimerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER)
    if (auto* timer = static_cast<TTimer*>(GetPropA(window, kTimerProp))) {
      timer->Timer();  // may free the timer and this window
      return 0;
    }
  if (message == WM_NCDESTROY) RemovePropA(window, kTimerProp);
  return DefWindowProcA(window, message, wParam, lParam);
}

HWND TimerWindow(TTimer& timer) {
  if (timer.NativeWindow) return static_cast<HWND>(timer.NativeWindow);
  static const bool registered = [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = TimerProc;
    wc.hInstance = static_cast<HINSTANCE>(ModuleHandle());
    wc.lpszClassName = "VornelTimer";
    RegisterClassA(&wc);
    return true;
  }();
  (void)registered;
  HWND window = CreateWindowExA(0, "VornelTimer", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, static_cast<HINSTANCE>(ModuleHandle()),
                                nullptr);
  if (!window) throw EOutOfResources("Not enough timers available");
  SetPropA(window, kTimerProp, &timer);
  timer.NativeWindow = window;
  return window;
}

}  // namespace

bool RealTimersAvailable() noexcept { return true; }

void StartTimer(TTimer& timer, unsigned interval) {
  if (!SetTimer(TimerWindow(timer), 1, interval, nullptr)) throw EOutOfResources("Not enough timers available");
}

void StopTimer(TTimer& timer) noexcept {
  if (timer.NativeWindow) KillTimer(static_cast<HWND>(timer.NativeWindow), 1);
}

void FireTimer(TTimer& timer) { SendMessageA(TimerWindow(timer), WM_TIMER, 1, 0); }

void ReleaseTimer(TTimer& timer) noexcept {
  if (!timer.NativeWindow) return;
  HWND window = static_cast<HWND>(timer.NativeWindow);
  timer.NativeWindow = nullptr;
  KillTimer(window, 1);
  RemovePropA(window, kTimerProp);
  ::DestroyWindow(window);
}

}  // namespace vornel::native
