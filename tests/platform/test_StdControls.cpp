// Labels, track bars, combo boxes and scroll bars as a generic parameter
// editor builds them; the flat panel; dialogs and the shell through their
// test hooks; real timer messages on Windows.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

#include "platform/ComCtrls.h"
#include "platform/Dialogs.h"
#include "platform/ExtCtrls.h"
#include "platform/FlatPanel.h"
#include "platform/Forms.h"
#include "platform/Settings.h"
#include "platform/Shell.h"
#include "platform/StdCtrls.h"
#include "tests/platform/ControlsTestSupport.h"

namespace vornel {
namespace {

// Tests a form and control library by building controls in code or from resource text, driving
// them, and reading back their state. Tests on the fixture get a shown, borderless form 400 pixels
// wide with a panel filling it; controls put on that panel report changes to a log that is
// compared entry by entry. Program changes go through setters, user changes through the User
// helpers, because the two fire events differently. Dialogs and shell requests are answered or
// captured by local records, which are installed first and swapped back for the previous ones
// afterwards. The last test, built on Windows alone, pumps the message loop for genuine timer
// ticks.
struct TFreeLater {
  TObject* Object;
  ~TFreeLater() { Free(Object); }
};

// Records the change events of the controls it is bound to.
struct TChangeLog {
  // One string per event, in firing order: the sender's name, a space, then its value at that
  // moment.
  std::vector<std::string> Entries;
  // Finds the kind of control by dynamic_cast, so one handler serves track bars, combo boxes and
  // scroll bars. A combo box writes its index and quoted text, so picking item 2 gives "ParamBox 2
  // 'Gain'". The sender must be a TComponent, as the final static_cast isn't checked.
  void Changed(TObject* sender) {
    std::string value;
    if (auto* bar = dynamic_cast<TTrackBar*>(sender)) value = std::to_string(bar->Position());
    if (auto* box = dynamic_cast<TComboBox*>(sender))
      value = std::to_string(box->ItemIndex()) + " '" + box->Text() + "'";
    if (auto* bar = dynamic_cast<TScrollBar*>(sender)) value = std::to_string(bar->Position());
    Entries.push_back(static_cast<TComponent*>(sender)->Name() + " " + value);
  }
  // The event holds a pointer to this log, so the log has to exist whenever a bound control fires.
  TNotifyEvent Event() { return TNotifyEvent::Bind<&TChangeLog::Changed>(this); }
};

// A shown form with a client area to build in, as a host's editor window.
class GenericEditor : public ::testing::Test {
 protected:
  // With no border the client area equals the bounds, and the tests' width arithmetic relies on
  // that 400. The panel has no bevel and fills the form. Showing the form at the end means
  // controls added later join a window that is already visible.
  void SetUp() override {
    Form = new TForm(nullptr);
    Form->SetBorderStyle(bsNone);
    Form->SetBounds(0, 0, 400, 200);
    Parent = new TPanel(Form);
    Parent->SetParent(Form);
    Parent->BevelOuter = bvNone;
    Parent->SetAlign(alClient);
    Form->Show();
  }
  // The form has no owner, so it is freed here; the panel goes with it, and so do the controls the
  // panel owns.
  void TearDown() override { Free(Form); }
  TForm* Form = nullptr;
  TPanel* Parent = nullptr;
};

TEST_F(GenericEditor, OneParameterLayoutAndItsEvents) {
  TChangeLog log;
  // Created in this order, each with EditorParent as owner and parent, the
  // settings in this order.
  auto* label = new TLabel(Parent);
  label->SetParent(Parent);
  label->SetName("LbL");
  label->SetCaption("");
  label->SetAlignment(taCenter);
  label->SetLeft(10);
  label->SetTop(64);
  auto* bar = new TTrackBar(Parent);
  bar->SetParent(Parent);
  bar->SetName("ParamBar");
  bar->SetAnchors({akLeft, akTop, akRight});
  bar->SetLeft(5);
  bar->SetTop(33);
  bar->SetOrientation(trHorizontal);
  // 400 - 4 * 5 = 380: a margin of 5 on the left and 15 on the right, which the anchors have to
  // keep when the panel grows.
  bar->SetWidth(Parent->Width() - 4 * bar->Left());
  bar->SetHeight(32);
  bar->SetFrequency(1);
  bar->SetPosition(0);
  bar->SetSelEnd(0);
  bar->SetSelStart(0);
  bar->SetTabOrder(3);
  bar->SetMin(0);
  bar->SetMax(100);
  // Connected after the position and range are set, so those calls could not be logged; only the
  // tick settings below run with the handler attached.
  bar->OnChange = log.Event();
  bar->SetTickMarks(tmBottomRight);
  bar->SetTickStyle(tsNone);
  auto* box = new TComboBox(Parent);
  box->SetParent(Parent);
  box->SetName("ParamBox");
  for (const char* name : {"Low", "High", "Gain"}) box->Items().Add(name);
  box->SetAnchors({akLeft, akTop, akRight});
  box->SetLeft(4);
  box->SetTop(5);
  box->SetWidth(Parent->Width() - 4 * box->Left());
  box->SetItemHeight(13);
  box->SetTabOrder(2);
  box->OnChange = log.Event();
  // Text and index are set with the handler already connected, so the empty log checked below
  // shows that a program's changes to a combo box fire nothing.
  box->SetText("");
  box->SetItemIndex(0);
  EXPECT_TRUE(log.Entries.empty()) << "building fires no change";

  EXPECT_EQ(Parent->FindComponent("ParamBar"), bar);
  // The name is given in lower case on purpose: the lookup must ignore case.
  EXPECT_EQ(Parent->FindComponent("parambox"), box);
  EXPECT_EQ(bar->Width(), 400 - 20);
  EXPECT_EQ(box->Width(), 400 - 16);
  EXPECT_EQ(box->ItemIndex(), 0);
  EXPECT_EQ(box->Text(), "Low");
  EXPECT_TRUE(bar->HandleAllocated());

  // The program moves the bar: a change only when the position changes.
  bar->SetPosition(37);
  bar->SetPosition(37);
  // Max is 100, so 250 ends as 100. That still differs from 37, so it is logged as "ParamBar 100".
  bar->SetPosition(250);  // kept inside the range
  // The user: a drag, a pick from the list, typing.
  UserMoveTrackBar(*bar, 12);
  UserSelectItem(*box, 2);
  // "typed" matches none of the three items, so the index reported with the event is -1.
  UserEditText(*box, "typed");
  box->SetItemIndex(1);  // the program's choice fires nothing
  // Five entries from seven calls: the repeated 37 and the final SetItemIndex(1) leave no trace.
  EXPECT_EQ(log.Entries, (std::vector<std::string>{"ParamBar 37", "ParamBar 100", "ParamBar 12",
                                                    "ParamBox 2 'Gain'", "ParamBox -1 'typed'"}));
  EXPECT_EQ(box->Text(), "High");

  // The editor window grows: the anchored controls stretch with it.
  Parent->Realign();
  // Growing by 100 keeps both margins: the bar becomes 500 - 5 - 15 = 480 and the box 500 - 4 - 12
  // = 484.
  Form->SetClientWidth(500);
  EXPECT_EQ(Parent->ClientWidth(), 500);
  EXPECT_EQ(bar->Width(), 480);
  EXPECT_EQ(box->Width(), 484);

  // Freed by name.
  for (const char* name : {"ParamBox", "ParamBar", "LbL"}) Free(Parent->FindComponent(name));
  EXPECT_EQ(Parent->ComponentCount(), 0);
  EXPECT_EQ(Parent->ControlCount(), 0);
}

// One scroll action. Position is the value handed over with the code, and Expected is where the
// bar must stand afterwards; each case starts where the one before it ended.
struct TScrollCase {
  const char* Name;
  TScrollCode Code;
  int Position;
  int Expected;
};

TEST_F(GenericEditor, ScrollBarsFollowTheUser) {
  TChangeLog log;
  auto* bar = new TScrollBar(Parent);
  bar->SetParent(Parent);
  bar->SetName("ParamBar0");
  bar->SetAnchors({akLeft, akTop, akRight});
  bar->SetKind(sbHorizontal);
  // The page cases move by this amount, 251 to 261 and back, while the line cases move by 1.
  bar->LargeChange = 10;
  bar->SetHeight(16);
  bar->SetTop(2);
  bar->Tag = 0;
  bar->SetLeft(40);
  bar->SetWidth(Parent->Width() - bar->Left() - 4);
  bar->SetMin(0);
  bar->SetMax(1000);
  bar->SetTabOrder(3);
  bar->SetPosition(500);
  bar->OnChange = log.Event();  // after the position: building changes nothing
  EXPECT_TRUE(log.Entries.empty());

  // The order matters. From 500 the thumb goes to 250, then 251, 261, 251 and 250; the end code
  // leaves it there; bottom gives 1000, one more line down stays at 1000, top gives 0, and the
  // released thumb gives 999.
  const TScrollCase cases[] = {
      {"thumb", scTrack, 250, 250},       {"line down", scLineDown, 0, 251}, {"page down", scPageDown, 0, 261},
      {"page up", scPageUp, 0, 251},      {"line up", scLineUp, 0, 250},     {"end", scEndScroll, 0, 250},
      {"bottom", scBottom, 0, 1000},      {"past the end", scLineDown, 0, 1000}, {"top", scTop, 0, 0},
      {"released thumb", scPosition, 999, 999},
  };
  int changes = 0;
  for (const TScrollCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const int before = bar->Position();
    UserScroll(*bar, c.Code, c.Position);
    EXPECT_EQ(bar->Position(), c.Expected);
    // An event is due only when the position really moves. "end" and "past the end" leave it
    // alone, so the ten cases produce eight entries.
    if (c.Expected != before) ++changes;
    EXPECT_EQ(static_cast<int>(log.Entries.size()), changes);
  }
  EXPECT_EQ(log.Entries.back(), "ParamBar0 999");
  try {
    // -1 lies below Min, which is 0. The setter must throw and leave the old maximum in force, as
    // the check after the catch confirms.
    bar->SetMax(-1);
    ADD_FAILURE() << "no exception";
  } catch (const EInvalidOperation& e) {
    EXPECT_EQ(e.Message(), "Scrollbar property out of range");
  }
  EXPECT_EQ(bar->Max(), 1000);
}

TEST_F(GenericEditor, LabelsSizeThemselvesToTheirText) {
  auto* label = new TLabel(Parent);
  label->SetParent(Parent);
  label->SetLeft(2);
  label->SetCaption("Low:");
  // Expected sizes are measured on the label's own canvas, so the test does not depend on which
  // font the machine supplies.
  EXPECT_EQ(label->Width(), label->Canvas().TextWidth("Low:"));
  EXPECT_EQ(label->Height(), label->Canvas().TextHeight("0"));
  label->SetHeight(16);  // set after the caption: it stays
  EXPECT_EQ(label->Height(), 16);
  label->SetCaption("");  // an empty label keeps the size of a space
  EXPECT_EQ(label->Width(), label->Canvas().TextWidth(" "));
  label->SetCaption("Frequency:_");
  const int wide = label->Width();
  label->SetAlignment(taRightJustify);
  label->SetCaption("Hz");  // right-justified: the right edge stays
  // Left was 2, so the right edge stood at 2 + wide. When the text shrinks to "Hz", the label has
  // to move Left to the right by the width it loses.
  EXPECT_EQ(label->Left() + label->Width(), 2 + wide);
  // Measuring on the drawing surface of a label that is never shown.
  auto* measure = new TLabel(nullptr);
  measure->SetParent(Parent);
  EXPECT_GT(measure->Canvas().TextWidth("Low:_"), measure->Canvas().TextWidth("Low:"));
  // Created without an owner, so the test frees it itself.
  Free(measure);
}

TEST(LabelsFromSettings, SizeToTheirCaption) {
  TForm form(nullptr);
  // The text gives a Width of 3 and puts the Caption before the bold font. The width check below
  // therefore holds only if the stored width gives way to one measured with the final font.
  ReadComponentText(form,
                    "object F: TForm\n"
                    "  object Caption1: TLabel\n"
                    "    Left = 10\n"
                    "    Top = 4\n"
                    "    Width = 3\n"
                    "    Height = 13\n"
                    "    Alignment = taCenter\n"
                    "    Caption = 'Frequency'\n"
                    "    Font.Height = -13\n"
                    "    Font.Style = [fsBold]\n"
                    "    Layout = tlCenter\n"
                    "    Transparent = True\n"
                    "  end\n"
                    "end\n");
  auto* label = dynamic_cast<TLabel*>(form.FindComponent("Caption1"));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->Parent(), &form);
  EXPECT_EQ(label->Width(), label->Canvas().TextWidth("Frequency"));
  EXPECT_EQ(label->Canvas().Font().Style(), TFontStyles{fsBold});
  EXPECT_TRUE(label->Transparent());
  EXPECT_EQ(label->Layout(), tlCenter);
}

TEST_F(GenericEditor, PictureOfTheEditor) {
  auto* label = new TLabel(Parent);
  label->SetParent(Parent);
  label->SetCaption("Value: 440Hz");
  // The zero size makes the label depend on sizing itself again from its caption. The pixel scan
  // below covers just the label's own area, so a label left empty would count no dark pixels and
  // fail.
  label->SetBounds(10, 64, 0, 0);
  label->SetCaption("Value: 440Hz");
  auto* bar = new TTrackBar(Parent);
  bar->SetParent(Parent);
  bar->SetBounds(5, 33, 380, 32);
  bar->SetMax(100);
  bar->SetPosition(44);
  auto* box = new TComboBox(Parent);
  box->SetParent(Parent);
  box->SetBounds(4, 5, 384, 21);
  box->Items().Add("Low");
  box->SetItemIndex(0);
  auto* scroll = new TScrollBar(Parent);
  scroll->SetParent(Parent);
  scroll->SetBounds(40, 100, 300, 16);
  scroll->SetMax(1000);
  scroll->SetPosition(250);
  const std::string path = testing::TempPicturePath("generic-editor");
  SaveWindowPicture(Form->Handle(), path);
  const testing::TPictureFile picture = testing::ReadPictureFile(path);
  // Deleted once it has been read and before the checks, so a failed check leaves no file behind.
  // Setting the environment variable keeps the picture for viewing.
  if (!std::getenv("VORNEL_PICTURE_DIR")) std::remove(path.c_str());
  EXPECT_EQ(picture.Width, 400);
  EXPECT_EQ(picture.Height, 200);
  // The label's text is drawn: dark pixels where it stands.
  int dark = 0;
  // Shifting by 8 picks the second-lowest byte of the pixel as a brightness measure: 0xC0C0C0
  // gives 192 and is skipped, while black gives 0 and is counted.
  for (int y = 64; y < 64 + label->Height(); ++y)
    for (int x = 10; x < 10 + label->Width(); ++x)
      if (((picture.At(x, y) >> 8) & 255) < 100) ++dark;
  EXPECT_GT(dark, 10);
}

// ---------------------------------------------------------------- the flat panel

// The bridge's tool window: a flat panel fills it, its window parents an editor.
const char kToolWindowResource[] = R"(object ToolWindow: TToolWindow
  Left = 342
  Top = 353
  BorderIcons = [biSystemMenu]
  BorderStyle = bsToolWindow
  Caption = 'Tool'
  ClientHeight = 208
  ClientWidth = 426
  Color = clSilver
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWhite
  Font.Height = -11
  Font.Name = 'Verdana'
  Font.Style = []
  OldCreateOrder = True
  Position = poScreenCenter
  Scaled = False
  ShowHint = True
  Icon.Data = {0000010000000000}
  PixelsPerInch = 96
  TextHeight = 13
  object PnGUI: TFlatPanel
    Left = 0
    Top = 0
    Width = 426
    Height = 208
    Align = alClient
    Transparent = True
    ParentColor = True
    ColorHighLight = 5160
    ColorShadow = 5160
    Font.Charset = DEFAULT_CHARSET
    Font.Color = 3945766
    Font.Height = -11
    Font.Name = 'Arial'
    Font.Style = []
    TabOrder = 0
  end
  object Timer: TTimer
    Enabled = False
    Interval = 300
  end
end
)";

