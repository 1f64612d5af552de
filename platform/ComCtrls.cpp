// The track bar: what both faces share.
#include "platform/ComCtrls.h"

#include <algorithm>

namespace vornel {

const TClassInfo& TTrackBar::StaticClassInfo() {
  static const TClassInfo info = TClassInfo("TTrackBar", &TWinControl::StaticClassInfo())
                                     .Property("Frequency", &TTrackBar::SetFrequency)
                                     .Property("LineSize", &TTrackBar::SetLineSize)
                                     .Property("Max", &TTrackBar::SetMax)
                                     .Property("Min", &TTrackBar::SetMin)
                                     .Property("Orientation", &TTrackBar::SetOrientation)
                                     .Property("PageSize", &TTrackBar::SetPageSize)
                                     .Property("Position", &TTrackBar::SetPosition)
                                     .Property("SelEnd", &TTrackBar::SetSelEnd)
                                     .Property("SelStart", &TTrackBar::SetSelStart)
                                     .Property("TickMarks", &TTrackBar::SetTickMarks)
                                     .Property("TickStyle", &TTrackBar::SetTickStyle)
                                     .Field("OnChange", &TTrackBar::OnChange)
                                     .SetComponentFactory([](TComponent* owner) -> TComponent* {
                                       return new TTrackBar(owner);
                                     });
  return info;
}
const TClassInfo& TTrackBar::ClassInfo() const { return StaticClassInfo(); }

TTrackBar::TTrackBar(TComponent* owner) : TWinControl(owner) {
  // No parent or window exists yet, so this only stores the default size.
  SetBounds(0, 0, 150, 45);
  TabStop = true;
}

void TTrackBar::SetOrientation(TTrackBarOrientation orientation) {
  if (orientation == FOrientation) return;
  FOrientation = orientation;
  // Width and height trade places: the default 150 by 45 becomes 45 by 150. FOrientation is stored
  // first because the window rebuilt by RecreateWnd takes its style from it.
  SetBounds(Left(), Top(), Height(), Width());  // turned on its side
  RecreateWnd();
}

// A minimum above the maximum pulls the maximum up: on 0..10, SetMin(20) gives 20..20 and moves
// position 0 to 20, which fires OnChange. The range is put in order before SetPosition because
// std::clamp needs a low bound no higher than the high one.
void TTrackBar::SetMin(int value) {
  FMin = value;
  if (FMax < FMin) FMax = FMin;
  SetPosition(FPosition);  // kept inside the range
  // SetPosition returns early when the position still fits, so the new range is sent here.
  if (HandleAllocated()) SyncWindow();
}

void TTrackBar::SetMax(int value) {
  FMax = value;
  if (FMin > FMax) FMin = FMax;
  SetPosition(FPosition);
  if (HandleAllocated()) SyncWindow();
}

void TTrackBar::SetPosition(int value) {
  value = std::clamp(value, FMin, FMax);
  // Compared after clamping: at position 10 of 0..10, SetPosition(99) fires no event. The field
  // and the window are updated before Changed, so a handler reads the new position.
  if (value == FPosition) return;
  FPosition = value;
  if (HandleAllocated()) SyncWindow();
  Invalidate();
  Changed();
}

void TTrackBar::SetFrequency(int value) {
  FFrequency = value;
  if (HandleAllocated()) SyncWindow();
}
void TTrackBar::SetLineSize(int value) {
  FLineSize = value;
  if (HandleAllocated()) SyncWindow();
}
void TTrackBar::SetPageSize(int value) {
  FPageSize = value;
  if (HandleAllocated()) SyncWindow();
}
void TTrackBar::SetSelStart(int value) {
  FSelStart = value;
  if (HandleAllocated()) SyncWindow();
  Invalidate();
}
void TTrackBar::SetSelEnd(int value) {
  FSelEnd = value;
  if (HandleAllocated()) SyncWindow();
  Invalidate();
}
void TTrackBar::SetTickMarks(TTickMark marks) {
  FTickMarks = marks;
  // The tick side is a window style set in CreateParams, so an existing window has to be built
  // anew.
  RecreateWnd();
  Invalidate();
}
void TTrackBar::SetTickStyle(TTickStyle style) {
  FTickStyle = style;
  RecreateWnd();
  Invalidate();
}

void TTrackBar::NativeScroll(TScrollCode code, int position) {
  int target = FPosition;
  switch (code) {
    case scLineUp: target -= FLineSize; break;
    case scLineDown: target += FLineSize; break;
    case scPageUp: target -= FPageSize; break;
    case scPageDown: target += FPageSize; break;
    case scPosition:
    case scTrack: target = position; break;
    case scTop: target = FMin; break;
    case scBottom: target = FMax; break;
    case scEndScroll: break;
  }
  // With page size 2, scPageDown at 9 computes 11, clamped to 10. WindowPosition then decides:
  // Linux keeps this value, Windows ignores it and reads the thumb. scEndScroll leaves the target
  // at FPosition.
  SetPosition(WindowPosition(std::clamp(target, FMin, FMax)));
}

void TTrackBar::Changed() {
  if (OnChange.Assigned()) OnChange(this);
}

// CreateWnd calls this once FHandle is set, so the Handle() call in SyncWindow finds the window
// instead of making another.
void TTrackBar::CreateWindowHandle() { SyncWindow(); }

void TTrackBar::PaintWindow(TCanvas& canvas) {
  // The plain look of the model: a sunken channel, ticks and the thumb.
  const TRect r = ClientRect();
  canvas.FillRect(r, Color());
  const bool horizontal = FOrientation == trHorizontal;
  const int length = horizontal ? r.Width() : r.Height(), thickness = horizontal ? r.Height() : r.Width();
  // A span of at least 1 avoids a division by zero when Min equals Max.
  const int margin = 12, span = std::max(FMax - FMin, 1);
  // Maps a value to a pixel along the channel: at length 150 and range 0..10, value 5 lands at 12
  // + 5 * 126 / 10 = 75. The product is taken in long long so that a wide range does not overflow
  // it.
  auto at = [&](int value) { return margin + static_cast<int>(static_cast<long long>(value - FMin) * (length - 2 * margin) / span); };
  const int mid = thickness / 2 - 4;
  const TRect channel = horizontal ? TRect{margin - 4, mid, length - margin + 4, mid + 4}
                                   : TRect{mid, margin - 4, mid + 4, length - margin + 4};
  canvas.Frame3D(channel, clBtnShadow, clBtnHighlight, 1);
  // A frequency of zero or less would never carry the loop to FMax.
  if (FTickStyle != tsNone && FFrequency > 0)
    for (int v = FMin; v <= FMax; v += FFrequency) {
      const int p = at(v);
      canvas.FillRect(horizontal ? TRect{p, thickness - 6, p + 1, thickness - 3} : TRect{thickness - 6, p, thickness - 3, p + 1},
                      clBtnText);
    }
  const int p = at(FPosition);
  const TRect thumb = horizontal ? TRect{p - 5, mid - 8, p + 6, mid + 12} : TRect{mid - 8, p - 5, mid + 12, p + 6};
  canvas.FillRect(thumb, clBtnFace);
  canvas.Frame3D(thumb, clBtnHighlight, cl3DDkShadow, 1);
}

}  // namespace vornel
