// The window system under the controls: what Controls.cpp, Forms.cpp and
// the other shared units ask of each face. Internal to platform/; the
// Windows face is Controls_win32.cpp, the headless one Controls_posix.cpp.
// Every function runs on the window thread unless marked otherwise.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Controls.h"
#include "platform/ExtCtrls.h"

namespace vornel::native {

// Makes the window for Control from Params (outer bounds in X, Y, Width,
// Height); it starts hidden. Raises EOutOfResources when it cannot.
TWindowHandle CreateWindowFor(TWinControl& control, const TCreateParams& params);
// Destroys the window and its child windows (their controls are told
// through WindowDestroyed); owned windows go with their owner.
void DestroyWindow(TWindowHandle window) noexcept;
void SetBounds(TWindowHandle window, int left, int top, int width, int height);
void Show(TWindowHandle window, bool visible);
void SetEnabled(TWindowHandle window, bool enabled);
void SetText(TWindowHandle window, const std::string& text);
// Makes Window a child of Parent (Params.Child) or a top-level window owned
// by Params.WndParent, and applies Params' frame; bounds are kept.
void Restyle(TWindowHandle window, const TCreateParams& params);
// Places Window at the top (or bottom) of its siblings.
void SetZOrder(TWindowHandle window, bool top);
void Invalidate(TWindowHandle window, const TRect* rect);
// The client size of an existing window.
TSize ClientSize(TWindowHandle window);
// The frame widths a window made from Params would have.
TRect FrameInsets(const TCreateParams& params);
// Mouse capture for a window (from a button down to the release).
void SetCapture(TWindowHandle window);
void ReleaseCapture(TWindowHandle window);
// [any-thread] Lock-free: schedules TWinControl::DispatchWake on the window
// thread (Windows: PostMessage of a private message; headless: a flag the
// message loop looks at).
void PostWake(TWindowHandle window) noexcept;
// Sets Params' Windows styles from Child, BorderStyle and the border icons
// (a TBorderIcons image; -1 for a control that is no form). Linux: nothing.
void ApplyWindowStyle(TCreateParams& params, int borderIcons);
// A top-level window's icon from the bytes of an icon file (empty: none).
void SetIcon(TWindowHandle window, const std::vector<std::uint8_t>& data);
// Timers: real ones (Windows; RealTimersAvailable) and the delivery of a
// virtual-clock tick through the same path as a real one.
bool RealTimersAvailable() noexcept;
void StartTimer(TTimer& timer, unsigned interval);
void StopTimer(TTimer& timer) noexcept;
void FireTimer(TTimer& timer);
// The timer is going: whatever the window system keeps for it goes too.
void ReleaseTimer(TTimer& timer) noexcept;
// The window's own font for the text the window system draws in it (common
// controls); nothing on Linux, where the models paint with the control's.
void ApplyFont(TWindowHandle window, const TFont& font);
// Whether the system's common controls paint themselves (Windows).
bool CommonControlsPaintThemselves() noexcept;
// Windows only: the module (program or library) the layer is linked into,
// which owns the layer's window classes.
void* ModuleHandle() noexcept;
// Makes the window system's own records (windows, timers) now. The
// application object calls it before it is made itself: statics go in the
// reverse order of their making, so the records outlive the application
// object, which frees its forms and timers last.
void KeepWindowSystem() noexcept;
void KeepTimers() noexcept;  // the timers' part (ExtCtrls.cpp)
// Runs what is pending for the windows: wakes (headless) or the thread's
// message queue (Windows).
void ProcessMessages();
// Waits until the thread has a message (Windows); returns at once on Linux.
void WaitForMessages();

}  // namespace vornel::native
