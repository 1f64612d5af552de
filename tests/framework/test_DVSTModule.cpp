// The module class end to end: creation from settings, the effect record and
// its entry points, destruction, and the simple property writers.
#include "framework/DVSTModule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/DVSTParameters.h"
#include "framework/DVSTPrograms.h"
#include "framework/DVSTShellPlugins.h"

namespace vornel {
// A const object at namespace scope is internal to its source file by default, so extern is what
// lets this name match a definition elsewhere. It also has to stay outside the anonymous namespace
// below, where it would again name a separate, internal object.
extern const char TTestModuleSettings[];
}

namespace {

using namespace vornel;

// What the handlers saw, in order, across a module's life (which outlasts
// the module itself once effClose has freed it).
std::vector<std::string>& Log() {
  // Built on the first call and then shared by every handler and test in the process, so entries
  // stay until someone clears them. Tests clear it again after creation when they care only about
  // what follows.
  static std::vector<std::string> log;
  return log;
}

// Read by TestModuleCreate while Create is still running, so a test has to set it before creating
// the module.
bool gThrowInCreate = false;

// A module whose handlers do nothing but append a line to Log(), so a test can compare the exact
// order of events. The class info below makes most of them available to the settings by name, and
// the rest are bound by hand in the tests that need them.
class TTestModule : public TVSTModule {
 public:
  explicit TTestModule(TComponent* owner) : TVSTModule(owner) {}

  void TestModuleCreate(TObject* sender) {
    // Logged before the throw, so a failing creation still leaves its entry. A wrong sender gets a
    // different text, which makes comparisons with "Create" fail.
    Log().push_back(sender == this ? "Create" : "Create(other sender)");
    if (gThrowInCreate) throw Exception("create failed");
  }
  void TestModuleDestroy(TObject*) {
    // Whether the owned parts were still there when OnDestroy ran.
    Log().push_back(Programs ? "Destroy(parts alive)" : "Destroy(parts gone)");
  }
  void TestModuleOpen(TObject*) { Log().push_back("Open"); }
  void TestModuleClose(TObject*) { Log().push_back("Close"); }
  void TestModuleParameterChange(TObject*, std::int32_t index, float&) {
    // Only the index is recorded. The value arrives by reference, so a handler could change it,
    // but this one leaves it as it was.
    Log().push_back("ModuleParameterChange " + std::to_string(index));
  }
  void TestModuleParameter0Change(TObject*, std::int32_t, float&) { Log().push_back("Parameter0Change"); }
  void TestModuleParameter1Change(TObject*, std::int32_t, float&) { Log().push_back("Parameter1Change"); }
  void TestModuleResume(TObject*) { Log().push_back("Resume"); }
  void TestModuleSampleRateChange(TObject*, float rate) {
    // The cast keeps the text short and exact: std::to_string of the float 48000 would give
    // "48000.000000", not the "48000" the tests compare with.
    Log().push_back("SampleRateChange " + std::to_string(static_cast<int>(rate)));
  }
  // The settings bind this one method to both OnProcess and OnProcessReplacing, so tests tell the
  // two apart by frame count. The buffers are never touched, which is why null pointers can be
  // passed.
  void TestModuleProcess(float**, float**, std::int32_t frames) {
    Log().push_back("Process " + std::to_string(frames));
  }
  void TestModuleProcessDouble(double**, double**, std::int32_t frames) {
    Log().push_back("ProcessDouble " + std::to_string(frames));
  }
  void TestModuleSoftBypass(TObject*, bool on) { Log().push_back(on ? "Bypass on" : "Bypass off"); }
  void TestModuleInitialize(TObject* sender) {
    Log().push_back(sender == this ? "ModuleInitialize" : "ModuleInitialize(other sender)");
  }
  void TestProgramInitialize(TObject* sender) {
    // The cast gives null when the sender is not a program, and the log then shows "?" instead of
    // the handler reading a name through a wrong pointer.
    auto* program = dynamic_cast<TCustomVstProgram*>(sender);
    Log().push_back("ProgramInitialize " + (program ? program->GetDisplayName() : std::string("?")));
  }
  // This handler and the two after it are not registered in the class info, so the settings cannot
  // name them. Tests attach them with Bind, which leaves the matching events unassigned right
  // after creation.
  void TestParameterSizeFailed(TObject*) { Log().push_back("ParameterSizeFailed"); }
  void TestBlockSizeChange(TObject*, std::int32_t size) { Log().push_back("BlockSizeChange " + std::to_string(size)); }
  void TestSuspend(TObject*) { Log().push_back("Suspend"); }

  // The virtual form answers for the object's real class, while the static one lets a derived
  // class name its parent without an instance. A subclass with its own description has to supply
  // both.
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  static const TClassInfo& StaticClassInfo() {
    using T = TTestModule;
    // Built once and returned by reference from then on. The chain records the parent, the
    // settings text and the name of each handler. Those strings are what the settings refer to, so
    // renaming a method here means keeping its string in step with the text.
    static const TClassInfo info = TClassInfo("TTestModule", &TVSTModule::StaticClassInfo())
                                       .SetResource(TTestModuleSettings)
                                       .Handler<&T::TestModuleCreate>("TestModuleCreate")
                                       .Handler<&T::TestModuleDestroy>("TestModuleDestroy")
                                       .Handler<&T::TestModuleOpen>("TestModuleOpen")
                                       .Handler<&T::TestModuleClose>("TestModuleClose")
                                       .Handler<&T::TestModuleParameterChange>("TestModuleParameterChange")
                                       .Handler<&T::TestModuleParameter0Change>("TestModuleParameter0Change")
                                       .Handler<&T::TestModuleParameter1Change>("TestModuleParameter1Change")
                                       .Handler<&T::TestModuleResume>("TestModuleResume")
                                       .Handler<&T::TestModuleSampleRateChange>("TestModuleSampleRateChange")
                                       .Handler<&T::TestModuleProcess>("TestModuleProcess")
                                       .Handler<&T::TestModuleProcessDouble>("TestModuleProcessDouble")
                                       .Handler<&T::TestModuleSoftBypass>("TestModuleSoftBypass")
                                       .Handler<&T::TestModuleInitialize>("TestModuleInitialize")
                                       .Handler<&T::TestProgramInitialize>("TestProgramInitialize");
    return info;
  }
};

// A class below TTestModule whose own resource is read after its parent's.
constexpr char kOldOrderSettings[] = R"(
object TestModule: TOldOrderModule
  OldCreateOrder = True
  EffectName = 'Derived'
end
)";

