// The host callback: every request a plug-in makes of its host, answered from
// the current host and the asking plug-in's object.
#include <cstring>
#include <string>

#include "host/DVSTHost.h"
#include "host/DVSTHost_Dialogs.h"
#include "platform/FPU.h"
#include "platform/Math.h"

namespace vornel {

namespace {

// The first item whose record is Effect; a nil effect matches the first item
// without one.
TVstPlugIn* AskingObject(TVstHost& host, PVstEffect effect) {
  TVstPlugIns& items = host.VstPlugIns();
  for (int i = 0; i < items.Count(); ++i) {
    TVstPlugIn* item = items.GetItem(i);
    if (item->Effect == effect) return item;
  }
  return nullptr;
}

// A zero-terminated text of at most Max - 1 characters into a plug-in's buffer.
void CopyText(void* ptr, const std::string& text, std::size_t max) {
  const std::size_t n = text.size() < max - 1 ? text.size() : max - 1;
  std::memcpy(ptr, text.data(), n);
  static_cast<char*>(ptr)[n] = '\0';
}

// Exact, case-sensitive; the longest can-do word is far below the bound, so
// a text without its terminator is never read past it.
TVstIntPtr CanDo(const void* ptr) {
  constexpr std::size_t kLongest = 64;
  const auto* text = static_cast<const char*>(ptr);
  const std::string_view asked(text, strnlen(text, kLongest));
  const THostCanDos canDos = HostCanDos.load();
  for (int m = 0; m < THostCanDos::Count; ++m) {
    const auto member = static_cast<THostCanDo>(m);
    if (asked == HostCanDoText(member)) return canDos.Contains(member) ? 1 : 0;
  }
  return 0;
}

// Upper-cases the letters a to z only.
std::string UpperAscii(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

template <class Ev, class... A>
void Fire(TVstPlugIn* item, Ev TVstPlugIn::*event, A... args) {
  if (item && (item->*event).Assigned()) (item->*event)(item, args...);
}

TVstIntPtr Answer(TVstHost& host, TVstPlugIn* item, std::int32_t opcode, std::int32_t index, TVstIntPtr value,
                  void* ptr, float opt) {
  switch (opcode) {
    case audioMasterAutomate:
      // The plug-in's integer argument: VST 2 plug-ins send the new value in opt.
      Fire(item, &TVstPlugIn::OnAudioMasterAutomate, index, static_cast<std::int32_t>(value));
      return 0;
    case audioMasterVersion:
      return HostVstVersion.load();
    case audioMasterCurrentId:
      if (item) item->Identify();
      return 0;
    case audioMasterIdle:
      if (!item) return 0;
      item->NeedsIdle.store(true);
      Fire(item, &TVstPlugIn::OnAudioMasterIdle);
      if (host.ManageIdleAutomaticly) {
        if (item->EditVisible()) item->EditIdle();
        for (int i = 0; i < host.VstPlugIns().Count(); ++i) {
          TVstPlugIn* other = host.VstPlugIns().GetItem(i);
          if (other->EditVisible()) other->EditIdle();
        }
      }
      return 0;
    case audioMasterPinConnected:
      if (!item || !item->OnAudioMasterPinConnected.Assigned()) return 0;
      return item->OnAudioMasterPinConnected(item, index, value == 0) ? 0 : 1;
    case audioMasterWantMidi:
      Fire(item, &TVstPlugIn::OnAudioMasterWantMidi);
      return 0;
    case audioMasterGetTime:
      return reinterpret_cast<TVstIntPtr>(host.VstTimeInfo().Record());
    case audioMasterProcessEvents:
      Fire(item, &TVstPlugIn::OnProcessEvents, static_cast<PVstEvents>(ptr));
      return 0;
    case audioMasterSetTime:
      return 0;
    case audioMasterTempoAt:
      return static_cast<TVstIntPtr>(Round(HostTempo.load()) * 10000);
    case audioMasterGetNumAutomatableParameters:
      return host.NumAutomatableParameters;
    case audioMasterGetParameterQuantization:
      return value == -1 ? host.ParameterQuantization : 0;
    case audioMasterIOChanged:
      Fire(item, &TVstPlugIn::OnAudioMasterIOChanged);
      return 0;
    case audioMasterNeedIdle:
      if (!item) return 0;
      item->NeedsIdle.store(true);
      Fire(item, &TVstPlugIn::OnAudioMasterNeedIdle);
      if (host.ManageIdleAutomaticly) item->Idle();
      return 0;
    case audioMasterSizeWindow: {
      if (!item || !item->EditorParent()) return 0;
      const std::string vendor = UpperAscii(item->GetVendorString());
      if (vendor.find("DASH") != std::string::npos || vendor.find("WUSIK") != std::string::npos) return 0;
      return SizeEditorParent(*item->EditorParent(), index, static_cast<std::int32_t>(value)) ? 1 : 0;
    }
    case audioMasterGetSampleRate:
      return static_cast<TVstIntPtr>(Round(HostSampleRate.load()));
    case audioMasterGetBlockSize:
      return HostBlockSize.load();
    case audioMasterGetInputLatency:
      return host.LatencyInput;
    case audioMasterGetOutputLatency:
      return host.LatencyOutput;
    case audioMasterGetNextPlug:
      return 0;
    case audioMasterWillReplaceOrAccumulate:
      return item ? static_cast<TVstIntPtr>(item->ReplaceOrAccumulate) : 0;
    case audioMasterGetCurrentProcessLevel:
      return item ? static_cast<TVstIntPtr>(item->CurrentProcessLevel) : 0;
    case audioMasterGetAutomationState:
      return item ? static_cast<TVstIntPtr>(item->AutomationState) : 0;
    case audioMasterOfflineStart:
      Fire(item, &TVstPlugIn::OnAudioMasterOfflineStart);
      return 0;
    case audioMasterOfflineRead:
      Fire(item, &TVstPlugIn::OnAudioMasterOfflineRead, static_cast<PVstOfflineTask>(ptr));
      return 0;
    case audioMasterOfflineWrite:
      Fire(item, &TVstPlugIn::OnAudioMasterOfflineWrite, static_cast<PVstOfflineTask>(ptr));
      return 0;
    case audioMasterOfflineGetCurrentPass:
      Fire(item, &TVstPlugIn::OnAudioMasterOfflineGetCurrentPass);
      return 0;
    case audioMasterOfflineGetCurrentMetaPass:
      Fire(item, &TVstPlugIn::OnAudioMasterOfflineGetCurrentMetaPass);
      return 0;
    case audioMasterSetOutputSampleRate:
      Fire(item, &TVstPlugIn::OnAudioMasterSetOutputSampleRate, opt);
      HostSampleRate.store(opt);
      return 0;
    case audioMasterGetOutputSpeakerArrangement:
      return 0;
    case audioMasterGetVendorString:
      if (ptr) CopyText(ptr, host.VendorString, kVstMaxVendorStrLen);
      return 0;
    case audioMasterGetProductString:
      if (ptr) CopyText(ptr, host.ProductString, kVstMaxProductStrLen);
      return 0;
    case audioMasterGetVendorVersion:
      return host.VendorVersion;
    case audioMasterVendorSpecific:
      if (!item || !item->OnVendorSpecific.Assigned()) return 0;
      return item->OnVendorSpecific(opcode, index, value, ptr, opt);
    case audioMasterSetIcon:
      return 0;
    case audioMasterCanDo:
      return ptr ? CanDo(ptr) : 0;
    case audioMasterGetLanguage:
      return static_cast<TVstIntPtr>(host.Language);
    case audioMasterCloseWindow:
      return 0;
    case audioMasterGetDirectory:
      // The text stays valid until PlugInDir changes.
      return reinterpret_cast<TVstIntPtr>(host.PlugInDir.c_str());
    case audioMasterUpdateDisplay:
      Fire(item, &TVstPlugIn::OnAudioMasterUpdateDisplay);
      return 0;
    case audioMasterBeginEdit:
      Fire(item, &TVstPlugIn::OnAudioMasterBeginEdit, index);
      return 0;
    case audioMasterEndEdit:
      Fire(item, &TVstPlugIn::OnAudioMasterEndEdit, index);
      return 0;
    case audioMasterEditFile:
    case audioMasterGetChunkFile:
      return 0;
    case audioMasterGetPreviousPlug:
    case audioMasterOpenWindow:
    case audioMasterOpenFileSelector:
    case audioMasterCloseFileSelector:
    default:  // 5, 49 and every number without a case: the warning box
      return HostDialogRequest(host, item, opcode, index, value, ptr, opt);
  }
}

}  // namespace

// [any-thread]: a plug-in calls it from inside a request (the host's thread),
// from its process calls ([audio-thread]) or from threads of its own, with
// nothing locked. On any thread it reads the host-wide atomics, the current
// host's fields and collection and the asking object's fields (EditVisible
// atomic), writes HostSampleRate (atomic) and the asking object's NeedsIdle
// (atomic), and runs the object's event handlers and, for the idle requests
// of a host that manages idle calls, the plug-in's idle requests on the
// calling thread. The requests that show or size a window (5, 15, 20, 39,
// 45, 46, 49 and every number without a case) are [main-thread]: they touch
// the window thread's windows and run modally there (host/DVSTHost_Dialogs.h).
// The host's owner must not change the plug-in collection or destroy the host
// while a plug-in can call. Every failure answers 0; nothing unwinds into the
// plug-in.
TVstIntPtr VORNEL_CDECL AudioMasterCallback(PVstEffect effect, std::int32_t opcode, std::int32_t index,
                                            TVstIntPtr value, void* ptr, float opt) {
  try {
    TVstHost* host = CurrentVstHost.load();
    if (!host) return 0;
    TVstPlugIn* item = AskingObject(*host, effect);
    LoadHostControlWord();
    return Answer(*host, item, opcode, index, value, ptr, opt);
  } catch (...) {
    return 0;
  }
}

}  // namespace vornel
