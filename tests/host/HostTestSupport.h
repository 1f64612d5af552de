// Shared pieces of the host's tests: the dialog script every test runs under
// (no box or dialog ever waits for a person, on either target), a fixture
// plug-in with an editor of its own, a host window to open editors in, and
// where pictures of them are kept.
#pragma once

#include <string>

#include "framework/DVSTEffect.h"
#include "platform/Dialogs.h"
#include "platform/FlatPanel.h"
#include "platform/Forms.h"
#include "tests/host/FixtureRecord.h"

namespace vornel::test {

// A script of one's own for one test; the quiet one that answers every box
// with its first button and cancels every file dialog is back afterwards.
class TScopedDialogScript {
 public:
  TScopedDialogScript() : FPrevious(SetDialogScript(&Script)) {}
  ~TScopedDialogScript() { SetDialogScript(FPrevious); }
  TScopedDialogScript(const TScopedDialogScript&) = delete;
  TScopedDialogScript& operator=(const TScopedDialogScript&) = delete;
  TDialogScript Script;

 private:
  TDialogScript* FPrevious;
};

// A plug-in in the test's process with an editor of its own: effEditOpen
// docks a form of the window layer into the window it is handed, as a
// module's editor is docked; effEditGetRect answers Rect; effEditClose
// frees the form. The form paints itself in kEditorColor.
class TEditorPlugIn {
 public:
  static constexpr TColor kEditorColor = MakeColor(40, 120, 200);

  explicit TEditorPlugIn(TERect rect = {0, 0, 167, 300});
  ~TEditorPlugIn();
  TEditorPlugIn(const TEditorPlugIn&) = delete;
  TEditorPlugIn& operator=(const TEditorPlugIn&) = delete;

  PVstEffect Record() noexcept { return Plug.Record(); }

  TFixtureRecord Plug;
  TERect Rect;
  bool GivesRect = true;  // effEditGetRect hands out the rectangle's address
  TForm* Form = nullptr;  // the docked editor while it is open
  void* OpenedIn = nullptr;

 private:
  void Request(const TRequest& request);
};

// The window of a host: a form whose client area a flat panel fills, as the
// Winamp bridge's tool window holds its plug-in's editor.
class THostWindow {
 public:
  THostWindow();
  ~THostWindow();
  THostWindow(const THostWindow&) = delete;
  THostWindow& operator=(const THostWindow&) = delete;
  TForm* Form;
  TFlatPanel* Panel;
};

// Where a picture the tests keep goes: the build folder's "pictures"
// folder, a PNG on Linux and a BMP on Windows.
std::string KeptPicturePath(const std::string& stem);

}  // namespace vornel::test
