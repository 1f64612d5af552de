// The editor of a plug-in object: a plug-in's own editor docked into a host
// window that is then sized from its rectangle, and the parameter editor the
// host builds for a plug-in without one, in both layouts, driven as a user
// drives it (headless controls on Linux, the system's common controls under
// Wine). Pictures of the host windows are kept in the build folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "host/DVSTHost.h"
#include "host/DVSTHost_Dialogs.h"
#include "platform/ComCtrls.h"
#include "platform/ExtCtrls.h"
#include "platform/StdCtrls.h"
#include "platform/SysUtils.h"
#include "tests/host/FixtureRecord.h"
#include "tests/host/HostTestSupport.h"
#include "tests/platform/ControlsTestSupport.h"

namespace vornel::test {
namespace {

struct TEditorEvents {
  std::vector<std::string> Fired;
  TObject* Sender = nullptr;
  TWinControl* Form = nullptr;
  void Show(TObject* sender, TWinControl* form) {
    Fired.push_back("Show");
    Sender = sender;
    Form = form;
  }
  void Close(TObject* sender) {
    Fired.push_back("Close");
    Sender = sender;
  }
};

// The names of a parent's components, in the order they were made.
std::vector<std::string> ComponentNames(const TComponent& owner) {
  std::vector<std::string> names;
  for (int i = 0; i < owner.ComponentCount(); ++i) names.push_back(owner.Components(i)->Name());
  return names;
}

template <class T>
T* Find(TWinControl* parent, const std::string& name) {
  auto* found = dynamic_cast<T*>(parent->FindComponent(name));
  EXPECT_NE(found, nullptr) << name;
  return found;
}

// The pixel of a picture file at a point of the form's client area.
TPixel ClientPixel(const testing::TPictureFile& picture, const TForm& form, int x, int y) {
  const TRect insets = form.FrameInsets();
  return picture.At(insets.Left + x, insets.Top + y);
}

class EditorTest : public ::testing::Test {
 protected:
  EditorTest() : Host(std::make_unique<TVstHost>(nullptr)), Item(Host->VstPlugIns().Add()) {
    Item->OnShowEdit = TVstShowEditEvent::Bind<&TEditorEvents::Show>(&Seen);
    Item->OnCloseEdit = TNotifyEvent::Bind<&TEditorEvents::Close>(&Seen);
    Plain.IndexedTexts[{effGetParamName, 0}] = "Gain";
    Plain.IndexedTexts[{effGetParamName, 1}] = "Tone";
    Plain.IndexedTexts[{effGetParamName, 2}] = "Mix";
    Plain.IndexedTexts[{effGetParamDisplay, 0}] = "-3.5";
    Plain.IndexedTexts[{effGetParamDisplay, 1}] = "440";
    Plain.IndexedTexts[{effGetParamLabel, 0}] = "dB";
    Plain.IndexedTexts[{effGetParamLabel, 1}] = "Hz";
  }
  ~EditorTest() override {
    Host.reset();  // the plug-in objects first: they free what is left of their editors
  }

  void Attach(PVstEffect effect) {
    Item->Effect = effect;
    Item->SetActive(true);
  }
  // The plain plug-in (no editor of its own), opened, its requests forgotten.
  void AttachPlain(TGUIStyle style) {
    Attach(Plain.Record());
    Item->SetGUIStyle(style);
    Plain.Requests.clear();
    Plain.SetParameterCalls = 0;
  }

