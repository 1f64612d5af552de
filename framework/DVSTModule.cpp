// Construction and destruction of the module, its effect record and the
// record's six entry points, the published description and the simple writers.
#include "framework/DVSTModule.h"

#include <cstdlib>
#include <string>
#include <typeinfo>
#include <vector>

#if defined(__GNUC__)
#include <cxxabi.h>
#endif

#include "framework/DVSTParameters.h"
#include "framework/DVSTPrograms.h"
#include "framework/DVSTShellPlugins.h"
#include "platform/FPU.h"
#include "platform/SysUtils.h"

namespace vornel {

namespace {

// When the library is loaded: from here on floating-point faults give
// infinities and NaNs instead of exceptions inside a host.
const std::uint16_t kLoadedControlWord = MaskFloatingPointExceptions(Default8087CW());

// A C++ class as settings name it: the bare class name, without its
// namespaces (TVornelModule, not vornel::TVornelModule or a mangled name).
std::string SettingsClassName(const std::type_info& type) {
  std::string name = type.name();
#if defined(__GNUC__)
  int status = 0;
  if (char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status)) {
    if (status == 0) name = demangled;
    std::free(demangled);
  }
#endif
  // The last "::" outside template arguments and parentheses ends the
  // qualification ("(anonymous namespace)::" included).
  std::size_t start = 0;
  int depth = 0;
  for (std::size_t i = 0; i + 1 < name.size(); ++i) {
    const char c = name[i];
    if (c == '<' || c == '(') ++depth;
    else if (c == '>' || c == ')') --depth;
    else if (depth == 0 && c == ':' && name[i + 1] == ':') start = i + 2;
  }
  return name.substr(start);
}

TCustomVSTModule* ModuleOf(PVstEffect effect) noexcept {
  return effect ? static_cast<TCustomVSTModule*>(effect->object) : nullptr;
}

}  // namespace

// Every exception masked, in the runtime's default word (for threads it
// initialises later) and on the loading thread, precision and rounding
// unchanged.
std::uint16_t MaskFloatingPointExceptions(std::uint16_t startWord) noexcept {
  const auto word = static_cast<std::uint16_t>(startWord | 0x3F);
  SetDefault8087CW(word);
  ClearFPUExceptions();
  Set8087CW(word);
  return word;
}

// ---------------------------------------------------------------- construction

TCustomVSTModule::TCustomVSTModule(TComponent* owner) : TDataModule(owner) {
  try {
    Version = "0.0";
    EditorForm = nullptr;
    CurrentProgram = -1;

    Effect = TVstEffect{};
    Effect.object = this;
    Effect.magic = kEffectMagic;
    Effect.dispatcher = &EffectDispatcher;
    Effect.process = &EffectProcess;
    Effect.setParameter = &EffectSetParameter;
    Effect.getParameter = &EffectGetParameter;
    Effect.processReplacing = &EffectProcessReplacing;
    Effect.processDoubleReplacing = &EffectProcessDoubleReplacing;
    Effect.flags = 0;
    Effect.resvd1 = 0;
    Effect.resvd2 = 0;
    Effect.user = nullptr;
    Effect.uniqueID = PackFourChars('N', 'o', 'E', 'f');
    Effect.version = 1;
    Effect.ioRatio = 1;

    ParameterProperties = new TCustomVstParameterProperties(this);
    Programs = new TCustomVstPrograms(this);
    SettingParameter = false;
    Effect.numParams = 0;
    Effect.numPrograms = 0;
    Effect.numInputs = 2;
    Effect.numOutputs = 2;
    SampleRate = 44100.0f;
    BlockSize = 1024;
    BlockModeSize = 1024;
    BlockModeOverlap = 0;
    CPU = new TCPU();
    ProcessingMode = pmNormal;  // no handler selected, no buffer allocated
    BankChunkData = new TMemoryStream();
    ShellPlugins = new TCustomVstShellPlugins(this);
    ShellPluginIndex = 0;
    NumProgramCategories = 1;
    PrepareAccumulateBuffers();

    OutgoingEvents.numEvents = 0;
    for (int i = 0; i < kOutgoingMidiRecords; ++i) {
      FMidiRecords[i] = new TVstMidiEvent();  // zero-filled, type kVstMidiType, byteSize 24
      OutgoingEvents.events[i] = reinterpret_cast<PVstEvent>(FMidiRecords[i]);
    }
  } catch (...) {
    // A constructor that fails runs no destructor: release what exists.
    ReleaseOwnedParts();
    throw;
  }
}

