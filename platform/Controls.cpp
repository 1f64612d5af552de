// The control tree both faces share: parents and z-order, bounds, anchors and
// alignment, colours and fonts taken from the parent, painting of graphic
// children, mouse routing with capture, and the wake.
#include "platform/Controls.h"

#include <algorithm>

#include "platform/ComCtrls.h"
#include "platform/ExtCtrls.h"
#include "platform/FlatPanel.h"
#include "platform/Forms.h"
#include "platform/NativeWindows.h"
#include "platform/StdCtrls.h"

namespace vornel {

// Settings name classes by text alone: every class of the layer that
// settings may create registers itself whenever the controls are linked in.
VORNEL_REGISTER_CLASS(TForm)
VORNEL_REGISTER_CLASS(TPanel)
VORNEL_REGISTER_CLASS(TFlatPanel)
VORNEL_REGISTER_CLASS(TTimer)
VORNEL_REGISTER_CLASS(TLabel)
VORNEL_REGISTER_CLASS(TComboBox)
VORNEL_REGISTER_CLASS(TScrollBar)
VORNEL_REGISTER_CLASS(TTrackBar)

namespace {

// Runs a handler that must not unwind into the window system.
template <class F>
void Guarded(F&& f) {
  // The exception ends here as a report, so the caller's next statement still runs. DispatchMouse
  // depends on that to release the capture after a handler has thrown.
  try {
    f();
  } catch (const std::exception& e) {
    Application().HandleException(e);
  } catch (...) {
    Application().HandleException(Exception("Unknown exception in a window handler"));
  }
}

}  // namespace

// ---------------------------------------------------------------- TControl

const TClassInfo& TControl::StaticClassInfo() {
  // Built on first call, and the parent's description is fetched by a call too, so the order in
  // which source files initialise their statics does not matter.
  static const TClassInfo info = [] {
    TClassInfo i("TControl", &TComponent::StaticClassInfo());
    i.Property("Left", &TControl::SetLeft)
        .Property("Top", &TControl::SetTop)
        .Property("Width", &TControl::SetWidth)
        .Property("Height", &TControl::SetHeight)
        .Property("Align", &TControl::SetAlign)
        .Property("Anchors", &TControl::SetAnchors)
        .Property("Caption", &TControl::SetCaption)
        .Property("Color", &TControl::SetColor)
        .Property("Enabled", &TControl::SetEnabled)
        .SubObject("Font", static_cast<TFont& (TControl::*)()>(&TControl::Font))
        .Field("Hint", &TControl::Hint)
        .Property("ParentColor", &TControl::SetParentColor)
        .Property("ParentFont", &TControl::SetParentFont)
        .Property("ParentShowHint", &TControl::SetParentShowHint)
        .Property("ShowHint", &TControl::SetShowHint)
        .Field("Tag", &TControl::Tag)
        .Property("Text", &TControl::SetText)
        .Property("Visible", &TControl::SetVisible)
        .Field("OnClick", &TControl::OnClick)
        .Field("OnMouseDown", &TControl::OnMouseDown)
        .Field("OnMouseMove", &TControl::OnMouseMove)
        .Field("OnMouseUp", &TControl::OnMouseUp);
    return i;
  }();
  return info;
}
const TClassInfo& TControl::ClassInfo() const { return StaticClassInfo(); }

TControl::TControl(TComponent* owner) : TComponent(owner) {
  // Font edits come back through FontChange, which decides whether the control still follows its
  // parent's font.
  FFont.OnChange = TNotifyEvent::Bind<&TControl::FontChange>(this);
}

TControl::~TControl() {
  *FAlive = false;
  // For a windowed control ~TWinControl has already run and destroyed the window. The object is
  // only a TControl by now, so the dynamic_cast tests in RemoveControl give null and it is handled
  // like a graphic one.
  if (FParent) FParent->RemoveControl(this);
}

void TControl::SetParent(TWinControl* parent) {
  if (parent == FParent) return;
  // Walks from the new parent up to the root, which refuses descendants as well as the control
  // itself. A cycle would make upward walks such as Showing() endless.
  for (const TControl* p = parent; p; p = p->FParent)
    if (p == this) throw EInvalidOperation("A control cannot be its own parent");
  // RemoveControl clears FParent and InsertControl sets it again, so a null parent simply leaves
  // the control detached.
  if (FParent) FParent->RemoveControl(this);
  if (parent) parent->InsertControl(this);
}

// The list order is the z-order, with the last entry on top: PaintClient draws from the front of
// the list and ControlAtPos searches from its back. A windowed control's native window must be
// raised as well.
void TControl::BringToFront() {
  if (!FParent) return;
  auto& list = FParent->FControls;
  list.erase(std::find(list.begin(), list.end(), this));
  list.push_back(this);
  if (auto* w = dynamic_cast<TWinControl*>(this); w && w->HandleAllocated()) native::SetZOrder(w->FHandle, true);
  Invalidate();
}

void TControl::SendToBack() {
  if (!FParent) return;
  auto& list = FParent->FControls;
  list.erase(std::find(list.begin(), list.end(), this));
  list.insert(list.begin(), this);
  if (auto* w = dynamic_cast<TWinControl*>(this); w && w->HandleAllocated()) native::SetZOrder(w->FHandle, false);
  Invalidate();
}

void TControl::SetBounds(int left, int top, int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  const bool moved = left != FLeft || top != FTop;
  const bool resized = width != FWidth || height != FHeight;
  if (!moved && !resized) return;
  // The old area is marked before the fields change, because InvalidateArea shifts the rectangle
  // by FLeft and FTop. BoundsChanged marks the new area. Windowed controls skip both.
  if (FParent && !dynamic_cast<TWinControl*>(this)) InvalidateArea(ClientRect());
  FLeft = left;
  FTop = top;
  FWidth = width;
  FHeight = height;
  BoundsChanged(moved, resized);
}

void TControl::BoundsChanged(bool, bool) {
  if (!FParent) return;
  // A move made by the program sets new distances to the parent's far edges, which later resizes
  // then keep.
  StoreAnchorMargins();
  if (!dynamic_cast<TWinControl*>(this)) InvalidateArea(ClientRect());
  // AlignControls places children through SetBounds and so comes back here; FAligning stops it
  // from starting a second layout.
  if (FAlign != alNone && !FParent->FAligning) FParent->AlignControls();
}

// In a parent with a client width of 200, a control at 150 with width 40 gets a right margin of
// 10. AnchorChildren works from these margins.
void TControl::StoreAnchorMargins() {
  if (!FParent) return;
  FRightMargin = FParent->ClientWidth() - (FLeft + FWidth);
  FBottomMargin = FParent->ClientHeight() - (FTop + FHeight);
}

// Adds the present frame: at width 108 with a client width of 100, asking for 200 sets 208.
void TControl::SetClientWidth(int width) { SetWidth(width + (Width() - ClientWidth())); }
void TControl::SetClientHeight(int height) { SetHeight(height + (Height() - ClientHeight())); }

TPoint TControl::ClientToParent(TPoint point) const {
  TPoint p{point.X + FLeft, point.Y + FTop};
  if (auto* w = dynamic_cast<const TWinControl*>(this)) {
    const TRect insets = w->FrameInsets();
    p.X += insets.Left;
    p.Y += insets.Top;
  }
  return p;
}

void TControl::SetVisible(bool visible) {
  if (visible == FVisible) return;
  FVisible = visible;
  VisibleChanged();
}

void TControl::VisibleChanged() {
  if (!FParent) return;
  InvalidateArea(ClientRect());
  // AlignControls passes over hidden controls, so the siblings take up the space given free or
  // make room again.
  if (FAlign != alNone) FParent->AlignControls();
}

bool TControl::Showing() const { return FVisible && (!FParent || FParent->Showing()); }

void TControl::SetEnabled(bool enabled) {
  if (enabled == FEnabled) return;
  FEnabled = enabled;
  Invalidate();
}

void TControl::SetAlign(TAlign align) {
  if (align == FAlign) return;
  FAlign = align;
  // Changing to alNone starts no layout; the control stays where the last one put it.
  if (FParent && align != alNone) FParent->AlignControls();
}

void TControl::SetAnchors(TAnchors anchors) {
  FAnchors = anchors;
  // The margins are taken from the present position, so the new anchors hold the control where it
  // stands now.
  StoreAnchorMargins();
}

void TControl::SetColor(TColor color) {
  // Cleared before the comparison: naming a colour ends the tie to the parent even when the colour
  // is the one already shown.
  FParentColor = false;
  if (color == FColor) return;
  FColor = color;
  ColorChanged();
}

void TControl::SetParentColor(bool value) {
  FParentColor = value;
  if (value) ParentColorChanged();
}

void TControl::ParentColorChanged() {
  if (!FParentColor || !FParent || FParent->Color() == FColor) return;
  // Written directly, because SetColor would clear FParentColor and end the inheritance.
  FColor = FParent->Color();
  ColorChanged();
}

void TControl::ColorChanged() {
  Invalidate();
  // Each child that follows its parent calls ColorChanged in turn, so the colour travels down the
  // tree until it meets a control with its own colour or one that already matches.
  if (auto* w = dynamic_cast<TWinControl*>(this))
    for (TControl* c : w->FControls) c->ParentColorChanged();
}

void TControl::SetParentFont(bool value) {
  FParentFont = value;
  if (value) ParentFontChanged();
}

void TControl::ParentFontChanged() {
  if (!FParentFont || !FParent) return;
  // Assign triggers FontChange, which would take the new font for the control's own and clear
  // FParentFont. The flag marks it as inherited, and it is reset on a throw too, or a later edit
  // of the control's own font would pass as the parent's.
  FFontFromParent = true;
  try {
    FFont.Assign(FParent->Font());
  } catch (...) {
    FFontFromParent = false;
    throw;
  }
  FFontFromParent = false;
}

void TControl::FontChange(TObject*) {
  if (!FFontFromParent) FParentFont = false;
  FontChanged();
}

void TControl::FontChanged() {
  Invalidate();
  if (auto* w = dynamic_cast<TWinControl*>(this))
    for (TControl* c : w->FControls) c->ParentFontChanged();
}

void TControl::SetCaption(const std::string& caption) {
  if (caption == FCaption) return;
  FCaption = caption;
  Invalidate();
}

void TControl::SetShowHint(bool value) {
  FShowHint = value;
  FParentShowHint = false;
}

void TControl::SetParentShowHint(bool value) {
  FParentShowHint = value;
  // The parent's value is copied at this moment; InsertControl does the same when the control
  // joins a parent.
  if (value && FParent) FShowHint = FParent->ShowHint();
}

void TControl::Invalidate() {
  if (FParent) InvalidateArea(ClientRect());
}

// A control without a window passes the area to its parent in the parent's coordinates: for one at
// 10, 20 the rectangle 0, 0, 50, 15 becomes 10, 20, 60, 35. A windowed control whose window does
// not exist yet has nothing to repaint.
void TControl::InvalidateArea(const TRect& rect) {
  if (auto* w = dynamic_cast<TWinControl*>(this)) {
    if (w->HandleAllocated()) native::Invalidate(w->FHandle, &rect);
    return;
  }
  if (FParent) FParent->InvalidateArea(rect.Offset(FLeft, FTop));
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseDown.Assigned()) OnMouseDown(this, button, shift, x, y);
}
void TControl::MouseMove(TShiftState shift, int x, int y) {
  if (OnMouseMove.Assigned()) OnMouseMove(this, shift, x, y);
}
void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseUp.Assigned()) OnMouseUp(this, button, shift, x, y);
}
void TControl::Click() {
  if (OnClick.Assigned()) OnClick(this);
}

