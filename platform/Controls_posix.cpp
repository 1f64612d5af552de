// The headless window system: window records with the bounds, frame,
// visibility, parent, owner and z-order rules of real windows, painted into
// pixel buffers on request. Everything runs on the thread that owns the
// windows, except the wake flag, which any thread may raise.
#include <algorithm>
#include <atomic>

#include "platform/Forms.h"
#include "platform/NativeWindows.h"

namespace vornel {

namespace {

constexpr std::uint32_t kWindowMagic = 0x564E574Eu;

struct THeadlessWindow {
  std::uint32_t Magic = kWindowMagic;
  TWinControl* Control = nullptr;  // nullptr: a plain window
  THeadlessWindow* Parent = nullptr;
  // Attach sets either Parent (a child) or Owner (a top-level window), and Detach clears both, so
  // a record does not carry the two at once. Destroy follows both kinds of link.
  THeadlessWindow* Owner = nullptr;
  std::vector<THeadlessWindow*> Children;  // bottom of the z-order first
  TRect Bounds;                            // outer, in the parent's client area or on the screen
  // Widths of the frame on each side, not a rectangle. Attach derives them from the border style,
  // so a change of Border needs a change here too.
  TRect Insets;
  TFormBorderStyle Border = bsNone;
  bool Child = false;
  bool Visible = false;
  bool Enabled = true;
  std::string Text;
  std::vector<std::uint8_t> Icon;
};

// Every live window, in creation order. Window thread only. Made before
// the application object (see KeepWindowSystem), so it is gone only after
// the application has freed its forms at exit or when the library unloads.
std::vector<THeadlessWindow*>& Windows() {
  static std::vector<THeadlessWindow*> windows;
  return windows;
}

// Raised by PostWake on any thread; the message loop looks at it.
std::atomic<bool> gWakeRaised{false};
THeadlessWindow* gCapture = nullptr;

// The handle is compared with the live list before anything reads through it, so a null, foreign
// or already destroyed handle gives nullptr instead of a stray read. The search is linear in the
// number of windows.
THeadlessWindow* Find(TWindowHandle handle) noexcept {
  auto* w = static_cast<THeadlessWindow*>(handle);
  if (!w) return nullptr;
  const auto& all = Windows();
  return std::find(all.begin(), all.end(), w) != all.end() ? w : nullptr;
}

THeadlessWindow& Need(TWindowHandle handle) {
  THeadlessWindow* w = Find(handle);
  if (!w) throw EInvalidOperation("Invalid window handle");
  return *w;
}

// Frame widths of the classic desktop metrics: fixed frame 3, sizing frame
// 4, caption 19, tool window caption 16.
TRect Insets(TFormBorderStyle border) noexcept {
  // The top inset is frame plus caption: 3 + 19 = 22 for a fixed frame, 4 + 16 = 20 for a sizing
  // tool window. Styles without a case get zero insets, so client and outer size are equal.
  switch (border) {
    case bsSingle:
    case bsDialog: return {3, 22, 3, 3};
    case bsSizeable: return {4, 23, 4, 4};
    case bsToolWindow: return {3, 19, 3, 3};
    case bsSizeToolWin: return {4, 20, 4, 4};
    default: return {};
  }
}

void Detach(THeadlessWindow& w) {
  if (w.Parent) {
    auto& siblings = w.Parent->Children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), &w), siblings.end());
  }
  w.Parent = nullptr;
  w.Owner = nullptr;
}

// Both refusals come before w or the parent is changed, so a caller that catches one can simply
// delete w or link it back. For a top-level window an unknown WndParent is no error: it ends up
// without an owner.
void Attach(THeadlessWindow& w, const TCreateParams& params) {
  THeadlessWindow* parent = Find(params.WndParent);
  if (params.Child) {
    if (!parent) throw EInvalidOperation("A child window needs a parent window");
    // Walks from the new parent up to the root. A loop in the parent chain would make Compose and
    // Destroy recurse without end.
    for (THeadlessWindow* p = parent; p; p = p->Parent)
      if (p == &w) throw EInvalidOperation("A window cannot be its own parent");
    w.Parent = parent;
    parent->Children.push_back(&w);
  } else {
    w.Owner = parent;
  }
  w.Child = params.Child;
  w.Border = params.BorderStyle;
  w.Insets = Insets(params.BorderStyle);
}

void Destroy(THeadlessWindow* w) noexcept {
  // Children and owned windows go first, as the window system does it.
  while (!w->Children.empty()) Destroy(w->Children.back());
  for (THeadlessWindow* other : std::vector<THeadlessWindow*>(Windows()))
    if (other->Owner == w && Find(other)) Destroy(other);
  // Unlinking from the parent is also what ends the loop above in the parent's own Destroy call:
  // each destroyed child leaves the Children list it was taken from.
  Detach(*w);
  if (gCapture == w) gCapture = nullptr;
  auto& all = Windows();
  // The record leaves the list before the control is told, so Find already rejects this handle if
  // WindowDestroyed leads back into the window functions.
  all.erase(std::remove(all.begin(), all.end(), w), all.end());
  if (w->Control) w->Control->WindowDestroyed();
  w->Magic = 0;
  delete w;
}