// Adds no handlers of its own, so the ones bound while the parent's settings were read stay in
// force. Its own text only switches OldCreateOrder on and replaces the effect name "Testbed" with
// "Derived".
class TOldOrderModule : public TTestModule {
 public:
  explicit TOldOrderModule(TComponent* owner) : TTestModule(owner) {}
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  static const TClassInfo& StaticClassInfo() {
    // The parent link is what brings in the programs, parameters and handlers of TTestModule.
    // Without it this short text would be the only settings applied.
    static const TClassInfo info =
        TClassInfo("TOldOrderModule", &TTestModule::StaticClassInfo()).SetResource(kOldOrderSettings);
    return info;
  }
};

// Describes itself but has no settings resource anywhere in its chain.
class TNoResourceModule : public TVSTModule {
 public:
  explicit TNoResourceModule(TComponent* owner) : TVSTModule(owner) {}
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  static const TClassInfo& StaticClassInfo() {
    // A parent but no SetResource, and the parent has no settings either. Creating TVSTModule
    // itself in that state is accepted, while a class derived from it raises EResNotFound.
    static const TClassInfo info("TNoResourceModule", &TVSTModule::StaticClassInfo());
    return info;
  }
};

// Derived without describing itself: it has no settings name of its own,
// so the failure names the class as a settings resource would.
class TUndescribedModule : public TVSTModule {
 public:
  // With no ClassInfo or StaticClassInfo declared here, a lookup finds the base's description. The
  // name in the error therefore has to come from the C++ type.
  explicit TUndescribedModule(TComponent* owner) : TVSTModule(owner) {}
};
template <int Variant>
class TUndescribedVariant : public TVSTModule {
 public:
  // Variant is used nowhere in the body. It only puts a template argument in the type's name, so
  // the test can check that "<2>" survives when the namespaces are stripped.
  explicit TUndescribedVariant(TComponent* owner) : TVSTModule(owner) {}
};

// Every operation the entry points reach raises, or counts its calls.
class TProbeModule : public TTestModule {
 public:
  explicit TProbeModule(TComponent* owner) : TTestModule(owner) {}

  // One switch for all the overrides below. It starts false because creation itself calls
  // SetParameter, so tests turn it on only after Create has returned.
  bool Throw = false;
  int GetParameterCalls = 0;
  int SetParameterCalls = 0;

  TVstIntPtr Dispatcher(std::int32_t opcode, std::int32_t, TVstIntPtr, void*, float) override {
    if (Throw) throw std::runtime_error("dispatcher");
    // Two distinct non-zero answers, so a caller can see that the result was passed on unchanged
    // and not replaced by the 0 given on failure. The base is not called, so no opcode has its
    // normal effect through this override.
    return opcode == effGetVstVersion ? 2400 : 7;
  }
  void Process(float**, float**, std::int32_t) override { if (Throw) throw Exception("process"); }
  // An int is neither an Exception nor a std::exception, so only a catch-all handler in the entry
  // point can stop it.
  void ProcessReplacing(float**, float**, std::int32_t) override { if (Throw) throw 42; }
  void ProcessDoubleReplacing(double**, double**, std::int32_t) override {
    if (Throw) throw Exception("double");
  }
  void SetParameter(std::int32_t, float) override {
    // Counted before the throw, so a failing call still shows. The value is neither stored nor
    // passed to the base.
    ++SetParameterCalls;
    if (Throw) throw Exception("set");
  }
  float GetParameter(std::int32_t) override {
    ++GetParameterCalls;
    if (Throw) throw Exception("get");
    // This equals the entry point's answer for a failed or refused call, so the value alone proves
    // nothing and tests look at GetParameterCalls.
    return 0.0f;
  }

  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  static const TClassInfo& StaticClassInfo() {
    // No settings text of its own, so the module gets what TTestModule's gives it: three programs,
    // two parameters and the same handlers.
    static const TClassInfo info("TProbeModule", &TTestModule::StaticClassInfo());
    return info;
  }
};

// The log and the throw switch are process-wide, so each test has to start from a known state. The
// switch is also reset afterwards, which keeps a test that stopped early from affecting later
// ones.
class ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log().clear();
    gThrowInCreate = false;
  }
  void TearDown() override { gThrowInCreate = false; }

  static bool Logged(const std::string& entry) {
    for (const auto& e : Log())
      if (e == entry) return true;
    return false;
  }
};

// ---------------------------------------------------------------- creation from settings

