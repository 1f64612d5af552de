// The editor hooks: docking the form the module is handed, seeding it with
// the current values, idle redraws, closing and freeing.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "framework/DVSTModule.h"
#include "framework/DVSTParameters.h"
#include "framework/DVSTPrograms.h"
#include "platform/EditorForm.h"

namespace {

using namespace vornel;

// One log, shared by the fixture and the forms it hands out, so the relative order of module
// events and form calls can be compared. SetUp empties it before a test.
std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}
// Goes up in the TProbeForm constructor and down in its destructor. The module, not the test,
// deletes a form, so this count is how a test sees that the delete happened.
int gLiveForms = 0;

// A form without a window: records what the module does to it.
class TProbeForm : public TForm {
 public:
  TProbeForm() : TForm(nullptr) { ++gLiveForms; }
  ~TProbeForm() override { --gLiveForms; }

  bool ThrowOnParent = false;

  void SetParentWindow(void* parent) override {
    // Thrown before FParent is stored or anything is logged, so a failed docking leaves no trace
    // in the log.
    if (ThrowOnParent) throw Exception("cannot parent");
    FParent = parent;
    Log().push_back("ParentWindow");
  }
  void* ParentWindow() const override { return FParent; }
  void SetVisible(bool visible) override {
    FVisible = visible;
    Log().push_back(visible ? "Visible" : "Hidden");
  }
  bool Visible() const override { return FVisible; }
  void SetBorderStyle(TFormBorderStyle style) override {
    FBorder = style;
    Log().push_back(style == bsNone ? "BorderNone" : "Border");
  }
  TFormBorderStyle BorderStyle() const override { return FBorder; }
  void SetBounds(int left, int top, int width, int height) override {
    FLeft = left, FTop = top, FWidth = width, FHeight = height;
    // Position and size go into one entry, so an expected log pins all four numbers of a single
    // call.
    Log().push_back("SetBounds " + std::to_string(left) + " " + std::to_string(top) + " " + std::to_string(width) +
                    " " + std::to_string(height));
  }
  int Left() const override { return FLeft; }
  int Top() const override { return FTop; }
  int Width() const override { return FWidth; }
  int Height() const override { return FHeight; }
  // A single frame of 8 pixels around the client area, a caption of 31.
  int ClientWidth() const override { return FWidth - 16; }
  // Caption plus upper and lower frame: 31 + 8 = 39 with the caption standing in for the top edge,
  // so the default 206 gives 167. The width loses 2 * 8, and 316 gives 300.
  int ClientHeight() const override { return FHeight - 39; }
  void Invalidate() override { Log().push_back("Invalidate"); }

 private:
  void* FParent = nullptr;
  bool FVisible = false;
  TFormBorderStyle FBorder = bsSizeable;
  // The start position is off the origin, and the form starts hidden and sizeable, so the docking
  // test fails if the module skips one of those changes.
  int FLeft = 40, FTop = 30, FWidth = 316, FHeight = 206;
};

// Compared with what the form stored but not dereferenced in these tests; it just has to be
// non-null and recognisable.
void* const kHostWindow = reinterpret_cast<void*>(static_cast<std::uintptr_t>(0x5150));

// Drives one module per test. Handlers write to Log(), and the four switches below make them
// refuse or throw. They are read when a handler runs, so a test may set them after binding.
class Editor : public ::testing::Test {
 public:  // the handlers are bound from the test bodies
  void SetUp() override {
    Log().clear();
    m = TVSTModule::Create<TVSTModule>(nullptr);
    m->SetFlags(TEffFlags{effFlagsHasEditor});
  }
  void TearDown() override {
    // The module must go first: a form still open belongs to it, and the count checked next
    // reaches 0 only if the module deleted that form.
    Free(m);
    EXPECT_EQ(gLiveForms, 0) << "the module's destruction frees an open form";
  }

  // OnEditOpen: hands out a fresh form unless told not to.
  void MakeForm(TObject* sender, TForm*& gui) {
    // Logged before the HandOut test, so a refused request still shows that the event fired.
    Log().push_back(sender == m ? "OnEditOpen" : "OnEditOpen(other sender)");
    if (!HandOut) return;
    auto* form = new TProbeForm();
    // Copied into the form, so the exception comes later, from SetParentWindow, when the module
    // already holds a form it has to free.
    form->ThrowOnParent = ThrowOnParent;
    gui = form;
  }
  void ParameterChange(TObject* sender, std::int32_t index, float& value) {
    // The value is cut to an integer to keep the text stable: 205.0 on index 1 logs "Change 1
    // 205". A wrong sender changes the prefix and breaks the comparison.
    Log().push_back((sender == m ? "Change " : "Change(other sender) ") + std::to_string(index) + " " +
                    std::to_string(static_cast<int>(value)));
    // Placed after the log entry, so the log names the parameter that failed, and before the
    // addition, so the stored value is left alone.
    if (ThrowInSeeding) throw Exception("seeding failed");
    value += 1000.0f;  // a handler may change the stored value
  }
  void ItemChange(TObject*, std::int32_t, float&) { Log().push_back("ItemChange"); }
  void EditIdleEvent(TObject*) { Log().push_back("OnEditIdle"); }
  void EditCloseEvent(TObject*) {
    Log().push_back("OnEditClose");
    if (ThrowInClose) throw Exception("close failed");
  }

