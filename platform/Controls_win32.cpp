// The Windows face of the window system: real windows (CreateWindowExA), one
// window class per kind, window procedures that hand input, painting and
// notifications to the controls, and the private wake message.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <windowsx.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "platform/Forms.h"
#include "platform/NativeWindows.h"

namespace vornel {

namespace {

constexpr UINT kWakeMessage = WM_APP + 0x3A1;  // private to the layer's windows
// These window properties tie a window handle to its control, to the procedure it had before
// subclassing, and to the icon and font made for it. They are taken off again at WM_NCDESTROY,
// while the window still exists.
const char* const kControlProp = "VornelControl";
const char* const kProcProp = "VornelProc";
const char* const kIconProp = "VornelIcon";
const char* const kFontProp = "VornelFont";

void ReleaseWindowResources(HWND window) noexcept {
  // RemovePropA returns the stored handle and forgets it in one step, so each icon or font is
  // freed once even if this runs again for the same window.
  if (HANDLE icon = RemovePropA(window, kIconProp)) DestroyIcon(static_cast<HICON>(icon));
  if (HANDLE font = RemovePropA(window, kFontProp)) DeleteObject(static_cast<HFONT>(font));
}

HINSTANCE ModuleInstance() {
  static HINSTANCE instance = [] {
    HMODULE module = nullptr;
    // Finds the module that contains this very function, so inside a library the classes are
    // registered under the library and not under the program that loaded it. The reference count
    // stays as it is, so asking does not keep the library loaded.
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&ModuleInstance), &module);
    return static_cast<HINSTANCE>(module);
  }();
  return instance;
}

TWinControl* ControlOf(HWND window) noexcept {
  return window ? static_cast<TWinControl*>(GetPropA(window, kControlProp)) : nullptr;
}

// The wParam of a mouse message carries Shift, Ctrl and the buttons but not Alt, so Alt is read
// from the key state, where a negative value means that the key is down.
TShiftState ShiftFromKeys(WPARAM keys) noexcept {
  TShiftState shift;
  if (keys & MK_SHIFT) shift.Include(ssShift);
  if (keys & MK_CONTROL) shift.Include(ssCtrl);
  if (keys & MK_LBUTTON) shift.Include(ssLeft);
  if (keys & MK_RBUTTON) shift.Include(ssRight);
  if (keys & MK_MBUTTON) shift.Include(ssMiddle);
  if (GetKeyState(VK_MENU) < 0) shift.Include(ssAlt);
  return shift;
}

// Key messages carry no modifiers in wParam, so all three come from the key state that belongs to
// the message being handled.
TShiftState KeyboardShift() noexcept {
  TShiftState shift;
  if (GetKeyState(VK_SHIFT) < 0) shift.Include(ssShift);
  if (GetKeyState(VK_CONTROL) < 0) shift.Include(ssCtrl);
  if (GetKeyState(VK_MENU) < 0) shift.Include(ssAlt);
  return shift;
}

// Call it only from inside a catch block: the bare throw raises the current exception again to
// find its type, and with no exception in flight it would end the program.
void ReportException() noexcept {
  try {
    throw;
  } catch (const std::exception& e) {
    Application().HandleException(e);
  } catch (...) {
    Application().HandleException(Exception("Unknown exception in a window procedure"));
  }
}

// The control's client pixels blitted to a device context at its origin.
void BlitClient(TWinControl& control, HWND window, HDC dc) {
  // The control paints the whole client area into a fresh buffer, whatever part was invalid; an
  // empty client area is left before any buffer is made. The target is the logical origin of dc,
  // which lets PrintWindowPixels move the picture by shifting the viewport.
  RECT client;
  GetClientRect(window, &client);
  const int width = client.right, height = client.bottom;
  if (width <= 0 || height <= 0) return;
  TPixelBuffer buffer(width, height);
  control.PaintClient(buffer);
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = width;
  bmi.bmiHeader.biHeight = -height;  // top-down, as the buffer
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  bmi.bmiHeader.biCompression = BI_RGB;
  SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(width), static_cast<DWORD>(height), 0, 0, 0,
                    static_cast<UINT>(height), buffer.Data(), &bmi, DIB_RGB_COLORS);
}