TEST_F(ModuleTest, SettingsApplyEveryListedProperty) {
  // With a null owner nothing else will delete the module, so the test ends with Free(m).
  TTestModule* m = TVSTModule::Create<TTestModule>(nullptr);
  PVstEffect e = m->GetEffect();

  EXPECT_EQ(m->GetFlags(), (TEffFlags{effFlagsHasEditor, effFlagsCanReplacing, effFlagsCanDoubleReplacing}));
  // The set is stored in the record as a bit mask: 1 + 16 + 1024 = 1041.
  EXPECT_EQ(e->flags, (1 << 0) | (1 << 4) | (1 << 10));
  EXPECT_EQ(m->Version, "1.2");
  EXPECT_EQ(m->EffectName, "Testbed");
  EXPECT_EQ(m->ProductName, "Testbed Product");
  EXPECT_EQ(m->VendorName, "Testbed Vendor");
  EXPECT_EQ(m->VendorVersion, 3);
  EXPECT_EQ(m->PlugCategory, cgEffect);
  EXPECT_EQ(m->CanDos, (TVstCanDos{TVstCanDo::plugAsChannelInsert, TVstCanDo::plugAsSend, TVstCanDo::_2in2out,
                                   TVstCanDo::bypass}));
  EXPECT_EQ(m->SampleRate, 44100.0f);
  EXPECT_EQ(m->BlockSize, 4096);
  EXPECT_EQ(m->ProcessingMode, pmBlockSave);
  EXPECT_EQ(m->BlockModeSize, 4096);
  EXPECT_EQ(m->BlockModeOverlap, 2048);
  // In block save mode the delay is at least block size minus overlap, here 4096 - 2048 = 2048.
  // The requested 3072 is larger, so the requested, effective and recorded values all agree.
  EXPECT_EQ(m->RequestedInitialDelay, 3072);
  EXPECT_EQ(m->InitialDelay(), 3072);
  EXPECT_EQ(e->initialDelay, 3072);
  EXPECT_FALSE(m->KeysRequired);
  EXPECT_EQ(m->GetUniqueID(), "Tst1");
  EXPECT_EQ(e->uniqueID, PackFourChars('T', 's', 't', '1'));
  EXPECT_EQ(m->numInputs(), 2);
  EXPECT_EQ(m->numOutputs(), 2);
  EXPECT_EQ(m->Name(), "TestModule");

  // Programs before parameters in the resource: the parameters still size
  // every program's values, and the module's own array stays unused.
  ASSERT_EQ(m->numPrograms(), 3);
  ASSERT_EQ(m->numParams(), 2);
  const char* names[] = {"First", "Second", "Third"};
  for (int i = 0; i < 3; ++i) {
    TCustomVstProgram* p = m->Programs->GetItem(i);
    EXPECT_EQ(p->GetDisplayName(), names[i]);
    EXPECT_EQ(p->VSTModule, m);
    EXPECT_EQ(p->ParameterValues.Length(), 2);
    // Every program has its own chunk stream from the start, empty but never null. The assertion
    // has to come before the size is read through the pointer.
    ASSERT_NE(p->ChunkData, nullptr);
    EXPECT_EQ(p->ChunkData->Size(), 0);
  }
  EXPECT_EQ(m->ParameterValues.Length(), 0);
  EXPECT_EQ(m->CurrentProgram, 0);  // selected by the closing steps
  EXPECT_EQ(m->GetCurrentProgramName(), "First");

  TCustomVstParameterProperty* low = m->ParameterProperties->GetItem(0);
  TCustomVstParameterProperty* high = m->ParameterProperties->GetItem(1);
  EXPECT_EQ(low->GetDisplayName(), "Low");
  EXPECT_EQ(high->GetDisplayName(), "High");
  EXPECT_EQ(low->Units(), "Hz");
  EXPECT_EQ(low->Min, 20.0f);
  EXPECT_EQ(high->Max, 20000.0f);
  EXPECT_EQ(high->Curve, ctLogarithmic);
  EXPECT_EQ(high->CurveFactor, 1100.0f);
  EXPECT_TRUE(high->CanBeAutomated);
  EXPECT_FALSE(high->ReportVST2Properties);
  EXPECT_EQ(low->VSTModule, m);

  Free(m);
}

TEST_F(ModuleTest, HandlersAreBoundByNameToTheModule) {
  TTestModule* m = TVSTModule::Create<TTestModule>(nullptr);
  // Only events with the plain sender signature fit in this array. Those with other parameters are
  // checked further down by firing them.
  const TEvent<void(TObject*)>* notify[] = {&m->OnOpen, &m->OnClose, &m->OnResume, &m->OnInitialize,
                                            &m->OnCreate, &m->OnDestroy};
  for (const auto* event : notify) {
    EXPECT_TRUE(event->Assigned());
    // Data is the object the handler is called on. It has to be the module itself, because the
    // settings give only a method name.
    EXPECT_EQ(event->Data, static_cast<void*>(m));
  }
  EXPECT_FALSE(m->OnSuspend.Assigned());  // not listed
  EXPECT_FALSE(m->OnParameterSizeFailed.Assigned());

  // Creation has already logged its own events. Without this the exact comparison below would
  // fail.
  Log().clear();
  m->OnOpen(m);
  float v = 1.0f;
  m->OnParameterChange(m, 1, v);
  // The event belongs to the parameter item, but its handler is a method of the module, so names
  // inside nested items resolve against the module too.
  m->ParameterProperties->GetItem(0)->OnParameterChange(m, 0, v);
  m->ParameterProperties->GetItem(1)->OnParameterChange(m, 1, v);
  m->OnSampleRateChange(m, 48000.0f);
  m->OnProcess(nullptr, nullptr, 16);
  m->OnProcessReplacing(nullptr, nullptr, 32);
  m->OnProcessDoubleReplacing(nullptr, nullptr, 64);
  m->OnSoftBypass(m, true);
  EXPECT_EQ(Log(), (std::vector<std::string>{"Open", "ModuleParameterChange 1", "Parameter0Change",
                                             "Parameter1Change", "SampleRateChange 48000", "Process 16",
                                             "Process 32", "ProcessDouble 64", "Bypass on"}));
  Free(m);
}