// A form described by resource text. Creating it through TCustomForm::Create builds the objects
// named in the text and points the two members at them.
class TToolWindow : public TForm {
 public:
  explicit TToolWindow(TComponent* owner) : TForm(owner) {}
  TFlatPanel* PnGUI = nullptr;
  TTimer* Timer = nullptr;
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  // The names registered here must match the object names in the resource, or the members stay
  // null. The static local is built once, on first use, and links to the form's own class
  // information.
  static const TClassInfo& StaticClassInfo() {
    static const TClassInfo info = TClassInfo("TToolWindow", &TForm::StaticClassInfo())
                                       .Component("PnGUI", &TToolWindow::PnGUI)
                                       .Component("Timer", &TToolWindow::Timer)
                                       .SetResource(kToolWindowResource);
    return info;
  }
};

TEST(FlatPanel, ParentsAForeignEditorAndFollowsTheClientSize) {
  auto* tool = TCustomForm::Create<TToolWindow>(&Application());
  // Declared before the editor form below, so it is destroyed after it: the docked editor goes
  // first, then the window that hosts it. It also covers an early return from a failed ASSERT.
  TFreeLater later{tool};
  ASSERT_NE(tool->PnGUI, nullptr);
  EXPECT_EQ(tool->PnGUI->Color(), clSilver);  // through ParentColor
  EXPECT_EQ(tool->PnGUI->ColorHighLight(), MakeColor(40, 20, 0));  // 40 + 20 * 256
  EXPECT_EQ(tool->PnGUI->Font().Color(), MakeColor(38, 53, 60));   // 38 + 53 * 256 + 60 * 65536
  // The 16 hexadecimal digits in the resource make 8 bytes.
  EXPECT_EQ(tool->Icon().Data().size(), 8u);
  EXPECT_TRUE(tool->ShowHint());
  EXPECT_TRUE(tool->PnGUI->ShowHint());  // ParentShowHint

  // The editor docks into the panel's window (made on demand, with the form's).
  TForm editor(nullptr);
  editor.SetBorderStyle(bsNone);
  editor.SetClientWidth(300);
  editor.SetClientHeight(167);
  editor.SetParentWindow(tool->PnGUI->Handle());
  editor.SetVisible(true);
  editor.SetBounds(0, 0, editor.Width(), editor.Height());
  EXPECT_EQ(GetWindowInfo(editor.Handle()).Parent, tool->PnGUI->Handle());
  // Asking for the panel's handle creates the windows but must not show the tool window.
  EXPECT_FALSE(tool->Visible());

  tool->SetClientWidth(300);
  tool->SetClientHeight(167);
  // The panel started at 426 by 208 and has to follow the new client size while the form is still
  // hidden.
  EXPECT_EQ(tool->PnGUI->BoundsRect(), (TRect{0, 0, 300, 167}));
  tool->Show();
  const TSize screen = ScreenSize();
  // poScreenCenter takes effect for the size the form has now, not the one in the resource, and
  // uses the outer width including the frame.
  EXPECT_EQ(tool->Left(), (screen.Width - tool->Width()) / 2);

  const std::string path = testing::TempPicturePath("tool-window");
  SaveWindowPicture(tool->Handle(), path);
  const testing::TPictureFile picture = testing::ReadPictureFile(path);
  if (!std::getenv("VORNEL_PICTURE_DIR")) std::remove(path.c_str());
  EXPECT_EQ(picture.Width, tool->Width());
}

