// The effect's editor with the real module behind it, opened through the
// effect record inside a host's window: its form from the settings, the slider
// geometry and frequency mapping against an independent logarithmic scale,
// the range bar's mouse cases, every drag step reaching the host as
// automation, the label and its fade, the logo, and parameter changes from
// another thread reaching the window thread through its wake.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "effect/VornelEditor.h"
#include "effect/VornelVST.h"
#include "framework/DVSTPrograms.h"
#include "platform/Shell.h"
#include "platform/SysUtils.h"
#include "tests/effect/VornelReference.h"
#include "tests/framework/RecordingHost.h"
#include "tests/platform/ControlsTestSupport.h"
#include "tests/support/RealTimeProbe.h"

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

namespace vornel::test {
namespace {

// ---------------------------------------------------------------- independent references

// The bar's logarithmic scale: position 0 is 20 Hz, 1 is 22050 Hz.
double RefFrequency(double position) { return 20.0 * std::pow(22050.0 / 20.0, position); }
double RefPosition(double hz) { return std::log(hz / 20.0) / std::log(22050.0 / 20.0); }
// The host's view of a value in Hz: the logarithmic curve with factor 1100
// over 20 .. 20000 Hz, within the host's 0 .. 1.
double RefNormalized(double hz) {
  const double f = (hz - 20.0) / (20000.0 - 20.0);
  return std::clamp(std::log(1100.0 * f + 1.0) / std::log(1101.0), 0.0, 1.0);
}

constexpr int kBarLeft = 20, kBarTop = 126, kBarWidth = 259;

// ---------------------------------------------------------------- the numeric routines

TEST(EditorRoutines, ClampRoundLimitsThenRoundsTiesToEven) {
  const struct {
    float Value, Lower, Upper;
    int Expected;
  } cases[] = {
      {-5.0f, 0.0f, 259.0f, 0},    {0.0f, 0.0f, 259.0f, 0},      {0.5f, 0.0f, 259.0f, 0},
      {1.5f, 0.0f, 259.0f, 2},     {2.5f, 0.0f, 259.0f, 2},      {3.5f, 0.0f, 259.0f, 4},
      {128.49f, 0.0f, 259.0f, 128}, {258.5f, 0.0f, 259.0f, 258}, {259.0f, 0.0f, 259.0f, 259},
      {400.0f, 0.0f, 259.0f, 259}, {-3.0f, -2.5f, 2.5f, -2},     {3.0f, -2.5f, 2.5f, 2},
      {-0.5f, -1.0f, 1.0f, 0},     {std::nanf(""), 1.5f, 9.0f, 2},  // no number: below the range
  };
  for (const auto& c : cases)
    EXPECT_EQ(ClampRound(c.Value, c.Lower, c.Upper), c.Expected)
        << c.Value << " in [" << c.Lower << ", " << c.Upper << "]";
}

TEST(EditorRoutines, PositionsAndFrequenciesFollowTheLogarithmicScale) {
  EXPECT_EQ(PositionToFrequency(0.0f), 20.0f);
  EXPECT_EQ(PositionToFrequency(1.0f), 22050.0f);
  for (int i = 0; i <= 40; ++i) {
    const double p = i / 40.0;
    EXPECT_NEAR(PositionToFrequency(static_cast<float>(p)) / RefFrequency(static_cast<float>(p)), 1.0, 2e-7) << p;
  }
  static_assert(std::is_same_v<decltype(FrequencyToPosition(1.0f)), long double>, "full precision");
  for (float hz : {20.0f, 37.25f, 300.0f, 460.0f, 1000.0f, 3400.0f, 20000.0f, 22050.0f, 30000.0f})
    EXPECT_NEAR(static_cast<double>(FrequencyToPosition(hz)), RefPosition(hz), 2e-8) << hz;
  // Not cut to single precision: the position of 300 Hz keeps its digits.
  const long double p = FrequencyToPosition(300.0f);
  EXPECT_NE(p, static_cast<long double>(static_cast<float>(p)));
}

// ---------------------------------------------------------------- the form from its settings

struct TFreeForm {
  TObject* Form;
  ~TFreeForm() { Free(Form); }
};

TEST(EditorForm, SettingsMakeEveryControlInPlace) {
  auto* gui = TCustomForm::Create<TVornelGUI>(nullptr);
  TFreeForm later{gui};
  EXPECT_EQ(gui->Name(), "VornelGUI");
  EXPECT_EQ(gui->Caption(), "Vornel");
  EXPECT_EQ(gui->BorderStyle(), bsNone);
  EXPECT_EQ(gui->ClientWidth(), 300);
  EXPECT_EQ(gui->ClientHeight(), 167);
  EXPECT_EQ(gui->Color(), clBtnFace);
  EXPECT_EQ(gui->Font().Name(), "MS Sans Serif");
  EXPECT_EQ(gui->Font().Height(), -11);
  EXPECT_EQ(gui->Font().Color(), clWindowText);
  EXPECT_FALSE(gui->OldCreateOrder);
  EXPECT_FALSE(gui->Visible());
  EXPECT_EQ(gui->EffectModule(), nullptr);
  EXPECT_EQ(gui->HomePage, "https://kestrune.example/vornel");

  ASSERT_NE(gui->VornelImageContainer, nullptr);
  ASSERT_NE(gui->VornelImageList, nullptr);
  ASSERT_NE(gui->DIBSettings1, nullptr);
  ASSERT_NE(gui->OT, nullptr);
  TDIBImageContainer& container = *gui->VornelImageContainer;
  EXPECT_EQ(container.Parent(), gui);
  EXPECT_EQ(container.Align(), alClient);
  EXPECT_EQ(container.BoundsRect(), (TRect{0, 0, 300, 167}));
  EXPECT_EQ(container.ImageList(), gui->VornelImageList);
  EXPECT_EQ(container.ImageIndex(), 0);
  EXPECT_EQ(container.TileMethod(), tmCenter);
  EXPECT_EQ(container.BorderDrawPosition, bdOverControls);
  EXPECT_EQ(gui->DIBSettings1->Compressor(), "DeltaRun");

  // The children in z-order, bottom first, with their places and images.
  const struct {
    TDIBImage* Control;
    int Left, Top, Width, Height;
    TDIBImageList* List;
    int Index;
  } images[] = {
      {gui->SliderLeft, 57, 126, 24, 32, gui->VornelImageList, 1},
      {gui->SliderRight, 209, 126, 24, 32, gui->VornelImageList, 2},
      {gui->RangeBar, 20, 126, 259, 27, nullptr, -1},
      {gui->Logo, 183, 110, 102, 14, nullptr, -1},
  };
  ASSERT_EQ(container.ControlCount(), 5);
  for (int i = 0; i < 4; ++i) {
    const auto& c = images[i];
    ASSERT_NE(c.Control, nullptr) << i;
    SCOPED_TRACE(c.Control->Name());
    EXPECT_EQ(container.Controls(i), c.Control);
    EXPECT_EQ(c.Control->BoundsRect(), Bounds(c.Left, c.Top, c.Width, c.Height));
    EXPECT_EQ(c.Control->ImageList(), c.List);
    EXPECT_EQ(c.Control->ImageIndex(), c.Index);
    EXPECT_EQ(c.Control->Opacity(), 255);
    EXPECT_EQ(c.Control->Scale(), 100);
    EXPECT_FALSE(c.Control->Stretch());
    EXPECT_TRUE(c.Control->Visible());
  }
  EXPECT_TRUE(gui->RangeBar->OnMouseDown.Assigned());
  EXPECT_TRUE(gui->RangeBar->OnMouseMove.Assigned());
  EXPECT_TRUE(gui->RangeBar->OnMouseUp.Assigned());
  EXPECT_FALSE(gui->SliderLeft->OnMouseDown.Assigned());
  EXPECT_TRUE(gui->Logo->OnClick.Assigned());

  TDIBFadeLabel& label = *gui->LbFrequency;
  EXPECT_EQ(container.Controls(4), &label);
  EXPECT_EQ(label.BoundsRect(), Bounds(56, 12, 169, 17));
  EXPECT_EQ(label.Font().Name(), "Comic Sans MS");
  EXPECT_EQ(label.Font().Height(), -13);
  EXPECT_EQ(label.Font().Style(), TFontStyles{fsBold});
  EXPECT_EQ(label.Font().Color(), MakeColor(50, 81, 86));
  EXPECT_EQ(label.ColorHighlighted, MakeColor(50, 81, 86));
  EXPECT_EQ(label.FrameCount, 10);
  EXPECT_EQ(label.FrameDelay, 50);
  EXPECT_EQ(label.Layout(), tlTop);
  EXPECT_TRUE(label.Transparent());
  EXPECT_FALSE(label.WordWrap());
  EXPECT_EQ(label.Opacity(), 255);
  EXPECT_EQ(label.Caption(), "");

  EXPECT_FALSE(gui->OT->Enabled());
  EXPECT_EQ(gui->OT->Interval(), 50u);
  EXPECT_TRUE(gui->OT->OnTimer().Assigned());
  EXPECT_EQ(gui->OT->Owner(), gui);
}

TEST(EditorForm, SkinImagesHaveTheirNamesSizesAndMasks) {
  auto* gui = TCustomForm::Create<TVornelGUI>(nullptr);
  TFreeForm later{gui};
  const TDIBImageList& list = *gui->VornelImageList;
  ASSERT_EQ(list.Count(), 3);
  const struct {
    const char* Name;
    int Width, Height;
    bool Masked;
  } expected[] = {{"Background", 300, 167, false}, {"SliderLeft", 23, 31, true}, {"SliderRight", 23, 31, true}};
  for (int i = 0; i < 3; ++i) {
    const TDIBImageItem& image = *list.Find(i);
    SCOPED_TRACE(expected[i].Name);
    EXPECT_EQ(image.DisplayName(), expected[i].Name);
    EXPECT_EQ(image.Width(), expected[i].Width);
    EXPECT_EQ(image.Height(), expected[i].Height);
    EXPECT_EQ(image.Masked(), expected[i].Masked);
    EXPECT_EQ(image.TransparentColor(), clBlack);
  }
  // The markers: transparent corners, drawn middles, and the two told apart
  // by their accent.
  for (int i : {1, 2}) {
    const TPixelBuffer& marker = list.Find(i)->Picture();
    EXPECT_EQ(marker.Pixel(0, 0) & 0xFFFFFFu, 0u);
    EXPECT_EQ(marker.Pixel(22, 30) & 0xFFFFFFu, 0u);
    EXPECT_NE(marker.Pixel(11, 15) & 0xFFFFFFu, 0u);
  }
  EXPECT_NE(list.Find(1)->Picture().Pixel(11, 5), list.Find(2)->Picture().Pixel(11, 5));
}

// ---------------------------------------------------------------- opened through the effect record

// The module as a host has it: created, given the host callback, opened, and
// its editor opened inside the host's window (300 x 167 client area). One
// host window serves every test, as one host application would.
class EditorHost : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Window = CreatePlainWindow("Host", 300, 167); }
  static void TearDownTestSuite() {
    DestroyPlainWindow(Window);
    Window = nullptr;
  }
  void SetUp() override {
    UseVirtualClock(true);
    SavedSeparator = DecimalSeparator();
    SetDecimalSeparator('.');
    Module = TVSTModule::Create<TVornelModule>(nullptr);
    Effect = Module->GetEffect();
    Host.Answers[audioMasterVersion] = 2400;
    Module->SetAudioMaster(&TRecordingHost::Callback);
    Dispatch(effOpen);
    ASSERT_TRUE(ChildWindows(Window).empty());
    ASSERT_EQ(Dispatch(effEditOpen, 0, 0, Window), 1);
    Editor = dynamic_cast<TVornelGUI*>(Module->EditorForm);
    ASSERT_NE(Editor, nullptr);
    Host.Calls.clear();
  }
  void TearDown() override {
    if (Effect) {
      Dispatch(effEditClose);
      Dispatch(effClose);  // frees the module
    }
    SetDecimalSeparator(SavedSeparator);
    UseVirtualClock(false);
  }