TEST_F(ModuleTest, ProgramsAndModuleInitializeBeforeOnCreate) {
  TTestModule* m = TVSTModule::Create<TTestModule>(nullptr);
  // The parameter events of SetCurrentProgram(0), if any, lie between the
  // program's and the module's OnInitialize; OnCreate comes last.
  ASSERT_GE(Log().size(), 3u);
  EXPECT_EQ(Log().front(), "ProgramInitialize First");
  // The length check above also protects this index: with fewer than two entries, size() - 2 would
  // wrap around to a huge unsigned value.
  EXPECT_EQ(Log()[Log().size() - 2], "ModuleInitialize");
  EXPECT_EQ(Log().back(), "Create");
  // The last entry alone would not reveal an earlier, second firing, so the count is checked as
  // well.
  EXPECT_EQ(std::count(Log().begin(), Log().end(), "Create"), 1);
  Free(m);
}

TEST_F(ModuleTest, ClassChainIsReadFromTheTopAndOldCreateOrderFiresOnCreateOnce) {
  TOldOrderModule* m = TVSTModule::Create<TOldOrderModule>(nullptr);
  // Parent's resource first (programs, handlers), then the class's own;
  // each reading ends with its closing steps.
  EXPECT_EQ(m->EffectName, "Derived");
  EXPECT_TRUE(m->OldCreateOrder);
  EXPECT_EQ(m->numPrograms(), 3);
  // Two settings texts mean two rounds of closing steps, hence 2 here and for the module's own
  // event. The programs are not doubled, and OnCreate waits until the last round is over.
  EXPECT_EQ(std::count(Log().begin(), Log().end(), "ProgramInitialize First"), 2);
  EXPECT_EQ(std::count(Log().begin(), Log().end(), "ModuleInitialize"), 2);
  EXPECT_EQ(std::count(Log().begin(), Log().end(), "Create"), 1);
  EXPECT_EQ(Log().back(), "Create");
  Free(m);
}

TEST_F(ModuleTest, MissingResourceRaisesAndLeavesNothingBehind) {
  TComponent owner(nullptr);
  try {
    // The owner is passed so that a half-built module would show up in its component count. An
    // exception of any type other than EResNotFound passes the catch and fails the test.
    TVSTModule::Create<TNoResourceModule>(&owner);
    FAIL() << "no exception";
  } catch (const EResNotFound& e) {
    EXPECT_STREQ(e.what(), "Resource TNoResourceModule not found");
  }
  EXPECT_EQ(owner.ComponentCount(), 0);
}

TEST_F(ModuleTest, AClassThatDoesNotDescribeItselfIsNamedWithoutNamespaces) {
  struct {
    // A lambda without captures converts to a plain function pointer, which lets calls to Create
    // with different template arguments share one table.
    TVSTModule* (*Create)();
    const char* Message;
  } const cases[] = {
      {[]() -> TVSTModule* { return TVSTModule::Create<TUndescribedModule>(nullptr); },
       "Resource TUndescribedModule not found"},
      {[]() -> TVSTModule* { return TVSTModule::Create<TUndescribedVariant<2>>(nullptr); },
       "Resource TUndescribedVariant<2> not found"},
  };
  for (const auto& c : cases) {
    try {
      c.Create();
      // ADD_FAILURE records the problem and lets the loop go on to the next case, whereas FAIL
      // would leave the test here.
      ADD_FAILURE() << "no exception for " << c.Message;
    } catch (const EResNotFound& e) {
      EXPECT_STREQ(e.what(), c.Message);
    }
  }
}

TEST_F(ModuleTest, BareModuleReadsNothing) {
  TVSTModule* m = nullptr;
  ASSERT_NO_THROW(m = TVSTModule::Create<TVSTModule>(nullptr));
  EXPECT_EQ(m->numPrograms(), 0);
  // There is no program 0 to select, so the closing steps leave the index at -1.
  EXPECT_EQ(m->CurrentProgram, -1);
  Free(m);
}

TEST_F(ModuleTest, OnCreateExceptionGoesToTheApplicationAndCreationGoesOn) {
  std::vector<std::string> reported;
  // Stands in for the application's exception handler and collects the messages. The event keeps a
  // pointer to this local object, so it must not stay installed after the test returns.
  struct TCatcher {
    std::vector<std::string>* Into;
    void Handle(TObject*, const std::exception& e) { Into->push_back(e.what()); }
  } catcher{&reported};
  const TExceptionEvent saved = Application().OnException;
  Application().OnException = TExceptionEvent::Bind<&TCatcher::Handle>(&catcher);
  gThrowInCreate = true;

  TTestModule* m = nullptr;
  EXPECT_NO_THROW(m = TVSTModule::Create<TTestModule>(nullptr));
  // Restored straight after creation and before the assertion that could leave the test, since
  // OnException is shared by the whole process and would otherwise point at a dead catcher.
  Application().OnException = saved;
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(reported, std::vector<std::string>{"create failed"});
  // All three programs are present, so the exception in OnCreate did not undo the settings already
  // read.
  EXPECT_EQ(m->numPrograms(), 3);
  Free(m);
}

// ---------------------------------------------------------------- the effect record

TEST_F(ModuleTest, EffCloseThroughTheRecordFreesTheModule) {
  TComponent owner(nullptr);
  TTestModule* m = TVSTModule::Create<TTestModule>(&owner);
  ASSERT_EQ(owner.ComponentCount(), 1);
  PVstEffect e = m->GetEffect();
  Log().clear();
  // The record is a member of the module, so both m and e are dangling once this call returns.
  // That is why there is no Free here and only the log and the owner are examined afterwards.
  EXPECT_EQ(e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f), 1);
  // OnDestroy ran while the module was whole, and the owner let go of it.
  EXPECT_EQ(Log().back(), "Destroy(parts alive)");
  EXPECT_EQ(owner.ComponentCount(), 0);
}