void TControl::PaintTo(TCanvas&) {}

void TControl::ReadState(TSettingsReader& reader, const TSettingsObject& object) {
  // The parent is joined before the base reads the state, so setters that look at FParent, such as
  // SetAlign, find it in place.
  if (auto* parent = dynamic_cast<TWinControl*>(reader.Enclosing()); parent && parent != this) SetParent(parent);
  TComponent::ReadState(reader, object);
}

// ---------------------------------------------------------------- TGraphicControl

const TClassInfo& TGraphicControl::StaticClassInfo() {
  static const TClassInfo info("TGraphicControl", &TControl::StaticClassInfo());
  return info;
}
const TClassInfo& TGraphicControl::ClassInfo() const { return StaticClassInfo(); }

void TGraphicControl::FontChanged() {
  FCanvas.Font().Assign(Font());
  TControl::FontChanged();
}

void TGraphicControl::PaintTo(TCanvas& canvas) {
  // FCanvas is lent the caller's target for one Paint. The clip is moved by the origin because
  // Bind takes it in the target's coordinates. Unbinding on a throw as well keeps FCanvas from
  // holding a target that may be gone by the next paint.
  FCanvas.Bind(canvas.Target(), canvas.Origin(), canvas.ClipRect().Offset(canvas.Origin().X, canvas.Origin().Y));
  try {
    Paint();
  } catch (...) {
    FCanvas.Unbind();
    throw;
  }
  FCanvas.Unbind();
}