  TEditorPlugIn Own;
  TFixtureRecord Plain;  // three parameters: 0.5, 1.0, 0.0
  THostWindow Window;
  TEditorEvents Seen;
  std::unique_ptr<TVstHost> Host;
  TVstPlugIn* Item;
};

// ---------------------------------------------------------------- the plug-in's own editor

struct TRectCase {
  const char* Name;
  TERect Rect;  // top, left, bottom, right
  int Width, Height;
};

class OwnEditor : public EditorTest, public ::testing::WithParamInterface<TRectCase> {};

TEST_P(OwnEditor, DocksIntoTheParentsWindowAndSizesTheHostWindow) {
  const TRectCase& c = GetParam();
  Own.Rect = c.Rect;
  Attach(Own.Record());
  Own.Plug.Requests.clear();
  ASSERT_FALSE(Window.Panel->HandleAllocated());

  Item->ShowEdit(Window.Panel);
  // The panel's window is made for the plug-in, which docks its form there
  // and is given an idle call.
  ASSERT_TRUE(Window.Panel->HandleAllocated());
  EXPECT_EQ(Own.Plug.Opcodes(), (std::vector<std::int32_t>{effEditOpen, effEditIdle}));
  EXPECT_EQ(Own.OpenedIn, Window.Panel->Handle());
  ASSERT_NE(Own.Form, nullptr);
  const TWindowInfo docked = GetWindowInfo(Own.Form->Handle());
  EXPECT_TRUE(docked.Child);
  EXPECT_EQ(docked.Parent, Window.Panel->Handle());
  EXPECT_TRUE(Item->EditVisible());
  EXPECT_EQ(Seen.Fired, std::vector<std::string>{"Show"});
  EXPECT_EQ(Seen.Sender, Item);
  EXPECT_EQ(Seen.Form, nullptr);  // no host-made editor was ever built
  EXPECT_EQ(Item->EditorParent(), nullptr);

  // Open already: nothing is sent, the event fires again.
  Item->ShowEdit(Window.Panel);
  EXPECT_EQ(Own.Plug.CountOf(effEditOpen), 1);
  EXPECT_EQ(Own.Plug.CountOf(effEditIdle), 1);
  EXPECT_EQ(Seen.Fired, (std::vector<std::string>{"Show", "Show"}));

  // The host window takes the editor's size, as the bridge's does.
  TERect rect;
  Item->EditGetRect(rect);
  EXPECT_EQ(rect.top, c.Rect.top);
  EXPECT_EQ(rect.left, c.Rect.left);
  EXPECT_EQ(rect.bottom, c.Rect.bottom);
  EXPECT_EQ(rect.right, c.Rect.right);
  Window.Form->SetClientWidth(rect.right - rect.left);
  Window.Form->SetClientHeight(rect.bottom - rect.top);
  Window.Form->Show();
  EXPECT_EQ(Window.Form->ClientWidth(), c.Width);
  EXPECT_EQ(Window.Form->ClientHeight(), c.Height);
  EXPECT_EQ(Window.Panel->BoundsRect(), (TRect{0, 0, c.Width, c.Height}));
  EXPECT_EQ(GetWindowInfo(Own.Form->Handle()).Bounds, (TRect{0, 0, c.Width, c.Height}));

  const std::string path = KeptPicturePath(std::string("host-own-editor-") + c.Name);
  SaveWindowPicture(Window.Form->Handle(), path);
  const testing::TPictureFile picture = testing::ReadPictureFile(path);
  EXPECT_EQ(picture.Width, Window.Form->Width());
  EXPECT_EQ(picture.Height, Window.Form->Height());
  const TPixel editor = ColorToPixel(TEditorPlugIn::kEditorColor);
  EXPECT_EQ(ClientPixel(picture, *Window.Form, c.Width / 2, c.Height / 2), editor);
  EXPECT_EQ(ClientPixel(picture, *Window.Form, 0, 0), editor);
  EXPECT_EQ(ClientPixel(picture, *Window.Form, c.Width - 1, c.Height - 1), editor);

  Item->CloseEdit();
  EXPECT_EQ(Own.Plug.Opcodes().back(), effEditClose);
  EXPECT_EQ(Own.Form, nullptr);
  EXPECT_FALSE(Item->EditVisible());
  EXPECT_EQ(Seen.Fired.back(), "Close");
}

INSTANTIATE_TEST_SUITE_P(Rectangles, OwnEditor,
                         ::testing::Values(TRectCase{"300x167", {0, 0, 167, 300}, 300, 167},
                                           TRectCase{"offset", {10, 20, 110, 220}, 200, 100}),
                         [](const ::testing::TestParamInfo<TRectCase>& info) { return std::string(info.param.Name); });

TEST_F(EditorTest, AnEditorThatDoesNotOpenIsNotIdledNorClosed) {
  Own.Plug.Answers[effEditOpen] = 0;
  Attach(Own.Record());
  Own.Plug.Requests.clear();
  Item->ShowEdit(Window.Panel);
  EXPECT_FALSE(Item->EditVisible());
  EXPECT_EQ(Own.Plug.Opcodes(), std::vector<std::int32_t>{effEditOpen});  // the idle call sends nothing
  EXPECT_EQ(Seen.Fired, std::vector<std::string>{"Show"});
  Item->CloseEdit();
  EXPECT_EQ(Own.Plug.CountOf(effEditClose), 0);
  EXPECT_EQ(Seen.Fired.back(), "Close");
}

TEST_F(EditorTest, WithoutAnEffectNothingOpensAndANilParentIsRefused) {
  Item->ShowEdit(Window.Panel);
  EXPECT_FALSE(Item->EditVisible());
  EXPECT_TRUE(Seen.Fired.empty());
  EXPECT_EQ(Window.Panel->ComponentCount(), 0);
  Attach(Plain.Record());
  EXPECT_THROW(Item->ShowEdit(nullptr), EInvalidOperation);
  EXPECT_FALSE(Item->EditVisible());
}

// ---------------------------------------------------------------- the host-made editor, one parameter at a time

TEST_F(EditorTest, OneParameterLayout) {
  AttachPlain(gsOld);
  Item->ShowEdit(Window.Panel);
  TWinControl* parent = Window.Panel;
  EXPECT_TRUE(Item->EditVisible());
  EXPECT_EQ(Item->EditorParent(), parent);
  EXPECT_EQ(Seen.Fired, std::vector<std::string>{"Show"});
  EXPECT_EQ(Seen.Form, parent);
  EXPECT_EQ(ComponentNames(*parent), (std::vector<std::string>{"LbL", "ParamBar", "ParamBox"}));

  auto* bar = Find<TTrackBar>(parent, "ParamBar");
  auto* box = Find<TComboBox>(parent, "ParamBox");
  auto* label = Find<TLabel>(parent, "LbL");
  ASSERT_TRUE(bar && box && label);
  for (TControl* c : std::vector<TControl*>{bar, box, label}) EXPECT_EQ(c->Parent(), parent);
  const int width = parent->Width();
  EXPECT_EQ(bar->BoundsRect(), (TRect{5, 33, 5 + width - 20, 65}));
  EXPECT_EQ(bar->Anchors(), (TAnchors{akLeft, akTop, akRight}));
  EXPECT_EQ(bar->Orientation(), trHorizontal);
  EXPECT_EQ(bar->Min(), 0);
  EXPECT_EQ(bar->Max(), 100);
  EXPECT_EQ(bar->Frequency(), 1);
  EXPECT_EQ(bar->TabOrder(), 3);
  EXPECT_EQ(bar->TickMarks(), tmBottomRight);
  EXPECT_EQ(bar->TickStyle(), tsNone);
  EXPECT_EQ(box->Left(), 4);
  EXPECT_EQ(box->Top(), 5);
  EXPECT_EQ(box->Width(), width - 16);
  EXPECT_EQ(box->ItemHeight(), 13);
  EXPECT_EQ(box->TabOrder(), 2);
  EXPECT_EQ(box->Anchors(), (TAnchors{akLeft, akTop, akRight}));
  ASSERT_EQ(box->Items().Count(), 3);
  EXPECT_EQ(box->Items()[0], "Gain");
  EXPECT_EQ(box->Items()[2], "Mix");
  EXPECT_EQ(box->ItemIndex(), 0);
  EXPECT_EQ(label->Left(), 10);
  EXPECT_EQ(label->Top(), 64);
  EXPECT_EQ(label->Alignment(), taCenter);

  // The first parameter's value moved the bar, and the move set it.
  EXPECT_EQ(bar->Position(), 50);
  EXPECT_EQ(Plain.SetParameterCalls, 1);
  EXPECT_EQ(Plain.Parameters[0], 0.5f);
  EXPECT_EQ(label->Caption(), "Value: -3.5dB");

  const std::string path = KeptPicturePath("host-generic-one-parameter");
  Window.Form->Show();
  SaveWindowPicture(Window.Form->Handle(), path);
  EXPECT_EQ(testing::ReadPictureFile(path).Width, Window.Form->Width());
}

TEST_F(EditorTest, OneParameterEditorFollowsTheUser) {
  Plain.Parameters = {0.5f, 1.0f, 0.996f};
  AttachPlain(gsOld);
  Item->ShowEdit(Window.Panel);
  auto* bar = Find<TTrackBar>(Window.Panel, "ParamBar");
  auto* box = Find<TComboBox>(Window.Panel, "ParamBox");
  auto* label = Find<TLabel>(Window.Panel, "LbL");
  ASSERT_TRUE(bar && box && label);
  Plain.SetParameterCalls = 0;

  UserMoveTrackBar(*bar, 37);
  EXPECT_EQ(Plain.Parameters[0], 0.37f);
  EXPECT_EQ(Plain.SetParameterCalls, 1);
  EXPECT_EQ(label->Caption(), "Value: -3.5dB");

  // Picking the second parameter moves the bar to its value (100), which sets it.
  UserSelectItem(*box, 1);
  EXPECT_EQ(bar->Position(), 100);
  EXPECT_EQ(Plain.SetParameterCalls, 2);
  EXPECT_EQ(Plain.Parameters[1], 1.0f);
  EXPECT_EQ(label->Caption(), "Value: 440Hz");
  EXPECT_EQ(Plain.Parameters[0], 0.37f);

  // The third maps to the same position: nothing is set, the label stays.
  UserSelectItem(*box, 2);
  EXPECT_EQ(bar->Position(), 100);
  EXPECT_EQ(Plain.SetParameterCalls, 2);
  EXPECT_EQ(Plain.Parameters[2], 0.996f);
  EXPECT_EQ(label->Caption(), "Value: 440Hz");

  // Typed text selects no parameter: the bar sets nothing.
  UserEditText(*box, "typed");
  EXPECT_EQ(box->ItemIndex(), -1);
  UserMoveTrackBar(*bar, 10);
  EXPECT_EQ(Plain.SetParameterCalls, 2);
  EXPECT_EQ(Plain.Parameters, (std::vector<float>{0.37f, 1.0f, 0.996f}));
}

// A value's position, rounded half to even in extended precision, at the ends
// outside 0..1. The parameter afterwards: the position's value when the bar
// moved, the value itself when it did not.
struct TPositionCase {
  const char* Name;
  float Value;
  int Box;        // 0..100
  float BoxSets;  // the first parameter after the editor was built
  int List;       // 0..1000
};

const TPositionCase kPositions[] = {
    {"exact tie down to even", 0.125f, 12, 0.12f, 125},
    {"exact tie up to even", 0.375f, 38, 0.38f, 375},
    {"thousandths tie to even", 0.0625f, 6, 0.06f, 62},
    {"just above a tie", 0.025f, 3, 0.03f, 25},  // 0.025f is 0.0250000004: 2.50000004 -> 3
    {"just below a tie", 0.015f, 1, 0.01f, 15},  // 0.015f is 0.0149999997: 1.49999997 -> 1
    {"thousandths just above a tie", 0.0065f, 1, 0.01f, 7},  // 6.50000013 -> 7
    {"above the range", 1.5f, 100, 1.0f, 1000},
    {"below the range", -0.25f, 0, -0.25f, 0},
    {"not a number", std::numeric_limits<float>::quiet_NaN(), 0, 0.0f, 0},
};

TEST_F(EditorTest, ValuesBecomePositionsRoundedHalfToEven) {
  for (const TPositionCase& c : kPositions) {
    SCOPED_TRACE(c.Name);
    Plain.Parameters = {c.Value, c.Value, c.Value};
    AttachPlain(gsOld);
    Item->ShowEdit(Window.Panel);
    auto* bar = Find<TTrackBar>(Window.Panel, "ParamBar");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->Position(), c.Box);
    if (std::isnan(c.Value)) {
      EXPECT_TRUE(std::isnan(Plain.Parameters[0]));  // the bar stayed at 0: nothing set
    } else {
      EXPECT_EQ(Plain.Parameters[0], c.BoxSets);
    }
    Item->CloseEdit();

    Plain.Parameters = {c.Value, c.Value, c.Value};
    Item->SetGUIStyle(gsList);
    Plain.SetParameterCalls = 0;
    Item->ShowEdit(Window.Panel);
    auto* scroll = Find<TScrollBar>(Window.Panel, "ParamBar1");
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->Position(), c.List);
    EXPECT_EQ(Plain.SetParameterCalls, 0);  // building the list sets nothing
    Item->CloseEdit();
    Item->SetActive(false);
    Item->Effect = nullptr;
  }
}

