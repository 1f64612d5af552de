// The effect's own editor in a host window, as the Winamp bridge shows it:
// the module attached to a plug-in object, its editor opened through
// ShowEdit in a panel of the host's form, the form sized from the editor's
// rectangle, and a drag on the editor reaching the host as automation.
// A picture of the host window is kept in the build folder.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "effect/VornelEditor.h"
#include "effect/VornelVST.h"
#include "host/DVSTHost.h"
#include "platform/DIBControls.h"
#include "tests/host/HostTestSupport.h"
#include "tests/platform/ControlsTestSupport.h"

namespace vornel::test {
namespace {

struct TAutomated {
  std::vector<std::int32_t> Indexes;
  TObject* Sender = nullptr;
  void Automate(TObject* sender, std::int32_t index, std::int32_t) {
    Indexes.push_back(index);
    Sender = sender;
  }
};

TEST(VornelEditorInAHost, ShowEditDocksItAndTheHostWindowTakesItsSize) {
  THostWindow window;
  auto host = std::make_unique<TVstHost>(nullptr);
  TVstPlugIn* item = host->VstPlugIns().Add();
  TAutomated automated;
  item->OnAudioMasterAutomate = TVstAutomateEvent::Bind<&TAutomated::Automate>(&automated);
  auto* module = TVSTModule::Create<TVornelModule>(nullptr);
  module->SetAudioMaster(HostCallback);
  item->Effect = module->GetEffect();
  item->SetActive(true);
  ASSERT_TRUE(item->EffectOptions().Contains(effFlagsHasEditor));

  item->ShowEdit(window.Panel);
  ASSERT_TRUE(item->EditVisible());
  const std::vector<TWindowHandle> docked = ChildWindows(window.Panel->Handle());
  ASSERT_EQ(docked.size(), 1u);
  auto* editor = dynamic_cast<TVornelGUI*>(FindControl(docked[0]));
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor, module->EditorForm);

  TERect rect;
  item->EditGetRect(rect);
  EXPECT_EQ(rect.right - rect.left, 300);
  EXPECT_EQ(rect.bottom - rect.top, 167);
  window.Form->SetClientWidth(rect.right - rect.left);
  window.Form->SetClientHeight(rect.bottom - rect.top);
  window.Form->Show();
  item->Idle();
  item->EditIdle();
  EXPECT_EQ(window.Form->ClientWidth(), 300);
  EXPECT_EQ(window.Form->ClientHeight(), 167);
  EXPECT_EQ(GetWindowInfo(editor->Handle()).Bounds, (TRect{0, 0, 300, 167}));

  // The host window's picture shows the editor at its client origin, as the
  // editor composes itself.
  const std::string path = KeptPicturePath("host-vornel-editor");
  SaveWindowPicture(window.Form->Handle(), path);
  const testing::TPictureFile picture = testing::ReadPictureFile(path);
  ASSERT_EQ(picture.Width, window.Form->Width());
  ASSERT_EQ(picture.Height, window.Form->Height());
  const TPixelBuffer own = ComposeWindow(editor->Handle());
  ASSERT_EQ(own.Width(), 300);
  ASSERT_EQ(own.Height(), 167);
  const TRect insets = window.Form->FrameInsets();
  int differing = 0;
  for (int y = 0; y < 167; ++y)
    for (int x = 0; x < 300; ++x)
      differing += picture.At(insets.Left + x, insets.Top + y) != (own.Pixel(x, y) | 0xFF000000u);
  EXPECT_EQ(differing, 0);

  // A press on the range bar sets a band edge; the module tells its host,
  // whose plug-in object reports it.
  const TWindowHandle container = editor->VornelImageContainer->Handle();
  SendMouseMessage(container, maDown, mbLeft, {}, 20 + 60, 126 + 10);
  SendMouseMessage(container, maUp, mbLeft, {}, 20 + 60, 126 + 10);
  ASSERT_FALSE(automated.Indexes.empty());
  EXPECT_EQ(automated.Sender, item);
  for (std::int32_t index : automated.Indexes) EXPECT_TRUE(index == 0 || index == 1) << index;

  item->CloseEdit();
  EXPECT_FALSE(item->EditVisible());
  EXPECT_TRUE(ChildWindows(window.Panel->Handle()).empty());
  EXPECT_EQ(module->EditorForm, nullptr);
  item->SetActive(false);  // the module frees itself
  EXPECT_EQ(item->Effect, nullptr);
}

}  // namespace
}  // namespace vornel::test
