// Controls: windowless (graphic) and windowed controls, their parent/child
// tree, bounds, alignment, painting into pixel buffers, mouse routing with
// capture, and the wake that lets any thread schedule work on the window
// thread.
//
// Threads: every operation runs on the thread that owns the windows
// ([main-thread]: the host application's window thread) unless marked
// otherwise. Only TWinControl::PostWake may be called from other threads,
// the audio thread included.
//
// Both faces behave alike: on Windows a windowed control is a real window
// (CreateWindowExA), on Linux a headless window record with the same bounds,
// client area, visibility, parent and owner rules, painted into a pixel
// buffer on request. A window handle is an opaque pointer either way.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Classes.h"
#include "platform/Events.h"
#include "platform/Graphics.h"
#include "platform/Sets.h"
#include "platform/Settings.h"
#include "platform/SettingsEnums.h"

namespace vornel {

using TWindowHandle = void*;  // HWND on Windows, a headless window elsewhere

enum TAlign : std::uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum TAnchorKind : std::uint8_t { akLeft, akTop, akRight, akBottom };
using TAnchors = TSet<TAnchorKind, 4>;
enum TMouseButton : std::uint8_t { mbLeft, mbRight, mbMiddle };
enum TShiftStateFlag : std::uint8_t { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = TSet<TShiftStateFlag, 7>;
enum TAlignment : std::uint8_t { taLeftJustify, taRightJustify, taCenter };
enum TFormBorderStyle : std::uint8_t { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TMouseAction : std::uint8_t { maDown, maMove, maUp };
enum TKeyAction : std::uint8_t { kaDown, kaUp, kaChar };

template <>
struct TEnumNames<TAlign> {
  static constexpr TEnumEntry<TAlign> Entries[] = {
      VORNEL_ENUM_ENTRY(TAlign, alNone), VORNEL_ENUM_ENTRY(TAlign, alTop),   VORNEL_ENUM_ENTRY(TAlign, alBottom),
      VORNEL_ENUM_ENTRY(TAlign, alLeft), VORNEL_ENUM_ENTRY(TAlign, alRight), VORNEL_ENUM_ENTRY(TAlign, alClient)};
};
template <>
struct TEnumNames<TAnchorKind> {
  static constexpr TEnumEntry<TAnchorKind> Entries[] = {
      VORNEL_ENUM_ENTRY(TAnchorKind, akLeft), VORNEL_ENUM_ENTRY(TAnchorKind, akTop),
      VORNEL_ENUM_ENTRY(TAnchorKind, akRight), VORNEL_ENUM_ENTRY(TAnchorKind, akBottom)};
};
template <>
struct TEnumNames<TMouseButton> {
  static constexpr TEnumEntry<TMouseButton> Entries[] = {VORNEL_ENUM_ENTRY(TMouseButton, mbLeft),
                                                         VORNEL_ENUM_ENTRY(TMouseButton, mbRight),
                                                         VORNEL_ENUM_ENTRY(TMouseButton, mbMiddle)};
};
template <>
struct TEnumNames<TShiftStateFlag> {
  static constexpr TEnumEntry<TShiftStateFlag> Entries[] = {
      VORNEL_ENUM_ENTRY(TShiftStateFlag, ssShift), VORNEL_ENUM_ENTRY(TShiftStateFlag, ssAlt),
      VORNEL_ENUM_ENTRY(TShiftStateFlag, ssCtrl),  VORNEL_ENUM_ENTRY(TShiftStateFlag, ssLeft),
      VORNEL_ENUM_ENTRY(TShiftStateFlag, ssRight), VORNEL_ENUM_ENTRY(TShiftStateFlag, ssMiddle),
      VORNEL_ENUM_ENTRY(TShiftStateFlag, ssDouble)};
};
template <>
struct TEnumNames<TAlignment> {
  static constexpr TEnumEntry<TAlignment> Entries[] = {VORNEL_ENUM_ENTRY(TAlignment, taLeftJustify),
                                                       VORNEL_ENUM_ENTRY(TAlignment, taRightJustify),
                                                       VORNEL_ENUM_ENTRY(TAlignment, taCenter)};
};
template <>
struct TEnumNames<TFormBorderStyle> {
  static constexpr TEnumEntry<TFormBorderStyle> Entries[] = {
      VORNEL_ENUM_ENTRY(TFormBorderStyle, bsNone),       VORNEL_ENUM_ENTRY(TFormBorderStyle, bsSingle),
      VORNEL_ENUM_ENTRY(TFormBorderStyle, bsSizeable),   VORNEL_ENUM_ENTRY(TFormBorderStyle, bsDialog),
      VORNEL_ENUM_ENTRY(TFormBorderStyle, bsToolWindow), VORNEL_ENUM_ENTRY(TFormBorderStyle, bsSizeToolWin),
  };
};

using TMouseEvent = TEvent<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = TEvent<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TKeyEvent = TEvent<void(TObject* Sender, std::uint16_t& Key, TShiftState Shift)>;
using TKeyPressEvent = TEvent<void(TObject* Sender, char& Key)>;

class TWinControl;

// A control: bounds in its parent's client coordinates, visibility, colour
// and font (taken from the parent while ParentColor / ParentFont hold),
// mouse events. Graphic controls paint into their parent's pixels.
class TControl : public TComponent {
 public:
  explicit TControl(TComponent* owner);
  // Leaves its parent (which stops routing the mouse to it).
  ~TControl() override;

