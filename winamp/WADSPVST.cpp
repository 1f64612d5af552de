// The records and the four entry points the player calls.
#include "winamp/WADSPVST.h"

#include <algorithm>
#include <exception>
#include <mutex>

#include "effect/DBlockRoutines.h"
#include "platform/Forms.h"
#include "winamp/WADSPVST_Samples.h"

namespace vornel {

namespace {

const char kDescription[] = "Vornel for WinAmp";
const char kModuleDescription[] = "Vornel for WinAmp";  // the module's own copy, as the player expects

// The float channels of ModifySamples, kept from call to call; only the
// playback thread uses them, under BridgeLock.
TBridgeChannels& Channels() {
  static TBridgeChannels channels;
  return channels;
}

// Keeps the block routines' load-time selection in the library: nothing
// here calls them, and a static library's unreferenced unit would be left
// out of the link.
[[gnu::used]] const void* const kBlockRoutinesLinked = &BlockAbsMax;

}  // namespace

TWinampDSPModule winampDSPModule = {
    kModuleDescription, nullptr, nullptr, &Config, &Init, &ModifySamples, &Quit, nullptr,
};

TWinampDSPHeader winampDSPHeader = {DSP_HDRVER, kDescription, &getModule};

TFmWinAmpVST* BridgeForm = nullptr;

TCriticalSection& BridgeLock() {
  // Made on first use (the first Init) and never freed before the library
  // unloads: Quit cannot pull it away from a playback thread waiting on it.
  static TCriticalSection lock;
  return lock;
}

// [any-thread] Pure lookup.
PWinampDSPModule VORNEL_CDECL getModule(std::int32_t which) noexcept { return which == 0 ? &winampDSPModule : nullptr; }

// [main-thread] The player's window thread, when the user activates the
// plug-in (again without a Quit in between: the window is shown again).
std::int32_t VORNEL_CDECL Init(PWinampDSPModule this_mod) noexcept {
  try {
    TCriticalSection& lock = BridgeLock();
    lock.Enter();
    std::int32_t result = 0;
    try {
      if (!BridgeForm) {
        TFmWinAmpVST* form = TCustomForm::Create<TFmWinAmpVST>(&Application());
        if (form->BuildFailed) {
          // The window has no working plug-in: it goes again, whole.
          form->ClosePlugIn();
          Free(form);
          result = 1;
        } else {
          BridgeForm = form;
          if (this_mod) this_mod->userData = &BridgeForm;
        }
      } else {
        BridgeForm->Timer->SetOnTimer(TNotifyEvent::Bind<&TFmWinAmpVST::TimerIdle>(BridgeForm));
        BridgeForm->Show();
      }
    } catch (...) {
      result = 1;
    }
    lock.Leave();
    return result;
  } catch (const std::exception& e) {
    Application().HandleException(e);
  } catch (...) {
  }
  return 1;
}

// [main-thread] The player's window thread, from its settings dialog. Takes
// no lock: only the window thread creates and frees the window.
void VORNEL_CDECL Config(PWinampDSPModule) noexcept {
  try {
    if (BridgeForm) BridgeForm->Show();
  } catch (const std::exception& e) {
    Application().HandleException(e);
  } catch (...) {
  }
}

// [audio-thread] The player's playback thread, for every block of decoded
// audio, while the window thread may be rebuilding or closing the plug-in
// (kept away by BridgeLock) or moving the editor's sliders (lock-free).
std::int32_t VORNEL_CDECL ModifySamples(PWinampDSPModule, void* samples, std::int32_t numsamples, std::int32_t bps,
                                        std::int32_t nch, std::int32_t srate) noexcept {
  if (!samples || numsamples <= 0 || nch <= 0 || !BridgeConvertsBits(bps)) return numsamples;
  TCriticalSection* lock = nullptr;
  try {
    lock = &BridgeLock();
    lock->Enter();
  } catch (...) {
    return numsamples;
  }
  try {
    TFmWinAmpVST* form = BridgeForm;
    TVstHost* host = form ? form->VstHost : nullptr;
    TVstPlugIn* plugIn = host && host->VstPlugIns().Count() > 0 ? host->GetPlugIn(0) : nullptr;
    if (plugIn && plugIn->Active() && plugIn->Effect) {
      plugIn->SetBlockSizeAndSampleRate(numsamples, static_cast<float>(srate));
      const std::int32_t channels = std::max({nch, plugIn->numInputs(), plugIn->numOutputs()});
      TBridgeChannels& set = Channels();
      set.Load(samples, numsamples, bps, nch, channels);
      plugIn->ProcessReplacing(set.Pointers(), set.Pointers(), numsamples);
      // The samples are written only once processing went through: a
      // failure inside leaves them as they came.
      set.Store(samples, numsamples, bps, nch);
    }
  } catch (...) {
  }
  lock->Leave();
  return numsamples;
}

// [main-thread] The player's window thread, when the plug-in is deactivated
// or the player ends; ModifySamples is no longer called by then, but one
// may still be waiting on the lock and then finds no window.
void VORNEL_CDECL Quit(PWinampDSPModule) noexcept {
  try {
    TCriticalSection& lock = BridgeLock();
    lock.Enter();
    if (TFmWinAmpVST* form = BridgeForm) {
      BridgeForm = nullptr;
      form->SaveAndClose();
    }
    lock.Leave();
  } catch (const std::exception& e) {
    Application().HandleException(e);
  } catch (...) {
  }
}

TWinampDSPHeader* GetDSPHeader() noexcept { return &winampDSPHeader; }

}  // namespace vornel
