// The effect module: what its settings make of it, its programs, and how
// parameter, sample-rate, bypass and resume requests move its band edges and
// the handler set that the next block runs.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "effect/VornelEditor.h"
#include "effect/VornelVST.h"
#include "framework/DVSTParameters.h"
#include "framework/DVSTPrograms.h"
#include "framework/DVSTShellPlugins.h"
#include "tests/effect/VornelReference.h"

namespace vornel::test {
namespace {

using THandlers = TVornelHandlerSet;

// A module as the bridge creates it, before any host request.
class CreatedModule : public ::testing::Test {
 protected:
  // No open request follows, so tests on this fixture see only what Create and the settings leave
  // behind. A test that needs the transforms calls VST2ModuleOpen itself.
  void SetUp() override { M = TVSTModule::Create<TVornelModule>(nullptr); }
  // Runs even after a failed ASSERT, so a test that stops early still releases its module. Tests
  // must not free M themselves.
  void TearDown() override { Free(M); }
  TVornelModule* M = nullptr;
};

TEST_F(CreatedModule, SettingsDescribeTheEffect) {
  // The counts and the delay are read from this record rather than from the module's fields, which
  // shows that the settings reached the structure handed out as the effect.
  PVstEffect e = M->GetEffect();
  EXPECT_EQ(M->GetFlags(), (TEffFlags{effFlagsHasEditor, effFlagsCanReplacing, effFlagsCanDoubleReplacing}));
  EXPECT_EQ(M->Version, "1.2");
  EXPECT_EQ(M->EffectName, "Vornel");
  EXPECT_EQ(M->ProductName, "Vornel");
  EXPECT_EQ(M->VendorName, "KestruneAudio");
  EXPECT_EQ(M->VendorVersion, 1);
  EXPECT_EQ(M->PlugCategory, cgEffect);
  EXPECT_EQ(M->TailSize, 0);
  EXPECT_EQ(M->CanDos, (TVstCanDos{TVstCanDo::plugAsChannelInsert, TVstCanDo::plugAsSend, TVstCanDo::_2in2out,
                                   TVstCanDo::bypass}));
  EXPECT_EQ(M->SampleRate, 44100.0f);
  EXPECT_EQ(M->BlockSize, 4096);
  EXPECT_EQ(M->ProcessingMode, pmBlockSave);
  EXPECT_EQ(M->BlockModeSize, 4096);
  EXPECT_EQ(M->BlockModeOverlap, 2048);
  EXPECT_EQ(e->initialDelay, 3072);
  EXPECT_FALSE(M->KeysRequired);
  EXPECT_EQ(M->GetUniqueID(), "Vrnl");
  EXPECT_EQ(e->numInputs, 2);
  EXPECT_EQ(e->numOutputs, 2);
  EXPECT_EQ(e->numParams, 2);
  EXPECT_EQ(e->numPrograms, 3);
  EXPECT_EQ(M->CurrentProgram, 0);
  EXPECT_EQ(M->GetCurrentProgramName(), "No Filter");
  EXPECT_EQ(M->ShellPlugins->Count(), 0);
  // Assigned only tells that some handler is attached. What the handlers do is checked by the
  // tests further down.
  EXPECT_TRUE(M->OnEditOpen.Assigned());
  EXPECT_TRUE(M->OnSoftBypass.Assigned());
  EXPECT_TRUE(M->OnResume.Assigned());
  EXPECT_TRUE(M->OnSampleRateChange.Assigned());
  EXPECT_TRUE(M->OnParameterChange.Assigned());
}

TEST_F(CreatedModule, ParametersAreLogarithmicInHertz) {
  const char* names[] = {"Low", "High"};
  // The index is the parameter number used everywhere else in these tests: 0 is the low edge, 1
  // the high edge.
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(names[i]);
    const TCustomVstParameterProperty* p = M->ParameterProperties->GetItem(i);
    EXPECT_EQ(p->GetDisplayName(), names[i]);
    EXPECT_EQ(p->Min, 20.0f);
    EXPECT_EQ(p->Max, 20000.0f);
    EXPECT_EQ(p->Curve, ctLogarithmic);
    EXPECT_EQ(p->CurveFactor, 1100.0f);
    EXPECT_EQ(p->Units(), "Hz");
    EXPECT_EQ(p->SmoothingFactor, 1.0f);
    EXPECT_TRUE(p->CanBeAutomated);
    EXPECT_FALSE(p->ReportVST2Properties);
    EXPECT_TRUE(p->OnParameterChange.Assigned());
  }
}

TEST_F(CreatedModule, ProgramsHoldTheFactoryValues) {
  // No Filter stores 22050 although the parameter's Max is 20000, so a program's value is kept as
  // given and not limited to the property's range. Midnight has its low edge (460) above its high
  // edge (37.25), so the edges can arrive in either order.
  struct {
    const char* Name;
    float Low, High;
  } const expected[] = {{"No Filter", 20.0f, 22050.0f}, {"Telephone", 300.0f, 3400.0f}, {"Midnight", 460.0f, 37.25f}};
  for (int p = 0; p < 3; ++p) {
    TCustomVstProgram* program = M->Programs->GetItem(p);
    EXPECT_EQ(program->GetDisplayName(), expected[p].Name);
    EXPECT_EQ(program->GetParameter(0), expected[p].Low) << expected[p].Name;
    EXPECT_EQ(program->GetParameter(1), expected[p].High) << expected[p].Name;
  }
}

TEST_F(CreatedModule, StartsAsAnAllPassWithAChangeToDesign) {
  // The low value is exactly 20 Hz, which counts as DC and gives bin 0. The high value gives 22050
  // * 2048 / 44100 = 1024, the Nyquist bin of the 2048-point design grid, so the band covers the
  // whole spectrum.
  EXPECT_EQ(M->LowBin.load(), 0.0);
  EXPECT_EQ(M->HighBin.load(), 1024.0);
  EXPECT_DOUBLE_EQ(M->BinsPerHz.load(), 2048.0 / 44100.0);
  // Selecting program 0 while the settings were read counted as a change.
  EXPECT_TRUE(M->ParametersChanged.load());
  EXPECT_EQ(M->SingleHandlerSet(), THandlers::FilterChange);
  EXPECT_EQ(M->DoubleHandlerSet(), THandlers::FilterChange);
  // The transforms and buffers appear with the open request and not with creation, so a handler
  // that runs earlier has nothing to work with.
  EXPECT_FALSE(M->BlockFFT);
  EXPECT_TRUE(M->FilterSpectrum.Empty());
}

TEST_F(CreatedModule, BlocksBeforeTheOpenRequestLeaveTheOutputsAlone) {
  // The outputs are filled with 7 while the input holds 0.5, so silence, a copy of the input or
  // filtered sound would each show up as a difference. The buffer is twice the 4096 samples
  // requested, so writes beyond the block are caught too.
  std::vector<float> in(8192, 0.5f), out(8192, 7.0f);
  float* ins[2] = {in.data(), in.data()};
  // Both channels share one buffer, so a single loop at the end checks them both.
  float* outs[2] = {out.data(), out.data()};
  M->VST2ModuleProcess(ins, outs, 4096);
  M->VST2ModuleProcessFilterChange(ins, outs, 4096);
  M->VST2ModuleProcessBypass(ins, outs, 4096);
  for (float v : out) ASSERT_EQ(v, 7.0f);
}

TEST_F(CreatedModule, EditorRequestAnswersAHiddenEditorBoundToTheModule) {
  TForm* gui = nullptr;
  // The editor comes back through the second argument, which is taken by reference.
  M->VST_EditOpen(M, gui);
  auto* editor = dynamic_cast<TVornelGUI*>(gui);
  // Has to be an ASSERT: the lines below dereference the pointer.
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->EffectModule(), M);
  EXPECT_EQ(editor->Owner(), nullptr);
  EXPECT_FALSE(editor->Visible());
  EXPECT_EQ(M->EditorLink.Editor(), editor);
  // Not docked: the module does not own it, so the test frees it.
  Free(editor);
  // Destroying the editor clears the module's link, so the module is not left with a dangling
  // pointer when the editor goes first.
  EXPECT_EQ(M->EditorLink.Editor(), nullptr);
}