  TWinControl* Parent() const noexcept { return FParent; }
  // Joins Parent's controls at the top of the z-order (nullptr: leaves).
  virtual void SetParent(TWinControl* parent);
  void BringToFront();
  void SendToBack();

  virtual int Left() const { return FLeft; }
  virtual int Top() const { return FTop; }
  virtual int Width() const { return FWidth; }
  virtual int Height() const { return FHeight; }
  void SetLeft(int left) { SetBounds(left, FTop, FWidth, FHeight); }
  void SetTop(int top) { SetBounds(FLeft, top, FWidth, FHeight); }
  void SetWidth(int width) { SetBounds(FLeft, FTop, width, FHeight); }
  void SetHeight(int height) { SetBounds(FLeft, FTop, FWidth, height); }
  // Negative sizes count as 0.
  virtual void SetBounds(int left, int top, int width, int height);
  TRect BoundsRect() const { return Bounds(FLeft, FTop, FWidth, FHeight); }
  // The client area: all of a graphic control; a windowed control's outer
  // size less its frame.
  virtual int ClientWidth() const { return FWidth; }
  virtual int ClientHeight() const { return FHeight; }
  void SetClientWidth(int width);
  void SetClientHeight(int height);
  TRect ClientRect() const { return {0, 0, ClientWidth(), ClientHeight()}; }
  // Converts between this control's client coordinates and its parent's.
  TPoint ClientToParent(TPoint point) const;

  virtual bool Visible() const { return FVisible; }
  virtual void SetVisible(bool visible);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // Visible with every parent visible.
  bool Showing() const;
  bool Enabled() const noexcept { return FEnabled; }
  virtual void SetEnabled(bool enabled);

  TAlign Align() const noexcept { return FAlign; }
  void SetAlign(TAlign align);
  TAnchors Anchors() const noexcept { return FAnchors; }
  void SetAnchors(TAnchors anchors);

  TColor Color() const noexcept { return FColor; }
  void SetColor(TColor color);  // also ParentColor := false
  bool ParentColor() const noexcept { return FParentColor; }
  void SetParentColor(bool value);
  TFont& Font() noexcept { return FFont; }
  const TFont& Font() const noexcept { return FFont; }
  void SetFont(const TFont& font) { FFont.Assign(font); }
  bool ParentFont() const noexcept { return FParentFont; }
  void SetParentFont(bool value);

  // Caption and Text are one value (a window's text).
  const std::string& Caption() const noexcept { return FCaption; }
  virtual void SetCaption(const std::string& caption);
  const std::string& Text() const noexcept { return FCaption; }
  void SetText(const std::string& text) { SetCaption(text); }

