// The effect module: its published description and settings, creation,
// opening and closing, and the parameter, sample-rate, bypass and resume
// handlers that choose what the next block does.
#include "effect/VornelVST.h"

#include <cmath>

#include "effect/VornelEditor.h"
#include "framework/DVSTPrograms.h"

namespace vornel {

extern const char TVornelModuleSettings[];

// The playback thread reads what the parameter handlers write without a lock.
static_assert(std::atomic<double>::is_always_lock_free && std::atomic<float>::is_always_lock_free &&
                  std::atomic<std::uint32_t>::is_always_lock_free &&
                  std::atomic<TVornelHandlerSet>::is_always_lock_free,
              "band edges, counts and selections must be read whole without a lock");

TVornelModule::TVornelModule(TComponent* owner) : TVSTModule(owner) {}

// The arrays and FFT objects release themselves; a module freed without its
// close request (or whose creation failed) leaks nothing.
TVornelModule::~TVornelModule() = default;

const TClassInfo& TVornelModule::StaticClassInfo() {
  using T = TVornelModule;
  static const TClassInfo info =
      TClassInfo("TVornelModule", &TVSTModule::StaticClassInfo())
          .SetResource(TVornelModuleSettings)
          .Handler<&T::VST2ModuleCreate>("VST2ModuleCreate")
          .Handler<&T::VST2ModuleDestroy>("VST2ModuleDestroy")
          .Handler<&T::VST2ModuleOpen>("VST2ModuleOpen")
          .Handler<&T::VST2ModuleClose>("VST2ModuleClose")
          .Handler<&T::VST_EditOpen>("VST_EditOpen")
          .Handler<&T::VST2ModuleParameterChange>("VST2ModuleParameterChange")
          .Handler<&T::VornelModuleParameterProperties0ParameterChange>(
              "VornelModuleParameterProperties0ParameterChange")
          .Handler<&T::VornelModuleParameterProperties1ParameterChange>(
              "VornelModuleParameterProperties1ParameterChange")
          .Handler<&T::VST2ModuleResume>("VST2ModuleResume")
          .Handler<&T::VST2ModuleSampleRateChange>("VST2ModuleSampleRateChange")
          .Handler<&T::VST2ModuleProcess>("VST2ModuleProcess")
          .Handler<&T::VST2ModuleProcessFilterChange>("VST2ModuleProcessFilterChange")
          .Handler<&T::VST2ModuleProcessBypass>("VST2ModuleProcessBypass")
          .Handler<&T::VSTModuleProcessDoubleReplacing>("VSTModuleProcessDoubleReplacing")
          .Handler<&T::VSTModuleProcessDoubleReplacingFilterChange>("VSTModuleProcessDoubleReplacingFilterChange")
          .Handler<&T::VSTModuleProcessDoubleReplacingBypass>("VSTModuleProcessDoubleReplacingBypass")
          .Handler<&T::VST2ModuleSoftBypass>("VST2ModuleSoftBypass")
          .Handler<&T::VST2ModuleInitialize>("VST2ModuleInitialize");
  return info;
}
const TClassInfo& TVornelModule::ClassInfo() const { return StaticClassInfo(); }

// ---------------------------------------------------------------- life

// OnCreate, after the settings and the programs' values: the all-pass of
// program "No Filter" on the default grid.
void TVornelModule::VST2ModuleCreate(TObject*) {
  LowBin.store(0.0);
  HighBin.store(BlockModeOverlap / 2);
  BinsPerHz.store(BlockModeOverlap / static_cast<double>(SampleRate));
  // The programs' values were written without events; the sample-rate
  // handler starts from what program 0 holds now.
  FLowHz.store(GetParameter(0));
  FHighHz.store(GetParameter(1));
}

void TVornelModule::VST2ModuleDestroy(TObject*) { ReleaseBuffers(); }

void TVornelModule::VST2ModuleClose(TObject*) { ReleaseBuffers(); }

// Runs twice at the end (close request, then destruction): the second time
// finds nothing to release.
void TVornelModule::ReleaseBuffers() noexcept {
  FilterSpectrum.SetLength(0);
  SignalSpectrum.SetLength(0);
  DesignSpectrum.SetLength(0);
  TimeBuffer.SetLength(0);
  BlockFFT.reset();
  DesignFFT.reset();
  FilterSpectrumDouble.SetLength(0);
  SignalSpectrumDouble.SetLength(0);
  DesignSpectrumDouble.SetLength(0);
  TimeBufferDouble.SetLength(0);
  BlockFFTDouble.reset();
  DesignFFTDouble.reset();
}

// Everything processing needs is made here, so that no block allocates.
void TVornelModule::VST2ModuleOpen(TObject*) {
  const int N = BlockModeSize;
  const int M = BlockModeOverlap;
  BlockFFT = std::make_unique<TFFTRealSingle>(N);
  BlockFFT->SetWindowMode(wmHamming);
  DesignFFT = std::make_unique<TFFTRealSingle>(M);
  DesignFFT->SetWindowMode(wmHamming);
  FilterSpectrum.SetLength(N);
  SignalSpectrum.SetLength(N);
  DesignSpectrum.SetLength(N);
  TimeBuffer.SetLength(N);
  BlockFFTDouble = std::make_unique<TFFTRealDouble>(N);
  BlockFFTDouble->SetWindowMode(wmHamming);
  DesignFFTDouble = std::make_unique<TFFTRealDouble>(M);
  DesignFFTDouble->SetWindowMode(wmHamming);
  FilterSpectrumDouble.SetLength(N);
  SignalSpectrumDouble.SetLength(N);
  DesignSpectrumDouble.SetLength(N);
  TimeBufferDouble.SetLength(N);
  DesignFilter();
  DesignFilterDouble();
}

// The factory programs. Stored as they are: "No Filter" holds 22050 Hz, above
// the parameter's range, so that it reaches the Nyquist bin at 44100 Hz.
void TVornelModule::VST2ModuleInitialize(TObject* Sender) {
  if (!Sender) return;
  static constexpr float kValues[3][2] = {{20.0f, 22050.0f}, {300.0f, 3400.0f}, {460.0f, 37.25f}};
  try {
    for (int p = 0; p < 3; ++p) {
      TCustomVstProgram* program = Programs->GetItem(p);
      program->SetParameter(0, kValues[p][0]);
      program->SetParameter(1, kValues[p][1]);
    }
  } catch (...) {
    // A module with fewer programs or parameters keeps what was written.
  }
}

// [main-thread] The editor, made hidden from its settings and without an
// owner; the framework docks it into the host's window and frees it.
void TVornelModule::VST_EditOpen(TObject*, TForm*& GUI) {
  TVornelGUI* editor = TCustomForm::Create<TVornelGUI>(nullptr);
  editor->SetEffectModule(this);
  GUI = editor;
}

// ---------------------------------------------------------------- parameters and sample rate

double TVornelModule::LowBinOf(float hz) const noexcept {
  // Exactly 20 Hz, the bottom of the range, puts the edge at DC.
  return hz == 20.0f ? 0.0 : hz * BinsPerHz.load();
}

double TVornelModule::HighBinOf(float hz) const noexcept { return hz * BinsPerHz.load(); }

// [any-thread] Restarts the open editor's slider update and label fade: at
// once on the editor's own thread, through its window's wake from any other.
void TVornelModule::VST2ModuleParameterChange(TObject*, std::int32_t, float&) {
  ParametersChanged.store(true);
  EditorLink.Notify();
}

void TVornelModule::VornelModuleParameterProperties0ParameterChange(TObject*, std::int32_t, float&) {
  const float hz = GetParameter(0);
  FLowHz.store(hz);
  LowBin.store(LowBinOf(hz));
  BandChanged();
}

void TVornelModule::VornelModuleParameterProperties1ParameterChange(TObject*, std::int32_t, float&) {
  const float hz = GetParameter(1);
  FHighHz.store(hz);
  HighBin.store(HighBinOf(hz));
  BandChanged();
}

void TVornelModule::VST2ModuleSampleRateChange(TObject*, float rate) {
  // A rate of zero, below it or not a number would leave no grid at all
  // (infinite or NaN bins); the filter stays as it is.
  if (!(rate > 0.0f) || !std::isfinite(rate)) return;
  BinsPerHz.store(BlockModeOverlap / static_cast<double>(rate));
  LowBin.store(LowBinOf(FLowHz.load()));
  HighBin.store(HighBinOf(FHighHz.load()));
  BandChanged();
}

void TVornelModule::BandChanged() {
  // The edges are stored before the count moves, so a design that reads the
  // count first sees edges at least as new as that count.
  FChangeCount.fetch_add(1);
  FSingleSet.store(TVornelHandlerSet::FilterChange);
  FDoubleSet.store(TVornelHandlerSet::FilterChange);
  InstallSelectedHandlers();
}

// ---------------------------------------------------------------- handler sets

void TVornelModule::SelectHandlerSet(TVornelHandlerSet set) noexcept {
  if (set != TVornelHandlerSet::Normal) {
    FSingleSet.store(set);
    FDoubleSet.store(set);
    return;
  }
  FSingleSet.store(TVornelHandlerSet::Normal);
  KeepChangeDue(FSingleSet, FDesignedCount);
  FDoubleSet.store(TVornelHandlerSet::Normal);
  KeepChangeDue(FDoubleSet, FDesignedCountDouble);
}

void TVornelModule::FinishFilterChange(std::atomic<TVornelHandlerSet>& selection,
                                       const std::atomic<std::uint32_t>& designed) noexcept {
  TVornelHandlerSet expected = TVornelHandlerSet::FilterChange;
  // A bypass switched on meanwhile stays on.
  if (selection.compare_exchange_strong(expected, TVornelHandlerSet::Normal)) KeepChangeDue(selection, designed);
}

void TVornelModule::KeepChangeDue(std::atomic<TVornelHandlerSet>& selection,
                                  const std::atomic<std::uint32_t>& designed) noexcept {
  // A change that neither this path nor the block just run designed (one made
  // during a bypass, or while the block ran, whose filter-change selection the
  // caller's Normal overwrote) is still due; the count tells.
  TVornelHandlerSet expected = TVornelHandlerSet::Normal;
  if (designed.load() != FChangeCount.load())
    selection.compare_exchange_strong(expected, TVornelHandlerSet::FilterChange);
}

TVornelHandlerSet TVornelModule::BlockSet(const std::atomic<TVornelHandlerSet>& selection,
                                          const std::atomic<std::uint32_t>& designed) const noexcept {
  const TVornelHandlerSet set = selection.load();
  if (set == TVornelHandlerSet::Normal && designed.load() != FChangeCount.load())
    return TVornelHandlerSet::FilterChange;
  return set;
}

void TVornelModule::InstallSelectedHandlers() noexcept {
  // In the order of the events' columns: OnProcess, OnProcessReplacing,
  // OnProcessDoubleReplacing; each writer reselects the block routine and
  // publishes it whole, without a lock, so this may run while another thread
  // processes. The writers must not run on two threads at once: whoever
  // finds no install going on installs, and installs again from the newest
  // selection for every request that came meanwhile. Nobody waits.
  if (FInstallRequests.fetch_add(1) != 0) return;
  std::uint32_t requests = 1;
  do {
    WriteSelectedHandlers();
    requests = FInstallRequests.fetch_sub(requests) - requests;
  } while (requests != 0);
}

void TVornelModule::WriteSelectedHandlers() noexcept {
  TProcessAudioEvent single;
  switch (FSingleSet.load()) {
    case TVornelHandlerSet::Normal:
      single = TProcessAudioEvent::Bind<&TVornelModule::VST2ModuleProcess>(this);
      break;
    case TVornelHandlerSet::FilterChange:
      single = TProcessAudioEvent::Bind<&TVornelModule::VST2ModuleProcessFilterChange>(this);
      break;
    case TVornelHandlerSet::Bypass:
      single = TProcessAudioEvent::Bind<&TVornelModule::VST2ModuleProcessBypass>(this);
      break;
  }
  TProcessDoubleEvent twin;
  switch (FDoubleSet.load()) {
    case TVornelHandlerSet::Normal:
      twin = TProcessDoubleEvent::Bind<&TVornelModule::VSTModuleProcessDoubleReplacing>(this);
      break;
    case TVornelHandlerSet::FilterChange:
      twin = TProcessDoubleEvent::Bind<&TVornelModule::VSTModuleProcessDoubleReplacingFilterChange>(this);
      break;
    case TVornelHandlerSet::Bypass:
      twin = TProcessDoubleEvent::Bind<&TVornelModule::VSTModuleProcessDoubleReplacingBypass>(this);
      break;
  }
  SetOnProcess(single);
  SetOnProcessReplacing(single);
  SetOnProcessDoubleReplacing(twin);
}

// Neither direction redesigns; switching off goes through a filter-change
// block for a path whose filter lags behind a change made meanwhile.
void TVornelModule::VST2ModuleSoftBypass(TObject*, bool onOff) {
  SelectHandlerSet(onOff ? TVornelHandlerSet::Bypass : TVornelHandlerSet::Normal);
  InstallSelectedHandlers();
}

void TVornelModule::VST2ModuleResume(TObject*) {
  if (!ParametersChanged.load()) return;
  if (!BlockFFT || !BlockFFTDouble) return;  // not open: nothing to design with
  DesignFilter();
  DesignFilterDouble();
  SelectHandlerSet(TVornelHandlerSet::Normal);
  InstallSelectedHandlers();
}

}  // namespace vornel