TEST_F(EditorTest, OneParameterEditorWithoutParameters) {
  Plain.Record()->numParams = 0;
  AttachPlain(gsOld);
  Item->ShowEdit(Window.Panel);
  EXPECT_TRUE(Item->EditVisible());
  EXPECT_EQ(ComponentNames(*Window.Panel), (std::vector<std::string>{"LbL", "ParamBar", "ParamBox"}));
  auto* box = Find<TComboBox>(Window.Panel, "ParamBox");
  auto* bar = Find<TTrackBar>(Window.Panel, "ParamBar");
  ASSERT_TRUE(box && bar);
  EXPECT_EQ(box->Items().Count(), 0);
  EXPECT_EQ(box->ItemIndex(), -1);
  UserMoveTrackBar(*bar, 60);
  EXPECT_EQ(Plain.SetParameterCalls, 0);
  EXPECT_EQ(Find<TLabel>(Window.Panel, "LbL")->Caption(), "");
}

TEST_F(EditorTest, HandlersDropOrPassOnWhatThePlugInRaises) {
  AttachPlain(gsOld);
  Item->ShowEdit(Window.Panel);
  auto* bar = Find<TTrackBar>(Window.Panel, "ParamBar");
  auto* box = Find<TComboBox>(Window.Panel, "ParamBox");
  ASSERT_TRUE(bar && box);
  // Picking a parameter whose value cannot be read leaves the bar.
  Plain.ThrowInGetParameter = true;
  UserSelectItem(*box, 1);
  EXPECT_EQ(bar->Position(), 50);
  Plain.ThrowInGetParameter = false;
  // The bar's own handler lets the failure pass on to the window system.
  Plain.ThrowInSetParameter = true;
  EXPECT_THROW(Item->ParamBarChange(bar), std::runtime_error);
  Item->CloseEdit();

  Item->SetGUIStyle(gsList);
  Item->ShowEdit(Window.Panel);
  auto* scroll = Find<TScrollBar>(Window.Panel, "ParamBar0");
  ASSERT_NE(scroll, nullptr);
  EXPECT_NO_THROW(UserScroll(*scroll, scTrack, 700));
  EXPECT_EQ(scroll->Position(), 700);
}

