// The editor form: its published description and settings, the slider
// geometry and frequency mapping, the range bar's mouse handlers, the update
// and fade timer, the logo, and the way parameter changes reach it.
#include "effect/VornelEditor.h"

#include <cmath>
#include <cstdlib>

#include "effect/VornelVST.h"
#include "platform/Math.h"
#include "platform/Shell.h"
#include "platform/SysUtils.h"

namespace vornel {

extern const char TVornelGUISettings[];

// ---------------------------------------------------------------- numeric routines

int ClampRound(float Value, float Lower, float Upper) {
  // A value that is no number counts as below the range.
  if (!(Value >= Lower)) return static_cast<int>(Round(Lower));
  if (Value > Upper) return static_cast<int>(Round(Upper));
  return static_cast<int>(Round(Value));
}

float PositionToFrequency(float x) { return static_cast<float>(20.0L * std::exp2(10.10656299L * x)); }

long double FrequencyToPosition(float f) { return std::log(f * 0.05L) * 0.1427483351L; }

namespace {

// The first pixel of a slider at a position of the bar: Round(p x (W - 6) +
// L - Offset). Values without a logarithm (0 Hz and below, or no number) and
// infinite ones are held 16 bar lengths to either side, so the pixel stays a
// number; every finite frequency lies within that.
int Placement(long double position, int width, int left, int offset) {
  constexpr long double kFar = 16.0L;
  if (!(position > -kFar)) position = -kFar;
  if (position > kFar) position = kFar;
  return static_cast<int>(Round(position * (width - 6) + left - offset));
}

// Slider offsets from the bar's left edge: the Low marker sits two pixels
// further left than the High marker at the same position.
constexpr int kLowOffset = 8;
constexpr int kHighOffset = 6;

}  // namespace

// ---------------------------------------------------------------- the link

TVornelEditorLink::~TVornelEditorLink() {
  if (TVornelGUI* editor = FEditor.exchange(nullptr)) editor->ModuleGone();
}

void TVornelEditorLink::Attach(TVornelGUI* editor) noexcept { FEditor.store(editor); }

void TVornelEditorLink::Detach(TVornelGUI* editor) noexcept {
  TVornelGUI* expected = editor;
  FEditor.compare_exchange_strong(expected, nullptr);
  // A thread that read the editor before it was taken away may still be
  // waking it; it is done within a few instructions. (Sequentially consistent
  // order: either that thread sees nil, or this one sees its count.)
  while (FNotifying.load() != 0) std::this_thread::yield();
}

void TVornelEditorLink::Notify() {
  FNotifying.fetch_add(1);
  struct TLeave {
    std::atomic<unsigned>& Count;
    ~TLeave() { Count.fetch_sub(1); }
  } leave{FNotifying};
  if (TVornelGUI* editor = FEditor.load()) editor->ParameterChanged();
}

// ---------------------------------------------------------------- the form

const TClassInfo& TVornelGUI::StaticClassInfo() {
  using T = TVornelGUI;
  static const TClassInfo info = TClassInfo("TVornelGUI", &TForm::StaticClassInfo())
                                     .SetResource(TVornelGUISettings)
                                     .Component("VornelImageContainer", &T::VornelImageContainer)
                                     .Component("VornelImageList", &T::VornelImageList)
                                     .Component("SliderRight", &T::SliderRight)
                                     .Component("SliderLeft", &T::SliderLeft)
                                     .Component("RangeBar", &T::RangeBar)
                                     .Component("DIBSettings1", &T::DIBSettings1)
                                     .Component("Logo", &T::Logo)
                                     .Component("LbFrequency", &T::LbFrequency)
                                     .Component("OT", &T::OT)
                                     .Field("HomePage", &T::HomePage)
                                     .Handler<&T::RangeBarMouseDown>("RangeBarMouseDown")
                                     .Handler<&T::RangeBarMouseMove>("RangeBarMouseMove")
                                     .Handler<&T::RangeBarMouseUp>("RangeBarMouseUp")
                                     .Handler<&T::LogoClick>("LogoClick")
                                     .Handler<&T::OTTimer>("OTTimer");
  return info;
}
const TClassInfo& TVornelGUI::ClassInfo() const { return StaticClassInfo(); }

TVornelGUI::TVornelGUI(TComponent* owner) : TForm(owner) {
  // The wake is how other threads' changes arrive; it is no setting.
  OnWake = TNotifyEvent::Bind<&TVornelGUI::FormWake>(this);
}

TVornelGUI::~TVornelGUI() { SetEffectModule(nullptr); }

void TVornelGUI::SetEffectModule(TVornelModule* module) {
  if (module == FEffectModule) return;
  if (FEffectModule) FEffectModule->EditorLink.Detach(this);
  FEffectModule = module;
  if (FEffectModule) FEffectModule->EditorLink.Attach(this);
}

void TVornelGUI::ModuleGone() noexcept { FEffectModule = nullptr; }

void TVornelGUI::RestartUpdate() {
  if (!OT->Enabled()) OT->SetEnabled(true);
  LbFrequency->SetOpacity(255);
}

void TVornelGUI::ParameterChanged() {
  if (std::this_thread::get_id() == FWindowThread) {
    RestartUpdate();
    return;
  }
  // Not the window's thread: the controls are not touched here.
  FChangePending.store(true);
  PostWake();
}

void TVornelGUI::FormWake(TObject*) {
  if (FChangePending.exchange(false)) RestartUpdate();
}

int TVornelGUI::LowSliderLeft() const {
  return Placement(FrequencyToPosition(FEffectModule->GetParameter(0)), BarWidth(), BarLeft(), kLowOffset);
}

int TVornelGUI::HighSliderLeft() const {
  return Placement(FrequencyToPosition(FEffectModule->GetParameter(1)), BarWidth(), BarLeft(), kHighOffset);
}

std::string TVornelGUI::FrequencyText() const {
  return FloatToStrF(FEffectModule->GetParameter(0), ffGeneral, 5, 1) + "Hz - " +
         FloatToStrF(FEffectModule->GetParameter(1), ffGeneral, 5, 1) + "Hz";
}

// ---------------------------------------------------------------- range bar

// A press holds the nearer slider (the Low one on a tie) and moves it at once.
void TVornelGUI::RangeBarMouseDown(TObject* Sender, TMouseButton, TShiftState Shift, int X, int Y) {
  const int dR = std::abs(X - SliderRight->Left());
  const int dL = std::abs(X - SliderLeft->Left());
  if (dR < dL)
    SliderRight->SetOpacity(175);
  else
    SliderLeft->SetOpacity(175);
  RangeBarMouseMove(Sender, Shift, X, Y);
}

// The held slider takes its value from the pointer over the whole bar width
// and its place from the stored value; Shift moves the other slider along,
// Ctrl mirrors it (Shift wins), within the placements of positions 0 and 1.
void TVornelGUI::RangeBarMouseMove(TObject*, TShiftState Shift, int X, int) {
  if (!Shift.Contains(ssLeft) || !FEffectModule) return;
  const int W = BarWidth(), L = BarLeft();
  const int c = ClampRound(static_cast<float>(X), 0.0f, static_cast<float>(W));
  const auto position = [&](int left, int offset) {
    return static_cast<float>((left - L + offset) / static_cast<long double>(W - 6));
  };
  const auto push = [&](TDIBImage* other, int delta, int lowest, int highest) {
    if (Shift.Contains(ssShift))
      other->SetLeft(other->Left() + delta);
    else if (Shift.Contains(ssCtrl))
      other->SetLeft(other->Left() - delta);
    else
      return false;
    if (other->Left() > highest) other->SetLeft(highest);
    if (other->Left() < lowest) other->SetLeft(lowest);
    return true;
  };
  if (SliderLeft->Opacity() < 255) {
    const int old = SliderLeft->Left();
    FEffectModule->SetParameterAutomated(0, PositionToFrequency(static_cast<float>(c / static_cast<long double>(W))));
    SliderLeft->SetLeft(LowSliderLeft());
    if (push(SliderRight, SliderLeft->Left() - old, 14, W + 8))
      FEffectModule->SetParameterAutomated(1, PositionToFrequency(position(SliderRight->Left(), kHighOffset)));
  } else if (SliderRight->Opacity() < 255) {
    const int old = SliderRight->Left();
    FEffectModule->SetParameterAutomated(1, PositionToFrequency(static_cast<float>(c / static_cast<long double>(W))));
    SliderRight->SetLeft(HighSliderLeft());
    if (push(SliderLeft, SliderRight->Left() - old, 12, W + 6))
      FEffectModule->SetParameterAutomated(0, PositionToFrequency(position(SliderLeft->Left(), kLowOffset)));
  }
}

void TVornelGUI::RangeBarMouseUp(TObject*, TMouseButton, TShiftState, int, int) {
  SliderRight->SetOpacity(255);
  SliderLeft->SetOpacity(255);
}

// ---------------------------------------------------------------- logo and timer

void TVornelGUI::LogoClick(TObject*) {
  if (HomePage.empty()) return;
  ShellExecuteCommand(Application().Handle(), "open", HomePage, {}, {}, swShowNormal);
}

// Every 50 ms while running: the label fades by a factor 0.88 (to 0, and the
// timer stops, once below 2), the sliders follow the stored values and the
// label shows them.
void TVornelGUI::OTTimer(TObject*) {
  const int opacity = LbFrequency->Opacity() * 88 / 100;  // the integer part, exactly
  if (opacity < 2) {
    LbFrequency->SetOpacity(0);
    OT->SetEnabled(false);
  } else {
    LbFrequency->SetOpacity(static_cast<std::uint8_t>(opacity));
  }
  if (!FEffectModule) return;
  if (const int left = LowSliderLeft(); left != SliderLeft->Left()) SliderLeft->SetLeft(left);
  if (const int left = HighSliderLeft(); left != SliderRight->Left()) SliderRight->SetLeft(left);
  LbFrequency->SetCaption(FrequencyText());
}

}  // namespace vornel
