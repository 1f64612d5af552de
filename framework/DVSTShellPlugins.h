// Shell sub-plug-ins: the plug-ins a cgShell module stands for.
#pragma once

#include <cstdint>
#include <string>

#include "framework/DVSTEffect.h"
#include "framework/DVSTModule.h"
#include "platform/Classes.h"

namespace vornel {

// UID: the four-character identifier, most significant byte first.
using TUIDInstantiateEvent = TEvent<void(TObject* Sender, const std::string& UID)>;

class TCustomVstShellPlugin : public TCollectionItem {
 public:
  // Joins the collection; named "Init", counts -1, category cgUnknown.
  explicit TCustomVstShellPlugin(TCollection* collection);
  ~TCustomVstShellPlugin() override;

  std::string GetDisplayName() const override { return FDisplayName; }
  void SetDisplayName(const std::string& name) override;  // keeps 50 characters

  // Published as four characters, the first in the most significant byte.
  std::string GetUniqueID() const;
  void SetUniqueID(const std::string& id);

  const TClassInfo& ClassInfo() const override;
  static const TClassInfo& StaticClassInfo();

  // Fields, in declared order (DisplayName is FDisplayName). A count of -1
  // keeps the module's own at selection.
  std::int32_t numInputs = -1;
  std::int32_t numOutputs = -1;
  std::int32_t numParams = -1;
  std::int32_t numPrograms = -1;
  TVstPluginCategory PlugCategory = cgUnknown;
  TCustomVSTModule* VSTModule = nullptr;
  TUIDInstantiateEvent OnInstanciate;
  std::int32_t UniqueID = 0;

 protected:
  void AssignTo(TPersistent& dest) const override;

 private:
  std::string FDisplayName;
};

class TCustomVstShellPlugins : public TOwnedCollection {
 public:
  explicit TCustomVstShellPlugins(TCustomVSTModule* module);
  ~TCustomVstShellPlugins() override;

  TCustomVstShellPlugin* GetItem(int Index) const;  // the collection's range check

  const TClassInfo& ClassInfo() const override;
  static const TClassInfo& StaticClassInfo();

  TCustomVSTModule* VSTModule;
};

}  // namespace vornel