  TVstIntPtr Dispatch(std::int32_t opcode, std::int32_t index = 0, TVstIntPtr value = 0, void* ptr = nullptr) {
    return Effect->dispatcher(Effect, opcode, index, value, ptr, 0.0f);
  }
  // What the window thread does between two timer intervals.
  void Tick() {
    Application().ProcessMessages();
    AdvanceClock(50);
  }
  // Selects a program with its factory values, and ticks once. (The
  // record's request skips the current program; the module's own call sends
  // the values again in any case.)
  void SelectProgram(int program) {
    static constexpr float kFactory[3][2] = {{20.0f, 22050.0f}, {300.0f, 3400.0f}, {460.0f, 37.25f}};
    Module->Programs->GetItem(program)->SetParameter(0, kFactory[program][0]);
    Module->Programs->GetItem(program)->SetParameter(1, kFactory[program][1]);
    if (program != Module->CurrentProgram)
      Dispatch(effSetProgram, 0, program);
    else
      Module->SetCurrentProgram(program);
    Tick();
  }
  // Mouse input at X in the range bar's coordinates, through the window.
  void Bar(TMouseAction action, TMouseButton button, TShiftState shift, int x) {
    SendMouseMessage(Editor->VornelImageContainer->Handle(), action, button, shift, x + kBarLeft, kBarTop + 10);
  }
  std::vector<std::pair<int, float>> Automations() const {
    std::vector<std::pair<int, float>> result;
    for (const THostCall& c : Host.Calls)
      if (c.opcode == audioMasterAutomate) result.emplace_back(c.index, c.opt);
    return result;
  }

