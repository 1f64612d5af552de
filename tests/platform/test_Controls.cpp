// The window layer: forms from settings, bounds and client areas, the parent
// and owner rules, freeing, mouse routing with capture, painting.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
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

#include "platform/Controls.h"
#include "platform/ExtCtrls.h"
#include "platform/FlatPanel.h"
#include "platform/Forms.h"
#include "platform/Settings.h"
#include "tests/platform/ControlsTestSupport.h"

namespace vornel {
namespace {

using testing::TTestForm;
using testing::TTestSpot;

// Frees what a test made, even when an assertion ends it early.
struct TFreeLater {
  TObject* Object;
  // A test that frees the object itself must not declare one of these, or the object would be
  // freed twice.
  ~TFreeLater() { Free(Object); }
};

// The frame of a window with this border style, worked out independently
// of the layer: the classic metrics on Linux, the system's own on Windows.
TRect ExpectedInsets(TFormBorderStyle style) {
#if defined(_WIN32)
  // The rectangles below hold thicknesses in the order left, top, right, bottom. The caption adds
  // to the top edge alone, and tool windows take the small one.
  const int fixed = GetSystemMetrics(SM_CXFIXEDFRAME), sizing = GetSystemMetrics(SM_CXSIZEFRAME);
  const int fixedY = GetSystemMetrics(SM_CYFIXEDFRAME), sizingY = GetSystemMetrics(SM_CYSIZEFRAME);
  const int caption = GetSystemMetrics(SM_CYCAPTION), smallCaption = GetSystemMetrics(SM_CYSMCAPTION);
  switch (style) {
    case bsNone: return {};
    case bsSingle:
    case bsDialog: return {fixed, fixedY + caption, fixed, fixedY};
    case bsSizeable: return {sizing, sizingY + caption, sizing, sizingY};
    case bsToolWindow: return {fixed, fixedY + smallCaption, fixed, fixedY};
    case bsSizeToolWin: return {sizing, sizingY + smallCaption, sizing, sizingY};
  }
  return {};
#else
  // The top edge is frame plus caption: 3 + 19 = 22 and 4 + 19 = 23 with the normal caption, 3 +
  // 16 = 19 and 4 + 16 = 20 with the small one of tool windows.
  switch (style) {
    case bsNone: return {};
    case bsSingle:
    case bsDialog: return {3, 22, 3, 3};
    case bsSizeable: return {4, 23, 4, 4};
    case bsToolWindow: return {3, 19, 3, 3};
    case bsSizeToolWin: return {4, 20, 4, 4};
  }
  return {};
#endif
}

// ---------------------------------------------------------------- forms from settings

TEST(FormsFromSettings, NestedControlsReferencesFieldsAndSubProperties) {
  // Create reads the form's text and runs OnCreate before it returns, so everything checked below
  // comes from the settings and not from calls made here.
  auto* form = TCustomForm::Create<TTestForm>(nullptr);
  TFreeLater later{form};
  // OnCreate ran inside creation (OldCreateOrder), with the fields bound.
  EXPECT_EQ(form->Log, (std::vector<std::string>{"create"}));
  EXPECT_TRUE(form->PanelBoundAtCreate);
  ASSERT_NE(form->Panel, nullptr);
  ASSERT_NE(form->Back, nullptr);
  ASSERT_NE(form->Front, nullptr);
  ASSERT_NE(form->Ticker, nullptr);
  EXPECT_EQ(form->Name(), "TestForm");
  EXPECT_EQ(form->Caption(), "Test form");

  // Every component is owned by the form; controls sit in their enclosing
  // windowed control, in the order of the text.
  EXPECT_EQ(form->ComponentCount(), 6);
  // The six are the panel, four spots and the timer. The spots belong to the form although they
  // sit in the panel: the owner is the root of the text, the parent is the enclosing control.
  for (TComponent* c : {static_cast<TComponent*>(form->Panel), static_cast<TComponent*>(form->Back),
                        static_cast<TComponent*>(form->Ticker)})
    EXPECT_EQ(c->Owner(), form);
  EXPECT_EQ(form->Panel->Parent(), form);
  ASSERT_EQ(form->Panel->ControlCount(), 4);
  EXPECT_EQ(form->Panel->Controls(0), form->Back);
  EXPECT_EQ(form->Panel->Controls(1), form->Front);
  EXPECT_EQ(form->Back->Parent(), form->Panel);

  // References resolved after the whole text, forward ones included.
  EXPECT_EQ(form->Back->Buddy, form->Front);
  // Back comes first in the text, so its reference to Front can be resolved only once Front
  // exists; this one points backwards.
  EXPECT_EQ(form->Front->Buddy, form->Back);

  // Dotted font properties, handed down while ParentFont holds; the colour
  // through ParentColor.
  EXPECT_EQ(form->Font().Name(), "Verdana");
  EXPECT_EQ(form->Font().Style(), TFontStyles{fsBold});
  EXPECT_EQ(form->Back->Font().Name(), "Verdana");
  EXPECT_TRUE(form->Back->ParentFont());
  EXPECT_EQ(form->Panel->Color(), clSilver);
  EXPECT_EQ(form->Back->Color(), clRed);
  // Red was set on the spot itself, which cuts its tie to the panel's silver. The font was left
  // alone and still follows the form's.
  EXPECT_FALSE(form->Back->ParentColor());

  // The client-aligned panel fills the client area, whatever the text said.
  EXPECT_EQ(form->ClientWidth(), 200);
  EXPECT_EQ(form->ClientHeight(), 120);
  EXPECT_EQ(form->Panel->BoundsRect(), (TRect{0, 0, 200, 120}));
  EXPECT_EQ(form->Left(), 100);
  EXPECT_EQ(form->Top(), 50);
  EXPECT_FALSE(form->Visible());
  EXPECT_FALSE(form->HandleAllocated());  // no window until one is needed

  EXPECT_FALSE(form->Ticker->Enabled());
  EXPECT_EQ(form->Ticker->Interval(), 50u);
  EXPECT_TRUE(form->Ticker->OnTimer().Assigned());
}

// A root whose resource text the test supplies.
class TTextForm : public TForm {
 public:
  explicit TTextForm(TComponent* owner = nullptr) : TForm(owner) {}
  TTestSpot* Spot = nullptr;
  TPanel* Box = nullptr;
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  static const TClassInfo& StaticClassInfo() {
    // Ties a name in the text to a field of a fixed type. An object called Spot must be a
    // TTestSpot, and a TPanel of that name is refused. Objects with other names, such as A in the
    // cases below, are made without a field.
    static const TClassInfo info = TClassInfo("TTextForm", &TForm::StaticClassInfo())
                                       .Component("Spot", &TTextForm::Spot)
                                       .Component("Box", &TTextForm::Box);
    return info;
  }
};

TEST(FormsFromSettings, ReferenceAndFieldErrors) {
  const struct {
    const char* Body;
    const char* Message;
  } cases[] = {
      {"  object A: TTestSpot\n    Buddy = Nobody\n  end\n", "Settings line 3: Component Nobody not found"},
      {"  object A: TTestSpot\n    Buddy = T\n  end\n  object T: TTimer\n  end\n",
       "Settings line 3: Component T is not a TTestSpot"},
      {"  object Spot: TPanel\n  end\n", "Settings line 2: Field Spot cannot hold a TPanel"},
      {"  object A: TTestSpot\n    Buddy = 'A'\n  end\n", "Settings line 3: Component name expected but A found"},
      {"  Font.Colour = clRed\n", "Settings line 2: Property Font.Colour does not exist"},
      {"  Font = 3\n", "Settings line 2: Property Font is written through its own properties"},
      {"  Color = clPink\n", "Settings line 2: Invalid property value clPink"},
  };
  for (const auto& c : cases) {
    // A new form for each case, so nothing a failed read leaves behind can reach the next.
    TTextForm form;
    // Stays as it is when nothing is raised, so the comparison fails with a readable text.
    std::string message = "no exception";
    try {
      ReadComponentText(form, std::string("object F: TTextForm\n") + c.Body + "end\n");
    } catch (const Exception& e) {
      message = e.Message();
    }
    EXPECT_EQ(message, c.Message) << c.Body;
  }
}

TEST(FormsFromSettings, NilReferenceSelfReferenceAndColourNumbers) {
  TTextForm form;
  ReadComponentText(form,
                    "object F: TTextForm\n"
                    "  Color = 5656882\n"  // RGB (50, 81, 86): 50 + 81 * 256 + 86 * 65536
                    "  object Box: TPanel\n"
                    "    object Spot: TTestSpot\n"
                    "      Buddy = nil\n"
                    "      Font.Color = 5656882\n"
                    "      Font.Style = [fsBold, fsItalic]\n"
                    "      Font.Name = 'Comic Sans MS'\n"
                    "      Font.Height = -13\n"
                    "    end\n"
                    "  end\n"
                    "end\n");
  EXPECT_EQ(form.Color(), MakeColor(50, 81, 86));
  // Fields are bound by name at any depth: Spot lies inside Box and still lands in the form's own
  // field.
  ASSERT_NE(form.Spot, nullptr);
  ASSERT_NE(form.Box, nullptr);
  EXPECT_EQ(form.Spot->Parent(), form.Box);
  EXPECT_EQ(form.Spot->Buddy, nullptr);
  EXPECT_EQ(form.Spot->Font().Color(), MakeColor(50, 81, 86));
  EXPECT_EQ(form.Spot->Font().Style(), (TFontStyles{fsBold, fsItalic}));
  EXPECT_EQ(form.Spot->Font().Height(), -13);
  EXPECT_FALSE(form.Spot->ParentFont());  // its own font now
  // The box set no font and keeps the default; what the spot changed stays with the spot.
  EXPECT_EQ(form.Box->Font().Name(), "MS Sans Serif");
}

TEST(FormsFromSettings, PlainFormNeedsNoResourceButADerivedOneDoes) {
  TComponent owner(nullptr);
  // Owned by the local component, which frees it at the end of the test.
  TForm* plain = TCustomForm::Create<TForm>(&owner);
  EXPECT_EQ(plain->Owner(), &owner);
  // TTextForm adds a class of its own to TForm but has no form text stored under it, so Create has
  // nothing to read.
  EXPECT_THROW(TCustomForm::Create<TTextForm>(nullptr), EResNotFound);
}

// ---------------------------------------------------------------- bounds and client areas

TEST(FormBounds, ClientSizeFollowsTheBorderStyle) {
  for (TFormBorderStyle style : {bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin}) {
    SCOPED_TRACE(std::string(EnumName(style)));
    const TRect in = ExpectedInsets(style);
    TForm form(nullptr);
    form.SetBorderIcons({biSystemMenu});
    form.SetBorderStyle(style);
    form.SetClientWidth(300);
    form.SetClientHeight(167);
    // The outer size is the client size plus the frame, known before there is a window. For
    // bsSizeable on Linux that is 300 + 4 + 4 = 308 by 167 + 23 + 4 = 194.
    EXPECT_EQ(form.Width(), 300 + in.Left + in.Right);
    EXPECT_EQ(form.Height(), 167 + in.Top + in.Bottom);
    // The window, once made, has the same client area.
    form.HandleNeeded();
    EXPECT_EQ(GetWindowInfo(form.Handle()).Client, (TSize{300, 167}));
    EXPECT_EQ(form.ClientWidth(), 300);
    EXPECT_EQ(form.ClientHeight(), 167);
    // Changing the border keeps the outer size and gives the client the rest.
    form.SetBorderStyle(bsNone);
    // The frame's share goes to the client area: in the bsSizeable example it grows from 300 x 167
    // to 308 x 194.
    EXPECT_EQ(form.ClientWidth(), 300 + in.Left + in.Right);
    EXPECT_EQ(form.ClientHeight(), 167 + in.Top + in.Bottom);
  }
}

TEST(FormBounds, ScreenCentreOnFirstShowOnly) {
  TForm form(nullptr);
  form.SetBorderStyle(bsNone);
  // A place that Show has to replace with the centre. Without a border the outer size is exactly
  // 200 x 100, which the formula below uses.
  form.SetBounds(342, 353, 200, 100);
  form.SetPosition(poScreenCenter);
  form.Show();
  const TSize screen = ScreenSize();
  EXPECT_EQ(form.Left(), (screen.Width - 200) / 2);
  EXPECT_EQ(form.Top(), (screen.Height - 100) / 2);
  // The window is asked as well as the control, since the two positions could drift apart.
  EXPECT_EQ(GetWindowInfo(form.Handle()).Bounds.Left, (screen.Width - 200) / 2);
  EXPECT_TRUE(GetWindowInfo(form.Handle()).Visible);
  form.SetLeft(100);  // moved after showing: stays there
  form.Hide();
  form.Show();
  EXPECT_EQ(form.Left(), 100);
}

TEST(FormBounds, AnchorsAndAlignmentFollowTheParent) {
  TForm form(nullptr);
  form.SetBorderStyle(bsNone);
  form.SetBounds(0, 0, 200, 100);
  auto* stretch = new TPanel(&form);
  stretch->SetParent(&form);
  stretch->SetAnchors({akLeft, akTop, akRight});
  stretch->SetBounds(5, 33, 200 - 20, 32);
  auto* right = new TPanel(&form);
  right->SetParent(&form);
  right->SetAnchors({akTop, akRight});
  right->SetBounds(150, 0, 40, 10);
  auto* top = new TPanel(&form);
  top->SetParent(&form);
  top->SetAlign(alTop);
  top->SetHeight(20);
  // The parent grows by 100 across and 50 down. The stretched panel keeps its gaps of 5 and 15, so
  // its width goes from 180 to 280. The right-anchored one keeps its width and its gap of 10,
  // moving from 150 to 250. Neither is anchored to the bottom, so the height changes nothing for
  // them.
  form.SetClientWidth(300);
  form.SetClientHeight(150);
  EXPECT_EQ(stretch->BoundsRect(), (TRect{5, 33, 5 + 280, 65}));
  EXPECT_EQ(right->BoundsRect(), (TRect{250, 0, 290, 10}));
  EXPECT_EQ(top->BoundsRect(), (TRect{0, 0, 300, 20}));
  top->SetWidth(10);  // an aligned control snaps back
  EXPECT_EQ(top->Width(), 300);
}

// ---------------------------------------------------------------- parents, owners, freeing

TEST(ControlTree, ParentAndOwnerAreSeparateTies) {
  TForm form(nullptr);
  TPanel* a = new TPanel(&form);
  // Nothing owns b, so it depends on its parent to be freed along with the form.
  TPanel* b = new TPanel(nullptr);  // no owner, parented into the form
  a->SetParent(&form);
  b->SetParent(a);
  EXPECT_EQ(b->Owner(), nullptr);
  EXPECT_EQ(b->Parent(), a);
  // Here b already sits inside a, so accepting this would close a loop.
  EXPECT_THROW(a->SetParent(b), EInvalidOperation);  // no cycles
  EXPECT_THROW(a->SetParent(a), EInvalidOperation);
  b->SetParent(&form);  // moves, to the top of the z-order
  EXPECT_EQ(a->ControlCount(), 0);
  ASSERT_EQ(form.ControlCount(), 2);
  EXPECT_EQ(form.Controls(1), b);
  // Index 0 is the bottom of the z-order, so b takes that place and a moves up to 1.
  b->SendToBack();
  EXPECT_EQ(form.Controls(0), b);
  EXPECT_THROW(form.Controls(2), EListError);
}

TEST(ControlTree, FreeingOwnersParentsAndChildren) {
  // The counter is shared by the whole test program, so the checks are made against its value at
  // the start and not against zero.
  const int before = TTestSpot::Live;
  {
    auto* form = TCustomForm::Create<TTestForm>(nullptr);
    EXPECT_EQ(TTestSpot::Live, before + 4);
    // A child freed before its parent leaves it (and its owner).
    Free(form->Hidden);
    EXPECT_EQ(form->Panel->ControlCount(), 3);
    EXPECT_EQ(form->FindComponent("Hidden"), nullptr);
    // A parent takes its children with it, whoever owns them.
    auto* loose = new TTestSpot(nullptr);
    loose->SetParent(form->Panel);
    // Three spots were left after Hidden was freed, and the loose one makes four again.
    EXPECT_EQ(TTestSpot::Live, before + 4);
    form->Panel->HandleNeeded();
    // Copied out now, because after the free below the panel can no longer be asked for it.
    const TWindowHandle panelWindow = form->Panel->Handle();
    Free(form->Panel);
    // All four spots went with the panel: the three owned by the form and the one without an
    // owner.
    EXPECT_EQ(TTestSpot::Live, before);
    EXPECT_EQ(form->ControlCount(), 0);
    EXPECT_EQ(form->FindComponent("Back"), nullptr);
    EXPECT_FALSE(GetWindowInfo(panelWindow).Exists);
    // The form's window was made for the panel's to live in, and it outlasts the panel.
    EXPECT_TRUE(form->HandleAllocated());
    Free(form);  // the owner frees the rest (the timer)
  }
  EXPECT_EQ(TTestSpot::Live, before);
}

TEST(ControlTree, WindowsFollowTheControls) {
  auto* form = TCustomForm::Create<TTestForm>(nullptr);
  TFreeLater later{form};
  const TWindowHandle panel = form->Panel->Handle();  // makes the form's window too
  ASSERT_TRUE(form->HandleAllocated());
  const TWindowInfo info = GetWindowInfo(panel);
  EXPECT_TRUE(info.Child);
  EXPECT_EQ(info.Parent, form->Handle());
  EXPECT_EQ(info.Bounds, (TRect{0, 0, 200, 120}));
  // Only the panel shows up: the spots are graphic controls without windows, painted and given
  // their input by the panel.
  EXPECT_EQ(ChildWindows(form->Handle()), std::vector<TWindowHandle>{panel});
  EXPECT_EQ(FindControl(panel), form->Panel);
  // Making a window because a handle was asked for does not show it.
  EXPECT_FALSE(GetWindowInfo(form->Handle()).Visible);
  EXPECT_EQ(GetWindowInfo(form->Handle()).Text, "Test form");

  // Out of its parent a windowed control has no window.
  form->Panel->SetParent(nullptr);
  // The old handle is dead for good. When the parent comes back a new window is made, so a handle
  // kept from before must not be used.
  EXPECT_FALSE(form->Panel->HandleAllocated());
  EXPECT_FALSE(GetWindowInfo(panel).Exists);
  EXPECT_THROW(form->Panel->HandleNeeded(), EInvalidOperation);  // no parent window
  form->Panel->SetParent(form);
  EXPECT_TRUE(form->Panel->HandleAllocated());  // made again with its parent's window there
}

// A form that names its owner window, as the bridge's tool window does.
class TOwnedForm : public TForm {
 public:
  // Storing the handle after the base constructor is early enough, as a form has no window until
  // one is needed.
  TOwnedForm(TComponent* owner, TWindowHandle ownerWindow) : TForm(owner), FOwnerWindow(ownerWindow) {}