// ---------------------------------------------------------------- TWinControl

const TClassInfo& TWinControl::StaticClassInfo() {
  static const TClassInfo info = TClassInfo("TWinControl", &TControl::StaticClassInfo())
                                     .Property("TabOrder", &TWinControl::SetTabOrder)
                                     .Field("TabStop", &TWinControl::TabStop)
                                     .Field("OnKeyDown", &TWinControl::OnKeyDown)
                                     .Field("OnKeyUp", &TWinControl::OnKeyUp)
                                     .Field("OnKeyPress", &TWinControl::OnKeyPress);
  return info;
}
const TClassInfo& TWinControl::ClassInfo() const { return StaticClassInfo(); }

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

TWinControl::~TWinControl() {
  FAligning = true;  // no layout while the children go
  // The parent frees its children. Each is detached first, so its destructor finds no parent to
  // call back, and the list is read afresh on each pass because freeing one child may remove
  // others.
  while (!FControls.empty()) {
    TControl* child = FControls.back();
    RemoveControl(child);
    Free(child);
  }
  DestroyHandle();
}

TControl* TWinControl::Controls(int index) const {
  if (index < 0 || index >= ControlCount()) throw EListError(Format("List index out of bounds (%d)", index));
  return FControls[static_cast<std::size_t>(index)];
}