// Outer bounds as the control keeps them: in the parent's client area for
// a child, on the screen for a top-level window.
RECT OuterBounds(HWND window) {
  // GetWindowRect answers in screen coordinates. With the parent's client origin at (100, 200) on
  // the screen, a child at (110, 220) comes out at (10, 20); both corners are mapped in one call.
  RECT r;
  GetWindowRect(window, &r);
  if (GetWindowLongPtrA(window, GWL_STYLE) & WS_CHILD)
    if (HWND parent = GetParent(window)) MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Messages that reach every window of a control, ours or a subclassed common
// control; true when handled.
bool CommonMessage(TWinControl& control, HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  // True means that result is final and the caller must return it. False means only that the
  // message must go on to its usual handling, even where the control has already been told
  // something, as with bounds and capture.
  switch (message) {
    case kWakeMessage:
      control.DispatchWake();
      result = 0;
      return true;
    case WM_HSCROLL:
    case WM_VSCROLL:
      // A child's notification reflected to it (scroll bars, track bars).
      if (TWinControl* child = ControlOf(reinterpret_cast<HWND>(lParam)); child && child != &control) {
        // The scroll code is capped at scEndScroll so that the cast stays within the enumeration.
        // The position travels as 16 bits and is read with its sign: 0xFFFF is -1.
        child->NativeScroll(static_cast<TScrollCode>(std::min<unsigned>(LOWORD(wParam), scEndScroll)),
                            static_cast<short>(HIWORD(wParam)));
        result = 0;
        return true;
      }
      return false;
    case WM_COMMAND:
      // lParam is the child that sent the notification. Menu and accelerator commands have zero
      // there, so ControlOf gives nullptr and they go on to the default handling.
      if (TWinControl* child = ControlOf(reinterpret_cast<HWND>(lParam)); child && child != &control) {
        child->NativeCommand(HIWORD(wParam));
        result = 0;
        return true;
      }
      return false;
    case WM_WINDOWPOSCHANGED: {
      const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
      // Changes of z-order, visibility or frame alone arrive with both flags set and are not
      // reported as new bounds.
      if (!(pos->flags & SWP_NOSIZE) || !(pos->flags & SWP_NOMOVE)) {
        const RECT r = OuterBounds(window);
        control.WindowBoundsChanged(r.left, r.top, r.right - r.left, r.bottom - r.top);
      }
      return false;  // the default sends WM_SIZE / WM_MOVE
    }
    case WM_CAPTURECHANGED:
      // lParam names the window that gains the capture, so a control that takes it again for
      // itself is not told that it lost it.
      if (reinterpret_cast<HWND>(lParam) != window) control.CaptureLost();
      return false;
    default:
      return false;
  }
}

// [main-thread] The window procedure of the layer's own classes: called by
// the window system on the thread that made the window, from its message
// loop or a SendMessage, with the control alive (its window goes first when
// it is destroyed). Nothing unwinds into the window system.
LRESULT CALLBACK ControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  try {
    // CreateWindowFor passes the control through lpCreateParams, and it is stored here so that the
    // rest of the creation messages already find it. Messages that come earlier have no control
    // yet and get the default handling.
    if (message == WM_NCCREATE) {
      const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
      SetPropA(window, kControlProp, create->lpCreateParams);
    }
    TWinControl* control = ControlOf(window);
    if (!control) return DefWindowProcA(window, message, wParam, lParam);
    LRESULT result = 0;
    if (CommonMessage(*control, window, message, wParam, lParam, result)) return result;
    switch (message) {
      case WM_ERASEBKGND:
        // A nonzero result says that the background is done; erasing first and painting over it
        // would flicker.
        return 1;  // the paint covers everything
      case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        // BeginPaint must be matched by EndPaint on every way out, so an exception from the
        // control closes the paint first and only then travels to the handler below.
        try {
          BlitClient(*control, window, dc);
        } catch (...) {
          EndPaint(window, &ps);
          throw;
        }
        EndPaint(window, &ps);
        return 0;
      }
      case WM_PRINTCLIENT:
        BlitClient(*control, window, reinterpret_cast<HDC>(wParam));
        return 0;
      case WM_MOUSEMOVE:
      case WM_LBUTTONDOWN:
      case WM_LBUTTONUP:
      case WM_RBUTTONDOWN:
      case WM_RBUTTONUP:
      case WM_MBUTTONDOWN:
      case WM_MBUTTONUP: {
        TMouseAction action = maMove;
        TMouseButton button = mbLeft;
        switch (message) {
          case WM_LBUTTONDOWN: action = maDown; break;
          case WM_LBUTTONUP: action = maUp; break;
          case WM_RBUTTONDOWN: action = maDown, button = mbRight; break;
          case WM_RBUTTONUP: action = maUp, button = mbRight; break;
          case WM_MBUTTONDOWN: action = maDown, button = mbMiddle; break;
          case WM_MBUTTONUP: action = maUp, button = mbMiddle; break;
          default: break;
        }
        // The coordinates are signed: while the control holds the capture, the mouse can be left
        // of or above its client area and give negative values.
        control->DispatchMouse(action, button, ShiftFromKeys(wParam), GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
      }
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN:
        // Key presses and releases go on to the default procedure after the control has seen them,
        // because it turns system keys such as Alt+F4 into commands. WM_CHAR ends with the
        // control.
        control->DispatchKey(kaDown, static_cast<std::uint16_t>(wParam), KeyboardShift());
        break;
      case WM_KEYUP:
      case WM_SYSKEYUP:
        control->DispatchKey(kaUp, static_cast<std::uint16_t>(wParam), KeyboardShift());
        break;
      case WM_CHAR:
        control->DispatchKey(kaChar, static_cast<std::uint16_t>(wParam), KeyboardShift());
        return 0;
      case WM_CLOSE:
        control->CloseRequested();  // a form hides; the window stays until its control goes
        return 0;
      // The last message a window gets. The link to the control is cut first, so nothing that runs
      // during WindowDestroyed can find the control through this window; the local pointer serves
      // for the final call.
      case WM_NCDESTROY: {
        RemovePropA(window, kControlProp);
        ReleaseWindowResources(window);
        control->WindowDestroyed();
        break;
      }
      default:
        break;
    }
  } catch (...) {
    ReportException();
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// [main-thread] The procedure put in front of a common control's own: the
// wake, reflected notifications of its children, and forgetting the
// control when the window goes; everything else goes to the original.
LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Read before anything else, because the WM_NCDESTROY branch removes this property and the same
  // message must still reach the original procedure at the end.
  const auto original = reinterpret_cast<WNDPROC>(GetPropA(window, kProcProp));
  try {
    if (TWinControl* control = ControlOf(window)) {
      LRESULT result = 0;
      if (CommonMessage(*control, window, message, wParam, lParam, result)) return result;
      if (message == WM_NCDESTROY) {
        RemovePropA(window, kControlProp);
        RemovePropA(window, kProcProp);
        ReleaseWindowResources(window);
        // The original procedure goes back in place before it handles this last message, so the
        // window ends as it was before subclassing.
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
        control->WindowDestroyed();
      }
    }
  } catch (...) {
    ReportException();
    return 0;
  }
  // Without a stored procedure there is nothing to pass the message to, so the system default
  // takes it.
  return original ? CallWindowProcA(original, window, message, wParam, lParam)
                  : DefWindowProcA(window, message, wParam, lParam);
}

// [main-thread] Plain windows: the defaults, a face-coloured background.
LRESULT CALLBACK PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

// The classes served by ControlProc, by the names RegisterClasses gives them. They receive their
// control at WM_NCCREATE; a window of another class is subclassed by CreateWindowFor instead, so a
// new class of the layer must be added in both places.
bool OwnClass(const std::string& name) { return name == "VornelControl" || name == "VornelForm"; }

void RegisterClasses() {
  // The static initialiser runs once, on the first window made, and fills one structure step by
  // step. The first two classes have no background brush because ControlProc answers WM_ERASEBKGND
  // itself; the plain class needs one, and a system colour is given there as its index plus one.
  static const bool done = [] {
    WNDCLASSA wc{};
    wc.hInstance = ModuleInstance();
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpfnWndProc = ControlProc;
    wc.lpszClassName = "VornelControl";
    RegisterClassA(&wc);
    wc.lpszClassName = "VornelForm";
    RegisterClassA(&wc);
    wc.lpfnWndProc = PlainProc;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = "VornelPlain";
    RegisterClassA(&wc);
    return true;
  }();
  (void)done;
}

HWND H(TWindowHandle window) noexcept { return static_cast<HWND>(window); }

// One window's own pixels (frame and client, without its children) printed
// into a buffer of its outer size.
TPixelBuffer PrintWindowPixels(HWND window) {
  // There are two ways to a picture. Controls that paint through PaintClient are blitted into the
  // bitmap and get a drawn frame; other windows are asked to print themselves with WM_PRINT. Both
  // work in a 32-bit bitmap whose memory is then copied into the buffer.
  RECT r;
  GetWindowRect(window, &r);
  const int width = r.right - r.left, height = r.bottom - r.top;
  TPixelBuffer out(width, height, ColorToPixel(clBtnFace));
  if (width <= 0 || height <= 0) return out;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = width;
  bmi.bmiHeader.biHeight = -height;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  bmi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap || !bits) {
    DeleteDC(dc);
    throw EOutOfResources("Cannot create a bitmap for a window picture");
  }
  const HGDIOBJ old = SelectObject(dc, bitmap);
  const std::size_t count = static_cast<std::size_t>(width) * height;
  TWinControl* const control = ControlOf(window);
  // A window without a control, such as a plain one, counts as not our own here and prints itself.
  const bool own = control && !control->NativePainting();
  // Common controls print themselves; the frame of our own windows is drawn
  // as on Linux, since printing the non-client area is not to be relied on.
  if (!own) {
    // A control that prints nothing (Wine's scroll bar does not answer
    // WM_PRINT) is copied from the screen while it shows there, uncovered.
    constexpr std::uint32_t kUnprinted = 0x00FE01FDu;
    auto* pixels = static_cast<std::uint32_t*>(bits);
    // The bitmap is filled with a marker colour first, so the pixels that still hold it after
    // printing are the ones nobody painted. Comparisons leave out the top byte, which GDI does not
    // keep as alpha.
    std::fill(pixels, pixels + count, kUnprinted);
    SendMessageA(window, WM_PRINT, reinterpret_cast<WPARAM>(dc), PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND);
    GdiFlush();
    const bool printed = std::any_of(pixels, pixels + count, [](std::uint32_t p) { return (p & 0xFFFFFFu) != kUnprinted; });
    // The screen is used only if the window is visible and is itself the one found at its centre.
    // With r from (100, 50) to (300, 90) the point tested is (200, 70).
    const POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    if (!printed && IsWindowVisible(window) && WindowFromPoint(centre) == window) {
      // Lets a pending paint happen first, so that the copy shows the current state of the
      // control.
      UpdateWindow(window);
      HDC screen = GetWindowDC(window);
      BitBlt(dc, 0, 0, width, height, screen, 0, 0, SRCCOPY);
      ReleaseDC(window, screen);
      GdiFlush();
    }
    // Pixels left unpainted take the face colour that out was filled with, so the marker does not
    // reach the picture.
    for (std::size_t i = 0; i < count; ++i)
      if ((pixels[i] & 0xFFFFFFu) == kUnprinted) pixels[i] = out.Data()[i];
  } else {
    std::memcpy(bits, out.Data(), count * 4);
  }
  if (own) {
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    // Moves the drawing origin to where the client area begins inside the outer rectangle. If the
    // client starts 4 right of and 23 below the window's corner, BlitClient's (0, 0) lands on (4,
    // 23).
    SetViewportOrgEx(dc, origin.x - r.left, origin.y - r.top, nullptr);
    BlitClient(*control, window, dc);
    SetViewportOrgEx(dc, 0, 0, nullptr);
  }
  // GDI may hold drawing calls back in a batch; they must be carried out before the bitmap's
  // memory is read directly.
  GdiFlush();
  std::memcpy(out.Data(), bits, static_cast<std::size_t>(width) * height * 4);
  // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
  // back first.
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  // GDI leaves the alpha byte at zero or undefined, so every pixel is made opaque before the
  // picture is drawn onto another one.
  for (int y = 0; y < height; ++y) {
    TPixel* row = out.Row(y);
    for (int x = 0; x < width; ++x) row[x] |= 0xFF000000u;
  }
  if (own) {
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    RECT client;
    GetClientRect(window, &client);
    const int left = origin.x - r.left, top = origin.y - r.top;
    char text[512] = {};
    GetWindowTextA(window, text, sizeof text);
    // The right and bottom insets are what remains beside the client: with a width of 208, a left
    // inset of 4 and a client width of 200, the right one is 208 - 4 - 200 = 4. The caption is cut
    // to the 511 characters that fit the local array.
    PaintWindowFrame(out, {left, top, width - left - client.right, height - top - client.bottom}, text);
  }
  return out;
}

