// The editor form as the module framework sees it: a window that docks into a
// window the host owns, reports its size, redraws on request and names the
// control that takes the host's key messages. The real window (skinned,
// Win32) derives from it; the module owns the form it is handed and frees it
// with Free.
#pragma once

#include <cstdint>

#include "platform/Classes.h"
#include "platform/Sets.h"

namespace vornel {

enum TFormBorderStyle : std::uint8_t { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };

template <>
struct TEnumNames<TFormBorderStyle> {
  static constexpr TEnumEntry<TFormBorderStyle> Entries[] = {
      VORNEL_ENUM_ENTRY(TFormBorderStyle, bsNone),       VORNEL_ENUM_ENTRY(TFormBorderStyle, bsSingle),
      VORNEL_ENUM_ENTRY(TFormBorderStyle, bsSizeable),   VORNEL_ENUM_ENTRY(TFormBorderStyle, bsDialog),
      VORNEL_ENUM_ENTRY(TFormBorderStyle, bsToolWindow), VORNEL_ENUM_ENTRY(TFormBorderStyle, bsSizeToolWin),
  };
};

// Every operation runs on the thread that owns the window (the host's
// window thread for an editor).
class TForm : public TComponent {
 public:
  explicit TForm(TComponent* owner) : TComponent(owner) {}

  // A foreign window handle: the form becomes its child (nullptr: top level).
  virtual void SetParentWindow(void* parent) = 0;
  virtual void* ParentWindow() const = 0;
  virtual void SetVisible(bool visible) = 0;
  virtual bool Visible() const = 0;
  virtual void SetBorderStyle(TFormBorderStyle style) = 0;
  virtual TFormBorderStyle BorderStyle() const = 0;

  // Outer rectangle in the parent's client coordinates, and the client area.
  virtual void SetBounds(int left, int top, int width, int height) = 0;
  virtual int Left() const = 0;
  virtual int Top() const = 0;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual int ClientWidth() const = 0;
  virtual int ClientHeight() const = 0;

  // Schedules a redraw of the whole form.
  virtual void Invalidate() = 0;

  // The window handle of the control that has the focus, which receives the
  // host's key messages; nullptr when there is none.
  virtual void* ActiveControlHandle() const { return nullptr; }

  const TClassInfo& ClassInfo() const override;
  static const TClassInfo& StaticClassInfo();
};

}  // namespace vornel