TEST_F(CreatedModule, OpenAndCloseMakeAndReleaseTheFilter) {
  M->VST2ModuleOpen(M);
  // The single and double precision paths each have their own pair of transforms. The ASSERT
  // guards the dereferences that follow.
  ASSERT_TRUE(M->BlockFFT && M->DesignFFT && M->BlockFFTDouble && M->DesignFFTDouble);
  // The block transform spans a whole 4096-sample block, while the design transform has the 2048
  // points that BinsPerHz is scaled to.
  EXPECT_EQ(M->BlockFFT->FFTLength(), 4096);
  EXPECT_EQ(M->DesignFFT->FFTLength(), 2048);
  EXPECT_EQ(M->BlockFFTDouble->FFTLength(), 4096);
  EXPECT_EQ(M->DesignFFTDouble->FFTLength(), 2048);
  EXPECT_EQ(M->DesignFFT->WindowMode(), wmHamming);
  EXPECT_EQ(M->BlockFFT->WindowMode(), wmHamming);
  EXPECT_EQ(M->FilterSpectrumDouble.Length(), 4096);
  EXPECT_EQ(M->TimeBuffer.Length(), 4096);
  EXPECT_FALSE(M->ParametersChanged.load()) << "open designs both filters";

  M->VST2ModuleClose(M);
  M->VST2ModuleClose(M);  // the close request, then destruction: the second finds nothing
  EXPECT_FALSE(M->BlockFFT || M->DesignFFT || M->BlockFFTDouble || M->DesignFFTDouble);
  EXPECT_TRUE(M->FilterSpectrum.Empty() && M->TimeBufferDouble.Empty());
}

