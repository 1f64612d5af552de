// The host callback's requests that show something: the warning box, the
// message boxes, the window a plug-in asks for and the file selector, all
// answered by a dialog script (nothing waits for a person on either target),
// and what becomes of the dialog and the windows when their host goes.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "host/DVSTHost.h"
#include "host/DVSTHost_Dialogs.h"
#include "platform/Controls.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "platform/SysUtils.h"
#include "tests/host/FixtureRecord.h"
#include "tests/host/HostTestSupport.h"

namespace vornel::test {
namespace {

// Exercises the host callback by having a fixture plug-in call it from inside the plug-in's answer
// to a host request, so each call arrives while the host is already dispatching. The dialog script
// stands on the other side: tests queue the user's answers in FileAnswers and read what would have
// appeared from Shown. Forms and the file selector are owned by the host but also reachable
// through program-wide lookups, so the tests check both views. At most one file selector lives at
// a time, across hosts too, so a test that opens one must close it or delete its host before the
// next can be made.
class WindowRequests : public ::testing::Test {
 protected:
  WindowRequests() : Host(new TVstHost(nullptr)) {
    TVstPlugIn* item = Host->VstPlugIns().Add();
    item->Effect = Plug.Record();
    item->SetActive(true);
    Item = item;
  }
  // Deletes whichever host the test left in place. This body runs before the members are
  // destroyed, so the plug-in's record and the dialog script still exist while the host goes down.
  ~WindowRequests() override { delete Host; }

  // The plug-in asks while it answers one of the host's requests.
  TVstIntPtr Ask(std::int32_t opcode, std::int32_t index = 0, TVstIntPtr value = 0, void* ptr = nullptr,
                 float opt = 0.0f) {
    // No test expects this value, so a callback that was never reached shows up as a wrong answer
    // instead of passing as 0.
    TVstIntPtr answer = -12345;
    Plug.OnRequest = [&](const TRequest& r) {
      // The record may receive other requests as well; only effEditIdle, the one dispatched below,
      // triggers the call.
      if (r.opcode == effEditIdle) answer = AudioMasterCallback(Plug.Record(), opcode, index, value, ptr, opt);
    };
    Item->VstDispatch(effEditIdle);
    // The handler holds references to this function's locals and must not outlive the call.
    Plug.OnRequest = nullptr;
    return answer;
  }