// ---------------------------------------------------------------- the host-made editor, all parameters

TEST_F(EditorTest, ListLayout) {
  AttachPlain(gsList);
  Item->ShowEdit(Window.Panel);
  TWinControl* parent = Window.Panel;
  EXPECT_TRUE(Item->EditVisible());
  EXPECT_EQ(Item->EditorParent(), parent);
  EXPECT_EQ(Seen.Form, parent);
  // The measuring label is gone; a scroll bar and a label per parameter.
  EXPECT_EQ(ComponentNames(*parent),
            (std::vector<std::string>{"ParamBar0", "LbL0", "ParamBar1", "LbL1", "ParamBar2", "LbL2"}));
  EXPECT_EQ(parent->ControlCount(), 6);
  EXPECT_EQ(Plain.SetParameterCalls, 0);

  // The widest "name:_" decides where the bars start, measured in the parent's font.
  TLabel measure(nullptr);
  measure.SetParent(parent);
  int widest = 0;
  for (const char* name : {"Gain:_", "Tone:_", "Mix:_"}) widest = std::max(widest, measure.Canvas().TextWidth(name));
  measure.SetParent(nullptr);
  ASSERT_GT(widest, 0);

  const char* names[] = {"Gain:", "Tone:", "Mix:"};
  const int positions[] = {500, 1000, 0};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    auto* bar = Find<TScrollBar>(parent, "ParamBar" + std::to_string(i));
    auto* label = Find<TLabel>(parent, "LbL" + std::to_string(i));
    ASSERT_TRUE(bar && label);
    EXPECT_EQ(bar->Top(), 16 * i + 2);
    EXPECT_EQ(bar->Height(), 16);
    EXPECT_EQ(bar->Left(), widest + 2);
    EXPECT_EQ(bar->Width(), parent->Width() - (widest + 2) - 4);
    EXPECT_EQ(bar->Tag, i);
    EXPECT_EQ(bar->TabOrder(), i + 3);
    EXPECT_EQ(bar->Kind(), sbHorizontal);
    EXPECT_EQ(bar->LargeChange, 10);
    EXPECT_EQ(bar->Min(), 0);
    EXPECT_EQ(bar->Max(), 1000);
    EXPECT_EQ(bar->Position(), positions[i]);
    EXPECT_EQ(bar->Anchors(), (TAnchors{akLeft, akTop, akRight}));
    EXPECT_EQ(label->Caption(), names[i]);
    EXPECT_EQ(label->Left(), 2);
    EXPECT_EQ(label->Top(), 16 * i + 2);
    EXPECT_EQ(label->Height(), 16);
    EXPECT_EQ(label->Alignment(), taCenter);
  }
  EXPECT_EQ(parent->FindComponent("ParamBar"), nullptr);

  const std::string path = KeptPicturePath("host-generic-list");
  Window.Form->Show();
  SaveWindowPicture(Window.Form->Handle(), path);
  const testing::TPictureFile picture = testing::ReadPictureFile(path);
  EXPECT_EQ(picture.Height, Window.Form->Height());
  // Each scroll bar is in the picture: its arrows, track and thumb.
  for (int i = 0; i < 3; ++i) {
    const TRect r = Find<TScrollBar>(parent, "ParamBar" + std::to_string(i))->BoundsRect();
    std::set<TPixel> colours;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x) colours.insert(ClientPixel(picture, *Window.Form, x, y));
    EXPECT_GE(colours.size(), 3u) << i;
  }
}