  TRecordingHost Host;
  TVornelModule* Module = nullptr;
  PVstEffect Effect = nullptr;
  static TWindowHandle Window;
  TVornelGUI* Editor = nullptr;
  char SavedSeparator = '.';
};

TWindowHandle EditorHost::Window = nullptr;

TEST_F(EditorHost, DockedInTheHostWindowWithItsSize) {
  EXPECT_EQ(Editor->EffectModule(), Module);
  const TWindowInfo info = GetWindowInfo(Editor->Handle());
  EXPECT_TRUE(info.Child);
  EXPECT_EQ(info.Parent, Window);
  EXPECT_TRUE(info.Visible);
  EXPECT_EQ(info.Bounds, (TRect{0, 0, 300, 167}));
  EXPECT_EQ(info.Client, (TSize{300, 167}));
  EXPECT_EQ(ChildWindows(Window), std::vector<TWindowHandle>{Editor->Handle()});

  PERect rect = nullptr;
  EXPECT_EQ(Dispatch(effEditGetRect, 0, 0, &rect), 1);
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->top, 0);
  EXPECT_EQ(rect->left, 0);
  EXPECT_EQ(rect->bottom, 167);
  EXPECT_EQ(rect->right, 300);

  // The seeding started the update: the sliders keep their resource places
  // until the first tick.
  EXPECT_TRUE(Editor->OT->Enabled());
  EXPECT_EQ(Editor->LbFrequency->Opacity(), 255);
  EXPECT_EQ(Editor->SliderLeft->Left(), 57);
  EXPECT_EQ(Editor->SliderRight->Left(), 209);
  EXPECT_EQ(Editor->LbFrequency->Caption(), "");

  Dispatch(effEditClose);
  EXPECT_EQ(Module->EditorForm, nullptr);
  EXPECT_TRUE(ChildWindows(Window).empty());
  EXPECT_EQ(Module->EditorLink.Editor(), nullptr);
  EXPECT_EQ(Dispatch(effEditGetRect, 0, 0, &rect), 0);
  EXPECT_EQ(rect->bottom, 167);  // the last size stays
  EXPECT_EQ(rect->right, 300);
}