// ---------------------------------------------------------------- through the record

TEST(OpenedModule, OpenSequenceEndsOnTheNormalHandlers) {
  THostedVornel host;
  TVornelModule& m = *host.Module;
  EXPECT_FALSE(m.ParametersChanged.load());
  EXPECT_EQ(m.SingleHandlerSet(), THandlers::Normal);
  EXPECT_EQ(m.DoubleHandlerSet(), THandlers::Normal);
  // Bound events are compared with the method and module they should hold, so this checks the
  // actual routing and not only the reported set. Replacing and accumulating requests share one
  // handler.
  EXPECT_TRUE(m.GetOnProcessReplacing() == TProcessAudioEvent::Bind<&TVornelModule::VST2ModuleProcess>(&m));
  EXPECT_TRUE(m.GetOnProcess() == TProcessAudioEvent::Bind<&TVornelModule::VST2ModuleProcess>(&m));
  EXPECT_TRUE(m.GetOnProcessDoubleReplacing() ==
              TProcessDoubleEvent::Bind<&TVornelModule::VSTModuleProcessDoubleReplacing>(&m));
}

TEST(OpenedModule, LowEdgeAtExactly20HzIsDC) {
  THostedVornel host;
  TVornelModule& m = *host.Module;
  m.SetParameter(0, 20.001f);
  // The expected value starts from the float, not the decimal 20.001. The two can differ by about
  // 1e-6 Hz, or some 4e-8 bins, far more than the tolerance allows.
  EXPECT_NEAR(m.LowBin.load(), static_cast<double>(20.001f) * 2048 / 44100, 1e-12);
  EXPECT_NEAR(m.LowBin.load(), 0.93, 0.01);
  // The edge jumps from about 0.93 to 0 here, because the comparison with 20 Hz is exact and not a
  // gradual approach.
  m.SetParameter(0, 20.0f);
  EXPECT_EQ(m.LowBin.load(), 0.0);
  m.SetParameter(1, 20.0f);
  EXPECT_NEAR(m.HighBin.load(), 20.0 * 2048 / 44100, 1e-12) << "only the low edge treats 20 Hz as DC";
}

TEST(OpenedModule, ProgramSwitchMovesBothEdges) {
  THostedVornel host;
  TVornelModule& m = *host.Module;
  host.Dispatch(effSetProgram, 0, 1);
  // Telephone gives 300 * 2048 / 44100 = 13.93 and 3400 * 2048 / 44100 = 157.90.
  EXPECT_NEAR(m.LowBin.load(), 300.0 * 2048 / 44100, 1e-9);
  EXPECT_NEAR(m.HighBin.load(), 3400.0 * 2048 / 44100, 1e-9);
  // No block has run since the switch, so the change is still waiting to be designed.
  EXPECT_TRUE(m.ParametersChanged.load());
  EXPECT_EQ(m.SingleHandlerSet(), THandlers::FilterChange);
  EXPECT_EQ(m.DoubleHandlerSet(), THandlers::FilterChange);
}

TEST(OpenedModule, SampleRateChangeRescalesTheGrid) {
  THostedVornel host;
  TVornelModule& m = *host.Module;
  host.Dispatch(effSetSampleRate, 0, 0, 48000.0f);
  EXPECT_DOUBLE_EQ(m.BinsPerHz.load(), 2048.0 / 48000.0);
  EXPECT_EQ(m.LowBin.load(), 0.0);
  // 22050 * 2048 / 48000 = 940.8, while Nyquist stays at bin 1024. The edge in hertz is kept and
  // its bin is recomputed.
  EXPECT_NEAR(m.HighBin.load(), 940.8, 1e-9) << "No Filter now stops above 22050 Hz";
  EXPECT_EQ(m.SingleHandlerSet(), THandlers::FilterChange);
}