TEST_F(EditorTest, ListEditorFollowsTheUser) {
  AttachPlain(gsList);
  Item->ShowEdit(Window.Panel);
  struct Case {
    int Bar;
    TScrollCode Code;
    int Position;
    float Expected;
  };
  const Case cases[] = {
      {0, scTrack, 250, 0.25f}, {0, scLineDown, 0, 0.251f}, {1, scPageUp, 0, 0.99f},
      {2, scPosition, 999, 0.999f}, {2, scBottom, 0, 1.0f}, {1, scTop, 0, 0.0f},
  };
  for (const Case& c : cases) {
    auto* bar = Find<TScrollBar>(Window.Panel, "ParamBar" + std::to_string(c.Bar));
    ASSERT_NE(bar, nullptr);
    UserScroll(*bar, c.Code, c.Position);
    EXPECT_EQ(Plain.Parameters[static_cast<std::size_t>(c.Bar)], c.Expected) << c.Bar << " " << int(c.Code);
  }
}

TEST_F(EditorTest, ListEditorWithoutParametersMakesNoControls) {
  Plain.Record()->numParams = 0;
  AttachPlain(gsList);
  Item->ShowEdit(Window.Panel);
  EXPECT_TRUE(Item->EditVisible());
  EXPECT_EQ(Window.Panel->ComponentCount(), 0);
  EXPECT_EQ(Window.Panel->ControlCount(), 0);
  Item->CloseEdit();
  EXPECT_FALSE(Item->EditVisible());
}

