// Windows: the track bar is the system's; the layer hands it its state and
// reads its position back on every notification.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <commctrl.h>

#include "platform/ComCtrls.h"
#include "platform/NativeWindows.h"

namespace vornel {

namespace {
HWND H(TWindowHandle window) { return static_cast<HWND>(window); }
}  // namespace

void TTrackBar::CreateParams(TCreateParams& params) {
  // The static runs the initialiser once, on the first call, because the track bar's window class
  // must be registered before a window of it can be created.
  static const bool initialised = [] {
    INITCOMMONCONTROLSEX init{sizeof(INITCOMMONCONTROLSEX), ICC_BAR_CLASSES};
    return InitCommonControlsEx(&init) != FALSE;
  }();
  (void)initialised;
  // The base goes first: it sets its own class name, which the next line replaces, and the style
  // that the bits below are added to.
  TWinControl::CreateParams(params);
  params.WinClassName = TRACKBAR_CLASSA;
  DWORD style = FOrientation == trVertical ? TBS_VERT : TBS_HORZ;
  // Indexed by TTickMark, so the order here must follow the enum's.
  static constexpr DWORD kMarks[] = {TBS_BOTTOM, TBS_TOP, TBS_BOTH};  // TBS_RIGHT / TBS_LEFT share the bits
  style |= kMarks[FTickMarks];
  if (FTickStyle == tsNone) style |= TBS_NOTICKS;
  if (FTickStyle == tsAuto) style |= TBS_AUTOTICKS;
  params.Style |= style | TBS_ENABLESELRANGE | (TabStop ? WS_TABSTOP : 0);
}

bool TTrackBar::NativePainting() const { return true; }

void TTrackBar::SyncWindow() {
  HWND w = H(Handle());
  // The range goes before the position, since the control holds its position within the range it
  // has. Only the last message asks for a redraw.
  SendMessageA(w, TBM_SETRANGEMIN, FALSE, FMin);
  SendMessageA(w, TBM_SETRANGEMAX, FALSE, FMax);
  SendMessageA(w, TBM_SETTICFREQ, static_cast<WPARAM>(FFrequency), 0);
  SendMessageA(w, TBM_SETLINESIZE, 0, FLineSize);
  SendMessageA(w, TBM_SETPAGESIZE, 0, FPageSize);
  SendMessageA(w, TBM_SETSEL, FALSE, MAKELPARAM(FSelStart, FSelEnd));
  SendMessageA(w, TBM_SETPOS, TRUE, FPosition);
}

int TTrackBar::WindowPosition(int) const {
  // The bar has already moved its thumb when it notifies, so its own position is the answer.
  // Handle() may create the window and is not const, hence the cast.
  return static_cast<int>(SendMessageA(H(const_cast<TTrackBar*>(this)->Handle()), TBM_GETPOS, 0, 0));
}

void UserMoveTrackBar(TTrackBar& bar, int position) {
  HWND w = H(bar.Handle());
  // The thumb moves, then the bar tells its parent, as a drag does.
  SendMessageA(w, TBM_SETPOS, TRUE, position);
  const UINT message = bar.Orientation() == trVertical ? WM_VSCROLL : WM_HSCROLL;
  // Read back rather than taken from the argument, because the bar may have limited it to its
  // range.
  const auto pos = static_cast<WORD>(SendMessageA(w, TBM_GETPOS, 0, 0));
  SendMessageA(GetParent(w), message, MAKEWPARAM(TB_THUMBPOSITION, pos), reinterpret_cast<LPARAM>(w));
  SendMessageA(GetParent(w), message, MAKEWPARAM(TB_ENDTRACK, pos), reinterpret_cast<LPARAM>(w));
}

}  // namespace vornel
