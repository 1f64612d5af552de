// The Vornel band-pass effect: a linear-phase FIR filter designed by frequency
// sampling from two band edges and applied by overlap-save on the module's
// 4096-sample blocks, with a cross-fade after a change and a soft bypass of
// matching latency.
//
//   VornelVST.cpp          the module: creation, open/close, parameter,
//                          sample-rate, bypass and resume handling
//   VornelVST_Design.cpp   DesignFilter, DesignFilterDouble, MultiplySpectra
//   VornelVST_Process.cpp  the normal, filter-change and bypass handlers in
//                          both precisions
//
// Threads, in the tags of platform/ThreadContract.h: the process handlers
// (and the designs they run) [audio-thread]; the Low, High and program
// handlers on the thread of the parameter request ([any-thread], in the
// Winamp bridge the editor's window thread, concurrently with processing);
// the sample-rate handler [any-thread & !processing] (the bridge's playback
// thread, before a block); open, close, resume, bypass and the editor's
// opening [main-thread]. The module's own change handler runs with the
// parameter handlers and reaches an open editor only through EditorLink, which
// hands the change to the editor's window thread.
// Everything the processing thread shares with the others is atomic. Which
// handler set runs is decided by an atomic selection per precision that every
// process handler reads when its block starts, checked against a count of
// changes so that no change is lost. The module's three processing events
// follow the selection on the thread that changes it; a filter-change block
// moves the selection back to normal and writes nothing, so afterwards the
// events still name the filter-change handlers, which run the normal set.
// No block takes a lock or allocates.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "fft/DFFTRD.h"
#include "fft/DFFTRS.h"
#include "framework/DDSPBase.h"
#include "framework/DVSTModule.h"

namespace vornel {

// Signal := Signal x Filter, bin by bin, for two PackedRealSpectrum arrays of
// 2 * Half values (Half >= 2): DC and Nyquist as reals, every other bin as a
// complex product. Filter is only read. Allocates nothing.
void MultiplySpectra(const float* Filter, float* Signal, int Half) noexcept;
void MultiplySpectra(const double* Filter, double* Signal, int Half) noexcept;

class TVornelGUI;

// How parameter changes reach the editor from whatever thread makes them
// (defined with the editor, effect/VornelEditor.cpp). The module holds one;
// the editor attaches itself while it is the module's.
//
// Notify is [any-thread]: on the editor's own thread the editor shows the
// change at once; on any other it only marks the change and posts the
// window's wake (lock-free, allocation-free), and the window thread shows
// it. Detach waits until no other thread is inside Notify, so a form that
// goes while another thread is waking it is never touched afterwards.
class TVornelEditorLink {
 public:
  TVornelEditorLink() = default;
  // The module is going: an editor still attached forgets its module.
  ~TVornelEditorLink();
  TVornelEditorLink(const TVornelEditorLink&) = delete;
  TVornelEditorLink& operator=(const TVornelEditorLink&) = delete;

  // [main-thread]
  void Attach(TVornelGUI* editor) noexcept;
  void Detach(TVornelGUI* editor) noexcept;
  // [any-thread] A parameter changed. May raise only on the editor's thread.
  void Notify();

  TVornelGUI* Editor() const noexcept { return FEditor.load(); }

 private:
  std::atomic<TVornelGUI*> FEditor{nullptr};
  std::atomic<unsigned> FNotifying{0};  // threads inside Notify
};

// The three sets of processing handlers the effect switches among.
enum class TVornelHandlerSet : std::uint8_t { Normal, FilterChange, Bypass };

class TVornelModule : public TVSTModule {
 public:
  // Only for TVSTModule::Create<TVornelModule>, which reads the settings.
  explicit TVornelModule(TComponent* owner);
  ~TVornelModule() override;

  // ---- handlers bound by the settings
  void VST2ModuleCreate(TObject* Sender);
  void VST2ModuleDestroy(TObject* Sender);
  void VST2ModuleOpen(TObject* Sender);
  void VST2ModuleClose(TObject* Sender);
  void VST2ModuleInitialize(TObject* Sender);
  void VST2ModuleResume(TObject* Sender);
  void VST_EditOpen(TObject* Sender, TForm*& GUI);
  void VST2ModuleParameterChange(TObject* Sender, std::int32_t Index, float& Value);
  void VornelModuleParameterProperties0ParameterChange(TObject* Sender, std::int32_t Index, float& Value);
  void VornelModuleParameterProperties1ParameterChange(TObject* Sender, std::int32_t Index, float& Value);
  void VST2ModuleSampleRateChange(TObject* Sender, float SampleRate);
  void VST2ModuleSoftBypass(TObject* Sender, bool onOff);

  // ---- processing handlers (blocks of BlockModeSize samples per channel)
  void VST2ModuleProcess(float** inputs, float** outputs, std::int32_t sampleframes);
  void VST2ModuleProcessFilterChange(float** inputs, float** outputs, std::int32_t sampleframes);
  void VST2ModuleProcessBypass(float** inputs, float** outputs, std::int32_t sampleframes);
  void VSTModuleProcessDoubleReplacing(double** inputs, double** outputs, std::int32_t sampleframes);
  void VSTModuleProcessDoubleReplacingFilterChange(double** inputs, double** outputs, std::int32_t sampleframes);
  void VSTModuleProcessDoubleReplacingBypass(double** inputs, double** outputs, std::int32_t sampleframes);

  // ---- filter design (need the objects and arrays of an open plug-in)
  void DesignFilter();
  void DesignFilterDouble();

