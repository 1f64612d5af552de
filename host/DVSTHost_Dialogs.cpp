// The callback's window requests, answered without a window until the window
// layer shows them.
#include "host/DVSTHost_Dialogs.h"

#include "platform/SysUtils.h"

namespace vornel {

std::string WarningBoxText(std::int32_t opcode, std::int32_t index, TVstIntPtr value, float opt) {
  return Format("Check: %d - %d - %lld - ", opcode, index, static_cast<long long>(value)) +
         FloatToStr(static_cast<long double>(opt));
}

TVstIntPtr HostDialogRequest(TVstHost&, TVstPlugIn*, std::int32_t opcode, std::int32_t index, TVstIntPtr value,
                             void* ptr, float opt) {
  switch (opcode) {
    case audioMasterGetPreviousPlug:  // a message box asking to contact the maker
    case audioMasterOpenWindow:       // a form from the TVstWindow, and a message box
    case audioMasterCloseFileSelector:
      return 0;
    case audioMasterOpenFileSelector:
      // A dialog the user cancelled: none stays alive, the record is answered.
      return ptr ? 1 : 0;
    default:
      (void)WarningBoxText(opcode, index, value, opt);  // the box's text, shown by the window layer
      return 0;
  }
}

bool SizeEditorParent(TWinControl&, std::int32_t, std::int32_t) { return false; }

}  // namespace vornel
