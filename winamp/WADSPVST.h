// The Winamp DSP bridge: the library's face towards the player.
//
// The player loads dsp_vornel.dll, calls winampDSPGetHeader2, asks the
// header's getModule for module 0 and then calls the module's Init when the
// user activates the plug-in, ModifySamples for every block of decoded
// audio, Config when the user asks for the settings and Quit when the
// plug-in is deactivated or the player ends.
//
//   WADSPVST.cpp           the records and the four entry points
//   WADSPVST_Form.cpp      TFmWinAmpVST, the tool window that hosts the effect
//   WADSPVST_Samples.cpp   PCM to float channels and back
//
// Threads: [main-thread] is the player's window thread (Init, Config, Quit,
// the tool window and the effect's editor); [audio-thread] its playback
// thread (ModifySamples). BridgeLock keeps ModifySamples away from Init,
// Quit and the rebuilding of the hosted plug-in; parameter changes made in
// the editor do not take it (the effect reads them lock-free).
#pragma once

#include <cstdint>
#include <string>

#include "framework/DVSTEffect.h"
#include "framework/DVSTModule.h"
#include "host/DVSTHost.h"
#include "platform/ExtCtrls.h"
#include "platform/FlatPanel.h"
#include "platform/Forms.h"
#include "platform/SyncObjs.h"

namespace vornel {

// ---------------------------------------------------------------- the player's records

struct TWinampDSPModule;
using PWinampDSPModule = TWinampDSPModule*;

constexpr std::int32_t DSP_HDRVER = 0x20;

struct TWinampDSPHeader {
  std::int32_t version;
  const char* description;
  PWinampDSPModule(VORNEL_CDECL* getModule)(std::int32_t which);
};

struct TWinampDSPModule {
  const char* description;
  TWindowHandle hwndParent;  // the player's main window, written before Init
  void* hDllInstance;        // written by the player
  void(VORNEL_CDECL* Config)(PWinampDSPModule this_mod);
  std::int32_t(VORNEL_CDECL* Init)(PWinampDSPModule this_mod);
  std::int32_t(VORNEL_CDECL* ModifySamples)(PWinampDSPModule this_mod, void* samples, std::int32_t numsamples,
                                            std::int32_t bps, std::int32_t nch, std::int32_t srate);
  void(VORNEL_CDECL* Quit)(PWinampDSPModule this_mod);
  void* userData;
};

#if defined(__i386__) || defined(_M_IX86)
static_assert(sizeof(TWinampDSPHeader) == 12);
static_assert(sizeof(TWinampDSPModule) == 32);
static_assert(offsetof(TWinampDSPModule, userData) == 28);
#endif

class TFmWinAmpVST;

// The header and the one module, as the player receives them.
extern TWinampDSPHeader winampDSPHeader;
extern TWinampDSPModule winampDSPModule;

// What the library's export winampDSPGetHeader2 answers.
TWinampDSPHeader* GetDSPHeader() noexcept;
// [any-thread] The module for Which = 0, nullptr for any other number.
PWinampDSPModule VORNEL_CDECL getModule(std::int32_t which) noexcept;
// [main-thread] Makes the lock (once) and the tool window, or shows the
// window again when it exists. 0 on success; 1 when the window could not
// be built (nothing is left half-built; ModifySamples then passes the
// samples through).
std::int32_t VORNEL_CDECL Init(PWinampDSPModule this_mod) noexcept;
// [main-thread] Shows the tool window when there is one.
void VORNEL_CDECL Config(PWinampDSPModule this_mod) noexcept;
// [audio-thread] Filters the interleaved samples in place through the
// hosted plug-in; always answers numsamples. Samples it cannot process
// (no window, a bit depth other than 8, 16 or 24, no channels, no frames,
// a failure inside) come back untouched.
std::int32_t VORNEL_CDECL ModifySamples(PWinampDSPModule this_mod, void* samples, std::int32_t numsamples,
                                        std::int32_t bps, std::int32_t nch, std::int32_t srate) noexcept;
// [main-thread] Saves the window state and the current program, closes the
// plug-in and frees the window; completes whatever fails on the way.
void VORNEL_CDECL Quit(PWinampDSPModule this_mod) noexcept;

// The bridge's lock: re-entrant, made by the first Init and kept until the
// library unloads, so a playback thread waiting on it never sees it go.
TCriticalSection& BridgeLock();
// The tool window, nullptr while there is none. [main-thread] writes it,
// under BridgeLock; ModifySamples reads it under BridgeLock.
extern TFmWinAmpVST* BridgeForm;

// The preset file's name: "dsp_vst.fxp" in the folder of the host
// application's executable.
std::string BridgePresetFileName();
// Tests point the preset at another folder (empty: the executable's).
void SetBridgePresetFolder(const std::string& folder);

// What RebuildPlugIn makes the hosted effect with: the Vornel module from
// its settings, owned by the application object. Tests put a maker that
// fails in its place (nullptr: the Vornel module again).
using TBridgeEffectMaker = TVSTModule* (*)();
void SetBridgeEffectMaker(TBridgeEffectMaker maker);

// ---------------------------------------------------------------- the tool window

// The tool window: owned by the player's main window, it holds the plug-in
// host with one plug-in object, to which it attaches an effect module made
// in this process, and shows the effect's editor in its panel.
class TFmWinAmpVST : public TForm {
 public:
  explicit TFmWinAmpVST(TComponent* owner);

  // Published fields, bound from the settings.
  TFlatPanel* PnGUI = nullptr;
  TVstHost* VstHost = nullptr;
  TTimer* Timer = nullptr;

  // OnCreate (inside construction): the window state from the registry,
  // then the first RebuildPlugIn.
  void FormCreate(TObject* Sender);
  // Replaces whatever plug-in object 0 holds by a fresh effect module and
  // shows its editor; the window takes the editor's size. A failure while
  // opening the editor is passed on (after the lock is left).
  void RebuildPlugIn();
  // Registry values, preset file, editor closed, plug-in closed and
  // unloaded, then the window freed; every step runs whatever failed
  // before it. The window is gone afterwards: do not touch it.
  void SaveAndClose() noexcept;
  // Editor closed, plug-in closed (the effect module frees itself) and
  // unloaded; failures are dropped.
  void ClosePlugIn() noexcept;
  // Set when FormCreate could not build the hosted plug-in: construction
  // cannot report it (a failure in OnCreate goes to the application's
  // handler), so Init looks here.
  bool BuildFailed = false;
  // OnTimer handlers: idle time for the plug-in's editor.
  void TimerTimer(TObject* Sender);
  void TimerIdle(TObject* Sender);

  const TClassInfo& ClassInfo() const override;
  static const TClassInfo& StaticClassInfo();

 protected:
  // The player's main window owns the tool window.
  void CreateParams(TCreateParams& params) override;
};

}  // namespace vornel