TEST(OpenedModule, SampleRateWithoutAGridIsIgnored) {
  THostedVornel host;
  TVornelModule& m = *host.Module;
  // These rates would make the bins per hertz infinite, negative or NaN. NaN needs its own case
  // because every ordered comparison with it is false, so a plain test for rate <= 0 would let it
  // through.
  for (float rate : {0.0f, -44100.0f, std::nanf("")}) {
    m.VST2ModuleSampleRateChange(&m, rate);
    EXPECT_DOUBLE_EQ(m.BinsPerHz.load(), 2048.0 / 44100.0);
    EXPECT_EQ(m.HighBin.load(), 1024.0);
    // An ignored rate must not request a new design either.
    EXPECT_EQ(m.SingleHandlerSet(), THandlers::Normal);
  }
}

// Which set the next blocks run after a sequence of requests.
struct TSelectionCase {
  const char* Name;
  std::vector<const char*> Steps;  // "change", "bypass on", "bypass off", "resume"
  THandlers Expected;
};

class SelectionTest : public ::testing::TestWithParam<TSelectionCase> {};

TEST_P(SelectionTest, RequestsSelectTheNextBlocksHandlers) {
  THostedVornel host;
  // Successive changes select programs 1, 2, 0 and so on, so each one moves away from the program
  // selected before it.
  int program = 0;
  // Copying into std::string makes the comparisons below test the text; comparing the const char*
  // values would test addresses. A new kind of step needs its own branch here.
  for (const std::string step : GetParam().Steps) {
    if (step == "change")
      host.Dispatch(effSetProgram, 0, program = (program + 1) % 3);
    else if (step == "bypass on")
      host.Dispatch(effSetBypass, 0, 1);
    else if (step == "bypass off")
      host.Dispatch(effSetBypass, 0, 0);
    else if (step == "resume") {
      // A resume is the mains switched off and then on again.
      host.Dispatch(effMainsChanged, 0, 0);
      host.Dispatch(effMainsChanged, 0, 1);
    }
  }
  TVornelModule& m = *host.Module;
  EXPECT_EQ(m.SingleHandlerSet(), GetParam().Expected);
  EXPECT_EQ(m.DoubleHandlerSet(), GetParam().Expected);
  // The module's events carry the same set.
  TProcessAudioEvent single;
  TProcessDoubleEvent twin;
  // Maps the expected set to the handlers it stands for, so a reported set that disagrees with the
  // installed events fails.
  switch (GetParam().Expected) {
    case THandlers::Normal:
      single = TProcessAudioEvent::Bind<&TVornelModule::VST2ModuleProcess>(&m);
      twin = TProcessDoubleEvent::Bind<&TVornelModule::VSTModuleProcessDoubleReplacing>(&m);
      break;
    case THandlers::FilterChange:
      single = TProcessAudioEvent::Bind<&TVornelModule::VST2ModuleProcessFilterChange>(&m);
      twin = TProcessDoubleEvent::Bind<&TVornelModule::VSTModuleProcessDoubleReplacingFilterChange>(&m);
      break;
    case THandlers::Bypass:
      single = TProcessAudioEvent::Bind<&TVornelModule::VST2ModuleProcessBypass>(&m);
      twin = TProcessDoubleEvent::Bind<&TVornelModule::VSTModuleProcessDoubleReplacingBypass>(&m);
      break;
  }
  EXPECT_TRUE(m.GetOnProcess() == single);
  EXPECT_TRUE(m.GetOnProcessReplacing() == single);
  EXPECT_TRUE(m.GetOnProcessDoubleReplacing() == twin);
}

// No audio block runs between the steps, so only a resume can design a pending change. That is why
// change then resume ends on Normal, while change, bypass on, bypass off returns to FilterChange.
// Name becomes part of the test's name, so it must be unique and use only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Sequences, SelectionTest,
    ::testing::Values(TSelectionCase{"Change", {"change"}, THandlers::FilterChange},
                      TSelectionCase{"BypassOn", {"bypass on"}, THandlers::Bypass},
                      TSelectionCase{"BypassOnOff", {"bypass on", "bypass off"}, THandlers::Normal},
                      // A change ends the bypass.
                      TSelectionCase{"ChangeDuringBypass", {"bypass on", "change"}, THandlers::FilterChange},
                      // A change that no block designed survives the bypass.
                      TSelectionCase{"ChangeBeforeBypass", {"change", "bypass on", "bypass off"},
                                     THandlers::FilterChange},
                      TSelectionCase{"ChangeThenResume", {"change", "resume"}, THandlers::Normal}),
    [](const ::testing::TestParamInfo<TSelectionCase>& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace vornel::test