void TWinControl::InsertControl(TControl* control) {
  FControls.push_back(control);
  // The colour, font and margin steps below read FParent, so it is set before them.
  control->FParent = this;
  control->ParentColorChanged();
  control->ParentFontChanged();
  if (control->FParentShowHint) control->FShowHint = ShowHint();
  control->StoreAnchorMargins();
  // Without a parent window nothing is created here; the parent's CreateWnd makes the children's
  // windows later.
  if (auto* w = dynamic_cast<TWinControl*>(control); w && HandleAllocated()) w->HandleNeeded();
  if (control->FAlign != alNone) AlignControls();
  control->Invalidate();
}

void TWinControl::RemoveControl(TControl* control) {
  const auto it = std::find(FControls.begin(), FControls.end(), control);
  // A control that is not in the list is ignored, so a repeated call does no harm.
  if (it == FControls.end()) return;
  // Must come before FParent is cleared, since the area is marked through the parent.
  if (!dynamic_cast<TWinControl*>(control)) control->Invalidate();
  // A capture left on the removed control would make DispatchMouse send the next event to it.
  if (FMouseCapture == control) {
    FMouseCapture = nullptr;
    if (FHandle) native::ReleaseCapture(FHandle);
  }
  // Searched again because a change to the list during the calls above would leave the first
  // iterator dangling.
  FControls.erase(std::find(FControls.begin(), FControls.end(), control));
  control->FParent = nullptr;
  // A windowed control without a parent has no window (unless it lives in
  // a foreign one).
  if (auto* w = dynamic_cast<TWinControl*>(control); w && !w->FParentWindow) w->DestroyHandle();
  if (control->FAlign != alNone && !FAligning) AlignControls();
}

TControl* TWinControl::ControlAtPos(TPoint point, bool allowDisabled, bool allowWinControls) const {
  // Runs from the back so that the topmost control wins. HitTest receives the point in the child's
  // own coordinates, and null means that no child was hit.
  for (auto it = FControls.rbegin(); it != FControls.rend(); ++it) {
    TControl* c = *it;
    if (!c->Visible() || (!c->Enabled() && !allowDisabled)) continue;
    if (!allowWinControls && dynamic_cast<TWinControl*>(c)) continue;
    if (c->HitTest(point.X - c->FLeft, point.Y - c->FTop)) return c;
  }
  return nullptr;
}