TCustomVSTModule::~TCustomVSTModule() {
  // Free has released the parts in BeforeDestruction already; a plain
  // delete (creation failed) has not.
  ReleaseOwnedParts();
}

void TCustomVSTModule::BeforeDestruction() {
  if (OldCreateOrder) {
    ReleaseOwnedParts();
    TDataModule::BeforeDestruction();  // OnDestroy after the parts
  } else {
    // OnDestroy first, then the parts while the derived object is still
    // whole: an editor form freed here may still reach the effect's members.
    TDataModule::BeforeDestruction();
    ReleaseOwnedParts();
  }
}

void TCustomVSTModule::ReleaseOwnedParts() noexcept {
  // Parameter items before programs: removing an item shortens the
  // programs' value arrays, so the programs must still be there.
  delete ParameterProperties;
  ParameterProperties = nullptr;
  delete Programs;
  Programs = nullptr;
  FreeEditorForm();
  delete CPU;
  CPU = nullptr;
  delete BankChunkData;
  BankChunkData = nullptr;
  delete ShellPlugins;
  ShellPlugins = nullptr;
  for (int i = 0; i < kOutgoingMidiRecords; ++i) {
    delete FMidiRecords[i];
    FMidiRecords[i] = nullptr;
    OutgoingEvents.events[i] = nullptr;
  }
}

// ---------------------------------------------------------------- published description

const TClassInfo& TCustomVSTModule::StaticClassInfo() {
  static const TClassInfo info("TCustomVSTModule", &TDataModule::StaticClassInfo());
  return info;
}
const TClassInfo& TCustomVSTModule::ClassInfo() const { return StaticClassInfo(); }

namespace {
// A property kept in the effect record itself.
template <std::int32_t TVstEffect::*Member>
TPropertyWriter RecordField() {
  return [](TPersistent& object, const TSettingsValue& value, TSettingsReader& reader) {
    auto& module = dynamic_cast<TCustomVSTModule&>(object);
    module.GetEffect()->*Member = TSettingsTraits<std::int32_t>::Read(value, reader);
  };
}
}  // namespace