TEST_F(EditorHost, OneTickAfterEachProgramPlacesTheSlidersAndWritesTheLabel) {
  // Places worked out from the logarithmic scale: Low at p x 253 + 12, High
  // at p x 253 + 14, rounded.
  const struct {
    int Program;
    int LowLeft, HighLeft;
    const char* Label;
  } cases[] = {{0, 12, 267, "20Hz - 22050Hz"}, {1, 110, 199, "300Hz - 3400Hz"}, {2, 125, 36, "460Hz - 37.25Hz"},
               {0, 12, 267, "20Hz - 22050Hz"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    SelectProgram(c.Program);
    EXPECT_EQ(Editor->SliderLeft->Left(), c.LowLeft);
    EXPECT_EQ(Editor->SliderRight->Left(), c.HighLeft);
    EXPECT_EQ(Editor->LbFrequency->Caption(), c.Label);
    EXPECT_EQ(Editor->LbFrequency->Opacity(), 224);  // one fade step
    EXPECT_EQ(Editor->SliderLeft->Top(), 126);
    EXPECT_EQ(Editor->SliderRight->Top(), 126);
  }
}

TEST_F(EditorHost, TheLabelShowsFiveDigitsWithTheUsersSeparator) {
  Module->SetParameter(0, 1234.5678f);
  Module->SetParameter(1, 5000.0f);
  Tick();
  EXPECT_EQ(Editor->LbFrequency->Caption(), "1234.6Hz - 5000Hz");
  SetDecimalSeparator(',');
  SelectProgram(2);
  EXPECT_EQ(Editor->LbFrequency->Caption(), "460Hz - 37,25Hz");
}

TEST_F(EditorHost, TheLabelFadesOutStepByStepAndTheTimerStops) {
  SelectProgram(1);
  // The integer part of 0.88 of the last opacity, each tick; below 2 it
  // becomes 0 (so 1 is never shown) and the timer stops.
  const std::vector<int> expected = {224, 197, 173, 152, 133, 117, 102, 89, 78, 68, 59, 51, 44, 38, 33, 29,
                                     25,  22,  19,  16,  14,  12,  10,  8,  7,  6,  5,  4,  3,  2,  0};
  std::vector<int> seen = {Editor->LbFrequency->Opacity()};
  while (Editor->OT->Enabled() && seen.size() < 100) {
    Tick();
    seen.push_back(Editor->LbFrequency->Opacity());
  }
  EXPECT_EQ(seen, expected);
  EXPECT_FALSE(Editor->OT->Running());
  // Stopped: time passes and nothing moves.
  Editor->SliderLeft->SetLeft(40);
  AdvanceClock(1000);
  EXPECT_EQ(Editor->SliderLeft->Left(), 40);
  EXPECT_EQ(Editor->LbFrequency->Opacity(), 0);
  EXPECT_EQ(Editor->LbFrequency->Caption(), "300Hz - 3400Hz");
  // A change from the host starts it all again.
  Effect->setParameter(Effect, 0, 0.5f);
  EXPECT_TRUE(Editor->OT->Enabled());
  EXPECT_EQ(Editor->LbFrequency->Opacity(), 255);
  Tick();
  EXPECT_EQ(Editor->SliderLeft->Left(), static_cast<int>(std::nearbyint(RefPosition(Module->GetParameter(0)) * 253 + 12)));
  EXPECT_EQ(Editor->LbFrequency->Opacity(), 224);
}

TEST_F(EditorHost, ValuesWithoutALogarithmStillPlaceTheSliders) {
  // 0 Hz and below have no position; the sliders go far to the left (16 bar
  // lengths: Round(-16 x 253 + 12) and + 14) instead of to no number at all.
  Module->SetParameter(0, 0.0f);
  Module->SetParameter(1, -5.0f);
  Tick();
  EXPECT_EQ(Editor->SliderLeft->Left(), -4036);
  EXPECT_EQ(Editor->SliderRight->Left(), -4034);
  EXPECT_EQ(Editor->LbFrequency->Caption(), "0Hz - -5Hz");
  // An infinite value stops 16 bar lengths to the right.
  Module->SetParameter(1, std::numeric_limits<float>::infinity());
  Tick();
  EXPECT_EQ(Editor->SliderRight->Left(), 16 * 253 + 14);
}

TEST_F(EditorHost, ChangesFasterThanTheIntervalDoNotHoldTheUpdateBack) {
  SelectProgram(0);
  // A change every 20 ms: the running interval keeps its ticks.
  for (int step = 1; step <= 5; ++step) {
    Module->SetParameter(0, 100.0f * step);
    AdvanceClock(20);
  }
  // 100 ms have passed since the ticks of the running interval went on.
  EXPECT_EQ(Editor->LbFrequency->Caption(), "500Hz - 22050Hz");
}

// ---------------------------------------------------------------- the range bar

// Expected values in Hz: from a held slider's pointer (c of 259 pixels), from
// a pushed slider's place, or given.
struct THz {
  enum TKind { Held, LowAt, HighAt, Given } Kind;
  double Value;
  double Hz() const {
    switch (Kind) {
      case Held: return RefFrequency(Value / kBarWidth);
      case LowAt: return RefFrequency((Value - 12) / 253.0);
      case HighAt: return RefFrequency((Value - 14) / 253.0);
      default: return Value;
    }
  }
};
THz Held(int c) { return {THz::Held, double(c)}; }
THz LowAt(int left) { return {THz::LowAt, double(left)}; }
THz HighAt(int left) { return {THz::HighAt, double(left)}; }
THz Hz(double hz) { return {THz::Given, hz}; }

struct TStep {
  TMouseAction Action;
  TMouseButton Button;
  TShiftState Shift;
  int X;
};

struct TMouseCase {
  const char* Name;
  int Program;               // selected, then one tick: No Filter (12, 267) or Telephone (110, 199)
  int ForceLow, ForceHigh;   // slider places set before the steps (-1: as placed)
  std::vector<TStep> Steps;
  int LowLeft, HighLeft;
  THz Low, High;
  int LowOpacity, HighOpacity;
  std::vector<std::pair<int, THz>> Automated;
};

const TShiftState kDrag{ssLeft};
const TShiftState kShift{ssShift};
const TShiftState kCtrl{ssCtrl};
const TShiftState kDragShift{ssLeft, ssShift};
const TShiftState kDragCtrl{ssLeft, ssCtrl};

// Places worked out by hand: a held slider at c goes to Round(c x 253 / 259
// + 12) (Low) or + 14 (High); a pushed one moves by the held one's step.
const std::vector<TMouseCase>& MouseCases() {
  static const std::vector<TMouseCase> cases = {
      {"a click halfway between the sliders holds Low", 0, 100, 200,
       {{maDown, mbLeft, {}, 150}}, 159, 200, Held(150), Hz(22050), 175, 255, {{0, Held(150)}}},
      {"with both sliders at one place Low is held", 0, 150, 150,
       {{maDown, mbLeft, {}, 180}}, 188, 150, Held(180), Hz(22050), 175, 255, {{0, Held(180)}}},
      {"the nearer slider is held", 0, 100, 200,
       {{maDown, mbLeft, {}, 190}}, 100, 200, Hz(20), Held(190), 255, 175, {{1, Held(190)}}},
      {"Low dragged past the left end", 0, -1, -1,
       {{maDown, mbLeft, {}, 20}, {maMove, mbLeft, kDrag, -40}, {maUp, mbLeft, kDrag, -40}},
       12, 267, Hz(20), Hz(22050), 255, 255, {{0, Held(20)}, {0, Hz(20)}}},
      {"Low dragged past the right end", 0, -1, -1,
       {{maDown, mbLeft, {}, 20}, {maMove, mbLeft, kDrag, 300}, {maUp, mbLeft, kDrag, 300}},
       265, 267, Hz(22050), Hz(22050), 255, 255, {{0, Held(20)}, {0, Hz(22050)}}},
      {"High dragged to both ends", 0, -1, -1,
       {{maDown, mbLeft, {}, 250}, {maMove, mbLeft, kDrag, -10}, {maMove, mbLeft, kDrag, 259},
        {maUp, mbLeft, kDrag, 259}},
       12, 267, Hz(20), Hz(22050), 255, 255, {{1, Held(250)}, {1, Hz(20)}, {1, Hz(22050)}}},
      {"Shift moves Low along with High", 1, -1, -1,
       {{maDown, mbLeft, kShift, 199}, {maMove, mbLeft, kDragShift, 240}},
       159, 248, LowAt(159), Held(240), 255, 175,
       {{1, Held(199)}, {0, LowAt(119)}, {1, Held(240)}, {0, LowAt(159)}}},
      {"a pushed Low stops at its left limit", 1, -1, -1,
       {{maDown, mbLeft, kShift, 199}, {maMove, mbLeft, kDragShift, 0}},
       12, 14, Hz(20), Hz(20), 255, 175, {{1, Held(199)}, {0, LowAt(119)}, {1, Hz(20)}, {0, Hz(20)}}},
      {"Ctrl mirrors Low", 1, -1, -1,
       {{maDown, mbLeft, kCtrl, 199}, {maMove, mbLeft, kDragCtrl, 240}},
       61, 248, LowAt(61), Held(240), 255, 175,
       {{1, Held(199)}, {0, LowAt(101)}, {1, Held(240)}, {0, LowAt(61)}}},
      {"a mirrored Low stops at its right limit", 1, -1, -1,
       {{maDown, mbLeft, kCtrl, 199}, {maMove, mbLeft, kDragCtrl, 0}},
       265, 14, Hz(22050), Hz(20), 255, 175, {{1, Held(199)}, {0, LowAt(101)}, {1, Hz(20)}, {0, Hz(22050)}}},
      {"Shift and Ctrl together act as Shift", 1, -1, -1,
       {{maDown, mbLeft, TShiftState{ssShift, ssCtrl}, 199}},
       119, 208, LowAt(119), Held(199), 255, 175, {{1, Held(199)}, {0, LowAt(119)}}},
      {"a pushed High stops at its right limit", 1, -1, -1,
       {{maDown, mbLeft, kShift, 110}, {maMove, mbLeft, kDragShift, 259}},
       265, 267, Hz(22050), Hz(22050), 175, 255,
       {{0, Held(110)}, {1, HighAt(208)}, {0, Hz(22050)}, {1, Hz(22050)}}},
      {"a mirrored High stops at its left limit", 0, -1, -1,
       {{maDown, mbLeft, kCtrl, 0}, {maMove, mbLeft, kDragCtrl, 259}},
       265, 14, Hz(22050), Hz(20), 175, 255, {{0, Hz(20)}, {1, Hz(22050)}, {0, Hz(22050)}, {1, Hz(20)}}},
      {"the right button dims the nearer slider only", 1, -1, -1,
       {{maDown, mbRight, {}, 110}}, 110, 199, Hz(300), Hz(3400), 175, 255, {}},
      {"releasing the right button restores both", 1, -1, -1,
       {{maDown, mbRight, {}, 190}, {maMove, mbLeft, TShiftState{ssRight}, 60}, {maUp, mbRight, TShiftState{ssRight}, 60}},
       110, 199, Hz(300), Hz(3400), 255, 255, {}},
      {"a move with the left button but no press changes nothing", 1, -1, -1,
       {{maMove, mbLeft, kDrag, 50}, {maMove, mbLeft, kDragShift, 250}},
       110, 199, Hz(300), Hz(3400), 255, 255, {}},
  };
  return cases;
}

TEST_F(EditorHost, RangeBarMouseCases) {
  for (const TMouseCase& c : MouseCases()) {
    SCOPED_TRACE(c.Name);
    SelectProgram(c.Program);
    if (c.ForceLow >= 0) Editor->SliderLeft->SetLeft(c.ForceLow);
    if (c.ForceHigh >= 0) Editor->SliderRight->SetLeft(c.ForceHigh);
    Host.Calls.clear();
    for (const TStep& s : c.Steps) Bar(s.Action, s.Button, s.Shift, s.X);

    EXPECT_EQ(Editor->SliderLeft->Left(), c.LowLeft);
    EXPECT_EQ(Editor->SliderRight->Left(), c.HighLeft);
    EXPECT_NEAR(Module->GetParameter(0) / c.Low.Hz(), 1.0, 2e-6);
    EXPECT_NEAR(Module->GetParameter(1) / c.High.Hz(), 1.0, 2e-6);
    EXPECT_EQ(Editor->SliderLeft->Opacity(), c.LowOpacity);
    EXPECT_EQ(Editor->SliderRight->Opacity(), c.HighOpacity);
    // Every value the drag set reached the host as an automated parameter.
    const auto automated = Automations();
    ASSERT_EQ(automated.size(), c.Automated.size());
    for (std::size_t i = 0; i < automated.size(); ++i) {
      EXPECT_EQ(automated[i].first, c.Automated[i].first) << "step " << i;
      EXPECT_NEAR(automated[i].second, RefNormalized(c.Automated[i].second.Hz()), 1e-5) << "step " << i;
    }
    // Let go, and let the label fade out before the next case.
    Bar(maUp, mbLeft, {}, 0);
    for (int i = 0; i < 40 && Editor->OT->Enabled(); ++i) Tick();
  }
}

TEST_F(EditorHost, TheRangeBarLiesAboveTheSliders) {
  SelectProgram(1);
  // The middle of the Low marker: the bar takes the press, not the marker.
  const int x = Editor->SliderLeft->Left() + 11, y = 140;
  EXPECT_EQ(Editor->VornelImageContainer->ControlAtPos({x, y}), Editor->RangeBar);
  // Below the bar's bottom edge (126 + 27) the marker is topmost.
  EXPECT_EQ(Editor->VornelImageContainer->ControlAtPos({x, 155}), Editor->SliderLeft);
  // Pressing there changes nothing: the marker has no handlers.
  Host.Calls.clear();
  SendMouseMessage(Editor->VornelImageContainer->Handle(), maDown, mbLeft, {}, x, 155);
  SendMouseMessage(Editor->VornelImageContainer->Handle(), maUp, mbLeft, {}, x, 155);
  EXPECT_TRUE(Automations().empty());
  EXPECT_EQ(Editor->SliderLeft->Opacity(), 255);
}

TEST_F(EditorHost, LogoClickOpensTheMakersPage) {
  std::vector<TShellRequest> requests;
  SetShellRecorder(&requests);
  const TWindowHandle container = Editor->VornelImageContainer->Handle();
  SendMouseMessage(container, maDown, mbLeft, {}, 183 + 50, 110 + 7);
  SendMouseMessage(container, maUp, mbLeft, {}, 183 + 50, 110 + 7);
  // Beside the logo nothing opens.
  SendMouseMessage(container, maDown, mbLeft, {}, 150, 80);
  SendMouseMessage(container, maUp, mbLeft, {}, 150, 80);
  SetShellRecorder(nullptr);
  // Without an address the logo opens nothing.
  Editor->HomePage.clear();
  SetShellRecorder(&requests);
  SendMouseMessage(container, maDown, mbLeft, {}, 183 + 50, 110 + 7);
  SendMouseMessage(container, maUp, mbLeft, {}, 183 + 50, 110 + 7);
  SetShellRecorder(nullptr);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].Parent, Application().Handle());
  EXPECT_EQ(requests[0].Verb, "open");
  EXPECT_EQ(requests[0].File, "https://kestrune.example/vornel");
  EXPECT_EQ(requests[0].Parameters, "");
  EXPECT_EQ(requests[0].Directory, "");
  EXPECT_EQ(requests[0].ShowCommand, swShowNormal);
}

