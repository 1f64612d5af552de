// The tool window: registry state, the hosted effect module and its editor,
// and the teardown that saves the current program.
//
// Threads: everything here runs on the player's window thread
// ([main-thread]). RebuildPlugIn holds BridgeLock while plug-in object 0 is
// emptied and refilled, so the playback thread never sees it half-built;
// SaveAndClose runs inside Quit's hold of the same lock.
#include <chrono>
#include <exception>
#include <optional>
#include <thread>

#include "effect/VornelVST.h"
#include "platform/Registry.h"
#include "platform/Settings.h"
#include "platform/SysUtils.h"
#include "winamp/WADSPVST.h"

namespace vornel {

extern const char TFmWinAmpVSTSettings[];

namespace {

const char kReadKey[] = "SOFTWARE\\driftworks\\Tonavex\\WinAmp";
const char kWriteKey[] = "Software\\WinAmp\\VST Host DSP Plugin";
const char kPresetFile[] = "dsp_vst.fxp";
const char kEditorCaption[] = "Kestrune - Vornel";

std::string& PresetFolderOverride() {
  static std::string folder;
  return folder;
}

TVSTModule* MakeVornel() { return TVSTModule::Create<TVornelModule>(&Application()); }
TBridgeEffectMaker gEffectMaker = &MakeVornel;

// Runs one teardown step; what it raises is reported and dropped, so the
// steps after it still run.
template <class F>
void Step(F&& step) noexcept {
  try {
    step();
  } catch (const std::exception& e) {
    Application().HandleException(e);
  } catch (...) {
  }
}

void Pause10ms() { std::this_thread::sleep_for(std::chrono::milliseconds(10)); }

}  // namespace

std::string BridgePresetFileName() {
  std::string folder = PresetFolderOverride();
  if (folder.empty()) folder = ExtractFileDir(ExecutableFileName());
  if (!folder.empty() && folder.back() != PathDelimiter && folder.back() != '/') folder += PathDelimiter;
  return folder + kPresetFile;
}

void SetBridgePresetFolder(const std::string& folder) { PresetFolderOverride() = folder; }

void SetBridgeEffectMaker(TBridgeEffectMaker maker) { gEffectMaker = maker ? maker : &MakeVornel; }

const TClassInfo& TFmWinAmpVST::StaticClassInfo() {
  using F = TFmWinAmpVST;
  static const TClassInfo info = TClassInfo("TFmWinAmpVST", &TForm::StaticClassInfo())
                                     .Component("PnGUI", &F::PnGUI)
                                     .Component("VstHost", &F::VstHost)
                                     .Component("Timer", &F::Timer)
                                     .Handler<&F::FormCreate>("FormCreate")
                                     .Handler<&F::TimerTimer>("TimerTimer")
                                     .Handler<&F::TimerIdle>("TimerIdle")
                                     .SetResource(TFmWinAmpVSTSettings);
  return info;
}
const TClassInfo& TFmWinAmpVST::ClassInfo() const { return StaticClassInfo(); }

TFmWinAmpVST::TFmWinAmpVST(TComponent* owner) : TForm(owner) {}

void TFmWinAmpVST::CreateParams(TCreateParams& params) {
  TForm::CreateParams(params);
  params.WndParent = winampDSPModule.hwndParent;
}

void TFmWinAmpVST::FormCreate(TObject*) {
  try {
    {
      TRegistry registry;
      registry.SetRootKey(rkLocalMachine);
      if (registry.OpenKeyReadOnly(kReadKey)) {
        // A value of another type than the one expected counts as missing.
        const auto read = [&](const char* name, auto reader) {
          try {
            if (registry.ValueExists(name)) return std::optional(reader(name));
          } catch (const ERegistryException&) {
          }
          return decltype(std::optional(reader(name))){};
        };
        const std::optional<bool> visible = read("Visible", [&](const char* n) { return registry.ReadBool(n); });
        const std::optional<std::int32_t> left = read("Left", [&](const char* n) { return registry.ReadInteger(n); });
        if (visible && *visible) Show();
        if (left) SetLeft(*left);
        if (visible) SetVisible(*visible);
      }
    }  // the key is closed and the registry object released here, whatever happened
    RebuildPlugIn();
  } catch (...) {
    BuildFailed = true;
    throw;
  }
}

void TFmWinAmpVST::RebuildPlugIn() {
  TVstPlugIn* item = VstHost->GetPlugIn(0);
  TERect rect;
  {
    TCriticalSection& lock = BridgeLock();
    lock.Enter();  // re-entrant: Init already holds it on this thread
    try {
      Step([&] { item->CloseEdit(); });
      item->SetActive(false);  // a previous module frees itself on the close request
      Pause10ms();
      item->Unload();
      Pause10ms();

      TVSTModule* module = gEffectMaker();
      try {
        module->GetEffect()->user = module;
        module->SetAudioMaster(HostCallback);
        item->Effect = module->GetEffect();
        item->SetActive(true);  // the host's open sequence
      } catch (...) {
        // Not opened: nobody will send the close request that frees it.
        if (!item->Active()) {
          item->Effect = nullptr;
          Free(module);
        }
        throw;
      }
      item->ShowEdit(PnGUI);
      item->Idle();
      item->EditIdle();
      SetCaption(kEditorCaption);
    } catch (...) {
      lock.Leave();
      throw;
    }
    lock.Leave();
  }
  item->EditGetRect(rect);
  SetClientWidth(rect.right - rect.left);
  SetClientHeight(rect.bottom - rect.top);
}

void TFmWinAmpVST::ClosePlugIn() noexcept {
  TVstPlugIn* item = nullptr;
  Step([&] { item = VstHost ? VstHost->GetPlugIn(0) : nullptr; });
  if (!item) return;
  Step([&] { item->CloseEdit(); });
  Step([&] { item->SetActive(false); });  // the effect module frees itself
  Step([&] { item->Unload(); });
}

void TFmWinAmpVST::SaveAndClose() noexcept {
  Step([&] {
    TRegistry registry;
    registry.SetRootKey(rkCurrentUser);
    if (registry.OpenKey(kWriteKey, true)) {
      registry.WriteBool("Visible", Visible());
      registry.WriteInteger("Left", Left());
      registry.WriteInteger("Top", Top());
    }
  });
  Step([&] { Timer->SetEnabled(false); });
  Step([&] {
    if (TVstPlugIn* item = VstHost->GetPlugIn(0)) item->SavePreset(BridgePresetFileName());
  });
  ClosePlugIn();
  Step([&] { Free(this); });
}

void TFmWinAmpVST::TimerTimer(TObject*) { VstHost->GetPlugIn(0)->EditIdle(); }

void TFmWinAmpVST::TimerIdle(TObject*) { VstHost->GetPlugIn(0)->EditIdle(); }

}  // namespace vornel