  int Tag = 0;
  std::string Hint;
  bool ShowHint() const noexcept { return FShowHint; }
  void SetShowHint(bool value);
  bool ParentShowHint() const noexcept { return FParentShowHint; }
  void SetParentShowHint(bool value);

  TNotifyEvent OnClick;
  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseUp;

  // Schedules a repaint of the control's area.
  virtual void Invalidate();

  // Input with coordinates in this control's client area; fire the events.
  // The routing (TWinControl::DispatchMouse) calls them.
  virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
  virtual void MouseMove(TShiftState shift, int x, int y);
  virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
  virtual void Click();

  // Whether the mouse at X, Y (client coordinates) belongs to this control.
  virtual bool HitTest(int x, int y) const { return x >= 0 && y >= 0 && x < FWidth && y < FHeight; }

  // Paints the control with its top-left at the canvas origin (graphic
  // controls; windowed ones paint in their own window).
  virtual void PaintTo(TCanvas& canvas);

  // A control read from settings joins the windowed control whose object
  // encloses its own.
  void ReadState(TSettingsReader& reader, const TSettingsObject& object) override;

  const TClassInfo& ClassInfo() const override;
  static const TClassInfo& StaticClassInfo();

  // A flag that turns false when the control is destroyed, so code that
  // calls handlers can tell whether its object survived them.
  std::shared_ptr<const bool> AliveToken() const { return FAlive; }

 protected:
  virtual void FontChanged();
  virtual void ColorChanged();
  virtual void VisibleChanged();
  virtual void BoundsChanged(bool moved, bool resized);
  // The parent's colour / font / hint flag changed (or a new parent).
  void ParentColorChanged();
  void ParentFontChanged();
  // A windowed ancestor-relative rectangle to repaint.
  void InvalidateArea(const TRect& rect);

  TWinControl* FParent = nullptr;
  int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;

 private:
  friend class TWinControl;
  void FontChange(TObject* sender);
  void StoreAnchorMargins();

  bool FVisible = true;
  bool FEnabled = true;
  TAlign FAlign = alNone;
  TAnchors FAnchors{akLeft, akTop};
  TColor FColor = clBtnFace;
  bool FParentColor = true;
  TFont FFont;
  bool FParentFont = true;
  bool FFontFromParent = false;  // a font change that ParentFont made
  std::string FCaption;
  bool FShowHint = false;
  bool FParentShowHint = true;
  int FRightMargin = 0, FBottomMargin = 0;  // to the parent's client edges, for anchors
  bool FClickPending = false;
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

// A windowless control with a canvas of its own (its font is the control's).
class TGraphicControl : public TControl {
 public:
  explicit TGraphicControl(TComponent* owner) : TControl(owner) {}
  // The canvas: bound to the parent's pixels while Paint runs; unbound it
  // still measures text.
  TCanvas& Canvas() noexcept { return FCanvas; }
  void PaintTo(TCanvas& canvas) override;

  const TClassInfo& ClassInfo() const override;
  static const TClassInfo& StaticClassInfo();

 protected:
  // Paints through Canvas(); (0, 0) is the control's top-left.
  virtual void Paint() {}
  void FontChanged() override;

 private:
  TCanvas FCanvas;
};

enum TScrollCode : std::uint8_t {
  scLineUp, scLineDown, scPageUp, scPageDown, scPosition, scTrack, scTop, scBottom, scEndScroll
};

// What a windowed control's window is made from; CreateParams fills it and
// a derived class may change it before the window is made.
struct TCreateParams {
  std::string Caption;
  std::uint32_t Style = 0, ExStyle = 0;  // Windows window styles; unused on Linux
  int X = 0, Y = 0, Width = 0, Height = 0;
  // A child window's parent, or a top-level window's owner.
  TWindowHandle WndParent = nullptr;
  bool Child = false;                    // a child window (inside WndParent)
  TFormBorderStyle BorderStyle = bsNone; // the frame: caption and borders
  std::string WinClassName;              // the window class (common controls name theirs)
};

// A control with a window of its own: the parent of other controls, which
// it lists in z-order (bottom first). It paints its background and its
// graphic children into its window's pixels, and routes the mouse to the
// topmost graphic child under it, capturing from button down to up.
class TWinControl : public TControl {
 public:
  explicit TWinControl(TComponent* owner);
  // Frees its child controls (the parent owns its children's lives as well,
  // whoever their owner is) and destroys its window.
  ~TWinControl() override;