 protected:
  // The inherited call fills in the defaults first, so that it cannot overwrite the window named
  // here. Without a child style that window becomes the owner and not the parent, which is what
  // the test below checks.
  void CreateParams(TCreateParams& params) override {
    TForm::CreateParams(params);
    params.WndParent = FOwnerWindow;
  }

 private:
  TWindowHandle FOwnerWindow;
};

TEST(ControlTree, OwnerWindowsAndDockingIntoAForeignWindow) {
  const TWindowHandle player = CreatePlainWindow("Player", 400, 300);
  {
    // Both forms live in this block, so they are gone before the player's window is destroyed.
    TOwnedForm tool(nullptr, player);
    tool.SetBorderStyle(bsToolWindow);
    tool.Show();
    const TWindowInfo info = GetWindowInfo(tool.Handle());
    EXPECT_FALSE(info.Child);
    EXPECT_EQ(info.Owner, player);

    // The module framework's docking sequence.
    TForm editor(nullptr);
    editor.SetBorderStyle(bsNone);
    editor.SetClientWidth(300);
    editor.SetClientHeight(167);
    const TWindowHandle host = tool.Handle();
    editor.SetParentWindow(host);
    editor.SetVisible(true);
    editor.SetBorderStyle(bsNone);
    // Without a border the outer size equals the client size, so the docked bounds come out as 300
    // x 167 with no frame added.
    editor.SetBounds(0, 0, editor.Width(), editor.Height());
    const TWindowInfo docked = GetWindowInfo(editor.Handle());
    EXPECT_TRUE(docked.Child);
    EXPECT_EQ(docked.Parent, host);
    EXPECT_EQ(docked.Bounds, (TRect{0, 0, 300, 167}));
    EXPECT_TRUE(docked.Visible);
    EXPECT_EQ(editor.ParentWindow(), host);

    // A form docked first, then given back to the desktop.
    editor.SetParentWindow(nullptr);
    // Handle() gives a window again after the parent is taken away, this time a top-level one.
    EXPECT_FALSE(GetWindowInfo(editor.Handle()).Child);
  }
  DestroyPlainWindow(player);
  EXPECT_FALSE(GetWindowInfo(player).Exists);
}

// The system destroys child windows together with their parent. The control has to notice and drop
// its handle, or its destructor would go on to use a dead one.
TEST(ControlTree, AWindowDestroyedWithItsParentLeavesTheControlWithout) {
  const TWindowHandle host = CreatePlainWindow("Host", 320, 200);
  TForm editor(nullptr);
  editor.SetBorderStyle(bsNone);
  editor.SetParentWindow(host);
  editor.Show();
  ASSERT_TRUE(editor.HandleAllocated());
  DestroyPlainWindow(host);
  EXPECT_FALSE(editor.HandleAllocated());
}

// ---------------------------------------------------------------- mouse routing

struct TMouseStep {
  // For a move the button is mere filler: the expected move lines show none.
  TMouseAction Action;
  TMouseButton Button;
  // What is held besides the button that acts. A left press sent with {} arrives as [ssLeft], and
  // its release as [].
  TShiftState Shift;
  // Measured from the panel's top left corner, and free to lie outside it, as a captured mouse
  // may.
  int X, Y;
};

struct TRoutingCase {
  // Becomes part of the test's name, so it must be unique and may hold only letters, digits and
  // underscores.
  const char* Name;
  std::vector<TMouseStep> Steps;
  std::vector<std::string> Expected;
};

class MouseRouting : public ::testing::TestWithParam<TRoutingCase> {};

// A press captures the topmost visible, enabled control until that button is released. The click
// comes before the up event, for the left button only, and needs the release inside the captured
// control. Whether another control covers that point does not matter: Back pressed at 15,15 and
// released at 45,25 still clicks, although Front lies on top there. Releasing a second button in
// between does not end the capture.
TEST_P(MouseRouting, TopmostControlCapturedFromDownToUp) {
  const TRoutingCase& c = GetParam();
  auto* form = TCustomForm::Create<TTestForm>(nullptr);
  TFreeLater later{form};
  form->Show();
  // Drops the "create" entry written while the form was made.
  form->Log.clear();
  // Panel-level input goes to the panel's own events.
  form->Panel->OnMouseDown = TMouseEvent::Bind<&TTestForm::SpotMouseDown>(form);
  form->Panel->OnMouseUp = TMouseEvent::Bind<&TTestForm::SpotMouseUp>(form);
  // The spots have no windows, so the panel's window gets the messages and passes them on in the
  // spot's own coordinates. Front starts at 40,20, so 45,25 becomes 5,5, and a captured move to
  // -5,-8 becomes -45,-28.
  for (const TMouseStep& s : c.Steps) SendMouseMessage(form->Panel->Handle(), s.Action, s.Button, s.Shift, s.X, s.Y);
  EXPECT_EQ(form->Log, c.Expected);
}

// Back: 10,10 60x40; Front (above it): 40,20 60x40; Hidden: 120,10; Disabled: 160,10.
INSTANTIATE_TEST_SUITE_P(
    Cases, MouseRouting,
    ::testing::Values(
        TRoutingCase{"topmost_wins_where_they_overlap",
                     {{maDown, mbLeft, {}, 45, 25}, {maUp, mbLeft, {}, 45, 25}},
                     {"Front down L [ssLeft] 5,5", "Front click", "Front up L [] 5,5"}},
        TRoutingCase{"lower_control_outside_the_overlap",
                     {{maDown, mbLeft, {}, 15, 15}, {maUp, mbLeft, {}, 15, 15}},
                     {"Back down L [ssLeft] 5,5", "Back click", "Back up L [] 5,5"}},
        TRoutingCase{"hidden_control_is_skipped",
                     {{maDown, mbLeft, {}, 125, 15}, {maUp, mbLeft, {}, 125, 15}},
                     {"Panel down L [ssLeft] 125,15", "Panel up L [] 125,15"}},
        TRoutingCase{"disabled_control_is_skipped",
                     {{maDown, mbLeft, {}, 165, 15}, {maUp, mbLeft, {}, 165, 15}},
                     {"Panel down L [ssLeft] 165,15", "Panel up L [] 165,15"}},
        TRoutingCase{"capture_from_down_to_up_even_outside",
                     {{maDown, mbLeft, {}, 45, 25},
                      {maMove, mbLeft, {ssLeft}, 150, 100},
                      {maMove, mbLeft, {ssLeft}, -5, -8},
                      {maUp, mbLeft, {}, 150, 100},
                      {maMove, mbLeft, {}, 15, 15}},
                     {"Front down L [ssLeft] 5,5", "Front move [ssLeft] 110,80", "Front move [ssLeft] -45,-28",
                      "Front up L [] 110,80", "Back move [] 5,5"}},
        TRoutingCase{"moves_without_a_button_go_to_the_control_under_the_mouse",
                     {{maMove, mbLeft, {}, 15, 15}, {maMove, mbLeft, {}, 45, 25}},
                     {"Back move [] 5,5", "Front move [] 5,5"}},
        TRoutingCase{"right_button_no_click",
                     {{maDown, mbRight, {}, 15, 15}, {maUp, mbRight, {}, 15, 15}},
                     {"Back down R [ssRight] 5,5", "Back up R [] 5,5"}},
        TRoutingCase{"shift_states_pass_through",
                     {{maDown, mbLeft, {ssShift, ssCtrl}, 15, 15},
                      {maMove, mbLeft, {ssShift, ssLeft}, 16, 15},
                      {maUp, mbLeft, {ssCtrl}, 16, 15}},
                     {"Back down L [ssShift,ssCtrl,ssLeft] 5,5", "Back move [ssShift,ssLeft] 6,5", "Back click",
                      "Back up L [ssCtrl] 6,5"}},
        TRoutingCase{"release_outside_gives_no_click",
                     {{maDown, mbLeft, {}, 15, 15}, {maUp, mbLeft, {}, 5, 5}},
                     {"Back down L [ssLeft] 5,5", "Back up L [] -5,-5"}},
        TRoutingCase{"second_button_goes_to_the_captured_control",
                     {{maDown, mbLeft, {}, 15, 15},
                      {maDown, mbRight, {ssLeft}, 45, 25},
                      {maUp, mbRight, {ssLeft}, 45, 25},
                      {maUp, mbLeft, {}, 45, 25}},
                     {"Back down L [ssLeft] 5,5", "Back down R [ssLeft,ssRight] 35,15", "Back up R [ssLeft] 35,15",
                      "Back click", "Back up L [] 35,15"}}),
    [](const auto& info) { return std::string(info.param.Name); });

// A handler that frees the form it belongs to must not take the routing down.
class TSelfFreeingForm : public TForm {
 public:
  TSelfFreeingForm() : TForm(nullptr) {}
  // When this returns, the form, the spot and the event that made the call are gone, so the
  // routing code must not touch any of them afterwards.
  void SpotDown(TObject*, TMouseButton, TShiftState, int, int) { Free(this); }
};

TEST(MouseRoutingEdges, HandlerFreesItsForm) {
  // Made on the heap and without a TFreeLater, since the handler is what frees it.
  auto* form = new TSelfFreeingForm();
  form->SetBorderStyle(bsNone);
  form->SetBounds(0, 0, 100, 100);
  auto* spot = new TTestSpot(form);
  spot->SetParent(form);
  spot->SetBounds(0, 0, 50, 50);
  spot->OnMouseDown = TMouseEvent::Bind<&TSelfFreeingForm::SpotDown>(form);
  form->Show();
  // Read before the message, as there is no form left to ask afterwards.
  const TWindowHandle window = form->Handle();
  SendMouseMessage(window, maDown, mbLeft, {}, 10, 10);
  EXPECT_FALSE(GetWindowInfo(window).Exists);
}

TEST(MouseRoutingEdges, DisabledWindowTakesNothing) {
  auto* form = TCustomForm::Create<TTestForm>(nullptr);
  TFreeLater later{form};
  form->Show();
  form->Log.clear();
  // A disabled window swallows the input whole: neither its spots nor the form see it. A disabled
  // spot differs, since its input falls through to the panel, as the routing cases show.
  form->Panel->SetEnabled(false);
  SendMouseMessage(form->Panel->Handle(), maDown, mbLeft, {}, 15, 15);
  EXPECT_TRUE(form->Log.empty());
}

// Key messages reach the window's key events, with the keys held.
struct TKeyLog {
  std::vector<std::string> Entries;
  // The key comes by reference, so a handler could change it; this one just logs it, in decimal:
  // 0x41 becomes 65.
  void Down(TObject*, std::uint16_t& key, TShiftState shift) {
    Entries.push_back("down " + std::to_string(key) + " " + testing::ShiftText(shift));
  }
  void Up(TObject*, std::uint16_t& key, TShiftState shift) {
    Entries.push_back("up " + std::to_string(key) + " " + testing::ShiftText(shift));
  }
  void Press(TObject*, char& key) { Entries.push_back(std::string("press ") + key); }
};

TEST(KeyMessages, ReachTheKeyEvents) {
  auto* form = TCustomForm::Create<TTestForm>(nullptr);
  TFreeLater later{form};
  // Not a TObject: an event binds to a method of any class, and here the log outlives every
  // message sent.
  TKeyLog log;
  form->Panel->OnKeyDown = TKeyEvent::Bind<&TKeyLog::Down>(&log);
  form->Panel->OnKeyUp = TKeyEvent::Bind<&TKeyLog::Up>(&log);
  form->Panel->OnKeyPress = TKeyPressEvent::Bind<&TKeyLog::Press>(&log);
  const TWindowHandle panel = form->Panel->Handle();
  // Down, character and up are separate messages. The log has one entry for each one sent, so a
  // key going down does not produce a press by itself.
  SendKeyMessage(panel, kaDown, 0x41, {ssShift});
  SendKeyMessage(panel, kaChar, 'A', {ssShift});
  SendKeyMessage(panel, kaUp, 0x41, {});
  // The keys are written in a fixed order, so Ctrl and Alt come out as [ssAlt,ssCtrl] however the
  // set was built.
  SendKeyMessage(panel, kaDown, 0x25, {ssCtrl, ssAlt});
  EXPECT_EQ(log.Entries, (std::vector<std::string>{"down 65 [ssShift]", "press A", "up 65 []",
                                                   "down 37 [ssAlt,ssCtrl]"}));
}

// ---------------------------------------------------------------- painting

TEST(Painting, GraphicChildrenInZOrderOverTheBackground) {
  auto* form = TCustomForm::Create<TTestForm>(nullptr);
  TFreeLater later{form};
  form->SetBorderStyle(bsNone);
  form->Show();
  TPixelBuffer client(form->Panel->ClientWidth(), form->Panel->ClientHeight());
  // Paints into memory, so the pixels can be read without going through the screen.
  form->Panel->PaintClient(client);
  const TPixel silver = MakePixel(192, 192, 192), red = MakePixel(255, 0, 0), blue = MakePixel(0, 0, 255);
  // The points sit on the edges. Back covers x 10 to 69 and y 10 to 49, Front x 40 to 99 and y 20
  // to 59. So 69,49 is Back's last pixel but shows Front's blue, 99,59 is Front's last, and 100,60
  // is the first one outside.
  const struct {
    int X, Y;
    TPixel Expected;
  } cases[] = {{5, 5, silver},     {15, 15, red},     {45, 25, blue},  {69, 49, blue}, {99, 59, blue},
               {100, 60, silver},  {125, 15, silver},  // hidden: not painted
               {165, 15, MakePixel(255, 255, 0)}};      // disabled: painted
  for (const auto& c : cases) EXPECT_EQ(client.Pixel(c.X, c.Y), c.Expected) << c.X << "," << c.Y;
}

TEST(Painting, BlendingAndClipping) {
  TPixelBuffer buffer(10, 10, MakePixel(0, 0, 0));
  TCanvas canvas;
  canvas.Bind(&buffer, {2, 2}, {2, 2, 6, 6});  // a 4 x 4 window into the buffer
  // Reaches past the window on all sides, so the clip alone decides what is painted: pixels 2 to 5
  // each way, with 6 already outside.
  canvas.FillRect({-5, -5, 50, 50}, clWhite, 128);
  // d + (s - d) * a / 255, rounded: 0 + 255 * 128 / 255 = 128.
  EXPECT_EQ(buffer.Pixel(2, 2), MakePixel(128, 128, 128));
  EXPECT_EQ(buffer.Pixel(5, 5), MakePixel(128, 128, 128));
  EXPECT_EQ(buffer.Pixel(6, 6), MakePixel(0, 0, 0));
  EXPECT_EQ(buffer.Pixel(1, 1), MakePixel(0, 0, 0));

  // A masked picture with an alpha channel at a quarter opacity.
  TPixelBuffer picture(2, 1);
  // Fully opaque by its alpha, so only the mask can keep it off the target.
  picture.SetPixel(0, 0, MakePixel(0, 0, 0, 255));      // the transparent colour: skipped
  picture.SetPixel(1, 0, MakePixel(200, 100, 40, 128));  // half covered
  TPixelBuffer target(2, 1, MakePixel(10, 20, 30));
  TCanvas c2;
  c2.Bind(&target);
  TDrawOptions options;
  // Multiplied with the pixel's own alpha, not used in its place: 64 and 128 together give 32 of
  // 255.
  options.Opacity = 64;
  options.UseAlpha = true;
  options.Masked = true;
  c2.Draw(0, 0, picture, options);
  EXPECT_EQ(target.Pixel(0, 0), MakePixel(10, 20, 30));
  const int a = (64 * 128 + 127) / 255;  // 32
  // Rounds to the nearest value, whether the source is lighter or darker than the target.
  auto mix = [a](int d, int s) { return d + static_cast<int>(std::lround((s - d) * a / 255.0)); };
  // The three channels come to 34, 30 and 31; the first is 10 + 190 * 32 / 255, which rounds to 10
  // + 24.
  EXPECT_EQ(target.Pixel(1, 0), MakePixel(mix(10, 200), mix(20, 100), mix(30, 40)));
}

TEST(Painting, PictureOfAWindowWithTextReadsBack) {
  auto* form = TCustomForm::Create<TTestForm>(nullptr);
  TFreeLater later{form};
  form->Show();
  // A label-like spot painting black text on white.
  struct TTextSpot : TGraphicControl {
    explicit TTextSpot(TComponent* owner) : TGraphicControl(owner) {}
    void Paint() override {
      Canvas().FillRect(ClientRect(), clWhite);
      Canvas().Font().SetColor(clBlack);
      Canvas().TextOut(2, 2, "Vornel 20Hz");
    }
  };
  auto* text = new TTextSpot(form);
  text->SetParent(form->Panel);
  // Below both overlapping spots, which end at y 60, so nothing else paints here.
  text->SetBounds(10, 70, 150, 30);
  text->Font().SetName("MS Sans Serif");
  text->Font().SetHeight(-16);
  // Takes off the bold that comes down from the form. The ink limits below are meant for plain
  // strokes.
  text->Font().SetStyle({});

  const std::string path = testing::TempPicturePath("controls-window");
  SaveWindowPicture(form->Handle(), path);
  const testing::TPictureFile picture = testing::ReadPictureFile(path);
  // Setting the variable keeps the picture for a look; otherwise the test cleans up, and does so
  // before any check can end it early.
  if (!std::getenv("VORNEL_PICTURE_DIR")) std::remove(path.c_str());
  const TRect in = ExpectedInsets(bsToolWindow);
  // The picture includes the frame. With the Linux metrics it is 200 + 3 + 3 = 206 by 120 + 19 + 3
  // = 142.
  ASSERT_EQ(picture.Width, 200 + in.Left + in.Right);
  ASSERT_EQ(picture.Height, 120 + in.Top + in.Bottom);
  // Turns a point of the client area into one of the whole picture by skipping the left and top
  // frame.
  auto at = [&](int x, int y) { return picture.At(x + in.Left, y + in.Top); };
  // At() forces the top byte to FF, so the values expected here carry it whatever alpha the file
  // holds.
  EXPECT_EQ(at(5, 5), 0xFFC0C0C0u);   // the panel's colour, from the form
  EXPECT_EQ(at(15, 15), 0xFFFF0000u); // Back
  EXPECT_EQ(at(45, 25), 0xFF0000FFu); // Front over Back

  // The text: a plausible share of the cell is ink, some of it full black,
  // and nothing but grey levels (black blended over white).
  const int textWidth = text->Canvas().TextWidth("Vornel 20Hz");
  const int textHeight = text->Canvas().TextHeight("Vornel 20Hz");
  // Without a minimum size the loop could run over no cells at all and the grey check would pass
  // without testing anything.
  ASSERT_GT(textWidth, 40);
  ASSERT_GT(textHeight, 10);
  int ink = 0, full = 0, cells = 0;
  for (int y = 0; y < textHeight; ++y)
    for (int x = 0; x < textWidth; ++x) {
      // The spot's corner at 10,70 plus the 2,2 given to TextOut.
      const std::uint32_t p = at(12 + x, 72 + y);
      const int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
      EXPECT_TRUE(r == g && g == b) << x << "," << y;
      ++cells;
      if (r < 128) ++ink;
      if (r == 0) ++full;
    }
  // Between a twentieth and half of the cells must be dark: for a cell of 80 x 16, which is 1280
  // pixels, more than 64 and fewer than 640. A blank picture fails the first limit and a solid
  // block the second, while small differences between fonts pass.
  EXPECT_GT(ink, cells / 20);
  EXPECT_LT(ink, cells / 2);
  EXPECT_GT(full, 0);
  EXPECT_EQ(at(12 + textWidth + 5, 80), 0xFFFFFFFFu);  // white after the text
}

}  // namespace
}  // namespace vornel