TWindowHandle TWinControl::Handle() {
  if (!FHandle) {
    if (FParent) FParent->HandleNeeded();  // makes this window too
    // The parent's CreateWnd creates its children's windows too, so this one may exist by now; a
    // second CreateWnd would replace the handle and orphan the first window.
    if (!FHandle) CreateWnd();
  }
  return FHandle;
}

void TWinControl::CreateParams(TCreateParams& params) {
  params.Caption = Caption();
  params.X = FLeft;
  params.Y = FTop;
  params.Width = FWidth;
  params.Height = WindowHeight();
  // A parent control takes precedence over a foreign parent window. With neither, Child stays
  // unset and CreateWnd throws unless the control is a top-level window.
  if (FParent) {
    params.Child = true;
    params.WndParent = FParent->Handle();
  } else if (FParentWindow) {
    params.Child = true;
    params.WndParent = FParentWindow;
  }
  params.BorderStyle = bsNone;
  params.WinClassName = "VornelControl";
  native::ApplyWindowStyle(params, -1);
}

bool TWinControl::IsTopLevelWindow() const { return false; }

void TWinControl::CreateWnd() {
  TCreateParams params;
  CreateParams(params);
  if (!params.Child && !IsTopLevelWindow())
    throw EInvalidOperation(Format("Control '%s' has no parent window", Name().c_str()));
  // Stored before the children are created, because their CreateParams ask for this handle. The
  // atomic copy below is the one PostWake reads, so that other threads need not touch FHandle.
  FHandle = native::CreateWindowFor(*this, params);
  FWakeHandle.store(FHandle, std::memory_order_release);
  try {
    CreateWindowHandle();
    // Loops over a copy, since a change to FControls during creation would invalidate the
    // iteration. If a child fails, the half-built window is destroyed before the exception goes
    // on.
    for (TControl* c : std::vector<TControl*>(FControls))
      if (auto* w = dynamic_cast<TWinControl*>(c)) w->HandleNeeded();
    if (FVisible && params.Child) native::Show(FHandle, true);
  } catch (...) {
    DestroyHandle();
    throw;
  }
  FLastClientWidth = ClientWidth();
  FLastClientHeight = ClientHeight();
  // A wake asked for while there was no window left only its flag set; it is posted now.
  if (FWakePending.load(std::memory_order_acquire)) native::PostWake(FHandle);
}

void TWinControl::CreateWindowHandle() {}

void TWinControl::DestroyHandle() {
  if (!FHandle) return;
  const TWindowHandle handle = FHandle;
  // Cleared before the window goes, so that a PostWake from another thread stops using the handle.
  // The local copy is needed because WindowDestroyed clears FHandle during the call.
  FWakeHandle.store(nullptr, std::memory_order_release);
  native::DestroyWindow(handle);  // tells this control and the children's through WindowDestroyed
  FHandle = nullptr;
}

void TWinControl::RecreateWnd() {
  // Without a window there is nothing to redo: the next creation reads the current fields in
  // CreateParams.
  if (!FHandle) return;
  DestroyHandle();
  HandleNeeded();
  // CreateWnd shows child windows only, so a top-level window is shown again here.
  if (Showing() || (FVisible && !FParent)) native::Show(FHandle, FVisible);
}

// Destroying a parent's window takes the children's windows along, so each control drops its
// handle and capture here instead of keeping a dead one.
void TWinControl::WindowDestroyed() noexcept {
  FWakeHandle.store(nullptr, std::memory_order_release);
  FHandle = nullptr;
  FMouseCapture = nullptr;
}

void TWinControl::SetParentWindow(TWindowHandle parent) {
  if (parent == FParentWindow) return;
  FParentWindow = parent;
  // With a parent control the value is only stored. Otherwise the existing window is restyled in
  // place and keeps its handle.
  if (!FHandle || FParent) return;
  TCreateParams params;
  CreateParams(params);
  native::Restyle(FHandle, params);
  native::SetBounds(FHandle, FLeft, FTop, FWidth, FHeight);
}

void TWinControl::SetTabOrder(int order) { FTabOrder = order; }

TRect TWinControl::FrameInsets() const { return {}; }