TEST_F(ModuleTest, OldCreateOrderReleasesThePartsBeforeOnDestroy) {
  TOldOrderModule* m = TVSTModule::Create<TOldOrderModule>(nullptr);
  Log().clear();
  Free(m);
  // The exact comparison also shows that Free on its own fires no OnClose. Without OldCreateOrder
  // the same step logs "Destroy(parts alive)".
  EXPECT_EQ(Log(), std::vector<std::string>{"Destroy(parts gone)"});
}

TEST_F(ModuleTest, OwnerFreesAModuleThatNeverGotEffClose) {
  {
    // The inner block ends the owner's life, and its destructor frees the module. The log is
    // checked outside the block, once that has happened.
    TComponent owner(nullptr);
    TVSTModule::Create<TTestModule>(&owner);
    Log().clear();
  }
  EXPECT_EQ(Log(), std::vector<std::string>{"Destroy(parts alive)"});
}

TEST_F(ModuleTest, EntryPointsForwardToTheModule) {
  TProbeModule* m = TVSTModule::Create<TProbeModule>(nullptr);
  m->SetParameterCalls = m->GetParameterCalls = 0;  // creation re-sends program 0
  PVstEffect e = m->GetEffect();
  EXPECT_EQ(e->dispatcher(e, effGetVstVersion, 0, 0, nullptr, 0.0f), 2400);
  // The probe answers 7 to anything but the version query, so getting 7 back means the result
  // passed through the entry point unchanged.
  EXPECT_EQ(e->dispatcher(e, effOpen, 0, 0, nullptr, 0.0f), 7);

  e->getParameter(e, 1);
  EXPECT_EQ(m->GetParameterCalls, 1);
  e->setParameter(e, 1, 0.5f);
  EXPECT_EQ(m->SetParameterCalls, 1);
  Free(m);
}

TEST_F(ModuleTest, EntryPointsLetNoExceptionOut) {
  TProbeModule* m = TVSTModule::Create<TProbeModule>(nullptr);
  m->Throw = true;
  PVstEffect e = m->GetEffect();
  float sample = 0.25f;
  // Both channels share one sample, and the same array serves as input and output. That is enough
  // for one frame, and the probe throws before reading any of it.
  float* channels[2] = {&sample, &sample};
  double dsample = 0.5;
  double* dchannels[2] = {&dsample, &dsample};

  // The failed call answers 0. The same opcode gives 7 when the probe does not throw, so the two
  // outcomes can be told apart.
  EXPECT_EQ(e->dispatcher(e, effOpen, 0, 0, nullptr, 0.0f), 0);
  EXPECT_EQ(e->dispatcher(e, effGetVstVersion, 0, 0, nullptr, 0.0f), 0);
  EXPECT_NO_THROW(e->process(e, channels, channels, 1));
  EXPECT_NO_THROW(e->processReplacing(e, channels, channels, 1));  // raises a non-std exception
  EXPECT_NO_THROW(e->processDoubleReplacing(e, dchannels, dchannels, 1));
  EXPECT_NO_THROW(e->setParameter(e, 0, 0.5f));
  // The probe also returns 0.0f when it succeeds, so what this line really shows is that no
  // exception came out.
  EXPECT_EQ(e->getParameter(e, 0), 0.0f);

  // A close whose handling raises still frees the module; the host learns
  // of the failure through the answer.
  Log().clear();
  EXPECT_EQ(e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f), 0);
  EXPECT_EQ(Log(), std::vector<std::string>{"Destroy(parts alive)"});
}

TEST_F(ModuleTest, ParameterEntriesOutsideTheParametersTouchNothing) {
  TProbeModule* m = TVSTModule::Create<TProbeModule>(nullptr);
  m->SetParameterCalls = m->GetParameterCalls = 0;  // creation re-sends program 0
  PVstEffect e = m->GetEffect();
  ASSERT_EQ(m->numParams(), 2);

  // Without a size-failed handler: nothing is called, nothing escapes.
  for (std::int32_t index : {-1, 2, 1000}) {
    // With two parameters the valid indices are 0 and 1. The loop takes the nearest value on each
    // side, -1 and 2, and one far outside.
    EXPECT_EQ(e->getParameter(e, index), 0.0f) << index;
    e->setParameter(e, index, 0.5f);
  }
  EXPECT_EQ(m->GetParameterCalls, 0);
  EXPECT_EQ(m->SetParameterCalls, 0);
  // The log still holds the entries from creation, so only the last one is examined.
  EXPECT_TRUE(Log().empty() || Log().back() != "ParameterSizeFailed");

  // With one: fired once per index at or above numParams, nothing stored.
  m->OnParameterSizeFailed = TNotifyEvent::Bind<&TTestModule::TestParameterSizeFailed>(m);
  Log().clear();
  e->setParameter(e, 2, 0.5f);
  e->setParameter(e, -1, 0.5f);
  // Two calls leave one entry: index 2 equals numParams and fires the event, while -1 is refused
  // silently.
  EXPECT_EQ(Log(), std::vector<std::string>{"ParameterSizeFailed"});
  EXPECT_EQ(m->SetParameterCalls, 0);
  Free(m);
}

