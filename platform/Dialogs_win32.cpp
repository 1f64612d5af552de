// Windows: the system's message box and common file dialogs, modal on the
// calling thread, owned by the active window (or the application's).
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <commdlg.h>

#include <string>
#include <vector>

#include "platform/Dialogs.h"
#include "platform/Forms.h"

namespace vornel::native {

namespace {
HWND DialogOwner() {
  HWND active = GetActiveWindow();
  // With no active window on this thread, the application's window becomes the owner.
  return active ? active : static_cast<HWND>(Application().Handle());
}
}  // namespace

int ShowMessageBox(const std::string& title, const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) {
  UINT flags = MB_OK;
  // Relies on BoxButtons having run: mbYes implies mbNo here, so No is not tested.
  if (buttons.Contains(mbYes)) flags = buttons.Contains(mbCancel) ? MB_YESNOCANCEL : MB_YESNO;
  else if (buttons.Contains(mbCancel)) flags = MB_OKCANCEL;
  // Indexed by the value of TMsgDlgType, so the order must follow that enum; the closing 0 gives
  // mtCustom no icon.
  static constexpr UINT kIcons[] = {MB_ICONWARNING, MB_ICONERROR, MB_ICONINFORMATION, MB_ICONQUESTION, 0};
  flags |= kIcons[type];
  switch (MessageBoxA(DialogOwner(), text.c_str(), title.c_str(), flags)) {
    case IDOK: return mrOk;
    case IDCANCEL: return mrCancel;
    case IDYES: return mrYes;
    case IDNO: return mrNo;
    // MessageBoxA answers 0 when it fails, which ends up here as mrNone.
    default: return mrNone;
  }
}

bool RunFileDialog(TOpenDialog& dialog, bool save) {
  // "name|pattern|..." becomes "name\0pattern\0...\0\0".
  std::string filter = dialog.Filter;
  // A missing closing separator is added so the last pattern gets its own terminator: "Bank|*.fxb"
  // becomes "Bank|*.fxb|", then "Bank\0*.fxb\0", and the extra null below ends the list.
  if (!filter.empty() && filter.back() != '|') filter += '|';
  for (char& c : filter)
    if (c == '|') c = '\0';
  filter += '\0';
  std::vector<char> file(32768, '\0');
  // std::string::copy writes no terminator. Copying at most 32767 characters into the zeroed
  // buffer leaves the last byte null.
  dialog.FileName.copy(file.data(), file.size() - 1);
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = DialogOwner();
  ofn.lpstrFilter = dialog.Filter.empty() ? nullptr : filter.c_str();
  ofn.nFilterIndex = static_cast<DWORD>(dialog.FilterIndex);
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = static_cast<DWORD>(file.size());
  ofn.lpstrInitialDir = dialog.InitialDir.empty() ? nullptr : dialog.InitialDir.c_str();
  ofn.lpstrTitle = dialog.Title.empty() ? nullptr : dialog.Title.c_str();
  ofn.lpstrDefExt = dialog.DefaultExt.empty() ? nullptr : dialog.DefaultExt.c_str();
  ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR |
              (save ? OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST : OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST);
  const BOOL chosen = save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn);
  // A cancel and a failed call look the same to the caller, and neither changes the dialog's
  // FileName or FilterIndex.
  if (!chosen) return false;
  dialog.FileName = file.data();
  dialog.FilterIndex = static_cast<int>(ofn.nFilterIndex);
  return true;
}

}  // namespace vornel::native