  int ControlCount() const noexcept { return static_cast<int>(FControls.size()); }
  TControl* Controls(int index) const;  // EListError on a bad index
  // The topmost visible child (graphic only unless AllowWinControls) under
  // Point (client coordinates) that takes the mouse; disabled ones count
  // only with AllowDisabled. nullptr when there is none.
  TControl* ControlAtPos(TPoint point, bool allowDisabled = false, bool allowWinControls = false) const;

  // The window, made on demand together with its parents' windows.
  TWindowHandle Handle();
  bool HandleAllocated() const noexcept { return FHandle != nullptr; }
  void HandleNeeded() { Handle(); }
  // A foreign window this control lives in as a child (nullptr: none).
  virtual void SetParentWindow(TWindowHandle parent);
  virtual TWindowHandle ParentWindow() const { return FParentWindow; }

  int TabOrder() const noexcept { return FTabOrder; }
  void SetTabOrder(int order);
  bool TabStop = false;

  int ClientWidth() const override;
  int ClientHeight() const override;
  // The frame around the client area: left, top, right and bottom widths.
  virtual TRect FrameInsets() const;

  void Invalidate() override;
  void SetBounds(int left, int top, int width, int height) override;
  void SetVisible(bool visible) override;
  void SetEnabled(bool enabled) override;
  void SetCaption(const std::string& caption) override;

  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;
  TKeyPressEvent OnKeyPress;

  // [any-thread] Asks for DoWake to run on the window thread, soon, from its
  // message loop. Lock-free and allocation-free, so the audio thread may
  // call it; wakes that arrive before the first has run count once. Nothing
  // runs while the control has no window. The control must outlive the call.
  void PostWake() noexcept;
  // [main-thread] Fired by DoWake.
  TNotifyEvent OnWake;

  // Composes the client area: background, own painting, graphic children in
  // z-order. Buffer is sized to the client area.
  void PaintClient(TPixelBuffer& buffer);

  // ---- Called by the window system (window procedure / headless dispatch).
  // Mouse input at client coordinates, routed to the topmost graphic child
  // that takes it, or to this control; from a button down to the matching
  // up everything goes to the control that took the down.
  void DispatchMouse(TMouseAction action, TMouseButton button, TShiftState shift, int x, int y);
  void DispatchKey(TKeyAction action, std::uint16_t key, TShiftState shift);
  // The wake flag: clears it and runs DoWake.
  void DispatchWake();
  // The window was destroyed from outside (its parent's went): forget it.
  void WindowDestroyed() noexcept;
  // The window system took the mouse capture away.
  void CaptureLost() noexcept { FMouseCapture = nullptr; }
  // The user moved or sized the window (outer bounds).
  void WindowBoundsChanged(int left, int top, int width, int height);
  // A scroll notification (track bars, scroll bars) or a command
  // notification (combo boxes) from the control's own window.
  virtual void NativeScroll(TScrollCode code, int position);
  virtual void NativeCommand(int notification);
  // The user asked to close a top-level window (its system menu).
  virtual void CloseRequested();
  // Whether the window takes the window system's own painting (a common
  // control on Windows) instead of PaintClient.
  virtual bool NativePainting() const { return false; }

  // Child windows are placed by the layout; realigns the children now.
  void Realign();

  const TClassInfo& ClassInfo() const override;
  static const TClassInfo& StaticClassInfo();