TEST_F(ModuleTest, FreshBareModuleHasTheRecordAndDefaults) {
  TVSTModule* m = TVSTModule::Create<TVSTModule>(nullptr);
  PVstEffect e = m->GetEffect();
  // The record lives inside the module, not in separate storage, so it is valid only as long as
  // the module is. Its object field leads back to the same module.
  EXPECT_EQ(e, &m->Effect);
  EXPECT_EQ(e->magic, 0x56737450);
  EXPECT_EQ(e->object, static_cast<void*>(m));
  EXPECT_EQ(e->user, nullptr);
  EXPECT_EQ(e->dispatcher, &EffectDispatcher);
  EXPECT_EQ(e->process, &EffectProcess);
  EXPECT_EQ(e->processReplacing, &EffectProcessReplacing);
  EXPECT_EQ(e->processDoubleReplacing, &EffectProcessDoubleReplacing);
  EXPECT_EQ(e->setParameter, &EffectSetParameter);
  EXPECT_EQ(e->getParameter, &EffectGetParameter);
  EXPECT_EQ(e->version, 1);
  EXPECT_EQ(e->ioRatio, 1);
  EXPECT_EQ(e->flags, 0);
  EXPECT_EQ(e->resvd1, 0);
  EXPECT_EQ(e->resvd2, 0);
  EXPECT_EQ(e->initialDelay, 0);
  EXPECT_EQ(e->realQualities, 0);
  EXPECT_EQ(e->offQualities, 0);
  EXPECT_EQ(e->numPrograms, 0);
  EXPECT_EQ(e->numParams, 0);
  for (char c : e->future) EXPECT_EQ(c, 0);
  EXPECT_EQ(m->GetUniqueID(), "NoEf");
  EXPECT_EQ(m->numInputs(), 2);
  EXPECT_EQ(m->numOutputs(), 2);
  EXPECT_EQ(m->SampleRate, 44100.0f);
  EXPECT_EQ(m->BlockSize, 1024);
  EXPECT_EQ(m->BlockModeSize, 1024);
  EXPECT_EQ(m->BlockModeOverlap, 0);
  EXPECT_EQ(m->CurrentProgram, -1);
  EXPECT_TRUE(m->GetFlags().Empty());
  EXPECT_EQ(m->Version, "0.0");
  EXPECT_EQ(m->ProcessingMode, pmNormal);
  EXPECT_EQ(m->PlugCategory, cgUnknown);
  EXPECT_EQ(m->NumProgramCategories, 1);
  EXPECT_EQ(m->ShellPluginIndex, 0);
  EXPECT_EQ(m->EditorForm, nullptr);
  EXPECT_EQ(m->AudioMaster, nullptr);
  EXPECT_FALSE(m->SettingParameter);
  ASSERT_NE(m->CPU, nullptr);
  ASSERT_NE(m->BankChunkData, nullptr);
  ASSERT_NE(m->Programs, nullptr);
  ASSERT_NE(m->ParameterProperties, nullptr);
  ASSERT_NE(m->ShellPlugins, nullptr);
  // The collections have to know their module, because adding or deleting items changes its counts
  // and the sizes of the value arrays.
  EXPECT_EQ(m->Programs->GetOwner(), m);
  EXPECT_EQ(m->ParameterProperties->GetOwner(), m);
  EXPECT_EQ(m->ShellPlugins->GetOwner(), m);
  EXPECT_TRUE(m->BlockInBuffers.Empty());
  EXPECT_TRUE(m->BlockOutBuffers.Empty());

  // 256 distinct MIDI records ready to fill, the rest of the 2048 slots empty.
  EXPECT_EQ(m->OutgoingEvents.numEvents, 0);
  for (int i = 0; i < 256; ++i) {
    // The slots hold pointers to a general event type. The leading type field tells which concrete
    // record is behind one, so it is checked before the MIDI fields.
    const auto* midi = reinterpret_cast<const TVstMidiEvent*>(m->OutgoingEvents.events[i]);
    ASSERT_NE(midi, nullptr) << i;
    EXPECT_EQ(midi->type, kVstMidiType);
    // The VST convention leaves the type and byteSize fields out of this size: a 32-byte record
    // minus those 8 bytes gives 24.
    EXPECT_EQ(midi->byteSize, 24);
    EXPECT_EQ(midi->deltaFrames, 0);
    EXPECT_EQ(midi->midiData[0], 0);
    if (i > 0) {
      // Each slot is compared with the one before it, starting at 1 so that index -1 is never
      // read. Equal neighbours would mean that filling one event overwrote another.
      EXPECT_NE(m->OutgoingEvents.events[i], m->OutgoingEvents.events[i - 1]);
    }
  }
  for (int i = 256; i < 2048; ++i) EXPECT_EQ(m->OutgoingEvents.events[i], nullptr) << i;
  Free(m);
}

// ---------------------------------------------------------------- writers

TEST_F(ModuleTest, SampleRateAndBlockSizeFireOnlyOnChange) {
  TTestModule* m = TVSTModule::Create<TTestModule>(nullptr);
  m->OnBlockSizeChange = TBlockSizeChangeEvent::Bind<&TTestModule::TestBlockSizeChange>(m);
  Log().clear();
  // The settings already gave 44100 and 4096, so these two writes change nothing and must stay
  // silent. Of the three that follow, the repeated 48000 is silent too, which leaves two entries.
  m->SetSampleRate(44100.0f);
  m->SetBlockSize(4096);
  EXPECT_TRUE(Log().empty());
  m->SetSampleRate(48000.0f);
  m->SetSampleRate(48000.0f);
  m->SetBlockSize(512);
  EXPECT_EQ(Log(), (std::vector<std::string>{"SampleRateChange 48000", "BlockSizeChange 512"}));
  EXPECT_EQ(m->SampleRate, 48000.0f);
  EXPECT_EQ(m->BlockSize, 512);
  EXPECT_EQ(m->BlockModeSize, 4096);  // the host's block size leaves block mode alone
  Free(m);
}