// ---------------------------------------------------------------- dialogs and the shell

TEST(Dialogs, ScriptedAnswersAndARecordOfWhatWasShown) {
  TDialogScript script;
  // The previous script is kept and put back after the last dialog, because this one is a local
  // that disappears with the test.
  TDialogScript* previous = SetDialogScript(&script);
  Application().Title = "Host";
  script.MessageAnswers = {mrNo};
  // File dialogs draw on their own list, one answer per Execute: a path accepts the dialog and
  // fills FileName, while nullopt cancels it.
  script.FileAnswers = {std::string("C:\\Banks\\one.fxb"), std::nullopt};

  ShowMessage("Please contact the maker");
  EXPECT_EQ(MessageDlg("Check: 5 - 0 - 0 - 0", mtWarning, {mbOK}), mrOk);  // no answer left for OK boxes... first button
  TComponent host(nullptr);
  auto* open = new TOpenDialog(&host);
  open->SetName("HostDialog");
  open->Title = "Load Bank";
  open->InitialDir = "C:\\Banks";
  open->Filter = "Bank (*.fxb)|*.fxb|Program (*.fxp)|*.fxp|";
  EXPECT_TRUE(open->Execute());
  EXPECT_EQ(open->FileName, "C:\\Banks\\one.fxb");
  auto* save = new TSaveDialog(&host);
  EXPECT_FALSE(save->Execute());  // cancelled
  EXPECT_FALSE(save->Execute());  // nothing left: cancelled
  EXPECT_EQ(host.FindComponent("HostDialog"), open);
  SetDialogScript(previous);

  // Two messages, one open and two save dialogs: cancelled ones are recorded as well.
  ASSERT_EQ(script.Shown.size(), 5u);
  EXPECT_EQ(script.Shown[0].Kind, TShownDialog::dkMessage);
  EXPECT_EQ(script.Shown[0].Title, "Host");
  EXPECT_EQ(script.Shown[0].Text, "Please contact the maker");
  EXPECT_EQ(script.Shown[0].Buttons, TMsgDlgButtons{mbOK});
  EXPECT_EQ(script.Shown[1].Type, mtWarning);
  // A typed message takes its caption from the type, whereas ShowMessage above used the
  // application's title.
  EXPECT_EQ(script.Shown[1].Title, "Warning");
  EXPECT_EQ(script.Shown[1].Text, "Check: 5 - 0 - 0 - 0");
  EXPECT_EQ(script.Shown[2].Kind, TShownDialog::dkOpen);
  EXPECT_EQ(script.Shown[2].Title, "Load Bank");
  EXPECT_EQ(script.Shown[2].InitialDir, "C:\\Banks");
  EXPECT_EQ(script.Shown[2].Filter, "Bank (*.fxb)|*.fxb|Program (*.fxp)|*.fxp|");
  EXPECT_EQ(script.Shown[3].Kind, TShownDialog::dkSave);
}