TEST_F(EditorTest, AnEditorThatCannotBeBuiltLeavesNothingBehind) {
  AttachPlain(gsList);
  Plain.ThrowInGetParameter = true;  // the values cannot be read
  EXPECT_THROW(Item->ShowEdit(Window.Panel), std::runtime_error);
  EXPECT_FALSE(Item->EditVisible());
  EXPECT_EQ(Window.Panel->ComponentCount(), 0);
  EXPECT_EQ(Window.Panel->ControlCount(), 0);
  EXPECT_TRUE(Seen.Fired.empty());
  // Once the plug-in answers, the editor is built as usual.
  Plain.ThrowInGetParameter = false;
  Item->ShowEdit(Window.Panel);
  EXPECT_EQ(Window.Panel->ComponentCount(), 6);
}

// ---------------------------------------------------------------- closing

TEST_F(EditorTest, CloseEditFreesTheControlsByName) {
  auto* other = new TLabel(Window.Panel);  // the host's own, with a name of its own
  other->SetParent(Window.Panel);
  other->SetName("Other");

  AttachPlain(gsOld);
  Item->ShowEdit(Window.Panel);
  EXPECT_THROW(Item->SetGUIStyle(gsList), Exception);
  Item->CloseEdit();
  EXPECT_EQ(ComponentNames(*Window.Panel), std::vector<std::string>{"Other"});
  EXPECT_FALSE(Item->EditVisible());
  EXPECT_EQ(Item->EditorParent(), Window.Panel);  // kept after closing
  EXPECT_EQ(Seen.Fired, (std::vector<std::string>{"Show", "Close"}));

  // A list stops at the first name that is missing.
  Item->SetGUIStyle(gsList);
  Item->ShowEdit(Window.Panel);
  Free(Window.Panel->FindComponent("ParamBar1"));
  Item->CloseEdit();
  EXPECT_EQ(ComponentNames(*Window.Panel), (std::vector<std::string>{"Other", "ParamBar2"}));
  // Closing with nothing open still fires the event.
  Item->CloseEdit();
  EXPECT_EQ(Seen.Fired.back(), "Close");
  EXPECT_EQ(std::count(Seen.Fired.begin(), Seen.Fired.end(), "Close"), 3);
  // What the list left behind goes with the plug-in object.
  Host.reset();
  EXPECT_EQ(ComponentNames(*Window.Panel), std::vector<std::string>{"Other"});
}