  // Declaration order matters: the script is built first and destroyed last, so it outlasts both
  // the record and the host.
  TScopedDialogScript Dialogs;
  TFixtureRecord Plug;
  // Owned by the fixture. A test that deletes it must store another host here, or the destructor
  // would delete it twice.
  TVstHost* Host;
  // Belongs to Host and dangles once that host is deleted, so Ask cannot be used after a host is
  // replaced.
  TVstPlugIn* Item;
};

// ---------------------------------------------------------------- boxes

TEST_F(WindowRequests, WarningBoxesNameTheRequest) {
  const char separator = DecimalSeparator();
  // A comma differs from the usual point, so the expected "0,5" proves that the number follows the
  // setting.
  SetDecimalSeparator(',');
  struct Case {
    std::int32_t Opcode, Index;
    TVstIntPtr Value;
    float Opt;
    const char* Text;
  };
  // The text joins opcode, index, value and opt with " - ", so a negative index reads "77 - -3".
  // One third is a float widened to double, which gives 0,333333343267441 at 15 digits rather than
  // a run of threes. The lowest opcode is written as a subtraction because 2147483648 does not fit
  // a 32-bit int.
  const Case cases[] = {
      {5, 0, 0, 0.0f, "Check: 5 - 0 - 0 - 0"},
      {audioMasterGetInputSpeakerArrangement, 0, 0, 0.0f, "Check: 49 - 0 - 0 - 0"},
      {50, 0, 0, 0.0f, "Check: 50 - 0 - 0 - 0"},
      {77, -3, 7, 0.5f, "Check: 77 - -3 - 7 - 0,5"},
      {-2147483647 - 1, 2147483647, -1, 1.0f / 3.0f, "Check: -2147483648 - 2147483647 - -1 - 0,333333343267441"},
  };
  for (const Case& c : cases) {
    // Shown accumulates, so it is emptied to let the size check count this request's box alone.
    Dialogs.Script.Shown.clear();
    EXPECT_EQ(Ask(c.Opcode, c.Index, c.Value, nullptr, c.Opt), 0);
    ASSERT_EQ(Dialogs.Script.Shown.size(), 1u) << c.Text;
    const TShownDialog& box = Dialogs.Script.Shown[0];
    EXPECT_EQ(box.Kind, TShownDialog::dkMessage);
    EXPECT_EQ(box.Type, mtWarning);
    EXPECT_EQ(box.Title, "Warning");
    EXPECT_EQ(box.Buttons, TMsgDlgButtons{mbOK});
    EXPECT_EQ(box.Text, c.Text);
  }
  SetDecimalSeparator(separator);
}

TEST_F(WindowRequests, PreviousPlugAsksTheUserToTellTheMaker) {
  Application().Title = "Kestrune";
  EXPECT_EQ(Ask(audioMasterGetPreviousPlug), 0);
  ASSERT_EQ(Dialogs.Script.Shown.size(), 1u);
  EXPECT_EQ(Dialogs.Script.Shown[0].Type, mtCustom);  // a plain box
  EXPECT_EQ(Dialogs.Script.Shown[0].Title, "Kestrune");
  EXPECT_EQ(Dialogs.Script.Shown[0].Buttons, TMsgDlgButtons{mbOK});
  EXPECT_EQ(Dialogs.Script.Shown[0].Text, kPreviousPlugMessage);
  // Comparing with the constant would pass for any wording, so the constant's own text is checked
  // too.
  EXPECT_NE(std::string(kPreviousPlugMessage).find("maker"), std::string::npos);
}

// ---------------------------------------------------------------- a window for the plug-in

struct TWindowCase {
  const char* Name;
  std::int32_t Style;
  TFormBorderStyle Border;
};

TEST_F(WindowRequests, OpenWindowMakesAFormItDoesNotShow) {
  // Serves as the parent of the borderless form, and is destroyed only after the host has taken
  // that form away.
  const TWindowHandle player = CreatePlainWindow("Player", 300, 200);
  const TWindowCase cases[] = {{"sizeable tool window", 0, bsSizeToolWin},
                               {"no border", 1, bsNone},
                               {"default border", 2, bsSizeable}};
  // The list is shared by the program, so counts are taken relative to what it held at the start.
  const std::size_t before = PlugInWindows().size();
  std::size_t made = 0;
  for (const TWindowCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TVstWindow window;
    std::strcpy(window.title, c.Name);
    window.xPos = -5;
    window.yPos = 30;
    window.width = 240;
    window.height = 120;
    window.style = c.Style;
    // Only the borderless case passes a parent; the other two expect the form to have none.
    window.parent = c.Style == 1 ? player : nullptr;
    Dialogs.Script.Shown.clear();
    EXPECT_EQ(Ask(audioMasterOpenWindow, 0, 0, &window), 0);
    ++made;
    ASSERT_EQ(PlugInWindows().size(), before + made);
    TForm* form = PlugInWindows().back();
    EXPECT_EQ(form->Owner(), Host);
    EXPECT_EQ(form->Caption(), c.Name);
    // Position and size become edges: -5 + 240 = 235 on the right and 30 + 120 = 150 at the
    // bottom.
    EXPECT_EQ(form->BoundsRect(), (TRect{-5, 30, 235, 150}));
    EXPECT_EQ(form->BorderStyle(), c.Border);
    EXPECT_EQ(form->ParentWindow(), window.parent);
    EXPECT_FALSE(form->Visible());
    // Not even a native window exists yet, although a parent may already be set.
    EXPECT_FALSE(form->HandleAllocated());
    EXPECT_EQ(window.winHandle, nullptr);  // nothing is written back
    ASSERT_EQ(Dialogs.Script.Shown.size(), 1u);
    EXPECT_EQ(Dialogs.Script.Shown[0].Text, kOpenWindowMessage);
  }
  // A title that fills its field without a terminator is read to its end.
  TVstWindow full;
  std::memset(full.title, 'T', sizeof full.title);
  // A zero here would end an overrunning read by chance and hide the mistake; 1 puts a nonzero
  // byte right after the title on a little-endian machine.
  full.xPos = 1;  // the byte after the title: must not be read as text
  EXPECT_EQ(Ask(audioMasterOpenWindow, 0, 0, &full), 0);
  EXPECT_EQ(PlugInWindows().back()->Caption(), std::string(128, 'T'));
  // Without a record nothing is made and nothing shown.
  Dialogs.Script.Shown.clear();
  EXPECT_EQ(Ask(audioMasterOpenWindow), 0);
  // Three forms from the table plus the one with the full title.
  EXPECT_EQ(PlugInWindows().size(), before + made + 1);
  EXPECT_TRUE(Dialogs.Script.Shown.empty());
  // Closing does nothing; the forms go with their host.
  EXPECT_EQ(Ask(audioMasterCloseWindow, 0, 0, &full), 0);
  EXPECT_EQ(PlugInWindows().size(), before + made + 1);
  delete Host;
  // Gives the destructor a host to delete. Item still points into the old one, so nothing is asked
  // from here on.
  Host = new TVstHost(nullptr);
  EXPECT_EQ(PlugInWindows().size(), before);
  DestroyPlainWindow(player);
}

// ---------------------------------------------------------------- the file selector

struct TSelectorCase {
  const char* Name;
  std::int32_t Command;
  std::optional<std::string> Chosen;  // the user's answer; nullopt: cancelled
  bool OwnBuffer;                     // the plug-in put a buffer into returnPath
  TVstIntPtr Answer;
  std::vector<TShownDialog::TKind> Shown;
  bool Alive;  // a dialog is kept afterwards
};

// In these rows a dialog is kept exactly when returnPath ends up non-null, whether it holds the
// chosen name or the plug-in's own buffer. Cancelling with no buffer therefore leaves no dialog.
// Cancelling still answers 1, as do the directory and unknown commands, which show nothing.
const TSelectorCase kSelectorCases[] = {
    {"load", 0, "/banks/one.fxb", false, 1, {TShownDialog::dkOpen}, true},
    {"save", 1, "/banks/two.fxb", false, 1, {TShownDialog::dkSave}, true},
    {"load several: one", 2, "/banks/three.fxp", false, 1, {TShownDialog::dkOpen}, true},
    {"load cancelled", 0, std::nullopt, false, 1, {TShownDialog::dkOpen}, false},
    {"cancelled with a buffer", 0, std::nullopt, true, 1, {TShownDialog::dkOpen}, true},
    {"chosen with a buffer", 0, "/banks/four.fxb", true, 1, {TShownDialog::dkOpen}, true},
    {"directory", 3, "/banks", false, 1, {}, false},
    {"unknown command", 9, "/banks", false, 1, {}, false},
};

TEST_F(WindowRequests, FileSelectorByCommandAndAnswer) {
  for (const TSelectorCase& c : kSelectorCases) {
    SCOPED_TRACE(c.Name);
    Dialogs.Script.Shown.clear();
    // Replaces the whole queue, so an answer left unused by a row that opens no dialog cannot
    // reach the next row.
    Dialogs.Script.FileAnswers = {c.Chosen};
    char own[64] = "untouched";
    TVstFileSelect select;
    select.command = c.Command;
    std::strcpy(select.title, c.Name);
    if (c.OwnBuffer) select.returnPath = own;
    EXPECT_EQ(Ask(audioMasterOpenFileSelector, 0, 0, &select), c.Answer);
    std::vector<TShownDialog::TKind> shown;
    for (const TShownDialog& d : Dialogs.Script.Shown) shown.push_back(d.Kind);
    EXPECT_EQ(shown, c.Shown);
    EXPECT_STREQ(own, "untouched");  // never written into
    TOpenDialog* dialog = FileSelectorDialog();
    EXPECT_EQ(dialog != nullptr, c.Alive);
    // The directory and unknown rows carry a chosen path too, but no dialog opens to deliver it.
    if (c.Chosen && !c.Shown.empty()) {
      ASSERT_NE(dialog, nullptr);
      // Compares addresses, not text: the plug-in gets a pointer into the dialog's string, valid
      // only until the dialog is closed.
      EXPECT_EQ(select.returnPath, dialog->FileName.c_str());  // the dialog's own text
      EXPECT_EQ(std::string(select.returnPath), *c.Chosen);
      // The length leaves out the terminator: "/banks/one.fxb" gives 14.
      EXPECT_EQ(select.sizeReturnPath, static_cast<std::int32_t>(c.Chosen->size()));
    } else {
      EXPECT_EQ(select.returnPath, c.OwnBuffer ? own : nullptr);
      EXPECT_EQ(select.sizeReturnPath, 0);
    }
    EXPECT_EQ(select.returnMultiplePaths, nullptr);
    EXPECT_EQ(select.nbReturnPath, 0);
    if (dialog) {
      EXPECT_EQ(dialog->Name(), "HostDialog");
      EXPECT_EQ(dialog->Owner(), Host);
      EXPECT_EQ(Host->FindComponent("HostDialog"), dialog);
      EXPECT_EQ(dialog->Title, c.Name);
      // Only command 1 makes a save dialog; the load commands must not.
      EXPECT_EQ(dynamic_cast<TSaveDialog*>(dialog) != nullptr, c.Command == 1);
    }
    // Closing answers 0 even in rows where no dialog was kept.
    EXPECT_EQ(Ask(audioMasterCloseFileSelector, 0, 0, &select), 0);
    EXPECT_EQ(FileSelectorDialog(), nullptr);
    EXPECT_EQ(Host->FindComponent("HostDialog"), nullptr);
  }
}

TEST_F(WindowRequests, FileSelectorFilterTitleAndFolder) {
  TVstFileType types[3];
  std::strcpy(types[0].name, "Bank");
  std::strcpy(types[0].dosType, "fxb");
  std::strcpy(types[1].name, "Program");
  std::strcpy(types[1].dosType, "fxp");
  std::memset(types[2].name, 'N', sizeof types[2].name);  // both fields full, no terminator
  std::memcpy(types[2].dosType, "abcdefgh", 8);
  // A nonzero byte here would turn up in the filter if reading dosType ran on into this field.
  types[2].unixType[0] = 'X';
  char folder[] = "/home/user/banks";
  TVstFileSelect select;
  std::memset(select.title, 'L', sizeof select.title);
  select.initialPath = folder;
  select.fileTypes = types;
  Dialogs.Script.FileAnswers = {std::string("/home/user/banks/a.fxb")};

  struct Case {
    std::int32_t Count;
    std::string Filter;
  };
  // Each type adds "name (*.ext)|*.ext|", closing bar included. A negative count acts like zero,
  // and a count of 2 leaves the third entry out.
  const Case cases[] = {
      {0, ""},
      {-1, ""},
      {2, "Bank (*.fxb)|*.fxb|Program (*.fxp)|*.fxp|"},
      {3, "Bank (*.fxb)|*.fxb|Program (*.fxp)|*.fxp|" + std::string(128, 'N') + " (*.abcdefgh)|*.abcdefgh|"},
  };
  for (const Case& c : cases) {
    select.nbFileTypes = c.Count;
    // The previous pass left a pointer into a dialog that has since been closed, and a non-null
    // value would also count as the plug-in's own buffer.
    select.returnPath = nullptr;
    Dialogs.Script.Shown.clear();
    Dialogs.Script.FileAnswers = {std::string("/home/user/banks/a.fxb")};
    EXPECT_EQ(Ask(audioMasterOpenFileSelector, 0, 0, &select), 1);
    ASSERT_EQ(Dialogs.Script.Shown.size(), 1u);
    EXPECT_EQ(Dialogs.Script.Shown[0].Filter, c.Filter) << c.Count;
    EXPECT_EQ(Dialogs.Script.Shown[0].Title, std::string(1024, 'L'));
    EXPECT_EQ(Dialogs.Script.Shown[0].InitialDir, "/home/user/banks");
    EXPECT_EQ(Ask(audioMasterCloseFileSelector, 0, 0, &select), 0);
    // Stops here on failure, since a surviving dialog would make the next pass's request answer 0.
    ASSERT_EQ(FileSelectorDialog(), nullptr);
  }
  // No initial folder.
  select.initialPath = nullptr;
  select.nbFileTypes = 0;
  select.returnPath = nullptr;
  Dialogs.Script.Shown.clear();
  Dialogs.Script.FileAnswers = {std::nullopt};
  EXPECT_EQ(Ask(audioMasterOpenFileSelector, 0, 0, &select), 1);
  EXPECT_EQ(Dialogs.Script.Shown.at(0).InitialDir, "");
}

TEST_F(WindowRequests, OneFileSelectorAtATimeAndOnlyItsTitleClosesIt) {
  TVstFileSelect first;
  std::strcpy(first.title, "Load Bank");
  // The second answer waits for the request at the end; the refused ones in between show nothing
  // and take none.
  Dialogs.Script.FileAnswers = {std::string("/banks/one.fxb"), std::string("/banks/two.fxb")};
  ASSERT_EQ(Ask(audioMasterOpenFileSelector, 0, 0, &first), 1);
  TOpenDialog* alive = FileSelectorDialog();
  ASSERT_NE(alive, nullptr);
  // While it lives every further request answers 0 and shows nothing.
  TVstFileSelect second;
  std::strcpy(second.title, "Save Bank");
  second.command = 1;
  Dialogs.Script.Shown.clear();
  EXPECT_EQ(Ask(audioMasterOpenFileSelector, 0, 0, &second), 0);
  EXPECT_TRUE(Dialogs.Script.Shown.empty());
  EXPECT_EQ(second.returnPath, nullptr);
  EXPECT_EQ(Ask(audioMasterOpenFileSelector), 0);

  // Only a record with a file command and the same title closes it.
  struct Case {
    const char* Name;
    std::int32_t Command;
    const char* Title;
    bool Closes;
  };
  // The closing row must come last, because the earlier ones expect the dialog to be alive still.
  // "Load Banks" would catch a comparison that stops at the shorter title. The last row closes a
  // load dialog with the save command: the command need not match the one that opened it.
  const Case cases[] = {{"another title", 0, "Save Bank", false},
                        {"a longer title", 0, "Load Banks", false},
                        {"the directory command", 3, "Load Bank", false},
                        {"save with the title", 1, "Load Bank", true}};
  EXPECT_EQ(Ask(audioMasterCloseFileSelector), 0);  // no record
  EXPECT_EQ(FileSelectorDialog(), alive);
  for (const Case& c : cases) {
    TVstFileSelect close;
    close.command = c.Command;
    std::strcpy(close.title, c.Title);
    EXPECT_EQ(Ask(audioMasterCloseFileSelector, 0, 0, &close), 0) << c.Name;
    EXPECT_EQ(FileSelectorDialog() == nullptr, c.Closes) << c.Name;
  }
  // Closed: the next one is made.
  EXPECT_EQ(Ask(audioMasterOpenFileSelector, 0, 0, &second), 1);
  EXPECT_NE(FileSelectorDialog(), nullptr);
}

TEST_F(WindowRequests, FileTypesWithoutTheirArrayLeaveNoDialog) {
  TVstFileSelect select;
  std::strcpy(select.title, "Load Bank");
  select.nbFileTypes = 2;  // but no array
  // The request fails as a whole: it answers 0, and neither the program-wide lookup nor the host
  // may keep a half-prepared dialog, which would block later requests.
  EXPECT_EQ(Ask(audioMasterOpenFileSelector, 0, 0, &select), 0);
  EXPECT_EQ(FileSelectorDialog(), nullptr);
  EXPECT_EQ(Host->FindComponent("HostDialog"), nullptr);
  EXPECT_TRUE(Dialogs.Script.Shown.empty());
  // The next request is not refused.
  select.nbFileTypes = 0;
  Dialogs.Script.FileAnswers = {std::string("/banks/one.fxb")};
  EXPECT_EQ(Ask(audioMasterOpenFileSelector, 0, 0, &select), 1);
  EXPECT_NE(FileSelectorDialog(), nullptr);
}

TEST_F(WindowRequests, TheDialogGoesWithItsHostAndIsNeverUsedAfterwards) {
  TVstFileSelect select;
  std::strcpy(select.title, "Load Bank");
  Dialogs.Script.FileAnswers = {std::string("/banks/one.fxb")};
  ASSERT_EQ(Ask(audioMasterOpenFileSelector, 0, 0, &select), 1);
  ASSERT_NE(FileSelectorDialog(), nullptr);
  // A second host becomes current; the dialog still belongs to the first.
  auto* second = new TVstHost(nullptr);
  TFixtureRecord other;
  second->VstPlugIns().Add()->Effect = other.Record();
  // The limit of one dialog holds across hosts, so a plug-in in the second host is refused while
  // the first host's dialog lives.
  EXPECT_EQ(AudioMasterCallback(other.Record(), audioMasterOpenFileSelector, 0, 0, &select, 0.0f), 0);
  delete Host;  // frees the dialog it owns
  // The fixture now owns the second host. Item went with the first, so the calls below go straight
  // to the callback with the other record instead of through Ask.
  Host = second;
  EXPECT_EQ(FileSelectorDialog(), nullptr);
  // Closing it again touches nothing; a new one can be made.
  EXPECT_EQ(AudioMasterCallback(other.Record(), audioMasterCloseFileSelector, 0, 0, &select, 0.0f), 0);
  Dialogs.Script.FileAnswers = {std::string("/banks/two.fxb")};
  // Still points into the dialog that was freed with the first host.
  select.returnPath = nullptr;
  EXPECT_EQ(AudioMasterCallback(other.Record(), audioMasterOpenFileSelector, 0, 0, &select, 0.0f), 1);
  ASSERT_NE(FileSelectorDialog(), nullptr);
  EXPECT_EQ(FileSelectorDialog()->Owner(), second);
  EXPECT_STREQ(select.returnPath, "/banks/two.fxb");
  // The fixture's own host is gone: its item must not be found again.
  Item = nullptr;
  // Must happen inside the test: this host uses the local record, which is gone by the time the
  // fixture's destructor runs.
  delete Host;
  Host = new TVstHost(nullptr);
  EXPECT_EQ(FileSelectorDialog(), nullptr);
}

}  // namespace
}  // namespace vornel::test