// ---------------------------------------------------------------- changes from other threads

TEST_F(EditorHost, AChangeFromAnotherThreadIsShownOnTheWindowThread) {
  SelectProgram(1);
  while (Editor->OT->Enabled()) Tick();
  std::thread automation([&] { Effect->setParameter(Effect, 1, 0.25f); });
  automation.join();
  // The other thread only marked it: the controls are as they were.
  EXPECT_FALSE(Editor->OT->Enabled());
  EXPECT_EQ(Editor->LbFrequency->Opacity(), 0);
  Application().ProcessMessages();
  EXPECT_TRUE(Editor->OT->Enabled());
  EXPECT_EQ(Editor->LbFrequency->Opacity(), 255);
  AdvanceClock(50);
  const float high = Module->GetParameter(1);
  EXPECT_EQ(Editor->SliderRight->Left(), static_cast<int>(std::nearbyint(RefPosition(high) * 253 + 14)));
  EXPECT_EQ(Editor->LbFrequency->Caption(), "300Hz - " + FloatToStrF(high, ffGeneral, 5, 1, '.') + "Hz");
}

TEST_F(EditorHost, AChangeOnAProcessingThreadNeitherWaitsNorAllocates) {
  Module->SetAudioMaster(&TestHostCallback);
  long allocations = -1, locks = -1;
  std::thread player([&] {
    Effect->setParameter(Effect, 0, 0.2f);  // the thread's first call sets up what it keeps
    TRealTimeProbe probe;
    Effect->setParameter(Effect, 0, 0.3f);
    Effect->setParameter(Effect, 1, 0.7f);
    allocations = probe.Allocations();
    locks = probe.Locks();
  });
  player.join();
  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(locks, 0);
  Application().ProcessMessages();
  EXPECT_TRUE(Editor->OT->Enabled());
}