void Compose(HWND window, TPixelBuffer& out) {
  // Starts from the window's own pixels and lays the children over them, bottom first as
  // ChildWindows returns them, so a higher sibling covers a lower one. Positions are differences
  // of outer corners, which already include the parent's frame.
  out = PrintWindowPixels(window);
  RECT outer;
  GetWindowRect(window, &outer);
  TCanvas canvas;
  canvas.Bind(&out);
  const std::vector<TWindowHandle> children = ChildWindows(window);
  for (TWindowHandle c : children) {
    HWND child = H(c);
    // Looks at the child's own style bit and not at IsWindowVisible, which is false for every
    // child of a hidden parent. A hidden window can thus still be composed with its children.
    if (!(GetWindowLongPtrA(child, GWL_STYLE) & WS_VISIBLE)) continue;
    TPixelBuffer picture;
    Compose(child, picture);
    RECT r;
    GetWindowRect(child, &r);
    canvas.Draw(r.left - outer.left, r.top - outer.top, picture);
  }
}

}  // namespace

namespace native {

void* ModuleHandle() noexcept { return ModuleInstance(); }

TWindowHandle CreateWindowFor(TWinControl& control, const TCreateParams& params) {
  RegisterClasses();
  const bool own = OwnClass(params.WinClassName);
  // The visible bit is masked out, so a window starts hidden and appears through Show. The control
  // is passed along only for the layer's own classes, since another class may read the creation
  // parameter in its own way.
  HWND window = CreateWindowExA(params.ExStyle, params.WinClassName.c_str(), params.Caption.c_str(),
                                params.Style & ~static_cast<DWORD>(WS_VISIBLE), params.X, params.Y, params.Width,
                                params.Height, H(params.WndParent), nullptr, ModuleInstance(), own ? &control : nullptr);
  if (!window) throw EOutOfResources(Format("Cannot create a window (error %lu)", GetLastError()));
  if (!own) {
    // Both properties must be in place before the procedure is exchanged: SubclassProc looks up
    // the control and the original procedure through them from its first message on.
    SetPropA(window, kControlProp, &control);
    SetPropA(window, kProcProp, reinterpret_cast<HANDLE>(GetWindowLongPtrA(window, GWLP_WNDPROC)));
    SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SubclassProc));
  }
  return window;
}