int TWinControl::ClientWidth() const {
  // An existing window knows its true client size; before that it is worked out from the frame.
  // Width 5 with insets of 4 on both sides gives 0, not -3.
  if (FHandle) return native::ClientSize(FHandle).Width;
  const TRect insets = FrameInsets();
  return std::max(0, FWidth - insets.Left - insets.Right);
}

int TWinControl::ClientHeight() const {
  if (FHandle) return native::ClientSize(FHandle).Height;
  const TRect insets = FrameInsets();
  return std::max(0, FHeight - insets.Top - insets.Bottom);
}

void TWinControl::Invalidate() {
  if (FHandle) native::Invalidate(FHandle, nullptr);
}

void TWinControl::SetBounds(int left, int top, int width, int height) { TControl::SetBounds(left, top, width, height); }

void TWinControl::BoundsChanged(bool moved, bool resized) {
  // The window is resized before the children are laid out, because ClientWidth and ClientHeight
  // read the size from it.
  if (FHandle) native::SetBounds(FHandle, FLeft, FTop, FWidth, WindowHeight());
  TControl::BoundsChanged(moved, resized);
  if (resized) {
    AnchorChildren(FLastClientWidth, FLastClientHeight);
    AlignControls();
    FLastClientWidth = ClientWidth();
    FLastClientHeight = ClientHeight();
  }
}

// Takes over bounds the window already has, so the base BoundsChanged is called directly and
// nothing is sent back to the window. A report that merely echoes SetBounds finds the fields equal
// and stops here.
void TWinControl::WindowBoundsChanged(int left, int top, int width, int height) {
  const bool moved = left != FLeft || top != FTop;
  const bool resized = width != FWidth || height != FHeight;
  if (!moved && !resized) return;
  FLeft = left;
  FTop = top;
  FWidth = width;
  FHeight = height;
  TControl::BoundsChanged(moved, resized);
  if (resized) {
    AnchorChildren(FLastClientWidth, FLastClientHeight);
    AlignControls();
    FLastClientWidth = ClientWidth();
    FLastClientHeight = ClientHeight();
  }
}

// Works from the stored margins, not from the sizes passed in. With the client width grown from
// 200 to 300 and a right margin of 10, a control at 20 anchored on both sides becomes 270 wide;
// one of width 40 anchored only to the right moves to 250.
void TWinControl::AnchorChildren(int, int) {
  const int width = ClientWidth(), height = ClientHeight();
  for (TControl* c : std::vector<TControl*>(FControls)) {
    if (c->FAlign != alNone) continue;
    const TAnchors a = c->FAnchors;
    int left = c->FLeft, top = c->FTop, w = c->FWidth, h = c->FHeight;
    if (a.Contains(akRight)) {
      if (a.Contains(akLeft))
        w = width - left - c->FRightMargin;
      else
        left = width - w - c->FRightMargin;
    }
    if (a.Contains(akBottom)) {
      if (a.Contains(akTop))
        h = height - top - c->FBottomMargin;
      else
        top = height - h - c->FBottomMargin;
    }
    // With left 20 and margin 10, a client width of 25 asks for width -5, which SetBounds cuts to
    // 0. BoundsChanged then stores a margin of 5, so the 10 is put back for when the parent grows
    // again.
    const int right = c->FRightMargin, bottom = c->FBottomMargin;
    c->SetBounds(left, top, w, h);
    c->FRightMargin = right;  // a width cut to 0 must not move the edge for good
    c->FBottomMargin = bottom;
  }
}

void TWinControl::AlignControls() {
  if (FAligning) return;
  FAligning = true;
  try {
    // The rectangle left over shrinks from pass to pass. In 200 by 100, a top control 20 high
    // takes the full width, a left one 50 wide then gets 50 by 80, and an alClient control gets
    // the remaining 150 by 80. Several alClient controls share the same rectangle.
    TRect r = ClientRect();
    for (TAlign align : {alTop, alBottom, alLeft, alRight, alClient}) {
      for (TControl* c : std::vector<TControl*>(FControls)) {
        if (c->FAlign != align || !c->FVisible) continue;
        switch (align) {
          case alTop:
            c->SetBounds(r.Left, r.Top, r.Width(), c->FHeight);
            // The height is read after SetBounds, so the height the control really took is what
            // gets subtracted.
            r.Top += c->FHeight;
            break;
          case alBottom:
            c->SetBounds(r.Left, r.Bottom - c->FHeight, r.Width(), c->FHeight);
            r.Bottom -= c->FHeight;
            break;
          case alLeft:
            c->SetBounds(r.Left, r.Top, c->FWidth, r.Height());
            r.Left += c->FWidth;
            break;
          case alRight:
            c->SetBounds(r.Right - c->FWidth, r.Top, c->FWidth, r.Height());
            r.Right -= c->FWidth;
            break;
          default:
            c->SetBounds(r.Left, r.Top, r.Width(), r.Height());
            break;
        }
      }
    }
  } catch (...) {
    // Left set, the flag would switch off layout for this control for good.
    FAligning = false;
    throw;
  }
  FAligning = false;
}