TEST_F(EditorHost, AParameterStormWhileTheWindowThreadTicks) {
  Module->SetAudioMaster(&TestHostCallback);  // the recording host is the test thread's only
  std::atomic<bool> stop{false};
  std::atomic<int> sent{0};
  std::thread storm([&] {
    std::uint32_t s = 99u;
    while (!stop.load()) {
      s = s * 1664525u + 1013904223u;
      Effect->setParameter(Effect, static_cast<std::int32_t>(s >> 31), (s >> 8) / 16777216.0f);
      sent.fetch_add(1);
    }
  });
  for (int i = 0; i < 200 || sent.load() < 2000; ++i) Tick();
  stop.store(true);
  storm.join();
  // The last values, shown after the wake and one tick.
  Tick();
  const float low = Module->GetParameter(0), high = Module->GetParameter(1);
  EXPECT_EQ(Editor->SliderLeft->Left(), static_cast<int>(std::nearbyint(RefPosition(low) * 253 + 12)));
  EXPECT_EQ(Editor->SliderRight->Left(), static_cast<int>(std::nearbyint(RefPosition(high) * 253 + 14)));
  EXPECT_EQ(Editor->LbFrequency->Caption(),
            FloatToStrF(low, ffGeneral, 5, 1, '.') + "Hz - " + FloatToStrF(high, ffGeneral, 5, 1, '.') + "Hz");
}

