// Programs and chunks, and the closing steps of reading the module's settings.
#include "framework/DVSTPrograms.h"

#include "framework/DVSTParameters.h"

namespace vornel {

namespace {
TCustomVSTModule* ModuleOf(TCollection* collection) noexcept {
  auto* programs = dynamic_cast<TCustomVstPrograms*>(collection);
  return programs ? programs->VSTModule : nullptr;
}
}  // namespace

// ---------------------------------------------------------------- program item

TCustomVstProgram::TCustomVstProgram(TCollection* collection) : TCollectionItem(collection) {
  FDisplayName = "Init";
  VSTModule = ModuleOf(collection);
  if (VSTModule) {
    VSTModule->GetEffect()->numPrograms = collection->Count();
    ParameterValues.SetLength(VSTModule->numParams());
  }
  ChunkData = new TMemoryStream();
}

TCustomVstProgram::~TCustomVstProgram() {
  ParameterValues.SetLength(0);
  delete ChunkData;
  ChunkData = nullptr;
  // Still in the collection here; the count follows the items.
  if (VSTModule && Collection()) VSTModule->GetEffect()->numPrograms = Collection()->Count() - 1;
}

void TCustomVstProgram::SetDisplayName(const std::string& name) { FDisplayName = name.substr(0, 50); }

void TCustomVstProgram::SetParameter(std::int32_t Index, float Value) {
  const int count = VSTModule ? VSTModule->numParams() : 0;
  if (Index < 0 || Index >= count || Index >= ParameterValues.Length()) throw Exception("Index out of bounds");
  ParameterValues[Index] = Value;
}

float TCustomVstProgram::GetParameter(std::int32_t Index) {
  const int count = VSTModule ? VSTModule->numParams() : 0;
  if (Index < 0 || Index >= count || Index >= ParameterValues.Length()) throw Exception("Index out of bounds");
  return ParameterValues[Index];
}

void TCustomVstProgram::AssignTo(TPersistent& dest) const {
  // TODO: not built yet (cannot assign, as into anything else)
  TCollectionItem::AssignTo(dest);
}

const TClassInfo& TCustomVstProgram::StaticClassInfo() {
  using P = TCustomVstProgram;
  static const TClassInfo info =
      TClassInfo("TCustomVstProgram", &TCollectionItem::StaticClassInfo())
          .SetItemFactory([](TCollection* c) -> TCollectionItem* { return new TCustomVstProgram(c); })
          .Property("DisplayName", &P::SetDisplayName)
          .Field("OnInitialize", &P::OnInitialize)
          .Field("OnStoreChunk", &P::OnStoreChunk)
          .Field("OnLoadChunk", &P::OnLoadChunk);
  return info;
}
const TClassInfo& TCustomVstProgram::ClassInfo() const { return StaticClassInfo(); }

// ---------------------------------------------------------------- program collection

TCustomVstPrograms::TCustomVstPrograms(TCustomVSTModule* module)
    : TOwnedCollection(module, TCustomVstProgram::StaticClassInfo()), VSTModule(module) {}

TCustomVstPrograms::~TCustomVstPrograms() {
  // The items reach the module through this collection while they go.
  Clear();
}

TCustomVstProgram* TCustomVstPrograms::GetItem(int Index) const {
  return static_cast<TCustomVstProgram*>(TCollection::GetItem(Index));
}

const TClassInfo& TCustomVstPrograms::StaticClassInfo() {
  static const TClassInfo info("TCustomVstPrograms", &TOwnedCollection::StaticClassInfo());
  return info;
}
const TClassInfo& TCustomVstPrograms::ClassInfo() const { return StaticClassInfo(); }

// ---------------------------------------------------------------- module operations

void TCustomVSTModule::SetCurrentProgram(std::int32_t Value) {
  if (Value >= 0 && Value < numPrograms()) {
    if (OnBeforeProgramChange.Assigned()) OnBeforeProgramChange(this);
    CurrentProgram = Value;
    if (OnAfterProgramChange.Assigned()) OnAfterProgramChange(this);
    // Re-send the program's values; each is read afresh, since a change
    // handler may alter the program. The first failure ends the loop quietly.
    try {
      for (int i = 0; i < Programs->GetItem(CurrentProgram)->ParameterValues.Length(); ++i)
        SetParameter(i, Programs->GetItem(CurrentProgram)->ParameterValues[i]);
    } catch (...) {
    }
    EditorNeedsUpdate = true;
  }
  AudioMasterUpdateDisplay();
}

void TCustomVSTModule::SetCurrentProgramName(const std::string& Value) {
  if (CurrentProgram >= 0 && CurrentProgram < numPrograms()) {
    Programs->GetItem(CurrentProgram)->SetDisplayName(Value);
    EditorNeedsUpdate = true;
  }
  AudioMasterUpdateDisplay();
}

std::string TCustomVSTModule::GetCurrentProgramName() {
  if (CurrentProgram >= 0 && CurrentProgram < numPrograms()) return Programs->GetItem(CurrentProgram)->GetDisplayName();
  return {};
}

std::int32_t TCustomVSTModule::GetChunk(void*&, bool) {
  // TODO: not built yet
  return 0;
}

std::int32_t TCustomVSTModule::SetChunk(void*, std::int32_t, bool) {
  // TODO: not built yet
  return 0;
}

void TCustomVSTModule::ReadState(TSettingsReader& reader, const TSettingsObject& object) {
  TDataModule::ReadState(reader, object);  // the properties, in the resource's order
  for (int i = 0; i < Programs->Count(); ++i) {
    TCustomVstProgram* program = Programs->GetItem(i);
    if (program->OnInitialize.Assigned()) program->OnInitialize(program);
  }
  SetCurrentProgram(0);
  if (OnInitialize.Assigned()) OnInitialize(this);
}

}  // namespace vornel