  // Not part of SetUp, because some tests need EditOpen to run with the event unassigned.
  void UseOpenEvent() { m->OnEditOpen = TGetEditorEvent::Bind<&Editor::MakeForm>(this); }

  // Two parameters whose own events must stay silent while the editor seeds.
  void AddParameters() {
    for (int i = 0; i < 2; ++i) {
      // No pointer is kept: passing the collection to the constructor is what adds the item to it.
      auto* p = new TCustomVstParameterProperty(m->ParameterProperties);
      p->OnParameterChange = TParameterChangeEvent::Bind<&Editor::ItemChange>(this);
    }
  }

  bool Logged(const std::string& entry) const {
    for (const auto& e : Log())
      if (e == entry) return true;
    return false;
  }

  TVSTModule* m = nullptr;
  bool HandOut = true, ThrowOnParent = false, ThrowInSeeding = false, ThrowInClose = false;
};

TEST_F(Editor, WithoutAFormThereIsNoEditor) {
  EXPECT_EQ(m->EditOpen(kHostWindow), 0);  // event unassigned
  EXPECT_EQ(m->EditorForm, nullptr);
  UseOpenEvent();
  HandOut = false;
  EXPECT_EQ(m->EditOpen(kHostWindow), 0);  // event leaves GUI nil
  EXPECT_EQ(m->EditorForm, nullptr);
  // One entry for two opens: the first found no event to fire, and the second fired it but had no
  // form to dock.
  EXPECT_EQ(Log(), (std::vector<std::string>{"OnEditOpen"}));
}

TEST_F(Editor, OpenDocksTheFormBorderlessAtTheTopLeft) {
  UseOpenEvent();
  ASSERT_EQ(m->EditOpen(kHostWindow), 1);
  auto* form = dynamic_cast<TProbeForm*>(m->EditorForm);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->ParentWindow(), kHostWindow);
  EXPECT_TRUE(form->Visible());
  EXPECT_EQ(form->BorderStyle(), bsNone);
  EXPECT_EQ(form->Left(), 0);
  EXPECT_EQ(form->Top(), 0);
  EXPECT_EQ(form->Width(), 316);  // size unchanged
  EXPECT_EQ(form->Height(), 206);
  // Pins the order too: the form gets its parent first and is redrawn last, after its border and
  // bounds are final.
  EXPECT_EQ(Log(), (std::vector<std::string>{"OnEditOpen", "ParentWindow", "Visible", "BorderNone",
                                             "SetBounds 0 0 316 206", "Invalidate"}));
  EXPECT_EQ(form->Owner(), nullptr);
}

// Which values a new editor is seeded with.
struct SeedCase {
  const char* name;
  int programs;  // 0: the module's own values
  bool programChunks;
  bool eventAssigned;
  // Just the parameter entries of the log, in firing order; the docking entries are filtered out
  // before the comparison.
  std::vector<std::string> expected;
};

class EditorSeeding : public Editor, public ::testing::WithParamInterface<SeedCase> {};