TEST_F(EditorTest, ShowingAgainBuildsNoSecondEditor) {
  AttachPlain(gsList);
  Item->ShowEdit(Window.Panel);
  Item->ShowEdit(Window.Panel);
  EXPECT_EQ(Window.Panel->ComponentCount(), 6);
  EXPECT_EQ(Seen.Fired, (std::vector<std::string>{"Show", "Show"}));
  // Into another parent: the editor moves there.
  auto* second = new TPanel(Window.Form);
  second->SetParent(Window.Form);
  Item->ShowEdit(second);
  EXPECT_EQ(Window.Panel->ComponentCount(), 0);
  EXPECT_EQ(second->ComponentCount(), 6);
  EXPECT_EQ(Item->EditorParent(), second);
  Item->CloseEdit();
  EXPECT_EQ(second->ComponentCount(), 0);
}

TEST_F(EditorTest, AParentFreedFirstIsForgotten) {
  auto* parent = new TPanel(Window.Form);
  parent->SetParent(Window.Form);
  AttachPlain(gsOld);
  Item->ShowEdit(parent);
  ASSERT_EQ(Item->EditorParent(), parent);
  Free(parent);  // with the controls it owns
  EXPECT_EQ(Item->EditorParent(), nullptr);
  Item->CloseEdit();
  EXPECT_FALSE(Item->EditVisible());
  EXPECT_EQ(Seen.Fired.back(), "Close");
  // The resize request finds no editor to resize.
  EXPECT_EQ(AudioMasterCallback(Plain.Record(), audioMasterSizeWindow, 200, 100, nullptr, 0.0f), 0);
}

TEST_F(EditorTest, AnObjectFreedWithItsEditorOpenTakesTheControlsAlong) {
  AttachPlain(gsOld);
  Item->ShowEdit(Window.Panel);
  ASSERT_EQ(Window.Panel->ComponentCount(), 3);
  delete Item;  // an attached record: nothing is sent, the controls go
  Item = nullptr;
  EXPECT_EQ(Window.Panel->ComponentCount(), 0);
  EXPECT_EQ(Plain.CountOf(effClose), 0);
}

// ---------------------------------------------------------------- the plug-in asks for another size

TEST_F(EditorTest, SizeWindowResizesAHostMadeEditorUnlessTheVendorSaysOtherwise) {
  auto* parent = new TPanel(Window.Form);
  parent->SetParent(Window.Form);
  parent->SetBounds(0, 0, 100, 50);
  Plain.Answers[effGetVendorString] = 1;
  AttachPlain(gsList);
  Item->ShowEdit(parent);
  struct Case {
    const char* Vendor;
    TVstIntPtr Answer;
  };
  const Case cases[] = {{"Kestrune", 1}, {"", 1}, {"DASH Signature", 0}, {"dashboard", 0},
                        {"Wusik", 0},    {"wuSIK Sound", 0}, {"Das H", 1}};
  int width = 320;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Vendor);
    Plain.Texts[effGetVendorString] = c.Vendor;
    const TSize before{parent->ClientWidth(), parent->ClientHeight()};
    // The plug-in asks from inside one of the host's requests, as plug-ins do.
    TVstIntPtr answer = -1;
    Plain.OnRequest = [&](const TRequest& r) {
      if (r.opcode == effEditIdle)
        answer = AudioMasterCallback(Plain.Record(), audioMasterSizeWindow, width, 200, nullptr, 0.0f);
    };
    Item->EditIdle();
    Plain.OnRequest = nullptr;
    EXPECT_EQ(answer, c.Answer);
    const TSize after{parent->ClientWidth(), parent->ClientHeight()};
    EXPECT_EQ(after, (c.Answer ? TSize{width, 200} : before));
    ++width;
  }
}