// In publication order; a settings resource lists them in this order and
// each is applied through its writer.
const TClassInfo& TVSTModule::StaticClassInfo() {
  using M = TCustomVSTModule;
  static const TClassInfo info =
      TClassInfo("TVSTModule", &TCustomVSTModule::StaticClassInfo())
          .Property("Flags", &M::SetFlags)
          .Field("Version", &M::Version)
          .Property("EffectName", &M::SetEffectName)
          .Field("ProductName", &M::ProductName)
          .Field("VendorName", &M::VendorName)
          .Field("VendorVersion", &M::VendorVersion)
          .Field("TailSize", &M::TailSize)
          .Field("PlugCategory", &M::PlugCategory)
          .Field("CanDos", &M::CanDos)
          .Property("SampleRate", &M::SetSampleRate)
          .Property("BlockSize", &M::SetBlockSize)
          .Property("numInputs", &M::SetNumInputs)
          .Property("numOutputs", &M::SetNumOutputs)
          .Property("numParams", &M::SetNumParams)
          .Property("numPrograms", &M::SetNumPrograms)
          .Property("CurrentProgram", &M::SetCurrentProgram)
          .Property("CurrentProgramName", &M::SetCurrentProgramName)
          .Property("ProcessingMode", &M::SetProcessingMode)
          .Property("BlockModeSize", &M::SetBlockModeSize)
          .Property("BlockModeOverlap", &M::SetBlockModeOverlap)
          .Property("InitialDelay", &M::SetInitialDelay)
          .Property("KeysRequired", &M::SetKeysRequired)
          .AddProperty("RealQualities", RecordField<&TVstEffect::realQualities>())
          .AddProperty("OffQualities", RecordField<&TVstEffect::offQualities>())
          .AddProperty("IORatio", RecordField<&TVstEffect::ioRatio>())
          .Property("UniqueID", &M::SetUniqueID)
          .Collection("ShellPlugins", &TVSTModule::GetShellPlugins)
          .Collection("Programs", &TVSTModule::GetPrograms)
          .Collection("ParameterProperties", &TVSTModule::GetParameterProperties)
          .Field("OnGetChunkParameter", &M::OnGetChunkParameter)
          .Field("OnOpen", &M::OnOpen)
          .Field("OnClose", &M::OnClose)
          .Field("OnEditOpen", &M::OnEditOpen)
          .Field("OnEditClose", &M::OnEditClose)
          .Field("OnEditIdle", &M::OnEditIdle)
          .Field("OnEditTop", &M::OnEditTop)
          .Field("OnEditSleep", &M::OnEditSleep)
          .Field("OnEditorKeyUp", &M::OnEditorKeyUp)
          .Field("OnEditorKeyDown", &M::OnEditorKeyDown)
          .Field("OnEditorKnobMode", &M::OnEditorKnobMode)
          .Field("OnParameterChange", &M::OnParameterChange)
          .Field("OnResume", &M::OnResume)
          .Field("OnSuspend", &M::OnSuspend)
          .Field("OnParameterSizeFailed", &M::OnParameterSizeFailed)
          .Field("OnBlockSizeChange", &M::OnBlockSizeChange)
          .Field("OnSampleRateChange", &M::OnSampleRateChange)
          .Field("OnGetVU", &M::OnGetVU)
          .Property("OnProcess", &M::SetOnProcess)
          .Property("OnProcessReplacing", &M::SetOnProcessReplacing)
          .Property("OnProcessDoubleReplacing", &M::SetOnProcessDoubleReplacing)
          .Field("OnSoftBypass", &M::OnSoftBypass)
          .Field("OnProcessMidi", &M::OnProcessMidi)
          .Field("OnInConnected", &M::OnInConnected)
          .Field("OnOutConnected", &M::OnOutConnected)
          .Field("OnStartProcess", &M::OnStartProcess)
          .Field("OnStopProcess", &M::OnStopProcess)
          .Field("OnOfflineNotify", &M::OnOfflineNotify)
          .Field("OnOfflinePrepare", &M::OnOfflinePrepare)
          .Field("OnOfflineRun", &M::OnOfflineRun)
          .Field("OnProcessVarIO", &M::OnProcessVarIO)
          .Field("OnSetPanLaw", &M::OnSetPanLaw)
          .Field("OnBeginLoadBank", &M::OnBeginLoadBank)
          .Field("OnBeginLoadProgram", &M::OnBeginLoadProgram)
          .Field("OnBeginSetProgram", &M::OnBeginSetProgram)
          .Field("OnEndSetProgram", &M::OnEndSetProgram)
          .Field("OnInitialize", &M::OnInitialize)
          .Field("OnBeforeProgramChange", &M::OnBeforeProgramChange)
          .Field("OnAfterProgramChange", &M::OnAfterProgramChange)
          .Field("OnDispatcher", &M::OnDispatcher)
          .Field("OnVendorSpecific", &M::OnVendorSpecific)
          .Field("OnCanDo", &M::OnCanDo)
          .Field("OnInputProperties", &M::OnInputProperties)
          .Field("OnOutputProperties", &M::OnOutputProperties);
  return info;
}
const TClassInfo& TVSTModule::ClassInfo() const { return StaticClassInfo(); }