void TWinControl::Realign() { AlignControls(); }

void TWinControl::SetVisible(bool visible) { TControl::SetVisible(visible); }

void TWinControl::VisibleChanged() {
  TControl::VisibleChanged();
  if (FVisible) {
    // A control shown for the first time gets its window here, but only if its parent has one or
    // it can stand without a parent control.
    if (FParent ? FParent->HandleAllocated() : (FParentWindow || IsTopLevelWindow())) HandleNeeded();
    if (FHandle) native::Show(FHandle, true);
  } else if (FHandle) {
    native::Show(FHandle, false);
  }
}

void TWinControl::SetEnabled(bool enabled) {
  TControl::SetEnabled(enabled);
  if (FHandle) native::SetEnabled(FHandle, enabled);
}

void TWinControl::SetCaption(const std::string& caption) {
  TControl::SetCaption(caption);
  if (FHandle) native::SetText(FHandle, caption);
}

void TWinControl::PaintWindow(TCanvas& canvas) { canvas.FillRect(ClientRect(), Color()); }

void TWinControl::PaintClient(TPixelBuffer& buffer) {
  TCanvas canvas;
  canvas.Bind(&buffer);
  PaintWindow(canvas);
  const TRect client{0, 0, buffer.Width(), buffer.Height()};
  for (TControl* c : std::vector<TControl*>(FControls)) {
    // Windowed children paint in windows of their own. The others are drawn over this control's
    // surface in list order, each with its own origin and clipped to its bounds within the buffer.
    if (dynamic_cast<TWinControl*>(c) || !c->Visible()) continue;
    TCanvas child;
    child.Bind(&buffer, {c->FLeft, c->FTop}, c->BoundsRect().Intersect(client));
    c->PaintTo(child);
  }
}

void TWinControl::DispatchMouse(TMouseAction action, TMouseButton button, TShiftState shift, int x, int y) {
  if (!Enabled()) return;
  // While a button is held, the control that took the press receives the events, even with the
  // pointer outside it; lx and ly may then be negative.
  TControl* target = FMouseCapture;
  if (!target) {
    target = ControlAtPos({x, y});
    if (!target) target = this;
  }
  const int lx = target == this ? x : x - target->FLeft;
  const int ly = target == this ? y : y - target->FTop;
  // Handlers may free the target or this control, so both tokens are taken beforehand and checked
  // before either object is touched again.
  const auto self = AliveToken();
  const auto alive = target->AliveToken();
  switch (action) {
    case maDown:
      // Only the first button pressed takes the capture; a second one pressed meanwhile goes to
      // the same control.
      if (!FMouseCapture) {
        FMouseCapture = target;
        if (FHandle) native::SetCapture(FHandle);
      }
      if (button == mbLeft) target->FClickPending = true;
      Guarded([&] { target->MouseDown(button, shift, lx, ly); });
      break;
    case maMove:
      Guarded([&] { target->MouseMove(shift, lx, ly); });
      break;
    case maUp: {
      const bool click = button == mbLeft && target->FClickPending;
      // Cleared before Click runs, so a mouse event dispatched from inside the handler cannot
      // click a second time.
      if (button == mbLeft) target->FClickPending = false;
      // Releasing outside the control cancels the click. Click comes before MouseUp and may free
      // the target, hence the check on the next line.
      if (click && target->HitTest(lx, ly)) Guarded([&] { target->Click(); });
      if (*alive) Guarded([&] { target->MouseUp(button, shift, lx, ly); });
      // The capture lasts until shift names no mouse button: with left and right held, releasing
      // one keeps it.
      if (*self && !shift.Contains(ssLeft) && !shift.Contains(ssRight) && !shift.Contains(ssMiddle)) {
        FMouseCapture = nullptr;
        if (FHandle) native::ReleaseCapture(FHandle);
      }
      break;
    }
  }
}

