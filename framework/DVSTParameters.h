// Parameter descriptions: one collection item per parameter, with the value
// curve that maps between the value in units and the host's 0..1.
#pragma once

#include <cstdint>
#include <string>

#include "framework/DVSTEffect.h"
#include "framework/DVSTModule.h"
#include "platform/Classes.h"
#include "platform/Sets.h"

namespace vornel {

enum TCurveType : std::uint8_t { ctLinear, ctLogarithmic, ctExponential, ctFrequencyScale };

template <>
struct TEnumNames<TCurveType> {
  static constexpr TEnumEntry<TCurveType> Entries[] = {
      VORNEL_ENUM_ENTRY(TCurveType, ctLinear),
      VORNEL_ENUM_ENTRY(TCurveType, ctLogarithmic),
      VORNEL_ENUM_ENTRY(TCurveType, ctExponential),
      VORNEL_ENUM_ENTRY(TCurveType, ctFrequencyScale),
  };
};

class TCustomVstParameterProperty : public TCollectionItem {
 public:
  // Joins the collection, takes the defaults, names itself "Parameter <count>",
  // recounts numParams and sizes every value array to the new count.
  explicit TCustomVstParameterProperty(TCollection* collection);
  // Shortens every value array by one (whichever item goes) while still in
  // the collection, and recounts numParams without it.
  ~TCustomVstParameterProperty() override;

  std::string GetDisplayName() const override { return FDisplayName; }
  void SetDisplayName(const std::string& name) override;  // keeps 30 characters
  const std::string& Units() const noexcept { return FUnits; }
  void SetUnits(const std::string& units);  // keeps 8 characters
  const std::string& ShortLabel() const noexcept { return FShortLabel; }
  void SetShortLabel(const std::string& label);  // keeps 7 characters

  // One step of the two-stage smoother; SmoothingFactor 1 passes x through.
  float Smooth(float x);

  const TClassInfo& ClassInfo() const override;
  static const TClassInfo& StaticClassInfo();

  // Fields, in declared order; all but the smoother stages are published.
  float SmoothStage1 = 0;
  float SmoothStage2 = 0;
  float Min = 0.0f;
  float Max = 1.0f;
  TCurveType Curve = ctLinear;
  float CurveFactor = 1.0f;
  float SmoothingFactor = 1.0f;
  bool CanBeAutomated = true;
  bool ReportVST2Properties = false;
  float StepFloat = 0, SmallStepFloat = 0, LargeStepFloat = 0;
  TParameterPropertiesFlags Flags;
  std::int32_t MinInteger = 0, MaxInteger = 0, StepInteger = 0, LargeStepInteger = 0;
  TCustomVSTModule* VSTModule = nullptr;
  TParameterChangeEvent OnParameterChange;
  TCustomParameterLabelEvent OnCustomParameterLabel;
  TCustomParameterDisplayEvent OnCustomParameterDisplay;

 protected:
  // Into another parameter: DisplayName alone; anything else cannot be assigned.
  void AssignTo(TPersistent& dest) const override;

 private:
  std::string FDisplayName;
  std::string FUnits;
  std::string FShortLabel;
};

class TCustomVstParameterProperties : public TOwnedCollection {
 public:
  explicit TCustomVstParameterProperties(TCustomVSTModule* module);
  // Frees the items here, while the items can still reach the module.
  ~TCustomVstParameterProperties() override;

  // The collection's own range-checked access, typed.
  virtual TCustomVstParameterProperty* GetItem(int Index) const;
  virtual void SetItem(int Index, TCustomVstParameterProperty* Item);

  const TClassInfo& ClassInfo() const override;
  static const TClassInfo& StaticClassInfo();

  TCustomVSTModule* VSTModule;
};

}  // namespace vornel
