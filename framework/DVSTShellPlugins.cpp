// Shell sub-plug-ins and the answer to the host's next-plug-in request.
#include "framework/DVSTShellPlugins.h"

#include <algorithm>
#include <cstring>

namespace vornel {

// Keeps a shell module's sub-plug-ins as collection items and hands them to the host one per call.
// An item takes its module from the collection it joins, and gets none if that is not a
// TCustomVstShellPlugins. The class-info table fills an item from settings: name and identifier
// pass through their setters, the rest goes straight into fields. ShellGetNextPlugin keeps its
// place in the module's ShellPluginIndex between calls, so a listing is complete only once the
// host has called until it gets 0.
TCustomVstShellPlugin::TCustomVstShellPlugin(TCollection* collection) : TCollectionItem(collection) {
  FDisplayName = "Init";  // directly, not through the writer
  auto* plugins = dynamic_cast<TCustomVstShellPlugins*>(collection);
  VSTModule = plugins ? plugins->VSTModule : nullptr;
}

TCustomVstShellPlugin::~TCustomVstShellPlugin() = default;

void TCustomVstShellPlugin::SetDisplayName(const std::string& name) { FDisplayName = name.substr(0, 50); }

std::string TCustomVstShellPlugin::GetUniqueID() const { return UnpackFourChars(UniqueID); }

void TCustomVstShellPlugin::SetUniqueID(const std::string& id) {
  // Missing characters pack as zero bytes; characters past the fourth are ignored.
  char c[4] = {0, 0, 0, 0};
  // The first character lands in the most significant byte: "AB" packs to 0x41420000 and "ABCDE"
  // to 0x41424344.
  for (std::size_t i = 0; i < 4 && i < id.size(); ++i) c[i] = id[i];
  UniqueID = PackFourChars(c[0], c[1], c[2], c[3]);
}

void TCustomVstShellPlugin::AssignTo(TPersistent& dest) const {
  // A copy carries the name alone.
  if (auto* plugin = dynamic_cast<TCustomVstShellPlugin*>(&dest)) {
    plugin->SetDisplayName(FDisplayName);
    return;
  }
  TCollectionItem::AssignTo(dest);
}

const TClassInfo& TCustomVstShellPlugin::StaticClassInfo() {
  using P = TCustomVstShellPlugin;
  static const TClassInfo info =
      TClassInfo("TCustomVstShellPlugin", &TCollectionItem::StaticClassInfo())
          .SetItemFactory([](TCollection* c) -> TCollectionItem* { return new TCustomVstShellPlugin(c); })
          .Property("DisplayName", &P::SetDisplayName)
          .Field("numInputs", &P::numInputs)
          .Field("numOutputs", &P::numOutputs)
          .Field("numParams", &P::numParams)
          .Field("numPrograms", &P::numPrograms)
          .Field("PlugCategory", &P::PlugCategory)
          .Field("OnInstanciate", &P::OnInstanciate)
          .Property("UniqueID", &P::SetUniqueID);
  return info;
}
const TClassInfo& TCustomVstShellPlugin::ClassInfo() const { return StaticClassInfo(); }

TCustomVstShellPlugins::TCustomVstShellPlugins(TCustomVSTModule* module)
    : TOwnedCollection(module, TCustomVstShellPlugin::StaticClassInfo()), VSTModule(module) {}

// Items are freed here because VSTModule and the rest of this class are already gone when the base
// destructor runs.
TCustomVstShellPlugins::~TCustomVstShellPlugins() { Clear(); }

TCustomVstShellPlugin* TCustomVstShellPlugins::GetItem(int Index) const {
  // The unchecked cast relies on the constructor having given the base this item class.
  return static_cast<TCustomVstShellPlugin*>(TCollection::GetItem(Index));
}

const TClassInfo& TCustomVstShellPlugins::StaticClassInfo() {
  static const TClassInfo info("TCustomVstShellPlugins", &TOwnedCollection::StaticClassInfo());
  return info;
}
const TClassInfo& TCustomVstShellPlugins::ClassInfo() const { return StaticClassInfo(); }

// Answers effShellGetNextPlugin: the next sub-plug-in's identifier with its
// name in the host's buffer, then 0 once after the last, starting over.
std::int32_t TCustomVSTModule::ShellGetNextPlugin(char* name) {
  const int count = ShellPlugins ? ShellPlugins->Count() : 0;
  // With two items the answers run first identifier, second identifier, 0, first identifier again.
  // An index left too high by removed items also ends the listing here.
  if (ShellPluginIndex < 0 || ShellPluginIndex >= count) {
    ShellPluginIndex = 0;
    return 0;
  }
  const TCustomVstShellPlugin* plugin = ShellPlugins->GetItem(ShellPluginIndex);
  if (name) {
    const std::string text = plugin->GetDisplayName();
    // One byte is kept for the terminator, so the host's buffer must hold kVstMaxNameLen bytes.
    const std::size_t n = std::min<std::size_t>(text.size(), kVstMaxNameLen - 1);
    std::memcpy(name, text.data(), n);
    name[n] = '\0';
  }
  // The place advances even when no name buffer was given.
  ++ShellPluginIndex;
  return plugin->UniqueID;
}

}  // namespace vornel