 protected:
  virtual void CreateParams(TCreateParams& params);
  // A control that may have a window without a parent (a form).
  virtual bool IsTopLevelWindow() const;
  // Makes the window from CreateParams (and the children's windows that
  // already had one... they are made again on demand).
  virtual void CreateWnd();
  // The window exists: a derived control hands it its state.
  virtual void CreateWindowHandle();
  void DestroyHandle();
  void RecreateWnd();
  // Background and own drawing into the client area (children follow).
  virtual void PaintWindow(TCanvas& canvas);
  virtual void DoWake();
  virtual void AlignControls();
  // The height the window is made with (a combo box adds room for its list).
  virtual int WindowHeight() const { return FHeight; }
  void BoundsChanged(bool moved, bool resized) override;
  void VisibleChanged() override;

 private:
  friend class TControl;
  void InsertControl(TControl* control);
  void RemoveControl(TControl* control);
  void AnchorChildren(int oldClientWidth, int oldClientHeight);

  std::vector<TControl*> FControls;
  TWindowHandle FHandle = nullptr;
  std::atomic<TWindowHandle> FWakeHandle{nullptr};
  std::atomic<bool> FWakePending{false};
  TWindowHandle FParentWindow = nullptr;
  int FTabOrder = -1;
  TControl* FMouseCapture = nullptr;
  bool FAligning = false;
  int FLastClientWidth = 0, FLastClientHeight = 0;
};

// A windowed control that paints itself through a canvas.
class TCustomControl : public TWinControl {
 public:
  explicit TCustomControl(TComponent* owner) : TWinControl(owner) {}
  TCanvas& Canvas() noexcept { return FCanvas; }

  const TClassInfo& ClassInfo() const override;
  static const TClassInfo& StaticClassInfo();

 protected:
  // Paints through Canvas() over the background (client coordinates).
  virtual void Paint() {}
  void PaintWindow(TCanvas& canvas) override;
  void FontChanged() override;

 private:
  TCanvas FCanvas;
};

// ---------------------------------------------------------------- windows for tests and tools

// [main-thread] A plain window that belongs to no control, as a host
// application's window would be: top level (Parent nullptr) or a child of
// Parent, visible, with the given client size.
TWindowHandle CreatePlainWindow(const std::string& caption, int clientWidth, int clientHeight,
                                TWindowHandle parent = nullptr);
void DestroyPlainWindow(TWindowHandle window);

// What the window system knows of a window.
struct TWindowInfo {
  bool Exists = false;
  bool Visible = false;   // its own visibility flag
  bool Enabled = false;
  bool Child = false;
  TWindowHandle Parent = nullptr;  // a child's parent window
  TWindowHandle Owner = nullptr;   // a top-level window's owner
  TRect Bounds;                    // outer: parent's client coordinates (child) or the screen's
  TSize Client;
  std::string Text;
};
TWindowInfo GetWindowInfo(TWindowHandle window);
// The child windows, bottom of the z-order first; for nullptr the calling
// thread's top-level windows.
std::vector<TWindowHandle> ChildWindows(TWindowHandle window);
// The control whose window this is (nullptr for other windows).
TWinControl* FindControl(TWindowHandle window);
// The screen's size (Linux: 1024 x 768).
TSize ScreenSize();

// The window with its frame and all its visible child windows, as it would
// appear on the screen. Windows: our windows are composed as on Linux, the
// common controls printed (WM_PRINT) into the same buffer.
TPixelBuffer ComposeWindow(TWindowHandle window);
// Paints a window frame of these widths with its caption bar (for pictures).
void PaintWindowFrame(TPixelBuffer& picture, const TRect& insets, const std::string& caption);
// ComposeWindow written as a picture (SavePicture: PNG on Linux, BMP on Windows).
void SaveWindowPicture(TWindowHandle window, const std::string& fileName);

// Input through the same path as the window system's own messages (on
// Windows they are sent as WM_xBUTTONDOWN / WM_MOUSEMOVE / WM_xBUTTONUP,
// WM_KEYDOWN / WM_KEYUP / WM_CHAR). Shift holds the keys and buttons already
// down; a down adds its button, an up removes it.
void SendMouseMessage(TWindowHandle window, TMouseAction action, TMouseButton button, TShiftState shift, int x,
                      int y);
void SendKeyMessage(TWindowHandle window, TKeyAction action, std::uint16_t key, TShiftState shift = {});

}  // namespace vornel