// ---------------------------------------------------------------- a plug-in library without an editor

class LoadedLibrary : public EditorTest {
 protected:
  void SetUp() override {
    Item->SetDLLFileName(std::string(VORNEL_VST_DIR) + "/fixture_params" + LibraryExtension());
  }
  static std::string LibraryExtension() {
#if defined(_WIN32)
    return ".dll";
#else
    return ".so";
#endif
  }
};

TEST_F(LoadedLibrary, ListEditorSetsTheParameters) {
  Item->SetGUIStyle(gsList);
  ASSERT_NO_THROW(Item->SetActive(true));
  ASSERT_NE(Item->LibraryHandle(), nullptr);
  const PVstEffect effect = Item->Effect;
  Item->ShowEdit(Window.Panel);
  const char* names[] = {"Gain:", "Tone:", "Mix:"};
  const int positions[] = {500, 125, 1000};
  for (int i = 0; i < 3; ++i) {
    auto* bar = Find<TScrollBar>(Window.Panel, "ParamBar" + std::to_string(i));
    auto* label = Find<TLabel>(Window.Panel, "LbL" + std::to_string(i));
    ASSERT_TRUE(bar && label);
    EXPECT_EQ(label->Caption(), names[i]);
    EXPECT_EQ(bar->Position(), positions[i]);
  }
  UserScroll(*Find<TScrollBar>(Window.Panel, "ParamBar0"), scTrack, 250);
  UserScroll(*Find<TScrollBar>(Window.Panel, "ParamBar2"), scPageUp);
  EXPECT_EQ(effect->getParameter(effect, 0), 0.25f);
  EXPECT_EQ(effect->getParameter(effect, 1), 0.125f);  // untouched
  EXPECT_EQ(effect->getParameter(effect, 2), 0.99f);

  Window.Form->Show();
  const std::string path = KeptPicturePath("host-generic-list-library");
  SaveWindowPicture(Window.Form->Handle(), path);
  EXPECT_EQ(testing::ReadPictureFile(path).Width, Window.Form->Width());
  Item->Unload();  // closes the editor first
  EXPECT_EQ(Window.Panel->ComponentCount(), 0);
}

TEST_F(LoadedLibrary, OneParameterEditorSetsTheParameters) {
  ASSERT_NO_THROW(Item->SetActive(true));
  const PVstEffect effect = Item->Effect;
  Item->ShowEdit(Window.Panel);
  auto* bar = Find<TTrackBar>(Window.Panel, "ParamBar");
  auto* box = Find<TComboBox>(Window.Panel, "ParamBox");
  auto* label = Find<TLabel>(Window.Panel, "LbL");
  ASSERT_TRUE(bar && box && label);
  EXPECT_EQ(box->Text(), "Gain");
  EXPECT_EQ(bar->Position(), 50);
  EXPECT_EQ(label->Caption(), "Value: 0.50dB");
  UserSelectItem(*box, 1);  // Tone, 0.125: the bar goes to 12 and sets 0.12
  EXPECT_EQ(bar->Position(), 12);
  EXPECT_EQ(effect->getParameter(effect, 1), 0.12f);
  UserMoveTrackBar(*bar, 37);
  EXPECT_EQ(effect->getParameter(effect, 1), 0.37f);
  EXPECT_EQ(label->Caption(), "Value: 0.37Hz");
  EXPECT_EQ(effect->getParameter(effect, 0), 0.5f);

  Window.Form->Show();
  const std::string path = KeptPicturePath("host-generic-one-parameter-library");
  SaveWindowPicture(Window.Form->Handle(), path);
  EXPECT_EQ(testing::ReadPictureFile(path).Width, Window.Form->Width());
  Item->SetActive(false);  // Close closes the editor first
  EXPECT_EQ(Window.Panel->ComponentCount(), 0);
  EXPECT_FALSE(Item->EditVisible());
}

}  // namespace
}  // namespace vornel::test
