// A module shaped like the band-pass effect for the parameter and program
// tests: two logarithmic Hz parameters, three programs, handlers that log
// what they see and can be told to misbehave.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/DVSTModule.h"
#include "framework/DVSTParameters.h"
#include "framework/DVSTPrograms.h"

namespace vornel::testing {

// The handler names in this text are the same strings StaticClassInfo registers below, so renaming
// a handler means changing both places. The three programs share one store and one load handler
// and are told apart by their sender, while each parameter has a handler of its own.
inline constexpr char kParameterTestSettings[] = R"(
object ParameterTestModule: TParameterTestModule
  Flags = [effFlagsCanReplacing]
  EffectName = 'Curves'
  UniqueID = 'Crv1'
  CurrentProgram = 0
  CurrentProgramName = 'No Filter'
  Programs = <
    item
      DisplayName = 'No Filter'
      OnStoreChunk = ProgramStoreChunk
      OnLoadChunk = ProgramLoadChunk
    end
    item
      DisplayName = 'Telephone'
      OnStoreChunk = ProgramStoreChunk
      OnLoadChunk = ProgramLoadChunk
    end
    item
      DisplayName = 'Midnight'
      OnStoreChunk = ProgramStoreChunk
      OnLoadChunk = ProgramLoadChunk
    end>
  ParameterProperties = <
    item
      Min = 20.0
      Max = 20000.0
      Curve = ctLogarithmic
      CurveFactor = 1100.0
      DisplayName = 'Low'
      Units = 'Hz'
      OnParameterChange = Parameter0Change
    end
    item
      Min = 20.0
      Max = 20000.0
      Curve = ctLogarithmic
      CurveFactor = 1100.0
      DisplayName = 'High'
      Units = 'Hz'
      OnParameterChange = Parameter1Change
    end>
  OnParameterChange = ModuleParameterChange
  OnBeforeProgramChange = BeforeProgramChange
  OnAfterProgramChange = AfterProgramChange
  OnGetChunkParameter = GetChunkParameter
end
)";

// The same two parameters without programs.
inline constexpr char kNoProgramSettings[] = R"(
object NoProgramModule: TNoProgramTestModule
  ParameterProperties = <
    item
      DisplayName = 'Gain'
    end
    item
      DisplayName = 'Width'
    end>
end
)";

// The handlers append to one shared Log, so a test can check the order of events across parameters
// and programs as well as their content. Change handlers log first and run their hook afterwards:
// an entry shows the value as it arrived, and it is kept even if the hook throws.
class TParameterTestModule : public TVSTModule {
 public:
  explicit TParameterTestModule(TComponent* owner) : TVSTModule(owner) {}

  std::vector<std::string> Log;
  bool LogChunks = false;  // chunk events are logged only when asked
  // Hooks the tests set to act inside a handler.
  std::function<void(std::int32_t, float&)> InItemChange;
  // The value is passed by reference, so a hook can replace it for whoever raised the event.
  std::function<void(std::int32_t, float&)> InModuleChange;
  // Runs whether or not LogChunks is set, but needs a sender that is a program. Loading has no
  // such hook.
  std::function<void(TCustomVstProgram&, std::int32_t, bool)> InStoreChunk;
  // Lies outside the 20 to 20000 range of both parameters, so a test can tell this answer from an
  // in-range parameter value.
  float ChunkParameterAnswer = -7.5f;

  // The fixed 0 names the handler and index is what the caller passed. Both are logged, so an
  // event raised on the wrong item shows up as "Item0 1".
  void Parameter0Change(TObject* sender, std::int32_t index, float& value) { ItemChange(sender, 0, index, value); }
  void Parameter1Change(TObject* sender, std::int32_t index, float& value) { ItemChange(sender, 1, index, value); }
  void ModuleParameterChange(TObject* sender, std::int32_t index, float& value) {
    Log.push_back(Tag(sender) + "Module " + std::to_string(index) + " " + Num(value));
    if (InModuleChange) InModuleChange(index, value);
  }
  // Reads CurrentProgram while the event runs, so the entry tells whether the number had already
  // changed at that moment.
  void BeforeProgramChange(TObject* sender) { Log.push_back(Tag(sender) + "Before " + std::to_string(CurrentProgram)); }
  void AfterProgramChange(TObject* sender) { Log.push_back(Tag(sender) + "After " + std::to_string(CurrentProgram)); }
  float GetChunkParameter(TObject*, std::int32_t) { return ChunkParameterAnswer; }
  // Here the sender is expected to be the program and not the module, hence the cast in place of
  // Tag. Another sender gives null, which is logged as "?" and skips the hook.
  void ProgramStoreChunk(TObject* sender, std::int32_t index, bool isPreset) {
    auto* program = dynamic_cast<TCustomVstProgram*>(sender);
    if (LogChunks) Log.push_back("Store " + Program(program) + " " + std::to_string(index) + (isPreset ? " preset" : " bank"));
    if (InStoreChunk && program) InStoreChunk(*program, index, isPreset);
  }
  void ProgramLoadChunk(TObject* sender, std::int32_t index, bool isPreset) {
    auto* program = dynamic_cast<TCustomVstProgram*>(sender);
    if (LogChunks) Log.push_back("Load " + Program(program) + " " + std::to_string(index) + (isPreset ? " preset" : " bank"));
  }

  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  // The static local is built on the first call and shared by all instances; ClassInfo returns
  // this same object.
  static const TClassInfo& StaticClassInfo() {
    using T = TParameterTestModule;
    static const TClassInfo info = TClassInfo("TParameterTestModule", &TVSTModule::StaticClassInfo())
                                       .SetResource(kParameterTestSettings)
                                       .Handler<&T::Parameter0Change>("Parameter0Change")
                                       .Handler<&T::Parameter1Change>("Parameter1Change")
                                       .Handler<&T::ModuleParameterChange>("ModuleParameterChange")
                                       .Handler<&T::BeforeProgramChange>("BeforeProgramChange")
                                       .Handler<&T::AfterProgramChange>("AfterProgramChange")
                                       .Handler<&T::GetChunkParameter>("GetChunkParameter")
                                       .Handler<&T::ProgramStoreChunk>("ProgramStoreChunk")
                                       .Handler<&T::ProgramLoadChunk>("ProgramLoadChunk");
    return info;
  }

  // Widening to long double is exact, so the text depends on the float alone. Being public, it
  // lets tests build expected entries with the same conversion.
  static std::string Num(float v) { return FloatToStr(static_cast<long double>(v)); }

 private:
  void ItemChange(TObject* sender, int item, std::int32_t index, float& value) {
    Log.push_back(Tag(sender) + "Item" + std::to_string(item) + " " + std::to_string(index) + " " + Num(value));
    if (InItemChange) InItemChange(index, value);
  }
  // Adds nothing for the module itself, so a wrong sender changes the entry and breaks a
  // comparison with the expected log.
  std::string Tag(TObject* sender) const { return sender == this ? "" : "(other sender) "; }
  std::string Program(TCustomVstProgram* p) const { return p ? p->GetDisplayName() : std::string("?"); }
};

// Its settings name no events, so the class info registers no handlers.
class TNoProgramTestModule : public TVSTModule {
 public:
  explicit TNoProgramTestModule(TComponent* owner) : TVSTModule(owner) {}
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  static const TClassInfo& StaticClassInfo() {
    static const TClassInfo info =
        TClassInfo("TNoProgramTestModule", &TVSTModule::StaticClassInfo()).SetResource(kNoProgramSettings);
    return info;
  }
};

}  // namespace vornel::testing