TEST(Dialogs, ButtonsAndAnswers) {
  TDialogScript script;
  TDialogScript* previous = SetDialogScript(&script);
  // With no answers queued, each dialog returns its first button. An empty set is shown as a
  // single OK button.
  const struct {
    TMsgDlgButtons Asked, Shown;
    int Default;
  } cases[] = {{{mbOK}, {mbOK}, mrOk},
               {{}, {mbOK}, mrOk},
               {{mbOK, mbCancel}, {mbOK, mbCancel}, mrOk},
               {{mbYes, mbNo}, {mbYes, mbNo}, mrYes},
               {{mbYes, mbNo, mbCancel}, {mbYes, mbNo, mbCancel}, mrYes}};
  for (const auto& c : cases) {
    EXPECT_EQ(MessageDlg("?", mtConfirmation, c.Asked), c.Default);
    EXPECT_EQ(script.Shown.back().Buttons, c.Shown);
  }
  // A queued answer wins over the default, which for these buttons would be mrOk.
  script.MessageAnswers = {mrCancel};
  EXPECT_EQ(MessageDlg("?", mtError, {mbOK, mbCancel}), mrCancel);
  EXPECT_EQ(script.Shown.back().Title, "Error");
  SetDialogScript(previous);
}

TEST(Shell, RequestsAreRecordedAndNothingIsLaunched) {
  std::vector<TShellRequest> record;
  std::vector<TShellRequest>* previous = SetShellRecorder(&record);
  EXPECT_TRUE(ShellExecuteCommand(Application().Handle(), "open", "https://example.invalid/"));
  // Put back before the assertions, so a failing ASSERT cannot return with the recorder still
  // pointing at the local vector.
  SetShellRecorder(previous);
  ASSERT_EQ(record.size(), 1u);
  EXPECT_EQ(record[0].Verb, "open");
  EXPECT_EQ(record[0].File, "https://example.invalid/");
  EXPECT_EQ(record[0].Parameters, "");
  EXPECT_EQ(record[0].Directory, "");
  EXPECT_EQ(record[0].ShowCommand, swShowNormal);
  EXPECT_EQ(record[0].Parent, Application().Handle());
#if !defined(_WIN32)
  EXPECT_FALSE(ShellExecuteCommand(nullptr, "open", "https://example.invalid/"));  // Linux launches nothing
#endif
}