TEST_F(ModuleTest, CountsFollowTheCollectionsNotTheWrites) {
  TTestModule* m = TVSTModule::Create<TTestModule>(nullptr);
  // Neither write has an effect, because both counts come from the collections: the parameters
  // stay at 2 and the programs at 3.
  m->SetNumParams(7);
  m->SetNumPrograms(0);
  EXPECT_EQ(m->numParams(), 2);
  EXPECT_EQ(m->numPrograms(), 3);

  // Removing a parameter item shortens every program's values.
  m->ParameterProperties->Delete(0);
  EXPECT_EQ(m->numParams(), 1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(m->Programs->GetItem(i)->ParameterValues.Length(), 1);
  // A new item is "Parameter <count>" and grows them again.
  auto* added = static_cast<TCustomVstParameterProperty*>(m->ParameterProperties->Add());
  // One item was left after the deletion and the new one is counted too, so its number is 2. The
  // name comes from the count, not from which names are free.
  EXPECT_EQ(added->GetDisplayName(), "Parameter 2");
  EXPECT_EQ(m->numParams(), 2);
  EXPECT_EQ(m->Programs->GetItem(2)->ParameterValues.Length(), 2);
  // The slot gained by growing starts at zero and does not bring back the value dropped when the
  // array shrank.
  EXPECT_EQ(m->Programs->GetItem(2)->ParameterValues[1], 0.0f);
  Free(m);
}

TEST_F(ModuleTest, ParametersWithoutProgramsUseTheModulesOwnValues) {
  TVSTModule* m = TVSTModule::Create<TVSTModule>(nullptr);
  m->ParameterProperties->Add();
  m->ParameterProperties->Add();
  EXPECT_EQ(m->numParams(), 2);
  // With no program to hold them, the values live in the module's own array, one slot for each of
  // the two parameters.
  EXPECT_EQ(m->ParameterValues.Length(), 2);
  auto* program = static_cast<TCustomVstProgram*>(m->Programs->Add());
  EXPECT_EQ(program->GetDisplayName(), "Init");
  // A program added after the parameters still gets a full array, so the order in which the two
  // collections are filled does not matter.
  EXPECT_EQ(program->ParameterValues.Length(), 2);
  EXPECT_EQ(m->numPrograms(), 1);
  Free(m);
}

TEST_F(ModuleTest, UniqueIDPacksFourCharactersMostSignificantFirst) {
  TVSTModule* m = TVSTModule::Create<TVSTModule>(nullptr);
  struct Case {
    const char* text;
    std::int32_t packed;
    // A std::string built with an explicit length, because "ab" reads back as four characters
    // ending in two zero bytes. A plain C string would stop at the first of them.
    std::string readBack;
  };
  const Case cases[] = {
      {"Vrnl", PackFourChars('V', 'r', 'n', 'l'), "Vrnl"},
      {"NvEf", 0x4E764566, "NvEf"},
      {"Longer", PackFourChars('L', 'o', 'n', 'g'), "Long"},
      {"ab", PackFourChars('a', 'b', 0, 0), std::string("ab\0\0", 4)},
      {"", 0, std::string(4, '\0')},
  };
  for (const Case& c : cases) {
    m->SetUniqueID(c.text);
    // The first character goes to the top byte, so "ab" becomes 0x61620000 with the unused low
    // bytes zero. Anything after the fourth character is dropped, so "Longer" packs as "Long".
    EXPECT_EQ(m->GetEffect()->uniqueID, c.packed) << c.text;
    EXPECT_EQ(m->GetUniqueID(), c.readBack) << c.text;
  }
  Free(m);
}

TEST_F(ModuleTest, InitialDelayIsAtLeastTheHopInBlockSaveMode) {
  // The hop is size minus overlap. In block save mode 4096 - 2048 = 2048 raises a request of 100
  // to 2048, but leaves 3072 alone. With no overlap the hop is the whole 4096. The other modes
  // pass the request through, however small.
  struct Case {
    TProcessingMode mode;
    std::int32_t size, overlap, requested, effective;
  };
  const Case cases[] = {
      {pmNormal, 4096, 2048, 100, 100},
      {pmBlockSave, 4096, 2048, 100, 2048},
      {pmBlockSave, 4096, 2048, 3072, 3072},
      {pmBlockSave, 4096, 0, 100, 4096},
      {pmCopy, 4096, 0, 5, 5},
      {pmBlockSave, 1024, 0, 1024, 1024},
  };
  for (const Case& c : cases) {
    // A new module for each case, so no mode, size or delay is carried over from the case before.
    TVSTModule* m = TVSTModule::Create<TVSTModule>(nullptr);
    m->SetProcessingMode(c.mode);
    m->SetBlockModeSize(c.size);
    m->SetBlockModeOverlap(c.overlap);
    m->SetInitialDelay(c.requested);
    EXPECT_EQ(m->InitialDelay(), c.effective) << c.mode << " " << c.requested;
    EXPECT_EQ(m->GetEffect()->initialDelay, c.effective);
    // The request is kept apart from the effective delay: in the second case this still reads 100
    // while the record holds 2048.
    EXPECT_EQ(m->RequestedInitialDelay, c.requested);
    Free(m);
  }
}

TEST_F(ModuleTest, FlagsOccupyTheLowSixteenBitsOnly) {
  TVSTModule* m = TVSTModule::Create<TVSTModule>(nullptr);
  // Fills the upper half with a pattern that SetFlags must preserve. The cast is needed because
  // the constant does not fit in a positive 32-bit signed integer.
  m->GetEffect()->flags = static_cast<std::int32_t>(0xA5A50000u);
  m->SetFlags({effFlagsHasEditor, effFlagsCanReplacing, effFlagsProgramChunks});
  // Compared as unsigned because the top bit is set. The low half becomes 0x31, so the whole value
  // is 0xA5A50031.
  EXPECT_EQ(static_cast<std::uint32_t>(m->GetEffect()->flags), 0xA5A50000u | 0x1u | 0x10u | 0x20u);
  EXPECT_EQ(m->GetFlags(), (TEffFlags{effFlagsHasEditor, effFlagsCanReplacing, effFlagsProgramChunks}));
  m->SetFlags({});
  EXPECT_EQ(static_cast<std::uint32_t>(m->GetEffect()->flags), 0xA5A50000u);
  EXPECT_TRUE(m->GetFlags().Empty());
  Free(m);
}

TEST_F(ModuleTest, SimpleWritersStoreAndFire) {
  TTestModule* m = TVSTModule::Create<TTestModule>(nullptr);
  // The settings do not list OnSuspend, so it is bound here, while OnResume already has its
  // handler from creation.
  m->OnSuspend = TNotifyEvent::Bind<&TTestModule::TestSuspend>(m);
  Log().clear();
  m->Suspend();
  m->Resume();
  EXPECT_EQ(Log(), (std::vector<std::string>{"Suspend", "Resume"}));

  m->SetNumInputs(1);
  m->SetNumOutputs(6);
  EXPECT_EQ(m->GetEffect()->numInputs, 1);
  EXPECT_EQ(m->GetEffect()->numOutputs, 6);
  m->SetKeysRequired(true);
  EXPECT_TRUE(m->KeysRequired);
  m->SetEffectName("Renamed");
  EXPECT_EQ(m->EffectName, "Renamed");
  Free(m);
}

TEST_F(ModuleTest, ItemTextsAreCutToTheirWidths) {
  TTestModule* m = TVSTModule::Create<TTestModule>(nullptr);
  // Sixty characters is longer than every limit checked below. The parentheses matter: braces
  // would make a two-character string from the values 60 and 'x'.
  const std::string sixty(60, 'x');
  TCustomVstParameterProperty* p = m->ParameterProperties->GetItem(0);
  p->SetDisplayName(sixty);
  p->SetUnits(sixty);
  p->SetShortLabel(sixty);
  EXPECT_EQ(p->GetDisplayName().size(), 30u);
  EXPECT_EQ(p->Units().size(), 8u);
  EXPECT_EQ(p->ShortLabel().size(), 7u);
  m->Programs->GetItem(0)->SetDisplayName(sixty);
  EXPECT_EQ(m->Programs->GetItem(0)->GetDisplayName().size(), 50u);
  auto* shell = static_cast<TCustomVstShellPlugin*>(m->ShellPlugins->Add());
  EXPECT_EQ(shell->GetDisplayName(), "Init");
  EXPECT_EQ(shell->numInputs, -1);
  EXPECT_EQ(shell->PlugCategory, cgUnknown);
  shell->SetDisplayName(sixty);
  EXPECT_EQ(shell->GetDisplayName().size(), 50u);
  shell->SetUniqueID("AbCd");
  EXPECT_EQ(shell->UniqueID, PackFourChars('A', 'b', 'C', 'd'));
  EXPECT_EQ(shell->GetUniqueID(), "AbCd");
  Free(m);
}

TEST_F(ModuleTest, ProgramValuesAreRangeChecked) {
  TTestModule* m = TVSTModule::Create<TTestModule>(nullptr);
  TCustomVstProgram* p = m->Programs->GetItem(1);
  // 3400 reads back unchanged, so a program stores the value as given and does not limit it to the
  // range 0 to 1.
  p->SetParameter(1, 3400.0f);
  EXPECT_EQ(p->GetParameter(1), 3400.0f);
  for (std::int32_t bad : {-1, 2}) {
    // Unlike the entry points, which quietly refuse a bad index, the program raises. With two
    // values the valid indices are 0 and 1, so both neighbours are tried.
    EXPECT_THROW(p->SetParameter(bad, 1.0f), Exception);
    try {
      p->GetParameter(bad);
      ADD_FAILURE() << bad;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "Index out of bounds");
    }
  }
  Free(m);
}

