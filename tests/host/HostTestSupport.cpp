/*
 * Backs the host tests with dialogs that answer themselves and with real windows. A global gtest
 * environment installs the dialog script before the first test and removes it after the last.
 * TEditorPlugIn hooks its fixture's OnRequest, so the host's editor requests build, measure and
 * free a form inside the window handed over; THostWindow provides such a window with a panel
 * filling it.
 */
#include "tests/host/HostTestSupport.h"

#include <gtest/gtest.h>

#include "platform/Controls.h"

namespace vornel::test {

namespace {

// The whole test program runs under a script: a box the host shows is
// recorded and answered, never shown to a person.
class TQuietDialogs : public ::testing::Environment {
 public:
  void SetUp() override { SetDialogScript(&FScript); }
  void TearDown() override { SetDialogScript(nullptr); }

 private:
  TDialogScript FScript;
};

// Registered during static initialisation, before main can start the tests; gtest takes ownership
// of the object.
[[maybe_unused]] ::testing::Environment* const kQuietDialogs =
    ::testing::AddGlobalTestEnvironment(new TQuietDialogs);

}  // namespace

TEditorPlugIn::TEditorPlugIn(TERect rect) : Rect(rect) {
  Plug.Record()->flags |= 1 << effFlagsHasEditor;
  Plug.Answers[effEditOpen] = 1;
  Plug.OnRequest = [this](const TRequest& request) { Request(request); };
}

TEditorPlugIn::~TEditorPlugIn() { Free(Form); }

void TEditorPlugIn::Request(const TRequest& request) {
  switch (request.opcode) {
    case effEditOpen:
      // An answer of 0 or less means the plug-in refuses to open, so no form is made.
      if (Plug.Answers[effEditOpen] <= 0) return;
      OpenedIn = request.ptr;
      // A second open without a close replaces the former form.
      Free(Form);
      Form = new TForm(nullptr);
      Form->SetBorderStyle(bsNone);
      Form->SetColor(kEditorColor);
      Form->SetClientWidth(Rect.right - Rect.left);
      Form->SetClientHeight(Rect.bottom - Rect.top);
      Form->SetParentWindow(request.ptr);
      Form->SetVisible(true);
      Form->SetBounds(0, 0, Form->Width(), Form->Height());
      break;
    case effEditClose:
      Free(Form);
      Form = nullptr;
      break;
    case effEditGetRect:
      if (GivesRect && request.ptr) *static_cast<PERect*>(request.ptr) = &Rect;
      break;
    default:
      break;
  }
}

THostWindow::THostWindow() : Form(new TForm(nullptr)), Panel(new TFlatPanel(Form)) {
  Form->SetBorderStyle(bsToolWindow);
  Form->SetCaption("Host");
  Form->SetBounds(40, 40, 420, 240);
  Panel->SetParent(Form);
  Panel->SetAlign(alClient);
}

THostWindow::~THostWindow() { Free(Form); }

std::string KeptPicturePath(const std::string& stem) {
#if defined(_WIN32)
  return std::string(VORNEL_PICTURE_OUT) + "/" + stem + ".bmp";
#else
  return std::string(VORNEL_PICTURE_OUT) + "/" + stem + ".png";
#endif
}

}  // namespace vornel::test
