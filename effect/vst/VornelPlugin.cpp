// The Vornel effect as a VST 2 plug-in library: its export "main" makes one
// effect module per call and hands the host its record. The module frees
// itself, record and all, when the host sends effClose.
#include "effect/VornelVST.h"
#include "framework/DVSTEffect.h"

#if defined(_WIN32)
#define VORNEL_PLUGIN_EXPORT __declspec(dllexport)
#else
#define VORNEL_PLUGIN_EXPORT __attribute__((visibility("default")))
#endif

// Exported as "main". Called by the host on its own thread (the one that
// owns its windows, or a scanner's only thread) once for each instance it
// wants; answers nil when there is no host callback or the module cannot be
// made. Catches everything: nothing unwinds into the host.
extern "C" VORNEL_PLUGIN_EXPORT vornel::PVstEffect VORNEL_CDECL VornelPluginMain(vornel::THostCallback audioMaster) {
  using namespace vornel;
  if (!audioMaster) return nullptr;
  TVornelModule* module = nullptr;
  try {
    module = TVSTModule::Create<TVornelModule>(nullptr);
    module->SetAudioMaster(audioMaster);
    return module->GetEffect();
  } catch (...) {
    if (module) Free(module);
    return nullptr;
  }
}
