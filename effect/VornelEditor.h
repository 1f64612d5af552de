// The effect's editor: a borderless skinned window with a range bar whose two
// sliders set the Low and High frequencies, a label showing both that fades
// out after every change, and a logo that opens the maker's web page. Made
// from its settings resource (VornelEditor.settings) by the effect's
// VST_EditOpen; the module framework docks it into the host's window and
// frees it.
//
// Threads: the form, its controls and its handlers are [main-thread] (the
// host's window thread, the one that made the form). Parameter changes may
// arrive on any thread: the module's TVornelEditorLink (effect/VornelVST.h,
// defined here) carries them to the form, which shows them on its own thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "platform/Controls.h"
#include "platform/DIBControls.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"

namespace vornel {

class TVornelModule;
class TVornelGUI;

// Round(Lower) below Lower, Round(Upper) above Upper, else Round(Value),
// rounding to nearest with ties to even.
int ClampRound(float Value, float Lower, float Upper);
// A slider position 0..1 as a frequency: 20 Hz x 2^(10.10656299 x), 20 Hz at
// 0 and 22050 Hz at 1.
float PositionToFrequency(float x);
// The inverse, in full precision: ln(f / 20) / ln(22050 / 20).
long double FrequencyToPosition(float f);

class TVornelGUI : public TForm {
 public:
  explicit TVornelGUI(TComponent* owner);
  // Detaches from its module first, waiting for a wake in progress.
  ~TVornelGUI() override;

  // ---- published fields, in declared order
  TDIBImageContainer* VornelImageContainer = nullptr;
  TDIBImageList* VornelImageList = nullptr;
  TDIBImage* SliderRight = nullptr;
  TDIBImage* SliderLeft = nullptr;
  TDIBImage* RangeBar = nullptr;
  TDIBSettings* DIBSettings1 = nullptr;
  TDIBImage* Logo = nullptr;
  TDIBFadeLabel* LbFrequency = nullptr;
  TTimer* OT = nullptr;
  // The maker's web page, which LogoClick opens (a setting).
  std::string HomePage;

  // The module the editor sets and reads; nil until VST_EditOpen sets it.
  TVornelModule* EffectModule() const noexcept { return FEffectModule; }
  void SetEffectModule(TVornelModule* module);

  // ---- handlers bound by the settings
  void RangeBarMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void RangeBarMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void RangeBarMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void LogoClick(TObject* Sender);
  void OTTimer(TObject* Sender);

  // [main-thread] What a parameter change does to the editor: the label back
  // to full opacity and the update timer running (an interval already under
  // way keeps going, so a stream of changes cannot hold the update back).
  void RestartUpdate();
  // [any-thread] The link's notification: RestartUpdate here on the window
  // thread, else mark it and wake the window.
  void ParameterChanged();

  // The placements of the sliders for the stored values.
  int LowSliderLeft() const;
  int HighSliderLeft() const;
  // The label's text for the stored values.
  std::string FrequencyText() const;

  const TClassInfo& ClassInfo() const override;
  static const TClassInfo& StaticClassInfo();

 private:
  friend class TVornelEditorLink;
  void FormWake(TObject* Sender);
  void ModuleGone() noexcept;
  // The range bar's width and left edge, which the slider geometry uses.
  int BarWidth() const { return RangeBar->Width(); }
  int BarLeft() const { return RangeBar->Left(); }

  TVornelModule* FEffectModule = nullptr;
  const std::thread::id FWindowThread = std::this_thread::get_id();
  std::atomic<bool> FChangePending{false};
};

}  // namespace vornel