// Paints from the inside out: the control's client pixels, then the visible children over them in
// z-order, then the finished client picture set inside the frame. A sizeable window of 208 x 127
// has a client buffer of 208 - 4 - 4 = 200 by 127 - 23 - 4 = 100. Child bounds are relative to
// that buffer, so they need no frame offset.
void Compose(THeadlessWindow& w, TPixelBuffer& out) {
  const int width = w.Bounds.Width(), height = w.Bounds.Height();
  out.SetSize(width, height, ColorToPixel(clBtnFace));
  if (width == 0 || height == 0) return;
  const TRect in = w.Insets;
  PaintWindowFrame(out, in, w.Text);
  // A window smaller than its frame would give a negative size here, so the client is held at zero
  // and the control is then not asked to paint.
  const int cw = std::max(0, width - in.Left - in.Right), ch = std::max(0, height - in.Top - in.Bottom);
  TPixelBuffer client(cw, ch, ColorToPixel(clWindow));
  if (w.Control && cw > 0 && ch > 0) w.Control->PaintClient(client);
  for (THeadlessWindow* c : w.Children) {
    if (!c->Visible) continue;
    TPixelBuffer picture;
    Compose(*c, picture);
    TCanvas clientCanvas;
    clientCanvas.Bind(&client);
    clientCanvas.Draw(c->Bounds.Left, c->Bounds.Top, picture);
  }
  TCanvas canvas;
  canvas.Bind(&out);
  canvas.Draw(in.Left, in.Top, client);
}

}  // namespace

namespace native {

TWindowHandle CreateWindowFor(TWinControl& control, const TCreateParams& params) {
  auto* w = new THeadlessWindow();
  w->Control = &control;
  w->Text = params.Caption;
  w->Bounds = Bounds(params.X, params.Y, std::max(params.Width, 0), std::max(params.Height, 0));
  // The record joins the list only after Attach has accepted it, so on a refusal nothing but this
  // pointer knows it and deleting it is enough.
  try {
    Attach(*w, params);
  } catch (...) {
    delete w;
    throw;
  }
  Windows().push_back(w);
  return w;
}

void DestroyWindow(TWindowHandle window) noexcept {
  if (THeadlessWindow* w = Find(window)) Destroy(w);
}

void SetBounds(TWindowHandle window, int left, int top, int width, int height) {
  Need(window).Bounds = Bounds(left, top, std::max(width, 0), std::max(height, 0));
}

void Show(TWindowHandle window, bool visible) { Need(window).Visible = visible; }

void SetEnabled(TWindowHandle window, bool enabled) { Need(window).Enabled = enabled; }

void SetText(TWindowHandle window, const std::string& text) { Need(window).Text = text; }

void Restyle(TWindowHandle window, const TCreateParams& params) {
  THeadlessWindow& w = Need(window);
  THeadlessWindow* const oldParent = w.Parent;
  // Detach loses the z-order position, so it is noted first: the middle one of three siblings has
  // index 1 and is put back at 1 if Attach refuses. When Attach succeeds, a child lands on top of
  // its siblings, even under the same parent.
  const std::size_t at = oldParent ? static_cast<std::size_t>(std::find(oldParent->Children.begin(),
                                                                        oldParent->Children.end(), &w) -
                                                              oldParent->Children.begin())
                                   : 0;
  Detach(w);
  try {
    Attach(w, params);
  } catch (...) {
    if (oldParent) {
      w.Parent = oldParent;
      oldParent->Children.insert(oldParent->Children.begin() + static_cast<std::ptrdiff_t>(at), &w);
    }
    throw;
  }
}

void SetZOrder(TWindowHandle window, bool top) {
  THeadlessWindow& w = Need(window);
  // Z-order is kept only among the children of a parent; for a top-level window the call has no
  // effect.
  if (!w.Parent) return;
  auto& siblings = w.Parent->Children;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), &w), siblings.end());
  if (top)
    siblings.push_back(&w);
  else
    siblings.insert(siblings.begin(), &w);
}

void Invalidate(TWindowHandle, const TRect*) {
  // Painting happens on request (ComposeWindow): nothing is kept to redraw.
}

TSize ClientSize(TWindowHandle window) {
  const THeadlessWindow& w = Need(window);
  return {std::max(0, w.Bounds.Width() - w.Insets.Left - w.Insets.Right),
          std::max(0, w.Bounds.Height() - w.Insets.Top - w.Insets.Bottom)};
}

TRect FrameInsets(const TCreateParams& params) { return Insets(params.BorderStyle); }

// A null or unknown handle clears the capture.
void SetCapture(TWindowHandle window) { gCapture = Find(window); }