TEST_F(EditorHost, EditorsOpenedAndClosedWhileAnotherThreadChangesParameters) {
  Module->SetAudioMaster(&TestHostCallback);
  std::atomic<bool> stop{false};
  std::thread storm([&] {
    float v = 0.0f;
    while (!stop.load()) {
      Effect->setParameter(Effect, 0, v);
      v = v > 1.0f ? 0.0f : v + 0.001f;
    }
  });
  for (int round = 0; round < 30; ++round) {
    Dispatch(effEditClose);  // frees the editor, perhaps while it is being woken
    ASSERT_EQ(Dispatch(effEditOpen, 0, 0, Window), 1);
    Tick();
  }
  stop.store(true);
  storm.join();
  Editor = dynamic_cast<TVornelGUI*>(Module->EditorForm);
  ASSERT_NE(Editor, nullptr);
  Tick();
  EXPECT_EQ(Editor->SliderLeft->Left(),
            static_cast<int>(std::nearbyint(RefPosition(Module->GetParameter(0)) * 253 + 12)));
}

TEST_F(EditorHost, AnEditorFreedWithAWakePendingIsNotWokenLater) {
  std::thread automation([&] { Effect->setParameter(Effect, 0, 0.75f); });
  automation.join();
  Dispatch(effEditClose);
  EXPECT_EQ(Module->EditorLink.Editor(), nullptr);
  Application().ProcessMessages();  // the wake finds no form
  AdvanceClock(500);
  // A new editor works as the first did.
  ASSERT_EQ(Dispatch(effEditOpen, 0, 0, Window), 1);
  Editor = dynamic_cast<TVornelGUI*>(Module->EditorForm);
  Tick();
  EXPECT_EQ(Editor->SliderLeft->Left(),
            static_cast<int>(std::nearbyint(RefPosition(Module->GetParameter(0)) * 253 + 12)));
}

TEST_F(EditorHost, TheModulesCloseFreesAnOpenEditorEvenWithAWakePending) {
  std::thread automation([&] { Effect->setParameter(Effect, 1, 0.5f); });
  automation.join();
  Dispatch(effClose);  // the module frees itself and its open editor
  Effect = nullptr;
  EXPECT_TRUE(ChildWindows(Window).empty());
  Application().ProcessMessages();
  AdvanceClock(500);
}

TEST(EditorLink, AModuleGoneBeforeAnUndockedEditorLeavesItWithoutOne) {
  // An editor the module never docked is not the module's to free; when the
  // module goes first the editor must not reach it afterwards.
  auto* module = TVSTModule::Create<TVornelModule>(nullptr);
  auto* gui = TCustomForm::Create<TVornelGUI>(nullptr);
  gui->SetEffectModule(module);
  Free(module);  // the form is not the module's: it stays
  EXPECT_EQ(gui->EffectModule(), nullptr);
  gui->OTTimer(gui);  // only fades without a module
  EXPECT_EQ(gui->LbFrequency->Opacity(), 224);
  gui->RangeBarMouseDown(gui->RangeBar, mbLeft, TShiftState{ssLeft}, 10, 5);
  EXPECT_EQ(gui->SliderLeft->Opacity(), 175);
  Free(gui);
}