  // The set the next single- or double-precision block runs.
  TVornelHandlerSet SingleHandlerSet() const noexcept { return FSingleSet.load(); }
  TVornelHandlerSet DoubleHandlerSet() const noexcept { return FDoubleSet.load(); }

  const TClassInfo& ClassInfo() const override;
  static const TClassInfo& StaticClassInfo();

  // ---- fields, in declared order; the FFT objects exist and the arrays
  // have BlockModeSize elements from the open request to the close request.
  // Made and freed [main-thread & !processing] (open, close), used by the
  // process handlers [audio-thread].
  std::unique_ptr<TFFTRealSingle> BlockFFT;
  std::unique_ptr<TFFTRealSingle> DesignFFT;
  std::unique_ptr<TFFTRealDouble> BlockFFTDouble;
  std::unique_ptr<TFFTRealDouble> DesignFFTDouble;
  // The filter's spectrum divided by N: the product with a block's spectrum
  // then transforms back into the filtered block without a rescale.
  TSingleArray FilterSpectrum;
  TSingleArray SignalSpectrum;
  TSingleArray DesignSpectrum;
  TSingleArray TimeBuffer;
  TDoubleArray FilterSpectrumDouble;
  TDoubleArray SignalSpectrumDouble;
  TDoubleArray DesignSpectrumDouble;
  TDoubleArray TimeBufferDouble;
  // Band edges in bins of the design grid, and the grid's bins per Hz:
  // written [any-thread] by the parameter and sample-rate handlers, read by
  // the designs [audio-thread].
  std::atomic<double> LowBin{0.0};
  std::atomic<double> HighBin{0.0};
  std::atomic<double> BinsPerHz{0.0};
  // A parameter was set since the last design: set [any-thread], cleared by
  // every design.
  std::atomic<bool> ParametersChanged{false};
  // The open editor, as parameter changes on any thread reach it.
  TVornelEditorLink EditorLink;

 private:
  // The fade of a filter-change block starts at this sample, whatever the overlap.
  static constexpr int kFadeStart = 2048;

  void ReleaseBuffers() noexcept;
  // The Low and High handlers' bin rules.
  double LowBinOf(float hz) const noexcept;
  double HighBinOf(float hz) const noexcept;
  // Records a change of the band edges and installs the filter-change set for
  // both paths. Safe on any thread.
  void BandChanged();
  // Selects a set for both paths; Normal keeps a path in filter change while
  // a change is still to be designed for it.
  void SelectHandlerSet(TVornelHandlerSet set) noexcept;
  // After a filter-change block of one path: back to normal unless a change
  // arrived while the block ran (it is then designed by the next block).
  void FinishFilterChange(std::atomic<TVornelHandlerSet>& selection,
                          const std::atomic<std::uint32_t>& designed) noexcept;
  // A path just put on Normal goes back to filter change while its filter
  // lags behind the band edges.
  void KeepChangeDue(std::atomic<TVornelHandlerSet>& selection, const std::atomic<std::uint32_t>& designed) noexcept;
  // Writes the module's three processing events to match the selection, on
  // whichever thread changed it; never on two threads at once (see
  // FInstallRequests). Not called by the process handlers.
  void InstallSelectedHandlers() noexcept;
  void WriteSelectedHandlers() noexcept;

  // The set a block of a path runs: the selection, or filter change while
  // the path's filter lags behind the band edges.
  TVornelHandlerSet BlockSet(const std::atomic<TVornelHandlerSet>& selection,
                             const std::atomic<std::uint32_t>& designed) const noexcept;
  void RunSingleBlock(float** inputs, float** outputs, std::int32_t sampleframes);
  void RunDoubleBlock(double** inputs, double** outputs, std::int32_t sampleframes);
  // Both precisions' block: one path's objects and state (VornelVST_Process.cpp).
  template <class T, class TFFT, class TArray>
  void RunBlock(T** inputs, T** outputs, std::int32_t frames, const std::unique_ptr<TFFT>& fft, TArray& filter,
                TArray& spectrum, TArray& newOutput, std::atomic<TVornelHandlerSet>& selection,
                std::atomic<std::uint32_t>& designed, void (TVornelModule::*design)());
  // Whether a block of this length can be processed now.
  bool BlockFits(std::int32_t sampleframes) const noexcept;
  std::int32_t ProcessedChannels() const noexcept;

  // The last Low and High values the change handlers read, in Hz, for the
  // sample-rate handler: written [any-thread] by the parameter handlers.
  std::atomic<float> FLowHz{0.0f};
  std::atomic<float> FHighHz{0.0f};
  // Counts changes of the band edges ([any-thread]); each path's design
  // records the count it was made from ([audio-thread], or [main-thread] at
  // open and resume), so a path knows whether its filter is current.
  std::atomic<std::uint32_t> FChangeCount{0};
  std::atomic<std::uint32_t> FDesignedCount{0};
  std::atomic<std::uint32_t> FDesignedCountDouble{0};
  // The selections: set [any-thread] by the request handlers, moved back to
  // normal [audio-thread] by a filter-change block.
  std::atomic<TVornelHandlerSet> FSingleSet{TVornelHandlerSet::Normal};
  std::atomic<TVornelHandlerSet> FDoubleSet{TVornelHandlerSet::Normal};
  // Installs asked for and not yet done; the thread that raises it from 0
  // does them all.
  std::atomic<std::uint32_t> FInstallRequests{0};
};

}  // namespace vornel
