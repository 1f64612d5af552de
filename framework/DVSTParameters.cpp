// Parameters and value curves: the parameter descriptions, the mapping
// between units and the host's 0..1, setting and reading values, the texts.
#include "framework/DVSTParameters.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "framework/DVSTPrograms.h"
#include "platform/SysUtils.h"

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
  using L = long double;
  // Factor 1 passes the value through exactly. A stage that holds an
  // infinity or a NaN (a host once sent one) restarts from the new value
  // instead of staying poisoned for every later request.
  if (SmoothingFactor == 1.0f || !std::isfinite(SmoothStage1))
    SmoothStage1 = x;
  else
    SmoothStage1 = static_cast<float>(L(SmoothStage1) + (L(x) - L(SmoothStage1)) * L(SmoothingFactor));
  if (SmoothingFactor == 1.0f || !std::isfinite(SmoothStage2))
    SmoothStage2 = SmoothStage1;
  else
    SmoothStage2 =
        static_cast<float>(L(SmoothStage2) + (L(SmoothStage1) - L(SmoothStage2)) * L(SmoothingFactor));
  return SmoothStage2;
}

void TCustomVstParameterProperty::AssignTo(TPersistent& dest) const {
  if (auto* other = dynamic_cast<TCustomVstParameterProperty*>(&dest)) {
    other->SetDisplayName(FDisplayName);
    return;
  }
  TCollectionItem::AssignTo(dest);  // cannot assign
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

namespace {

// The values SetParameter writes and GetParameter reads: the current
// program's while there is one, the module's own otherwise. The index is
// checked against the array itself so that a broken count cannot reach
// past its end.
TSingleArray& ValuesFor(TCustomVSTModule& module, std::int32_t Index) {
  TSingleArray& values = module.numPrograms() > 0 && module.CurrentProgram >= 0
                             ? module.Programs->GetItem(module.CurrentProgram)->ParameterValues
                             : module.ParameterValues;
  if (Index < 0 || Index >= module.numParams() || Index >= values.Length()) throw Exception("Index out of bounds");
  return values;
}

// Host texts are zero-terminated and cut to the request's limit.
void WriteHostText(char* Text, const std::string& text, std::size_t limit) {
  if (!Text) return;
  const std::size_t n = std::min(text.size(), limit);
  std::memcpy(Text, text.data(), n);
  Text[n] = '\0';
}

// A stored value is written by the thread of a parameter request and read
// by any other (an editor's window thread, while the host automates from its
// own): each is moved whole, as one atomic access.
void StoreValue(float& stored, float value) noexcept {
  std::atomic_ref<float>(stored).store(value, std::memory_order_relaxed);
}
float LoadValue(float& stored) noexcept { return std::atomic_ref<float>(stored).load(std::memory_order_relaxed); }

bool IsParameter(const TCustomVSTModule& module, std::int32_t Index) {
  return Index >= 0 && Index < module.numParams() && module.ParameterProperties &&
         Index < module.ParameterProperties->Count();
}

}  // namespace

void TCustomVSTModule::SetParameter(std::int32_t Index, float Value) {
  // A call made while another runs (from a change handler, or from another
  // thread) is dropped whole.
  if (SettingParameter) return;
  SettingParameter = true;
  struct TGuard {
    bool& Flag;
    ~TGuard() { Flag = false; }
  } guard{SettingParameter};

  if (Index < 0 || Index >= numParams()) throw Exception("Index out of bounds");
  TCustomVstParameterProperty* item = ParameterProperties->GetItem(Index);

  if (GetFlags().Contains(effFlagsProgramChunks)) {
    // The module keeps its values itself: both handlers share one copy.
    float value = Value;
    if (item->OnParameterChange.Assigned()) item->OnParameterChange(this, Index, value);
    if (OnParameterChange.Assigned()) OnParameterChange(this, Index, value);
  } else {
    // The handlers get the stored element itself, so what the first one
    // writes is seen by the second and stays stored. The element is looked
    // up again for the second, in case the first resized the array.
    TSingleArray& values = ValuesFor(*this, Index);
    StoreValue(values[Index], Value);
    if (item->OnParameterChange.Assigned()) item->OnParameterChange(this, Index, values[Index]);
    if (OnParameterChange.Assigned()) {
      if (Index >= values.Length()) throw Exception("Index out of bounds");
      OnParameterChange(this, Index, values[Index]);
    }
  }
  EditorNeedsUpdate = true;
}

float TCustomVSTModule::GetParameter(std::int32_t Index) {
  if (GetFlags().Contains(effFlagsProgramChunks))
    return OnGetChunkParameter.Assigned() ? OnGetChunkParameter(this, Index) : 0.0f;
  return LoadValue(ValuesFor(*this, Index)[Index]);
}

void TCustomVSTModule::SetParameterAutomated(std::int32_t Index, float Value) {
  if (Index >= numParams()) return;
  SetParameter(Index, Value);
  // The host hears of the value asked for, even when a handler stored
  // another one or the call was dropped as re-entrant.
  if (ParameterProperties->GetItem(Index)->CanBeAutomated && AudioMaster)
    AudioMaster(&Effect, audioMasterAutomate, Index, 0, nullptr, UnitsToNormalized(Index, Value));
}

// The curves work in extended precision; every step the description names
// is rounded to single precision, as the host will see it.
float TCustomVSTModule::UnitsToNormalized(std::int32_t Index, float Value) {
  using L = long double;
  const TCustomVstParameterProperty& p = *ParameterProperties->GetItem(Index);
  const L cf = p.CurveFactor;
  float f = static_cast<float>((L(Value) - L(p.Min)) / (L(p.Max) - L(p.Min)));
  switch (p.Curve) {
    case ctLogarithmic:
      f = static_cast<float>(std::log(cf * L(f) + 1) / std::log(cf + 1));
      break;
    case ctExponential:
      f = static_cast<float>((std::exp(L(f) * std::log(cf + 1)) - 1) / cf);
      break;
    case ctFrequencyScale:
      if (p.Min != 0) {
        const L r = L(p.Max) / L(p.Min);
        f = static_cast<float>(std::log(L(f) * r + 1) / std::log(r));
      } else {
        f = static_cast<float>(std::log(L(f) * L(p.Max) + 1) / std::log(L(p.Max)));
      }
      break;
    case ctLinear:
    default:
      break;
  }
  // Degenerate ranges and logarithms of non-positive numbers end here.
  if (std::isnan(f) || f < 0.0f) return 0.0f;
  if (f > 1.0f) return 1.0f;
  return f;
}

float TCustomVSTModule::NormalizedToUnits(std::int32_t Index, float Value) {
  using L = long double;
  TCustomVstParameterProperty& p = *ParameterProperties->GetItem(Index);
  const L cf = p.CurveFactor;
  float v;
  switch (p.Curve) {
    case ctLogarithmic:
      v = static_cast<float>((std::exp(std::log(cf + 1) * L(Value)) - 1) / cf);
      break;
    case ctExponential:
      v = static_cast<float>(std::log(cf * L(Value) + 1) / std::log(cf + 1));
      break;
    case ctFrequencyScale: {
      // The inverse of the units-to-normalized direction, so that a value
      // the host reads back sets the same value again.
      const L r = p.Min != 0 ? L(p.Max) / L(p.Min) : L(p.Max);
      v = static_cast<float>((std::exp(L(Value) * std::log(r)) - 1) / r);
      break;
    }
    case ctLinear:
    default:
      v = Value;
      break;
  }
  // Not limited: a host value outside 0..1 gives units outside Min..Max.
  const float x = static_cast<float>(L(p.Min) + (L(p.Max) - L(p.Min)) * L(v));
  return p.Smooth(x);
}

void TCustomVSTModule::GetParamLabel(std::int32_t Index, char* Text) {
  std::string text = "undefined";
  if (IsParameter(*this, Index)) {
    TCustomVstParameterProperty* item = ParameterProperties->GetItem(Index);
    text = item->Units();
    if (item->OnCustomParameterLabel.Assigned()) item->OnCustomParameterLabel(this, Index, text);
  }
  WriteHostText(Text, text, kVstMaxParamStrLen);
}

void TCustomVSTModule::GetParamDisplay(std::int32_t Index, char* Text) {
  std::string text = "undefined";
  if (IsParameter(*this, Index)) {
    TCustomVstParameterProperty* item = ParameterProperties->GetItem(Index);
    text = FloatToStr(static_cast<long double>(GetParameter(Index)));
    if (item->OnCustomParameterDisplay.Assigned()) item->OnCustomParameterDisplay(this, Index, text);
  }
  WriteHostText(Text, text, kVstMaxParamStrLen);
}

void TCustomVSTModule::GetParamName(std::int32_t Index, char* Text) {
  const std::string text = IsParameter(*this, Index) ? ParameterProperties->GetItem(Index)->GetDisplayName()
                                                     : std::string("undefined");
  WriteHostText(Text, text, kVstMaxParamStrLen);
}

}  // namespace vornel
