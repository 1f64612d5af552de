// Windows: the combo box and the scroll bar are the system's controls; the
// layer hands them its state and reads theirs back on notifications.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <vector>

#include "platform/NativeWindows.h"
#include "platform/StdCtrls.h"

namespace vornel {

namespace {
HWND H(TWindowHandle window) { return static_cast<HWND>(window); }
}  // namespace

// ---------------------------------------------------------------- combo box

void TComboBox::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  params.WinClassName = "COMBOBOX";
  static constexpr DWORD kStyles[] = {CBS_DROPDOWN, CBS_SIMPLE, CBS_DROPDOWNLIST};
  params.Style |= WS_VSCROLL | CBS_AUTOHSCROLL | kStyles[FStyle] | (TabStop ? WS_TABSTOP : 0);
}

// A drop-down combo box is made as tall as its open list; the system keeps
// the closed part at the height of its field.
int TComboBox::WindowHeight() const {
  return FStyle == csSimple ? Height() : Height() + DropDownCount * FItemHeight + 2;
}

bool TComboBox::NativePainting() const { return true; }

void TComboBox::SyncItems() {
  HWND w = H(Handle());
  SendMessageA(w, CB_RESETCONTENT, 0, 0);
  for (int i = 0; i < FItems.Count(); ++i) SendMessageA(w, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(FItems[i].c_str()));
  SendMessageA(w, CB_SETITEMHEIGHT, 0, FItemHeight);
  SyncSelection();
}

void TComboBox::SyncSelection() {
  HWND w = H(Handle());
  SendMessageA(w, CB_SETCURSEL, static_cast<WPARAM>(FItemIndex), 0);
  if (FItemIndex < 0 && FStyle != csDropDownList) SetWindowTextA(w, Caption().c_str());
}

int TComboBox::WindowSelection() const {
  return static_cast<int>(SendMessageA(H(const_cast<TComboBox*>(this)->Handle()), CB_GETCURSEL, 0, 0));
}

std::string TComboBox::WindowText() const {
  HWND w = H(const_cast<TComboBox*>(this)->Handle());
  std::vector<char> text(static_cast<std::size_t>(GetWindowTextLengthA(w)) + 1);
  GetWindowTextA(w, text.data(), static_cast<int>(text.size()));
  return text.data();
}

void UserSelectItem(TComboBox& box, int index) {
  HWND w = H(box.Handle());
  SendMessageA(w, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  // What the list sends its parent when the user picks an item.
  SendMessageA(GetParent(w), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(w), CBN_SELCHANGE), reinterpret_cast<LPARAM>(w));
}

void UserEditText(TComboBox& box, const std::string& text) {
  HWND w = H(box.Handle());
  SendMessageA(w, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  SetWindowTextA(w, text.c_str());
  SendMessageA(GetParent(w), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(w), CBN_EDITCHANGE), reinterpret_cast<LPARAM>(w));
}

// ---------------------------------------------------------------- scroll bar

void TScrollBar::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  params.WinClassName = "SCROLLBAR";
  params.Style |= (FKind == sbVertical ? SBS_VERT : SBS_HORZ) | (TabStop ? WS_TABSTOP : 0);
}

bool TScrollBar::NativePainting() const { return true; }

void TScrollBar::SyncWindow() {
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_RANGE | SIF_POS;
  info.nMin = FMin;
  info.nMax = FMax;
  info.nPos = FPosition;
  SetScrollInfo(H(Handle()), SB_CTL, &info, TRUE);
}

void UserScroll(TScrollBar& bar, TScrollCode code, int position) {
  HWND w = H(bar.Handle());
  // What the bar sends its parent while the user scrolls.
  SendMessageA(GetParent(w), bar.Kind() == sbVertical ? WM_VSCROLL : WM_HSCROLL,
               MAKEWPARAM(static_cast<WORD>(code), static_cast<WORD>(position)), reinterpret_cast<LPARAM>(w));
}

}  // namespace vornel