void TVSTModule::LoadSettings() {
  const TClassInfo& actual = ClassInfo();
  const TClassInfo& base = TVSTModule::StaticClassInfo();
  if (&actual == &base) {
    // A class that does not describe itself would silently read nothing.
    if (typeid(*this) != typeid(TVSTModule))
      throw EResNotFound(Format("Resource %s not found", SettingsClassName(typeid(*this)).c_str()));
  } else {
    std::vector<const TClassInfo*> chain;  // actual class up to TVSTModule
    for (const TClassInfo* c = &actual; c && c != &TCustomVSTModule::StaticClassInfo(); c = c->Parent())
      chain.push_back(c);
    bool found = false;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      if (!(*it)->Resource()) continue;
      found = true;
      ReadComponentResource(*this, **it);  // properties in order, then ReadState's closing steps
    }
    if (!found) throw EResNotFound(Format("Resource %s not found", actual.Name().c_str()));
  }
  if (OldCreateOrder) DoCreate();  // exceptions go to the application's handler
}

void TVSTModule::SetPrograms(const TCustomVstPrograms& value) { Programs->Assign(value); }
void TVSTModule::SetParameterProperties(const TCustomVstParameterProperties& value) {
  ParameterProperties->Assign(value);
}
void TVSTModule::SetShellPlugins(const TCustomVstShellPlugins& value) { ShellPlugins->Assign(value); }

// ---------------------------------------------------------------- entry points
//
// Called by the host through the effect record, on the threads their
// declarations name: in this system the processing entries and
// effSetBlockSizeAndSampleRate on the player's playback thread (inside the
// bridge's critical section), every other request on its window thread. The
// module exists and is fully created from the first call until effClose;
// nothing may arrive after effClose. No exception may unwind into the host:
// each entry answers 0 (or does nothing) when the module raises.

TVstIntPtr VORNEL_CDECL EffectDispatcher(PVstEffect effect, std::int32_t opcode, std::int32_t index,
                                         TVstIntPtr value, void* ptr, float opt) noexcept {
  TCustomVSTModule* module = ModuleOf(effect);
  if (!module) return 0;
  if (opcode == effClose) {
    // The module holds the record: after this nothing of either remains.
    // It is freed even when its close handling raises.
    TVstIntPtr answer = 1;
    try {
      module->Dispatcher(opcode, index, value, ptr, opt);
    } catch (...) {
      answer = 0;
    }
    try {
      Free(module);
    } catch (...) {
      answer = 0;
    }
    return answer;
  }
  try {
    return module->Dispatcher(opcode, index, value, ptr, opt);
  } catch (...) {
    return 0;
  }
}

void VORNEL_CDECL EffectProcess(PVstEffect effect, float** inputs, float** outputs,
                                std::int32_t sampleFrames) noexcept {
  try {
    if (TCustomVSTModule* module = ModuleOf(effect)) module->Process(inputs, outputs, sampleFrames);
  } catch (...) {
  }
}

void VORNEL_CDECL EffectProcessReplacing(PVstEffect effect, float** inputs, float** outputs,
                                         std::int32_t sampleFrames) noexcept {
  try {
    if (TCustomVSTModule* module = ModuleOf(effect)) module->ProcessReplacing(inputs, outputs, sampleFrames);
  } catch (...) {
  }
}

void VORNEL_CDECL EffectProcessDoubleReplacing(PVstEffect effect, double** inputs, double** outputs,
                                               std::int32_t sampleFrames) noexcept {
  try {
    if (TCustomVSTModule* module = ModuleOf(effect))
      module->ProcessDoubleReplacing(inputs, outputs, sampleFrames);
  } catch (...) {
  }
}

void VORNEL_CDECL EffectSetParameter(PVstEffect effect, std::int32_t index, float value) noexcept {
  try {
    TCustomVSTModule* module = ModuleOf(effect);
    if (!module) return;
    if (index >= module->numParams()) {
      if (module->OnParameterSizeFailed.Assigned()) module->OnParameterSizeFailed(module);
      return;
    }
    // No description to convert with below 0 either: nothing is stored.
    if (index < 0) return;
    module->SetParameter(index, module->NormalizedToUnits(index, value));
  } catch (...) {
  }
}

