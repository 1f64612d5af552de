// Linux: nobody to ask. A box goes to stderr and takes its first button; a
// file dialog is cancelled.
#include <cstdio>

#include "platform/Dialogs.h"

namespace vornel::native {

int ShowMessageBox(const std::string& title, const std::string& text, TMsgDlgType, TMsgDlgButtons buttons) {
  std::fprintf(stderr, "[%s] %s\n", title.c_str(), text.c_str());
  return buttons.Contains(mbYes) ? mrYes : mrOk;
}

bool RunFileDialog(TOpenDialog&, bool) { return false; }

}  // namespace vornel::native
