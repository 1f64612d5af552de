// The headless window system's display, exported by the Linux build of
// dsp_vornel for the program that loads it (see DSPVornelDisplay.h).
//
// Every function runs on the embedding program's window thread, the one
// that calls Init, Config and Quit; each catches everything, since the
// caller is C.
#include "winamp/library/DSPVornelDisplay.h"

#include <cstring>
#include <exception>

#include "platform/Controls.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"

namespace {

using namespace vornel;

// A null caption becomes an empty one, because the window layer takes a string; any exception
// comes back as a null handle.
TVornelWindow CreateOwnerWindow(const char* caption, int32_t clientWidth, int32_t clientHeight) {
  try {
    return CreatePlainWindow(caption ? caption : "", clientWidth, clientHeight);
  } catch (...) {
    return nullptr;
  }
}

void DestroyOwnerWindow(TVornelWindow window) {
  try {
    DestroyPlainWindow(window);
  } catch (...) {
  }
}

// Messages already queued are handled before the clock moves, and the second pass handles what the
// advance gave rise to. An exception in the first pass skips both later steps.
void ProcessAll(uint32_t milliseconds) {
  try {
    Application().ProcessMessages();
    if (milliseconds) AdvanceClock(milliseconds);
    Application().ProcessMessages();
  } catch (const std::exception& e) {
    Application().HandleException(e);
  } catch (...) {
  }
}

// Returns the full number of children, not the number written, so a caller can pass null to learn
// the size first. With 5 children and a capacity of 3, three handles are stored and 5 is returned.
// A failure also gives 0, the same as no children.
int32_t ListWindows(TVornelWindow parent, TVornelWindow* windows, int32_t capacity) {
  try {
    const std::vector<TWindowHandle> list = ChildWindows(parent);
    if (windows)
      for (int32_t i = 0; i < capacity && i < static_cast<int32_t>(list.size()); ++i) windows[i] = list[i];
    return static_cast<int32_t>(list.size());
  } catch (...) {
    return 0;
  }
}

TVornelWindow OwnerOf(TVornelWindow window) {
  try {
    return GetWindowInfo(window).Owner;
  } catch (...) {
    return nullptr;
  }
}

// Returns the full length in bytes without the terminator, so a result of capacity or more means
// the text was cut. "Hello" with capacity 4 stores "Hel" plus the terminator and returns 5.
int32_t TextOf(TVornelWindow window, char* text, int32_t capacity) {
  try {
    const std::string t = GetWindowInfo(window).Text;
    if (text && capacity > 0) {
      const std::size_t n = std::min<std::size_t>(t.size(), static_cast<std::size_t>(capacity - 1));
      std::memcpy(text, t.data(), n);
      text[n] = '\0';
    }
    return static_cast<int32_t>(t.size());
  } catch (...) {
    return 0;
  }
}

int32_t GeometryOf(TVornelWindow window, int32_t* bounds4, int32_t* client2) {
  try {
    const TWindowInfo info = GetWindowInfo(window);
    // Leaves both arrays untouched, so -1 stays distinct from 0 for a hidden window and 1 for a
    // visible one.
    if (!info.Exists) return -1;
    if (bounds4) {
      bounds4[0] = info.Bounds.Left;
      bounds4[1] = info.Bounds.Top;
      bounds4[2] = info.Bounds.Right;
      bounds4[3] = info.Bounds.Bottom;
    }
    if (client2) {
      client2[0] = info.Client.Width;
      client2[1] = info.Client.Height;
    }
    return info.Visible ? 1 : 0;
  } catch (...) {
    return -1;
  }
}

void SendMouse(TVornelWindow window, int32_t action, int32_t button, uint32_t shift, int32_t x, int32_t y) {
  try {
    // Checked before the casts below, so out-of-range integers from the C caller never become enum
    // values.
    if (action < maDown || action > maUp || button < mbLeft || button > mbMiddle) return;
    TShiftState state;
    const TShiftStateFlag flags[] = {ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle};
    // Bit n selects flags[n], so the array order is part of the interface: shift 5 (bits 0 and 2)
    // gives ssShift and ssCtrl. Higher bits are ignored.
    for (int bit = 0; bit < 6; ++bit)
      if (shift & (1u << bit)) state.Include(flags[bit]);
    SendMouseMessage(window, static_cast<TMouseAction>(action), static_cast<TMouseButton>(button), state, x, y);
  } catch (const std::exception& e) {
    Application().HandleException(e);
  } catch (...) {
  }
}

// Zero means success here; a null name or any exception gives 1.
int32_t SavePicture(TVornelWindow window, const char* fileName) {
  try {
    if (!fileName) return 1;
    SaveWindowPicture(window, fileName);
    return 0;
  } catch (const std::exception& e) {
    Application().HandleException(e);
  } catch (...) {
  }
  return 1;
}

// Filled by position, so the order must follow the struct's declaration.
const TVornelHeadlessDisplay kDisplay = {
    1, &CreateOwnerWindow, &DestroyOwnerWindow, &ProcessAll, &ListWindows, &OwnerOf, &TextOf,
    &GeometryOf, &SendMouse, &SavePicture,
};

}  // namespace

// [any-thread] A constant table; nothing to fail.
extern "C" __attribute__((visibility("default"))) const TVornelHeadlessDisplay* vornelHeadlessDisplay(void) {
  // The table has static storage, so the caller must not free it.
  return &kDisplay;
}