#if defined(_WIN32)
// Real timer messages through the message loop (Windows only; elsewhere the
// clock is always virtual).
TEST(RealTimers, FireThroughTheMessageLoop) {
  // Real time is selected before the timer is created, so that its ticks arrive as window
  // messages.
  UseVirtualClock(false);
  struct TCounter {
    int Ticks = 0;
    void Tick(TObject*) { ++Ticks; }
  } counter;
  TTimer timer(nullptr);
  timer.SetInterval(10);
  timer.SetOnTimer(TNotifyEvent::Bind<&TCounter::Tick>(&counter));
  // SetEnabled is never called before this point: a new timer is enabled, and an interval with a
  // handler is enough to start it.
  ASSERT_TRUE(timer.Running());
  // Bounded: waits for messages 50 ms at a time, at most five seconds in all.
  for (int i = 0; i < 100 && counter.Ticks < 3; ++i) {
    // No handles are passed, so the wait ends on a queued message or after 50 ms. It only waits;
    // ProcessMessages is what delivers the tick.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    Application().ProcessMessages();
  }
  EXPECT_GE(counter.Ticks, 3);
  timer.SetEnabled(false);
  // The count is taken after disabling, so the pass through the loop that follows must not deliver
  // a tick left over from before.
  const int ticks = counter.Ticks;
  Application().ProcessMessages();
  EXPECT_EQ(counter.Ticks, ticks);
}
#endif

}  // namespace
}  // namespace vornel
