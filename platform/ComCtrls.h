// Common controls: the track bar.
//
// On Windows it is the system's track bar (TRACKBAR_CLASS, after
// InitCommonControlsEx), whose WM_HSCROLL / WM_VSCROLL notifications reach
// OnChange through its parent's window procedure; on Linux a model with the
// same properties and events, painted in a plain look.
#pragma once

#include <cstdint>

#include "platform/Controls.h"

namespace vornel {

enum TTrackBarOrientation : std::uint8_t { trHorizontal, trVertical };
enum TTickMark : std::uint8_t { tmBottomRight, tmTopLeft, tmBoth };
enum TTickStyle : std::uint8_t { tsNone, tsAuto, tsManual };
template <>
struct TEnumNames<TTrackBarOrientation> {
  static constexpr TEnumEntry<TTrackBarOrientation> Entries[] = {
      VORNEL_ENUM_ENTRY(TTrackBarOrientation, trHorizontal), VORNEL_ENUM_ENTRY(TTrackBarOrientation, trVertical)};
};
template <>
struct TEnumNames<TTickMark> {
  static constexpr TEnumEntry<TTickMark> Entries[] = {VORNEL_ENUM_ENTRY(TTickMark, tmBottomRight),
                                                      VORNEL_ENUM_ENTRY(TTickMark, tmTopLeft),
                                                      VORNEL_ENUM_ENTRY(TTickMark, tmBoth)};
};
template <>
struct TEnumNames<TTickStyle> {
  static constexpr TEnumEntry<TTickStyle> Entries[] = {VORNEL_ENUM_ENTRY(TTickStyle, tsNone),
                                                       VORNEL_ENUM_ENTRY(TTickStyle, tsAuto),
                                                       VORNEL_ENUM_ENTRY(TTickStyle, tsManual)};
};

// A slider over Min..Max. OnChange fires whenever Position actually
// changes: by the user, by the program (SetPosition), or by a range that
// no longer holds it.
class TTrackBar : public TWinControl {
 public:
  explicit TTrackBar(TComponent* owner);

  TTrackBarOrientation Orientation() const noexcept { return FOrientation; }
  void SetOrientation(TTrackBarOrientation orientation);
  int Min() const noexcept { return FMin; }
  void SetMin(int value);
  int Max() const noexcept { return FMax; }
  void SetMax(int value);
  int Position() const noexcept { return FPosition; }
  void SetPosition(int value);
  int Frequency() const noexcept { return FFrequency; }
  void SetFrequency(int value);
  int LineSize() const noexcept { return FLineSize; }
  void SetLineSize(int value);
  int PageSize() const noexcept { return FPageSize; }
  void SetPageSize(int value);
  int SelStart() const noexcept { return FSelStart; }
  void SetSelStart(int value);
  int SelEnd() const noexcept { return FSelEnd; }
  void SetSelEnd(int value);
  TTickMark TickMarks() const noexcept { return FTickMarks; }
  void SetTickMarks(TTickMark marks);
  TTickStyle TickStyle() const noexcept { return FTickStyle; }
  void SetTickStyle(TTickStyle style);
  TNotifyEvent OnChange;

  void NativeScroll(TScrollCode code, int position) override;
  bool NativePainting() const override;

  const TClassInfo& ClassInfo() const override;
  static const TClassInfo& StaticClassInfo();

 protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWindowHandle() override;
  void PaintWindow(TCanvas& canvas) override;
  virtual void Changed();

 private:
  friend void UserMoveTrackBar(TTrackBar& bar, int position);
  void SyncWindow();
  // The position the user left: the window's own (Windows) or the model's.
  int WindowPosition(int computed) const;
  TTrackBarOrientation FOrientation = trHorizontal;
  int FMin = 0, FMax = 10, FPosition = 0;
  int FFrequency = 1, FLineSize = 1, FPageSize = 2;
  int FSelStart = 0, FSelEnd = 0;
  TTickMark FTickMarks = tmBottomRight;
  TTickStyle FTickStyle = tsAuto;
};

// [main-thread] A user dragging the thumb to Position, through the same
// path as the system's own (Windows: the bar moves, then WM_HSCROLL /
// WM_VSCROLL with TB_THUMBPOSITION and TB_ENDTRACK to its parent).
void UserMoveTrackBar(TTrackBar& bar, int position);

}  // namespace vornel
