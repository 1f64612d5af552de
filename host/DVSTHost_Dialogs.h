// The host callback's requests that show a window or size one: the warning
// box of a request without a case (5, 49, any other number), the message
// boxes of audioMasterGetPreviousPlug and audioMasterOpenWindow, the form of
// audioMasterOpenWindow, the file selector of audioMasterOpenFileSelector and
// audioMasterCloseFileSelector, and resizing a host-made editor's parent for
// audioMasterSizeWindow.
//
// Threads: [main-thread]. The boxes and dialogs run modally on the calling
// thread, and the forms and dialogs made here belong to the window thread's
// window system: a plug-in makes these requests from its editor, on the
// thread that owns the windows, as VST 2 has it. The state kept here (the
// dialog and the forms) is that thread's alone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/DVSTHost.h"

namespace vornel {

class TForm;
class TOpenDialog;

// Answers one of the requests above; Asking may be nil.
TVstIntPtr HostDialogRequest(TVstHost& host, TVstPlugIn* asking, std::int32_t opcode, std::int32_t index,
                             TVstIntPtr value, void* ptr, float opt);

// The warning box's text: "Check: <opcode> - <index> - <value> - <opt>", the
// integers in decimal, opt with up to 15 significant digits and the user's
// decimal separator.
std::string WarningBoxText(std::int32_t opcode, std::int32_t index, TVstIntPtr value, float opt);

// The texts of the two boxes that ask the user to tell the host's maker.
extern const char kPreviousPlugMessage[];
extern const char kOpenWindowMessage[];

// Gives the parent of a host-made editor the client size Width x Height;
// true when it was resized.
bool SizeEditorParent(TWinControl& parent, std::int32_t width, std::int32_t height);

// The file dialog audioMasterOpenFileSelector made and nobody released yet
// (named "HostDialog", owned by the host that was current), nil when none.
TOpenDialog* FileSelectorDialog() noexcept;
// The forms audioMasterOpenWindow made, in the order of their creation, each
// owned by the host that was current; they live until that host goes.
const std::vector<TForm*>& PlugInWindows() noexcept;
// Called by a host before it frees the components it owns: the dialog and
// the forms it owns are forgotten here, so no later request uses them.
void ForgetHostWindows(const TVstHost& host) noexcept;

}  // namespace vornel
