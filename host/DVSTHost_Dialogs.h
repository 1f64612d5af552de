// The host callback's requests that show a window or resize one: the warning
// box of a request without a case (5, 49, any other number), the message
// boxes of audioMasterGetPreviousPlug and audioMasterOpenWindow, the form of
// audioMasterOpenWindow, the file selector of audioMasterOpenFileSelector and
// audioMasterCloseFileSelector, and resizing a host-made editor's parent.
// The window layer builds the windows; until it does, each request answers
// as the host does once the user has closed what it showed, and nothing is
// shown. [any-thread], as the callback.
#pragma once

#include <cstdint>
#include <string>

#include "host/DVSTHost.h"

namespace vornel {

// Answers one of the requests above; Asking may be nil.
TVstIntPtr HostDialogRequest(TVstHost& host, TVstPlugIn* asking, std::int32_t opcode, std::int32_t index,
                             TVstIntPtr value, void* ptr, float opt);

// The warning box's text: "Check: <opcode> - <index> - <value> - <opt>", the
// integers in decimal, opt with up to 15 significant digits and the user's
// decimal separator.
std::string WarningBoxText(std::int32_t opcode, std::int32_t index, TVstIntPtr value, float opt);

// Gives the parent of a host-made editor the client size Width x Height;
// false when it was not resized.
bool SizeEditorParent(TWinControl& parent, std::int32_t width, std::int32_t height);

}  // namespace vornel
