// The editor form as the module framework sees it: the form library's TForm
// (platform/Forms.h), whose virtual members dock it into a window the host
// owns (ParentWindow, Visible, BorderStyle, SetBounds), report its size,
// redraw it on request and name the control that takes the host's key
// messages. The module owns the form it is handed and frees it with Free.
#pragma once

#include "platform/Forms.h"