// ---------------------------------------------------------------- the picture

// Writes the editor as it shows (PNG on Linux, BMP on Windows) into the
// test's working folder, the build folder: VornelEditor.png / .bmp.
TEST_F(EditorHost, PictureOfTheEditor) {
  SelectProgram(1);
  const TDIBImageList& list = *Editor->VornelImageList;
#if defined(_WIN32)
  const std::string file = "VornelEditor.bmp";
#else
  const std::string file = "VornelEditor.png";
#endif
  SaveWindowPicture(Editor->Handle(), file);
  const testing::TPictureFile picture = testing::ReadPictureFile(file);
  ASSERT_EQ(picture.Width, 300);
  ASSERT_EQ(picture.Height, 167);
  const auto at = [&](int x, int y) { return picture.At(x, y) & 0xFFFFFFu; };
  const TPixelBuffer& background = list.Find(0)->Picture();
  const TPixelBuffer& low = list.Find(1)->Picture();
  // Background where no control paints, and under a marker's transparent corner.
  EXPECT_EQ(at(150, 80), background.Pixel(150, 80) & 0xFFFFFFu);
  EXPECT_EQ(at(110, 126), background.Pixel(110, 126) & 0xFFFFFFu);
  // The Low marker at its place for 300 Hz.
  EXPECT_EQ(at(110 + 11, 126 + 5), low.Pixel(11, 5) & 0xFFFFFFu);
  // Text in the label's area.
  int differing = 0;
  for (int y = 12; y < 29; ++y)
    for (int x = 56; x < 225; ++x) differing += at(x, y) != (background.Pixel(x, y) & 0xFFFFFFu);
  EXPECT_GT(differing, 100);
}

#if defined(_WIN32)
// ---------------------------------------------------------------- real windows

// The window the system finds under a point of the editor's client area.
HWND WindowAt(HWND editor, int x, int y) {
  HWND w = ChildWindowFromPointEx(editor, POINT{x, y}, CWP_SKIPINVISIBLE);
  return w ? w : editor;
}

TEST_F(EditorHost, RealMouseMessagesMoveTheLowSlider) {
  SelectProgram(1);
  HWND editor = static_cast<HWND>(Editor->Handle());
  RECT client;
  GetClientRect(editor, &client);
  EXPECT_EQ(client.right, 300);
  EXPECT_EQ(client.bottom, 167);
  EXPECT_EQ(GetParent(editor), static_cast<HWND>(Window));
  HWND target = WindowAt(editor, 110, 136);
  ASSERT_EQ(target, static_cast<HWND>(Editor->VornelImageContainer->Handle()));
  Host.Calls.clear();
  // A press on the Low slider (Left 110: bar X 90), a drag to bar X 40, the release.
  SendMessageA(target, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(110, 136));
  SendMessageA(target, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(60, 136));
  SendMessageA(target, WM_LBUTTONUP, 0, MAKELPARAM(60, 136));
  EXPECT_NEAR(Module->GetParameter(0) / RefFrequency(40.0 / kBarWidth), 1.0, 2e-6);
  EXPECT_EQ(Module->GetParameter(1), 3400.0f);
  EXPECT_EQ(Editor->SliderLeft->Left(), 51);  // Round(40 x 253 / 259 + 12)
  EXPECT_EQ(Editor->SliderLeft->Opacity(), 255);
  const auto automated = Automations();
  ASSERT_EQ(automated.size(), 2u);
  EXPECT_EQ(automated[0].first, 0);
  EXPECT_NEAR(automated[0].second, RefNormalized(RefFrequency(90.0 / kBarWidth)), 1e-5);
  EXPECT_NEAR(automated[1].second, RefNormalized(RefFrequency(40.0 / kBarWidth)), 1e-5);
  EXPECT_EQ(GetCapture(), nullptr);  // released with the button
}

// The editor as the screen shows it, copied from the screen into
// VornelEditor-screen.bmp in the test's working folder (the build folder).
TEST_F(EditorHost, ScreenshotOfTheEditorInItsHostWindow) {
  SelectProgram(1);
  HWND host = static_cast<HWND>(Window), editor = static_cast<HWND>(Editor->Handle());
  SetWindowPos(host, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  RedrawWindow(host, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  Application().ProcessMessages();
  GdiFlush();
  RECT r;
  GetWindowRect(editor, &r);
  const int width = r.right - r.left, height = r.bottom - r.top;
  ASSERT_EQ(width, 300);
  ASSERT_EQ(height, 167);

  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = width;
  bmi.bmiHeader.biHeight = -height;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  bmi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(memory, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(bitmap, nullptr);
  const HGDIOBJ old = SelectObject(memory, bitmap);
  EXPECT_TRUE(BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY));
  GdiFlush();
  TPixelBuffer shot(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      shot.SetPixel(x, y, static_cast<const TPixel*>(bits)[static_cast<std::size_t>(y) * width + x] | 0xFF000000u);
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  SavePicture(shot, "VornelEditor-screen.bmp");

  // What the screen shows is what the editor composes.
  const TPixelBuffer composed = ComposeWindow(Editor->Handle());
  int differing = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) differing += (shot.Pixel(x, y) & 0xFFFFFFu) != (composed.Pixel(x, y) & 0xFFFFFFu);
  EXPECT_EQ(differing, 0);
}
#endif

}  // namespace
}  // namespace vornel::test
