// Programs: a name, one value in units per parameter and an opaque chunk.
#pragma once

#include <cstdint>
#include <string>

#include "framework/DDSPBase.h"
#include "framework/DVSTModule.h"
#include "platform/Classes.h"

namespace vornel {

// Sender: the program concerned; Index: its index; isPreset: a single program
// (true) or a bank (false).
using TChunkEvent = TEvent<void(TObject* Sender, std::int32_t Index, bool isPreset)>;

class TCustomVstProgram : public TCollectionItem {
 public:
  // Joins the collection, is named "Init", recounts numPrograms and holds
  // numParams zeros.
  explicit TCustomVstProgram(TCollection* collection);
  // Recounts numPrograms without it.
  ~TCustomVstProgram() override;

  std::string GetDisplayName() const override { return FDisplayName; }
  void SetDisplayName(const std::string& name) override;  // keeps 50 characters

  // Direct access to the values, without events; "Index out of bounds"
  // outside 0..numParams-1.
  void SetParameter(std::int32_t Index, float Value);
  float GetParameter(std::int32_t Index);

  const TClassInfo& ClassInfo() const override;
  static const TClassInfo& StaticClassInfo();

  // Fields, in declared order (DisplayName is FDisplayName).
  TCustomVSTModule* VSTModule = nullptr;
  TNotifyEvent OnInitialize;
  TChunkEvent OnStoreChunk;
  TChunkEvent OnLoadChunk;
  TSingleArray ParameterValues;
  TMemoryStream* ChunkData = nullptr;

 protected:
  void AssignTo(TPersistent& dest) const override;

 private:
  std::string FDisplayName;
};

class TCustomVstPrograms : public TOwnedCollection {
 public:
  explicit TCustomVstPrograms(TCustomVSTModule* module);
  ~TCustomVstPrograms() override;

  TCustomVstProgram* GetItem(int Index) const;  // the collection's range check

  const TClassInfo& ClassInfo() const override;
  static const TClassInfo& StaticClassInfo();

  TCustomVSTModule* VSTModule;
};

}  // namespace vornel
