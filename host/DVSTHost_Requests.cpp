// The remaining request wrappers and the library loader.
#include <cstring>

#include "host/DVSTHost.h"
#include "platform/Guard.h"
#include "platform/Library.h"
#include "platform/SysUtils.h"

namespace vornel {

// ---------------------------------------------------------------- requests

std::int32_t TVstPlugIn::Identify() { return static_cast<std::int32_t>(VstDispatch(effIdentify)); }

// The data pointer comes from the plug-in and the return value is its size in bytes.
// SavePresetToStream writes nothing from it when the pointer is null or the size is negative.
std::int32_t TVstPlugIn::GetChunk(void*& data, bool isPreset) {
  data = nullptr;  // a plug-in that stores nothing gives no chunk
  return static_cast<std::int32_t>(VstDispatch(effGetChunk, isPreset ? 1 : 0, 0, &data));
}

std::int32_t TVstPlugIn::SetChunk(void* data, std::int32_t size, bool isPreset) {
  return static_cast<std::int32_t>(VstDispatch(effSetChunk, isPreset ? 1 : 0, size, data));
}

// Without an active plug-in the answer is -1 and no request is sent; GetVendorVersion and
// GetVstVersion follow the same rule.
std::int32_t TVstPlugIn::GetPlugCategory() {
  return FActive ? static_cast<std::int32_t>(VstDispatch(effGetPlugCategory)) : -1;
}

std::int32_t TVstPlugIn::SetBlockSizeAndSampleRate(std::int32_t blockSize, float sampleRate) {
  // The block size travels in the integer value argument and the rate in the trailing float, with
  // the pointer between them unused.
  return static_cast<std::int32_t>(VstDispatch(effSetBlockSizeAndSampleRate, 0, blockSize, nullptr, sampleRate));
}

std::int32_t TVstPlugIn::SetBypass(bool bypass) {
  return static_cast<std::int32_t>(VstDispatch(effSetBypass, 0, bypass ? 1 : 0));
}

std::string TVstPlugIn::GetVendorString() { return TextRequest(effGetVendorString, 0, false); }
std::string TVstPlugIn::GetProductString() { return TextRequest(effGetProductString, 0, false); }

std::int32_t TVstPlugIn::GetVendorVersion() {
  return FActive ? static_cast<std::int32_t>(VstDispatch(effGetVendorVersion)) : -1;
}

std::int32_t TVstPlugIn::CanDo(const std::string& text) {
  // The request's pointer argument is not const, hence the cast; the text is input only.
  return static_cast<std::int32_t>(VstDispatch(effCanDo, 0, 0, const_cast<char*>(text.c_str())));
}

std::int32_t TVstPlugIn::Idle() { return NeedsIdle.load() ? static_cast<std::int32_t>(VstDispatch(effIdle)) : 0; }

std::int32_t TVstPlugIn::GetVstVersion() {
  return FActive ? static_cast<std::int32_t>(VstDispatch(effGetVstVersion)) : -1;
}

std::int32_t TVstPlugIn::ShellGetNextPlugin(std::string& name) {
  if (!FActive) return 0;
  // The buffer starts zeroed and strnlen stops at its end, so a name that fills it without a
  // terminator is still cut at kTextBufferSize. An id of 0 leaves the caller's name untouched.
  char buffer[kTextBufferSize] = {};
  const auto id = static_cast<std::int32_t>(VstDispatch(effShellGetNextPlugin, 0, 0, buffer));
  if (id != 0) name.assign(buffer, strnlen(buffer, sizeof buffer));
  return id;
}

// ---------------------------------------------------------------- library loading

std::int32_t TVstPlugIn::LoadLibraryEntry(const std::string& fileName) {
  FLibraryHandle = OpenLibrary(fileName);
  if (!FLibraryHandle) return 1;
  // If the export is missing, the library stays open in FLibraryHandle; LoadFromFile then calls
  // Unload, which closes it.
  FMainFunction = reinterpret_cast<TMainProc>(LibraryExport(FLibraryHandle, "main"));
  return FMainFunction ? 0 : 1;
}

bool TVstPlugIn::LoadFromFile(const std::string& fileName) noexcept {
  try {
    Unload();
    FMainFunction = nullptr;
    if (!FileExists(fileName) || LoadLibraryEntry(fileName) != 0) {
      Unload();
      return false;
    }
    // The library's entry point is foreign code: whatever it raises ends the load.
    PVstEffect effect = nullptr;
    const TMainProc main = FMainFunction;
    if (!Guarded([&] { effect = main(HostCallback); }) || !effect) {
      Unload();
      return false;
    }
    // Effect is set before the handler runs, so the handler can reach the record, while FActive is
    // set only afterwards. An exception from the handler undoes the whole load.
    Effect = effect;
    if (OnAfterLoad.Assigned()) OnAfterLoad(this);
  } catch (...) {
    Unload();
    return false;
  }
  try {
    FActive = true;
    FDLLFileName = fileName;
  } catch (...) {
    // Only the name's copy can fail; the load stands.
  }
  return true;
}

void TVstPlugIn::Unload() noexcept {
  // The editor and the plug-in are closed first because their code lives in the library, which
  // must still be mapped at that point.
  try {
    CloseEdit();
    Close();
  } catch (...) {
    // Unload always completes its resets.
  }
  FNumInputs = -1;
  FNumOutputs = -1;
  FNumPrograms = -1;
  FVersion = -1;
  FuID.clear();
  if (FLibraryHandle) {
    // Closing a library can run its own teardown code, so it goes through Guarded like the entry
    // point did.
    const TLibraryHandle library = FLibraryHandle;
    Guarded([&] { CloseLibrary(library); });
    FLibraryHandle = nullptr;
  }
  // Both pointed into the library or at a record that is gone.
  FMainFunction = nullptr;
  Effect = nullptr;
}

}  // namespace vornel