TEST_F(ModuleTest, SwitchingProgramsFiresTheChangeEventsAroundTheSwitch) {
  TTestModule* m = TVSTModule::Create<TTestModule>(nullptr);
  // Each handler logs CurrentProgram at the moment it runs, which shows on which side of the
  // switch it was called. The events point at this local object, so the module is freed before it
  // goes out of scope.
  struct TProbe {
    TTestModule* M;
    void Before(TObject*) { Log().push_back("Before " + std::to_string(M->CurrentProgram)); }
    void After(TObject*) { Log().push_back("After " + std::to_string(M->CurrentProgram)); }
  } probe{m};
  m->OnBeforeProgramChange = TNotifyEvent::Bind<&TProbe::Before>(&probe);
  m->OnAfterProgramChange = TNotifyEvent::Bind<&TProbe::After>(&probe);
  Log().clear();
  m->SetCurrentProgram(2);
  EXPECT_EQ(m->CurrentProgram, 2);
  ASSERT_GE(Log().size(), 2u);
  // The old index is still in place when the first event fires and the new one is set by the
  // second. Only a minimum length was asserted, so further events may follow these two.
  EXPECT_EQ(Log()[0], "Before 0");
  EXPECT_EQ(Log()[1], "After 2");
  EXPECT_EQ(m->GetCurrentProgramName(), "Third");
  EXPECT_TRUE(m->EditorNeedsUpdate);

  Log().clear();
  // Three programs give valid indices 0 to 2, so 3 and -1 are the nearest invalid ones. Both are
  // refused before either change event fires.
  m->SetCurrentProgram(3);  // outside: nothing changes
  m->SetCurrentProgram(-1);
  EXPECT_EQ(m->CurrentProgram, 2);
  EXPECT_TRUE(Log().empty());

  // The name is written to the current program's item, here index 2, and not to the module.
  m->SetCurrentProgramName("Renamed");
  EXPECT_EQ(m->Programs->GetItem(2)->GetDisplayName(), "Renamed");
  Free(m);
}

}  // namespace