float VORNEL_CDECL EffectGetParameter(PVstEffect effect, std::int32_t index) noexcept {
  try {
    TCustomVSTModule* module = ModuleOf(effect);
    if (!module || index < 0 || index >= module->numParams()) return 0.0f;
    return module->UnitsToNormalized(index, module->GetParameter(index));
  } catch (...) {
    return 0.0f;
  }
}

// ---------------------------------------------------------------- simple writers

void TCustomVSTModule::SetFlags(TEffFlags flags) {
  // Bits 16..31 belong to nobody here and are never written.
  const auto high = static_cast<std::uint32_t>(Effect.flags) & 0xFFFF0000u;
  Effect.flags = static_cast<std::int32_t>(high | flags.Image());
}

TEffFlags TCustomVSTModule::GetFlags() {
  return TEffFlags::FromImage(static_cast<std::uint32_t>(Effect.flags) & 0xFFFFu);
}

std::string TCustomVSTModule::GetUniqueID() { return UnpackFourChars(Effect.uniqueID); }

void TCustomVSTModule::SetUniqueID(const std::string& id) {
  // Missing characters pack as zero bytes.
  char c[4] = {0, 0, 0, 0};
  for (std::size_t i = 0; i < 4 && i < id.size(); ++i) c[i] = id[i];
  Effect.uniqueID = PackFourChars(c[0], c[1], c[2], c[3]);
}

void TCustomVSTModule::SetNumParams(std::int32_t) {
  Effect.numParams = ParameterProperties ? ParameterProperties->Count() : 0;
}

void TCustomVSTModule::SetNumPrograms(std::int32_t) { Effect.numPrograms = Programs ? Programs->Count() : 0; }

void TCustomVSTModule::SetNumInputs(std::int32_t inputs) {
  FContract.ExpectNotProcessing("SetNumInputs [main-thread & !processing]");
  Effect.numInputs = inputs;
  PrepareBlockBuffers();
  PrepareAccumulateBuffers();
  AudioMasterIOChanged();
}

void TCustomVSTModule::SetNumOutputs(std::int32_t outputs) {
  FContract.ExpectNotProcessing("SetNumOutputs [main-thread & !processing]");
  Effect.numOutputs = outputs;
  PrepareBlockBuffers();
  PrepareAccumulateBuffers();
  AudioMasterIOChanged();
}

void TCustomVSTModule::SetSampleRate(float rate) {
  if (rate == SampleRate) return;
  SampleRate = rate;
  if (OnSampleRateChange.Assigned()) OnSampleRateChange(this, rate);
}

void TCustomVSTModule::SetBlockSize(std::int32_t size) {
  if (size == BlockSize) return;
  BlockSize = size;
  if (OnBlockSizeChange.Assigned()) OnBlockSizeChange(this, size);
}

void TCustomVSTModule::Suspend() {
  if (OnSuspend.Assigned()) OnSuspend(this);
}

void TCustomVSTModule::Resume() {
  if (OnResume.Assigned()) OnResume(this);
  AudioMasterWantMidi(1);
}

void TCustomVSTModule::SetInitialDelay(std::int32_t delay) {
  FContract.ExpectNotProcessing("SetInitialDelay [main-thread & !processing]");
  RequestedInitialDelay = delay;
  std::int32_t effective = delay;
  // Block mode hands a sample back one hop later; the host must know at least that.
  if (ProcessingMode == pmBlockSave) {
    const std::int32_t hop = BlockEngine.Size() - BlockEngine.Overlap();
    if (hop > effective) effective = hop;
  }
  Effect.initialDelay = effective;
  AudioMasterIOChanged();  // on every write, changed or not
}

void TCustomVSTModule::SetKeysRequired(bool value) {
  KeysRequired = value;
  AudioMasterUpdateDisplay();
}

void TCustomVSTModule::SetEffectName(const std::string& name) { EffectName = name; }

}  // namespace vornel