TEST_P(EditorSeeding, FiresTheModuleEventOncePerParameter) {
  const SeedCase& sc = GetParam();
  AddParameters();
  // Values differ per program and per parameter: program 0 holds 100 and 105, program 1 holds 200
  // and 205, program 2 holds 300 and 305. A seed from the wrong place shows in the log.
  for (int p = 0; p < sc.programs; ++p) {
    auto* program = new TCustomVstProgram(m->Programs);
    program->ParameterValues[0] = 100.0f * (p + 1);
    program->ParameterValues[1] = 100.0f * (p + 1) + 5;
  }
  if (sc.programs > 0) {
    // Not the first program, so seeding from index 0 by mistake would log 100 instead of 200.
    m->CurrentProgram = 1;
  } else {
    m->ParameterValues.SetLength(2);
    m->ParameterValues[0] = 20.0f;
    m->ParameterValues[1] = 30.0f;
  }
  if (sc.programChunks) m->SetFlags(TEffFlags{effFlagsHasEditor, effFlagsProgramChunks});
  if (sc.eventAssigned) m->OnParameterChange = TParameterChangeEvent::Bind<&Editor::ParameterChange>(this);
  UseOpenEvent();
  // Drops whatever the set-up above logged, leaving the entries that EditOpen itself causes.
  Log().clear();
  ASSERT_EQ(m->EditOpen(kHostWindow), 1);

  std::vector<std::string> changes;
  // rfind with position 0 is a starts-with test, so "Change(other sender)" entries are kept as
  // well and fail the comparison.
  for (const auto& e : Log())
    if (e.rfind("Change", 0) == 0 || e == "ItemChange") changes.push_back(e);
  EXPECT_EQ(changes, sc.expected);
  if (sc.eventAssigned && !sc.programChunks) {
    // The handler's change to the stored value stays.
    const TSingleArray& values = sc.programs ? m->Programs->GetItem(1)->ParameterValues : m->ParameterValues;
    // The handler gets the stored value by reference: 200 becomes 1200 in program 1, or 20 becomes
    // 1020 in the module's own array.
    EXPECT_EQ(values[0], (sc.programs ? 200.0f : 20.0f) + 1000.0f);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EditorSeeding,
    ::testing::Values(SeedCase{"current_program", 3, false, true, {"Change 0 200", "Change 1 205"}},
                      SeedCase{"own_values", 0, false, true, {"Change 0 20", "Change 1 30"}},
                      SeedCase{"program_chunks", 3, true, true, {}},
                      SeedCase{"no_event", 3, false, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Editor, FailedSeedingStillAnswersOpen) {
  AddParameters();
  m->ParameterValues.SetLength(2);
  m->OnParameterChange = TParameterChangeEvent::Bind<&Editor::ParameterChange>(this);
  ThrowInSeeding = true;
  UseOpenEvent();
  EXPECT_EQ(m->EditOpen(kHostWindow), 1);
  EXPECT_NE(m->EditorForm, nullptr);
  // The new array elements read as 0, hence "0 0". The exception stops the seeding loop but does
  // not undo the docking.
  EXPECT_TRUE(Logged("Change 0 0"));
  EXPECT_FALSE(Logged("Change 1 0"));  // the rest is not seeded
}

TEST_F(Editor, FailedDockingAnswersZeroAndFreesTheForm) {
  UseOpenEvent();
  ThrowOnParent = true;
  EXPECT_EQ(m->EditOpen(kHostWindow), 0);
  EXPECT_EQ(m->EditorForm, nullptr);
  // The test holds no pointer to the form, so a count of 0 means the module deleted it after
  // SetParentWindow threw.
  EXPECT_EQ(gLiveForms, 0);
}

TEST_F(Editor, OpeningAgainReplacesTheFirstForm) {
  UseOpenEvent();
  ASSERT_EQ(m->EditOpen(kHostWindow), 1);
  ASSERT_EQ(m->EditOpen(kHostWindow), 1);
  // Two forms were created, so a count of 1 means the second open freed the first.
  EXPECT_EQ(gLiveForms, 1);
}

TEST_F(Editor, IdleRedrawsOnlyWhenAnUpdateIsPending) {
  m->OnEditIdle = TNotifyEvent::Bind<&Editor::EditIdleEvent>(this);
  m->RequestEditorUpdate();
  m->EditIdle();  // no form: nothing, and the request stays
  EXPECT_TRUE(Log().empty());
  EXPECT_TRUE(m->EditorNeedsUpdate);

  UseOpenEvent();
  ASSERT_EQ(m->EditOpen(kHostWindow), 1);
  // Cleared by hand, as the request made above outlived the idle call without a form. The next
  // EditIdle must then stay silent although a form is open.
  m->EditorNeedsUpdate = false;
  Log().clear();
  m->EditIdle();
  EXPECT_TRUE(Log().empty());

  m->RequestEditorUpdate();
  m->EditIdle();
  m->EditIdle();
  // Two idle calls give one pair of entries: the first call clears the request, so the second has
  // nothing to do. The event comes before the redraw.
  EXPECT_EQ(Log(), (std::vector<std::string>{"OnEditIdle", "Invalidate"}));
  EXPECT_FALSE(m->EditorNeedsUpdate);
}

TEST_F(Editor, CloseFiresTheEventAndFreesTheForm) {
  UseOpenEvent();
  ASSERT_EQ(m->EditOpen(kHostWindow), 1);
  m->EditClose();  // no OnEditClose: freed all the same
  EXPECT_EQ(m->EditorForm, nullptr);
  EXPECT_EQ(gLiveForms, 0);

  m->OnEditClose = TNotifyEvent::Bind<&Editor::EditCloseEvent>(this);
  ASSERT_EQ(m->EditOpen(kHostWindow), 1);
  Log().clear();
  m->EditClose();
  EXPECT_EQ(Log(), (std::vector<std::string>{"OnEditClose"}));
  EXPECT_EQ(gLiveForms, 0);

  m->EditClose();  // nothing open: only the event
  EXPECT_EQ(Log().size(), 2u);
}

TEST_F(Editor, CloseFreesTheFormWhenTheEventRaises) {
  UseOpenEvent();
  m->OnEditClose = TNotifyEvent::Bind<&Editor::EditCloseEvent>(this);
  ThrowInClose = true;
  ASSERT_EQ(m->EditOpen(kHostWindow), 1);
  // The exception reaches a direct caller of EditClose, yet the form is gone and EditorForm is
  // null afterwards.
  EXPECT_THROW(m->EditClose(), Exception);
  EXPECT_EQ(m->EditorForm, nullptr);
  EXPECT_EQ(gLiveForms, 0);
}

TEST_F(Editor, DestructionFreesAnOpenForm) {
  UseOpenEvent();
  ASSERT_EQ(m->EditOpen(kHostWindow), 1);
  EXPECT_EQ(gLiveForms, 1);
  // TearDown frees the module and checks the form went with it.
}

// Through the effect record, as a host drives it.
TEST_F(Editor, RequestsThroughTheRecord) {
  PVstEffect e = m->GetEffect();
  PERect rect = nullptr;
  EXPECT_EQ(e->dispatcher(e, effEditGetRect, 0, 0, &rect, 0.0f), 0);
  // The host receives the address of the module's own rectangle, even when the answer is 0, and
  // does not supply a buffer.
  ASSERT_EQ(rect, &m->EditorRect);
  EXPECT_EQ(rect->top, 0);
  EXPECT_EQ(rect->left, 0);
  EXPECT_EQ(rect->bottom, 0);
  EXPECT_EQ(rect->right, 0);

  UseOpenEvent();
  EXPECT_EQ(e->dispatcher(e, effEditOpen, 0, 0, kHostWindow, 0.0f), 1);
  EXPECT_EQ(e->dispatcher(e, effEditGetRect, 0, 0, &rect, 0.0f), 1);
  // The client area, not the outer size: 206 - 39 = 167 and 316 - 16 = 300.
  EXPECT_EQ(rect->bottom, 167);
  EXPECT_EQ(rect->right, 300);

  e->dispatcher(e, effEditClose, 0, 0, nullptr, 0.0f);
  EXPECT_EQ(gLiveForms, 0);
  EXPECT_EQ(e->dispatcher(e, effEditGetRect, 0, 0, &rect, 0.0f), 0);
  EXPECT_EQ(rect->bottom, 167);  // the last size stays
  EXPECT_EQ(rect->right, 300);
}

// A failing OnEditOpen reaches the host as "no editor".
TEST_F(Editor, RaisingOpenEventAnswersZeroThroughTheRecord) {
  // The exception starts in the form's SetParentWindow during the open request; the dispatcher
  // turns it into the answer 0.
  ThrowOnParent = true;
  UseOpenEvent();
  PVstEffect e = m->GetEffect();
  EXPECT_EQ(e->dispatcher(e, effEditOpen, 0, 0, kHostWindow, 0.0f), 0);
  EXPECT_EQ(m->EditorForm, nullptr);
}

}  // namespace

// The module frees its form while the derived module is still whole, so a
// form that reaches back into its effect at teardown finds it intact.
namespace {
bool gDerivedMemberGone = false;
// -1 means no witness form was destroyed yet, 0 that the member was still alive then, 1 that it
// was already gone.
int gFormSawMemberGone = -1;

struct TWitnessMember {
  // Members are destroyed after the body of the derived destructor and before the base class
  // destructor, so a form freed in ~TVSTModule would already find this flag set.
  ~TWitnessMember() { gDerivedMemberGone = true; }
};
class TWitnessForm : public TProbeForm {
 public:
  ~TWitnessForm() override { gFormSawMemberGone = gDerivedMemberGone ? 1 : 0; }
};
class TWitnessModule : public TVSTModule {
 public:
  TWitnessModule() : TVSTModule(nullptr) {}
  TWitnessMember Member;
};
}  // namespace

TEST(EditorTeardown, FormIsFreedBeforeTheDerivedModuleIsTornDown) {
  gDerivedMemberGone = false;
  gFormSawMemberGone = -1;
  auto* m = CreateObject<TWitnessModule>();
  // Assigned directly, without EditOpen: only the order of destruction matters here.
  m->EditorForm = new TWitnessForm();
  Free(m);
  // Rules out -1 as well as 1, so it also proves that the form was destroyed.
  EXPECT_EQ(gFormSawMemberGone, 0);
  EXPECT_TRUE(gDerivedMemberGone);
  EXPECT_EQ(gLiveForms, 0);
}
