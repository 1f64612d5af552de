// Shell sub-plug-ins and the answer to the host's next-plug-in request.
#include "framework/DVSTShellPlugins.h"

namespace vornel {

TCustomVstShellPlugin::TCustomVstShellPlugin(TCollection* collection) : TCollectionItem(collection) {
  FDisplayName = "Init";
  auto* plugins = dynamic_cast<TCustomVstShellPlugins*>(collection);
  VSTModule = plugins ? plugins->VSTModule : nullptr;
}

TCustomVstShellPlugin::~TCustomVstShellPlugin() = default;

void TCustomVstShellPlugin::SetDisplayName(const std::string& name) { FDisplayName = name.substr(0, 50); }

std::string TCustomVstShellPlugin::GetUniqueID() const { return UnpackFourChars(UniqueID); }

void TCustomVstShellPlugin::SetUniqueID(const std::string& id) {
  // Missing characters pack as zero bytes.
  char c[4] = {0, 0, 0, 0};
  for (std::size_t i = 0; i < 4 && i < id.size(); ++i) c[i] = id[i];
  UniqueID = PackFourChars(c[0], c[1], c[2], c[3]);
}

void TCustomVstShellPlugin::AssignTo(TPersistent& dest) const {
  // TODO: not built yet (cannot assign, as into anything else)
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

TCustomVstShellPlugins::~TCustomVstShellPlugins() { Clear(); }

TCustomVstShellPlugin* TCustomVstShellPlugins::GetItem(int Index) const {
  return static_cast<TCustomVstShellPlugin*>(TCollection::GetItem(Index));
}

const TClassInfo& TCustomVstShellPlugins::StaticClassInfo() {
  static const TClassInfo info("TCustomVstShellPlugins", &TOwnedCollection::StaticClassInfo());
  return info;
}
const TClassInfo& TCustomVstShellPlugins::ClassInfo() const { return StaticClassInfo(); }

std::int32_t TCustomVSTModule::ShellGetNextPlugin(char*) {
  // TODO: not built yet
  return 0;
}

}  // namespace vornel