void DestroyWindow(TWindowHandle window) noexcept {
  // The window may already be gone, for instance along with its parent, so a dead handle is passed
  // over quietly.
  if (window && IsWindow(H(window))) ::DestroyWindow(H(window));
}

void SetBounds(TWindowHandle window, int left, int top, int width, int height) {
  SetWindowPos(H(window), nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void Show(TWindowHandle window, bool visible) {
  const bool child = (GetWindowLongPtrA(H(window), GWL_STYLE) & WS_CHILD) != 0;
  // A child is shown without activation, so making it visible does not take the focus; a top-level
  // window is activated when shown.
  ShowWindow(H(window), visible ? (child ? SW_SHOWNOACTIVATE : SW_SHOW) : SW_HIDE);
}

void SetEnabled(TWindowHandle window, bool enabled) { EnableWindow(H(window), enabled); }

void SetText(TWindowHandle window, const std::string& text) { SetWindowTextA(H(window), text.c_str()); }

void Restyle(TWindowHandle window, const TCreateParams& params) {
  HWND w = H(window);
  // Writing GWL_STYLE replaces all the bits, so the current visibility is carried over; otherwise
  // the stored style would disagree with what is on the screen.
  const LONG_PTR visible = GetWindowLongPtrA(w, GWL_STYLE) & WS_VISIBLE;
  // The child style goes on before the new parent, and off after the old one.
  if (params.Child) {
    SetWindowLongPtrA(w, GWL_STYLE, static_cast<LONG_PTR>(params.Style) | visible);
    SetParent(w, H(params.WndParent));
  } else {
    SetParent(w, nullptr);
    SetWindowLongPtrA(w, GWL_STYLE, static_cast<LONG_PTR>(params.Style) | visible);
    // For a top-level window this slot holds the owner, which SetParent cannot set.
    SetWindowLongPtrA(w, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(params.WndParent));
  }
  SetWindowLongPtrA(w, GWL_EXSTYLE, static_cast<LONG_PTR>(params.ExStyle));
  // The system keeps frame data from before the style change. SWP_FRAMECHANGED has it worked out
  // anew; the other flags leave size, place, order and activation alone.
  SetWindowPos(w, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void SetZOrder(TWindowHandle window, bool top) {
  SetWindowPos(H(window), top ? HWND_TOP : HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void Invalidate(TWindowHandle window, const TRect* rect) {
  // Null means the whole client area. FALSE asks for no erasing, which the full repaint in
  // BlitClient makes needless.
  if (!rect) {
    InvalidateRect(H(window), nullptr, FALSE);
    return;
  }
  const RECT r{rect->Left, rect->Top, rect->Right, rect->Bottom};
  InvalidateRect(H(window), &r, FALSE);
}

TSize ClientSize(TWindowHandle window) {
  RECT r{};
  GetClientRect(H(window), &r);
  return {r.right, r.bottom};
}

TRect FrameInsets(const TCreateParams& params) {
  // Growing an empty client rectangle shows the frame alone. A result of (-4, -23, 4, 4) becomes
  // the insets 4, 23, 4 and 4, so left and top change sign.
  RECT r{0, 0, 0, 0};
  AdjustWindowRectEx(&r, params.Style, FALSE, params.ExStyle);
  return {-r.left, -r.top, r.right, r.bottom};
}

void SetCapture(TWindowHandle window) { ::SetCapture(H(window)); }

void ReleaseCapture(TWindowHandle window) {
  // Acts only if this window holds the capture, so a late call cannot take it from another
  // control.
  if (GetCapture() == H(window)) ::ReleaseCapture();
}

// Posting only queues the message and does not wait, so another thread may call it. It comes out
// in CommonMessage on the thread that made the window.
void PostWake(TWindowHandle window) noexcept { PostMessageA(H(window), kWakeMessage, 0, 0); }

void ApplyWindowStyle(TCreateParams& params, int borderIcons) {
  DWORD style = WS_CLIPCHILDREN | WS_CLIPSIBLINGS, ex = 0;
  // A negative value marks a control that is not a form and gets no caption buttons; otherwise the
  // number is the bit image of the border icon set.
  const bool form = borderIcons >= 0;
  // A child is never a popup. Among top-level windows, those without a border and dialogs are
  // popups; the rest keep the overlapped style, whose value is zero.
  style |= params.Child ? WS_CHILD : (params.BorderStyle == bsNone || params.BorderStyle == bsDialog ? WS_POPUP : 0);
  switch (params.BorderStyle) {
    case bsNone: break;
    case bsSingle: style |= WS_CAPTION; break;
    case bsSizeable: style |= WS_CAPTION | WS_THICKFRAME; break;
    case bsDialog:
      style |= WS_CAPTION;
      ex |= WS_EX_DLGMODALFRAME;
      break;
    case bsToolWindow:
      style |= WS_CAPTION;
      ex |= WS_EX_TOOLWINDOW;
      break;
    case bsSizeToolWin:
      style |= WS_CAPTION | WS_THICKFRAME;
      ex |= WS_EX_TOOLWINDOW;
      break;
  }
  if (form && params.BorderStyle != bsNone) {
    const auto icons = TSet<TBorderIcon, 4>::FromImage(static_cast<std::uint64_t>(borderIcons));
    if (icons.Contains(biSystemMenu)) style |= WS_SYSMENU;
    // The minimize and maximize boxes go only with these two borders. A dialog given all the icons
    // ends up with the system menu alone.
    if (params.BorderStyle == bsSingle || params.BorderStyle == bsSizeable) {
      if (icons.Contains(biMinimize)) style |= WS_MINIMIZEBOX;
      if (icons.Contains(biMaximize)) style |= WS_MAXIMIZEBOX;
    }
  }
  params.Style = style;
  params.ExStyle = ex;
}

void SetIcon(TWindowHandle window, const std::vector<std::uint8_t>& data) {
  HWND w = H(window);
  HICON icon = nullptr;
  // An icon file: a 6-byte header, 16-byte entries (size at 8, offset at 12).
  if (data.size() >= 22 && data[0] == 0 && data[1] == 0 && data[2] == 1 && data[3] == 0) {
    auto u32 = [&](std::size_t at) {
      return static_cast<std::uint32_t>(data[at] | (data[at + 1] << 8) | (data[at + 2] << 16) |
                                        (static_cast<std::uint32_t>(data[at + 3]) << 24));
    };
    const std::uint32_t size = u32(6 + 8), offset = u32(6 + 12);
    // Subtracting keeps the check from overflowing, which offset + size could do in 32 bits. For
    // 1000 bytes and an offset of 22, a size of up to 978 passes.
    if (offset < data.size() && size <= data.size() - offset)
      icon = CreateIconFromResourceEx(const_cast<PBYTE>(data.data() + offset), size, TRUE, 0x00030000, 0, 0,
                                      LR_DEFAULTCOLOR);
  }
  SendMessageA(w, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
  SendMessageA(w, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
  // The previous icon is destroyed only after the window has been given the new one, so it does
  // not refer to a dead handle in between. Data that gives no icon leaves null here, which clears
  // the window's icon.
  if (HANDLE old = RemovePropA(w, kIconProp)) DestroyIcon(static_cast<HICON>(old));
  if (icon) SetPropA(w, kIconProp, icon);
}

void ProcessMessages() {
  MSG msg;
  // Handles everything queued for the thread, for all its windows, and returns when the queue is
  // empty instead of waiting.
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));  // for the loop that owns the thread
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

void WaitForMessages() { WaitMessage(); }

void ApplyFont(TWindowHandle window, const TFont& font) {
  HWND w = H(window);
  const TFontStyles style = font.Style();
  HFONT handle = CreateFontA(font.Height(), 0, 0, 0, style.Contains(fsBold) ? FW_BOLD : FW_NORMAL,
                             style.Contains(fsItalic), style.Contains(fsUnderline), style.Contains(fsStrikeOut),
                             font.Charset(), OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH | FF_DONTCARE, font.Name().c_str());
  if (!handle) return;  // the system font stays
  SendMessageA(w, WM_SETFONT, reinterpret_cast<WPARAM>(handle), TRUE);
  // WM_SETFONT does not hand over ownership, so the handle is kept as a property and freed by
  // ReleaseWindowResources. The old font goes only after the control has switched to the new one.
  if (HANDLE old = RemovePropA(w, kFontProp)) DeleteObject(static_cast<HFONT>(old));
  SetPropA(w, kFontProp, handle);
}

bool CommonControlsPaintThemselves() noexcept { return true; }

void KeepWindowSystem() noexcept {
  KeepTimers();
}

}  // namespace native

// ---------------------------------------------------------------- public helpers

TWindowHandle CreatePlainWindow(const std::string& caption, int clientWidth, int clientHeight, TWindowHandle parent) {
  RegisterClasses();
  const DWORD style =
      (parent ? WS_CHILD : WS_OVERLAPPEDWINDOW) | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  RECT r{0, 0, clientWidth, clientHeight};
  // The size asked for is that of the client area. The call widens it by the frame, which leaves
  // left and top negative, so the outer size is the difference of the edges.
  AdjustWindowRectEx(&r, style, FALSE, 0);
  HWND window = CreateWindowExA(0, "VornelPlain", caption.c_str(), style, 0, 0, r.right - r.left, r.bottom - r.top,
                                H(parent), nullptr, ModuleInstance(), nullptr);
  if (!window) throw EOutOfResources(Format("Cannot create a window (error %lu)", GetLastError()));
  return window;
}

void DestroyPlainWindow(TWindowHandle window) { native::DestroyWindow(window); }

TWindowInfo GetWindowInfo(TWindowHandle window) {
  TWindowInfo info;
  HWND w = H(window);
  if (!w || !IsWindow(w)) return info;
  const LONG_PTR style = GetWindowLongPtrA(w, GWL_STYLE);
  info.Exists = true;
  info.Visible = (style & WS_VISIBLE) != 0;
  info.Enabled = IsWindowEnabled(w) != FALSE;
  info.Child = (style & WS_CHILD) != 0;
  // For a top-level popup GetParent returns the owner, so it is asked only for a child; the owner
  // has its own query.
  info.Parent = info.Child ? GetParent(w) : nullptr;
  info.Owner = GetWindow(w, GW_OWNER);
  const RECT r = OuterBounds(w);
  info.Bounds = {r.left, r.top, r.right, r.bottom};
  info.Client = native::ClientSize(window);
  char text[512] = {};
  GetWindowTextA(w, text, sizeof text);
  info.Text = text;
  return info;
}

namespace {
struct TWindowList {
  std::vector<TWindowHandle> Windows;
  bool Failed = false;
};
// [main-thread] EnumThreadWindows' callback, on the enumerating thread. A
// failure to store stops the enumeration; the caller raises it.
BOOL CALLBACK CollectWindow(HWND window, LPARAM list) {
  auto* collected = reinterpret_cast<TWindowList*>(list);
  try {
    collected->Windows.push_back(window);
    return TRUE;
  } catch (...) {
    collected->Failed = true;
    return FALSE;
  }
}
}  // namespace

std::vector<TWindowHandle> ChildWindows(TWindowHandle window) {
  std::vector<TWindowHandle> children;  // the window system lists the top first
  if (!window) {
    TWindowList list;
    EnumThreadWindows(GetCurrentThreadId(), &CollectWindow, reinterpret_cast<LPARAM>(&list));
    if (list.Failed) throw std::bad_alloc();
    children = std::move(list.Windows);
  } else {
    for (HWND c = GetWindow(H(window), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) children.push_back(c);
  }
  // Turned round so that the bottom window comes first, which is the order Compose paints in.
  std::reverse(children.begin(), children.end());
  return children;
}

TWinControl* FindControl(TWindowHandle window) { return ControlOf(H(window)); }

TSize ScreenSize() { return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

TPixelBuffer ComposeWindow(TWindowHandle window) {
  if (!IsWindow(H(window))) throw EInvalidOperation("Invalid window handle");
  TPixelBuffer picture;
  Compose(H(window), picture);
  return picture;
}

namespace {
// Sends a message with the thread's keyboard state set to Shift, so the
// receiver's GetKeyState sees the keys that the message itself cannot carry.
LRESULT SendWithKeys(HWND window, UINT message, WPARAM wParam, LPARAM lParam, TShiftState shift) {
  // The keyboard state belongs to the calling thread, and a message sent to a window of the same
  // thread runs its procedure directly, before the saved state returns. The window must therefore
  // belong to this thread for GetKeyState to see these keys.
  BYTE keys[256];
  GetKeyboardState(keys);
  BYTE saved[256];
  std::memcpy(saved, keys, sizeof keys);
  // The high bit of a key's byte means that it is down; GetKeyState reports it as a negative
  // value.
  auto set = [&](int vk, bool down) { keys[vk] = down ? 0x80 : 0; };
  set(VK_SHIFT, shift.Contains(ssShift));
  set(VK_CONTROL, shift.Contains(ssCtrl));
  set(VK_MENU, shift.Contains(ssAlt));
  SetKeyboardState(keys);
  const LRESULT result = SendMessageA(window, message, wParam, lParam);
  SetKeyboardState(saved);
  return result;
}
}  // namespace

void SendMouseMessage(TWindowHandle window, TMouseAction action, TMouseButton button, TShiftState shift, int x,
                      int y) {
  const TShiftStateFlag flag = button == mbLeft ? ssLeft : button == mbRight ? ssRight : ssMiddle;
  if (action == maDown) shift.Include(flag);
  if (action == maUp) shift.Exclude(flag);
  // The bits that ShiftFromKeys reads back on the receiving side. Alt has no bit here and travels
  // through the key state in SendWithKeys.
  WPARAM keys = 0;
  if (shift.Contains(ssShift)) keys |= MK_SHIFT;
  if (shift.Contains(ssCtrl)) keys |= MK_CONTROL;
  if (shift.Contains(ssLeft)) keys |= MK_LBUTTON;
  if (shift.Contains(ssRight)) keys |= MK_RBUTTON;
  if (shift.Contains(ssMiddle)) keys |= MK_MBUTTON;
  UINT message = WM_MOUSEMOVE;
  if (action != maMove) {
    // Both tables are indexed by the button itself, so they rely on left, right and middle having
    // the values 0, 1 and 2.
    static constexpr UINT kDown[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    static constexpr UINT kUp[] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
    message = action == maDown ? kDown[button] : kUp[button];
  }
  HWND w = H(window);
  if (!IsWindowEnabled(w)) return;  // disabled windows take no input
  // Each coordinate is packed as a signed 16-bit value: -5 becomes 0xFFFB and the receiver reads
  // -5 again. Values outside -32768 to 32767 do not survive the trip.
  SendWithKeys(w, message, keys, MAKELPARAM(static_cast<WORD>(static_cast<short>(x)), static_cast<WORD>(static_cast<short>(y))),
               shift);
}

void SendKeyMessage(TWindowHandle window, TKeyAction action, std::uint16_t key, TShiftState shift) {
  HWND w = H(window);
  if (!IsWindowEnabled(w)) return;
  const UINT message = action == kaDown ? WM_KEYDOWN : action == kaUp ? WM_KEYUP : WM_CHAR;
  // The low word is a repeat count of 1. On a release the two top bits are set as well, saying
  // that the key was down before and is now going up.
  const LPARAM lParam = action == kaUp ? static_cast<LPARAM>(0xC0000001u) : 1;
  SendWithKeys(w, message, key, lParam, shift);
}

}  // namespace vornel