void TWinControl::DispatchKey(TKeyAction action, std::uint16_t key, TShiftState shift) {
  // No member is used once a handler returns, so this needs no alive token as DispatchMouse does.
  Guarded([&] {
    switch (action) {
      case kaDown:
        if (OnKeyDown.Assigned()) OnKeyDown(this, key, shift);
        break;
      case kaUp:
        if (OnKeyUp.Assigned()) OnKeyUp(this, key, shift);
        break;
      case kaChar:
        if (OnKeyPress.Assigned()) {
          char c = static_cast<char>(key);
          OnKeyPress(this, c);
        }
        break;
    }
  });
}

void TWinControl::PostWake() noexcept {
  // Many requests become one message. The flag stays set when there is no window yet, and
  // CreateWnd then posts the wake.
  if (FWakePending.exchange(true, std::memory_order_acq_rel)) return;  // one is on its way
  if (const TWindowHandle handle = FWakeHandle.load(std::memory_order_acquire)) native::PostWake(handle);
}

void TWinControl::DispatchWake() {
  // Cleared before DoWake, so a request made while it runs posts a new wake instead of being lost.
  // A surplus message finds the flag clear and does nothing.
  if (!FWakePending.exchange(false, std::memory_order_acq_rel)) return;
  Guarded([&] { DoWake(); });
}

void TWinControl::DoWake() {
  if (OnWake.Assigned()) OnWake(this);
}

void TWinControl::NativeScroll(TScrollCode, int) {}
void TWinControl::NativeCommand(int) {}
void TWinControl::CloseRequested() {}

// ---------------------------------------------------------------- TCustomControl

const TClassInfo& TCustomControl::StaticClassInfo() {
  static const TClassInfo info("TCustomControl", &TWinControl::StaticClassInfo());
  return info;
}
const TClassInfo& TCustomControl::ClassInfo() const { return StaticClassInfo(); }

void TCustomControl::FontChanged() {
  FCanvas.Font().Assign(Font());
  TWinControl::FontChanged();
}

void TCustomControl::PaintWindow(TCanvas& canvas) {
  FCanvas.Bind(canvas.Target(), canvas.Origin(), canvas.ClipRect().Offset(canvas.Origin().X, canvas.Origin().Y));
  try {
    // The background is filled through the bound canvas, so Paint only has to draw on top of it.
    FCanvas.FillRect(ClientRect(), Color());
    Paint();
  } catch (...) {
    FCanvas.Unbind();
    throw;
  }
  FCanvas.Unbind();
}

// ---------------------------------------------------------------- pictures

void PaintWindowFrame(TPixelBuffer& picture, const TRect& insets, const std::string& caption) {
  if (insets.Top <= 0 && insets.Left <= 0) return;
  const int width = picture.Width(), height = picture.Height();
  TCanvas canvas;
  canvas.Bind(&picture);
  // A raised edge, and the caption bar with the window's text.
  canvas.Frame3D({0, 0, width, height}, clBtnHighlight, cl3DDkShadow, 1);
  canvas.Frame3D({1, 1, width - 1, height - 1}, cl3DLight, clBtnShadow, 1);
  const int top = insets.Left, bottom = insets.Top - 1;
  // A frame too thin for a caption bar keeps just its raised edge.
  if (bottom <= top) return;
  const TRect bar{insets.Left, top, width - insets.Right, bottom};
  canvas.FillRect(bar, clActiveCaption);
  canvas.Font().SetColor(clCaptionText);
  canvas.Font().SetStyle(TFontStyles{fsBold});
  // With insets of 4 at the left and 23 at the top, the bar runs from 4 to 22 and the font height
  // is set to -13.
  canvas.Font().SetHeight(-(bottom - top - 5));
  canvas.TextRect(bar, insets.Left + 3, top + (bottom - top - canvas.TextHeight(caption)) / 2, caption);
}

void SaveWindowPicture(TWindowHandle window, const std::string& fileName) {
  SavePicture(ComposeWindow(window), fileName);
}

}  // namespace vornel