void ReleaseCapture(TWindowHandle window) {
  if (gCapture == Find(window)) gCapture = nullptr;
}

// The flag belongs to all windows together: several wakes before the next ProcessMessages become
// one, and that one reaches every control. The release store pairs with the exchange there, so
// data written before the wake is visible to the handlers.
void PostWake(TWindowHandle) noexcept { gWakeRaised.store(true, std::memory_order_release); }

void ApplyWindowStyle(TCreateParams&, int) {}

void SetIcon(TWindowHandle window, const std::vector<std::uint8_t>& data) { Need(window).Icon = data; }

void ProcessMessages() {
  // The flag is cleared before the handlers run, so a wake raised while they work is kept for the
  // next call.
  if (!gWakeRaised.exchange(false, std::memory_order_acq_rel)) return;
  // A handler may make or destroy windows: walk a copy, and skip the gone.
  for (THeadlessWindow* w : std::vector<THeadlessWindow*>(Windows()))
    if (Find(w) && w->Control) w->Control->DispatchWake();
}

// Returns at once, so a loop that relies on it for its rest keeps polling.
void WaitForMessages() {}

void ApplyFont(TWindowHandle, const TFont&) {}

bool CommonControlsPaintThemselves() noexcept { return false; }

void KeepWindowSystem() noexcept {
  Windows();
  KeepTimers();
}

}  // namespace native

// ---------------------------------------------------------------- public helpers

TWindowHandle CreatePlainWindow(const std::string& caption, int clientWidth, int clientHeight, TWindowHandle parent) {
  TCreateParams params;
  params.Caption = caption;
  params.Child = parent != nullptr;
  params.WndParent = parent;
  params.BorderStyle = parent ? bsNone : bsSizeable;
  const TRect in = Insets(params.BorderStyle);
  auto* w = new THeadlessWindow();
  w->Text = caption;
  // The caller gives the client size and the record keeps the outer one: 200 x 100 with a sizing
  // frame becomes 208 x 127. A child has no frame and keeps the size as given.
  w->Bounds = Bounds(0, 0, clientWidth + in.Left + in.Right, clientHeight + in.Top + in.Bottom);
  try {
    Attach(*w, params);
  } catch (...) {
    delete w;
    throw;
  }
  w->Visible = true;
  Windows().push_back(w);
  return w;
}

void DestroyPlainWindow(TWindowHandle window) { native::DestroyWindow(window); }

TWindowInfo GetWindowInfo(TWindowHandle window) {
  TWindowInfo info;
  const THeadlessWindow* w = Find(window);
  if (!w) return info;
  info.Exists = true;
  info.Visible = w->Visible;
  info.Enabled = w->Enabled;
  info.Child = w->Child;
  info.Parent = w->Parent;
  info.Owner = w->Owner;
  info.Bounds = w->Bounds;
  info.Client = native::ClientSize(window);
  info.Text = w->Text;
  return info;
}

std::vector<TWindowHandle> ChildWindows(TWindowHandle window) {
  std::vector<TWindowHandle> children;
  // Null stands for the screen and lists the windows that are not children, owned ones included,
  // in creation order. A real window lists its children from the bottom of the z-order up; an
  // unknown handle gives an empty list.
  if (!window) {
    for (THeadlessWindow* w : Windows())
      if (!w->Child) children.push_back(w);
  } else if (const THeadlessWindow* w = Find(window)) {
    for (THeadlessWindow* c : w->Children) children.push_back(c);
  }
  return children;
}

TWinControl* FindControl(TWindowHandle window) {
  const THeadlessWindow* w = Find(window);
  return w ? w->Control : nullptr;
}

TSize ScreenSize() { return {1024, 768}; }

TPixelBuffer ComposeWindow(TWindowHandle window) {
  TPixelBuffer picture;
  // The window asked for is painted even when it is hidden, since Compose checks the visibility of
  // children only.
  Compose(Need(window), picture);
  return picture;
}

void SendMouseMessage(TWindowHandle window, TMouseAction action, TMouseButton button, TShiftState shift, int x,
                      int y) {
  THeadlessWindow& w = Need(window);
  const TShiftStateFlag flag = button == mbLeft ? ssLeft : button == mbRight ? ssRight : ssMiddle;
  // The shift state describes the moment after the event: a left press carries ssLeft, a left
  // release does not, whatever the caller passed.
  if (action == maDown) shift.Include(flag);
  if (action == maUp) shift.Exclude(flag);
  if (!w.Enabled || !w.Control) return;  // disabled windows take no input
  w.Control->DispatchMouse(action, button, shift, x, y);
}

void SendKeyMessage(TWindowHandle window, TKeyAction action, std::uint16_t key, TShiftState shift) {
  THeadlessWindow& w = Need(window);
  if (!w.Enabled || !w.Control) return;
  w.Control->DispatchKey(action, key, shift);
}

}  // namespace vornel
