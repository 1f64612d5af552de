// Parameters and value curves: the parameter descriptions, the mapping
// between units and the host's 0..1, setting and reading values, the texts.
#include "framework/DVSTParameters.h"

#include "framework/DVSTPrograms.h"

namespace vornel {

namespace {

TCustomVSTModule* ModuleOf(TCollection* collection) noexcept {
  auto* parameters = dynamic_cast<TCustomVstParameterProperties*>(collection);
  return parameters ? parameters->VSTModule : nullptr;
}

// Every value array holds one value per parameter: the programs' while
// there are programs, the module's own otherwise.
void ResizeValueArrays(TCustomVSTModule& module, int count) {
  if (module.numPrograms() > 0 && module.Programs) {
    for (int i = 0; i < module.Programs->Count(); ++i) module.Programs->GetItem(i)->ParameterValues.SetLength(count);
  } else {
    module.ParameterValues.SetLength(count);
  }
}

}  // namespace

// ---------------------------------------------------------------- parameter item

TCustomVstParameterProperty::TCustomVstParameterProperty(TCollection* collection)
    : TCollectionItem(collection) {
  const int count = collection ? collection->Count() : 0;
  FDisplayName = "Parameter " + std::to_string(count);
  VSTModule = ModuleOf(collection);
  if (VSTModule) {
    VSTModule->GetEffect()->numParams = count;
    ResizeValueArrays(*VSTModule, count);  // new values start at 0.0, not at Min
  }
}

TCustomVstParameterProperty::~TCustomVstParameterProperty() {
  // Still in the collection here: the arrays lose their last element,
  // whichever item goes, and the count follows the items.
  if (!VSTModule || !Collection()) return;
  const int remaining = Collection()->Count() - 1;
  try {
    ResizeValueArrays(*VSTModule, remaining);
  } catch (...) {
  }
  VSTModule->GetEffect()->numParams = remaining;
}

void TCustomVstParameterProperty::SetDisplayName(const std::string& name) { FDisplayName = name.substr(0, 30); }
void TCustomVstParameterProperty::SetUnits(const std::string& units) { FUnits = units.substr(0, 8); }
void TCustomVstParameterProperty::SetShortLabel(const std::string& label) { FShortLabel = label.substr(0, 7); }

float TCustomVstParameterProperty::Smooth(float x) {
  // TODO: not built yet
  return x;
}

void TCustomVstParameterProperty::AssignTo(TPersistent& dest) const {
  // TODO: not built yet (cannot assign, as into anything else)
  TCollectionItem::AssignTo(dest);
}

const TClassInfo& TCustomVstParameterProperty::StaticClassInfo() {
  using P = TCustomVstParameterProperty;
  static const TClassInfo info =
      TClassInfo("TCustomVstParameterProperty", &TCollectionItem::StaticClassInfo())
          .SetItemFactory([](TCollection* c) -> TCollectionItem* { return new TCustomVstParameterProperty(c); })
          .Field("Min", &P::Min)
          .Field("Max", &P::Max)
          .Field("Curve", &P::Curve)
          .Field("CurveFactor", &P::CurveFactor)
          .Property("DisplayName", &P::SetDisplayName)
          .Property("Units", &P::SetUnits)
          .Field("SmoothingFactor", &P::SmoothingFactor)
          .Field("CanBeAutomated", &P::CanBeAutomated)
          .Field("ReportVST2Properties", &P::ReportVST2Properties)
          .Field("StepFloat", &P::StepFloat)
          .Field("SmallStepFloat", &P::SmallStepFloat)
          .Field("LargeStepFloat", &P::LargeStepFloat)
          .Field("Flags", &P::Flags)
          .Field("MinInteger", &P::MinInteger)
          .Field("MaxInteger", &P::MaxInteger)
          .Field("StepInteger", &P::StepInteger)
          .Field("LargeStepInteger", &P::LargeStepInteger)
          .Property("ShortLabel", &P::SetShortLabel)
          .Field("OnParameterChange", &P::OnParameterChange)
          .Field("OnCustomParameterLabel", &P::OnCustomParameterLabel)
          .Field("OnCustomParameterDisplay", &P::OnCustomParameterDisplay);
  return info;
}
const TClassInfo& TCustomVstParameterProperty::ClassInfo() const { return StaticClassInfo(); }

// ---------------------------------------------------------------- parameter collection

TCustomVstParameterProperties::TCustomVstParameterProperties(TCustomVSTModule* module)
    : TOwnedCollection(module, TCustomVstParameterProperty::StaticClassInfo()), VSTModule(module) {}

TCustomVstParameterProperties::~TCustomVstParameterProperties() {
  // The items reach the module through this collection while they go.
  Clear();
}

TCustomVstParameterProperty* TCustomVstParameterProperties::GetItem(int Index) const {
  return static_cast<TCustomVstParameterProperty*>(TCollection::GetItem(Index));
}

void TCustomVstParameterProperties::SetItem(int Index, TCustomVstParameterProperty* Item) {
  TCollection::SetItem(Index, Item);
}

const TClassInfo& TCustomVstParameterProperties::StaticClassInfo() {
  static const TClassInfo info("TCustomVstParameterProperties", &TOwnedCollection::StaticClassInfo());
  return info;
}
const TClassInfo& TCustomVstParameterProperties::ClassInfo() const { return StaticClassInfo(); }

// ---------------------------------------------------------------- module operations

void TCustomVSTModule::SetParameter(std::int32_t, float) {
  // TODO: not built yet
}

float TCustomVSTModule::GetParameter(std::int32_t) {
  // TODO: not built yet
  return 0.0f;
}

void TCustomVSTModule::SetParameterAutomated(std::int32_t, float) {
  // TODO: not built yet
}

float TCustomVSTModule::UnitsToNormalized(std::int32_t, float) {
  // TODO: not built yet
  return 0.0f;
}

float TCustomVSTModule::NormalizedToUnits(std::int32_t, float) {
  // TODO: not built yet
  return 0.0f;
}

void TCustomVSTModule::GetParamLabel(std::int32_t, char* Text) {
  // TODO: not built yet
  if (Text) Text[0] = '\0';
}

void TCustomVSTModule::GetParamDisplay(std::int32_t, char* Text) {
  // TODO: not built yet
  if (Text) Text[0] = '\0';
}

void TCustomVSTModule::GetParamName(std::int32_t, char* Text) {
  // TODO: not built yet
  if (Text) Text[0] = '\0';
}

}  // namespace vornel
