// The plug-in object: creation, opening and closing, the guarded request,
// processing and parameter pass-through, programs and texts, copying.
#include <cstring>

#include "host/DVSTHost.h"
#include "platform/FPU.h"
#include "platform/Guard.h"
#include "platform/SysUtils.h"

namespace vornel {

// ---------------------------------------------------------------- creation

TVstPlugIn::TVstPlugIn(TCollection* collection) : TCollectionItem(collection), FDisplayName("TVstPlugIn") {
  // A new object holds no record and no file name, so VstDispatch answers 0 and the text requests
  // give empty strings until Open has run.
  FMainFunction = nullptr;
  Effect = nullptr;
  FEditVisible = false;
  NeedsIdle.store(false);
  // -1 stands until Open stores the plug-in's own answer; Close does not put it back.
  FPluginVstVersion = -1;
  FPlugCategory = kpcUnknown;
  FDLLFileName.clear();
}

TVstPlugIn::~TVstPlugIn() {
  // Open clears the name for an attached record, so this branch runs only for an object that still
  // names a library file. The editor is closed before Unload because CloseEdit may send
  // effEditClose, which runs code inside that library.
  if (!FDLLFileName.empty()) {
    try {
      CloseEdit();
    } catch (...) {
      // A destructor passes nothing on; Unload still runs.
    }
    Unload();
  }
  // Whatever is left of a host-made editor (an attached record, or one whose
  // effect is gone) would call this object when the user moves it.
  FreeHostMadeEditor(true);
}

std::string TVstPlugIn::GetDisplayName() const { return FDisplayName; }
void TVstPlugIn::SetDisplayName(const std::string& name) { FDisplayName = name; }

// ---------------------------------------------------------------- activation

void TVstPlugIn::SetActive(bool value) {
  // Setting the present state again does nothing, so a second true sends no second effOpen.
  // FActive itself is changed by Open and Close; when Open throws, the object does not become
  // active.
  if (value == FActive) return;
  if (value)
    Open();
  else
    Close();
}

// Used by Open for a record whose magic is wrong. FActive and Effect are cleared before Unload, so
// from then on Close would skip effClose and VstDispatch would find no dispatcher to call.
void TVstPlugIn::DropBadRecord() noexcept {
  FActive = false;
  Effect = nullptr;
  Unload();
}

void TVstPlugIn::Open() {
  // Stays true for an attached record; otherwise it holds the result of LoadFromFile and only
  // selects the error text further down.
  bool ok = true;
  // A record already in Effect was attached from outside and is used as it is. Without one,
  // LoadFromFile has to fill Effect from the named library.
  if (!Effect)
    ok = LoadFromFile(FDLLFileName);
  else
    FDLLFileName.clear();  // an attached record
  // Loading a library runs its start-up code, which can leave a different floating-point control
  // word on this thread, so the host's own is put back before going on.
  LoadHostControlWord();
  Randomize();
  FEditVisible = false;
  NeedsIdle.store(false);
  // The test is on Effect, not on ok: a load that reports success but leaves no record gives the
  // first text, a load that reports failure and leaves none gives the second.
  if (!Effect) throw Exception(ok ? "Loading failed!" : "This is not a valid Vst Plugin!");
  if (Effect->magic != kEffectMagic) {
    // Nothing has been sent. A record a library gave is not kept: the object
    // ends inactive and unloaded, so nothing can ever be sent through it.
    if (FLibraryHandle) DropBadRecord();
    throw Exception("There is no magic in it... failed!");
  }
  // effOpen goes first, then the sample rate and block size, and MainsChanged(true) only at the
  // end, so processing is switched on after the plug-in knows both. These requests work although
  // FActive is still false, because VstDispatch tests only the record.
  VstDispatch(effOpen);
  CanDo("bypass");
  SetSampleRate(static_cast<double>(HostSampleRate.load()));
  SetBlockSize(HostBlockSize.load());
  SetBypass(false);
  // Set before the queries below, since requests such as TextRequest and GetProgramNr give a real
  // answer only while FActive is true.
  FActive = true;
  FuID = UnpackFourChars(Effect->uniqueID);
  FVersion = Effect->version;
  FPluginVstVersion = GetVstVersion();
  // Only the low byte of the answer is kept: 0x0102 becomes 2.
  FPlugCategory = static_cast<TPlugCategory>(GetPlugCategory() & 0xFF);
  // The counts are copied after effOpen, so changes the plug-in made to its record while opening
  // are included. Later changes in the record do not reach these fields; FNumParams is what bounds
  // the loops and index checks of the host-made editor.
  FNumInputs = Effect->numInputs;
  FNumOutputs = Effect->numOutputs;
  FNumPrograms = Effect->numPrograms;
  FNumParams = Effect->numParams;
  MainsChanged(true);
}

void TVstPlugIn::Close() {
  // Must come before effClose: CloseEdit returns at once when Effect is null, so afterwards
  // neither effEditClose would be sent nor the host-made controls freed.
  if (FEditVisible) CloseEdit();
  if (FActive) {
    VstDispatch(effClose);
    // With Effect null, a later Open takes the loading path again instead of treating the old
    // pointer as an attached record.
    Effect = nullptr;  // a module of this system has freed itself with its record
  }
  FActive = false;
  FVersion = 0;
  FPlugCategory = kpcUnknown;
  FNumInputs = 0;
  FNumOutputs = 0;
  FNumPrograms = 0;
  // With no parameters counted, the change handlers of a parameter box reject every index and send
  // nothing.
  FNumParams = 0;
}

// ---------------------------------------------------------------- the guarded request

TVstIntPtr TVstPlugIn::VstDispatch(std::int32_t opcode, std::int32_t index, TVstIntPtr value, void* ptr,
                                   double opt) noexcept {
  TVstIntPtr answer = 0;
  // One copy serves the test and the call, so both use the same record even if Effect is changed
  // meanwhile.
  const PVstEffect effect = Effect;
  const bool ok = Guarded([&] {
    // Reloaded for each request, because plug-in code that ran earlier on this thread may have
    // changed it.
    LoadHostControlWord();
    if (!effect || !effect->dispatcher) return;
    // opt is narrowed to float, as the dispatcher takes it; a rate of 44100.0 passes through
    // exactly.
    answer = effect->dispatcher(effect, opcode, index, value, ptr, static_cast<float>(opt));
  });
  // A failed request answers 0, the same as a missing record or a plug-in that really answers 0,
  // so callers cannot tell these apart.
  return ok ? answer : 0;
}

// ---------------------------------------------------------------- processing and parameters

void TVstPlugIn::SetParameter(std::int32_t index, float value) {
  // The parameter and processing calls go straight to the record's functions, without VstDispatch:
  // they neither load the control word nor run inside Guarded, and they test the record and its
  // function pointer but not FActive.
  const PVstEffect effect = Effect;
  if (effect && effect->setParameter) effect->setParameter(effect, index, value);
}

float TVstPlugIn::GetParameter(std::int32_t index) {
  const PVstEffect effect = Effect;
  // Without a record or a getter the value is 0.0, which places an editor control at its lower
  // end.
  return effect && effect->getParameter ? effect->getParameter(effect, index) : 0.0f;
}

void TVstPlugIn::Process(float** inputs, float** outputs, std::int32_t sampleFrames) {
  const PVstEffect effect = Effect;
  // When the plug-in lacks this function nothing is called, and the output buffers keep what they
  // held. The two variants below behave alike.
  if (effect && effect->process) effect->process(effect, inputs, outputs, sampleFrames);
}

void TVstPlugIn::ProcessReplacing(float** inputs, float** outputs, std::int32_t sampleFrames) {
  const PVstEffect effect = Effect;
  if (effect && effect->processReplacing) effect->processReplacing(effect, inputs, outputs, sampleFrames);
}

void TVstPlugIn::ProcessDoubleReplacing(double** inputs, double** outputs, std::int32_t sampleFrames) {
  const PVstEffect effect = Effect;
  if (effect && effect->processDoubleReplacing) effect->processDoubleReplacing(effect, inputs, outputs, sampleFrames);
}

// ---------------------------------------------------------------- programs and texts

std::string TVstPlugIn::TextRequest(std::int32_t opcode, std::int32_t index, bool takeWhenZero) {
  std::string result;
  if (!FActive) return result;
  // Zeroed: a plug-in that says yes but writes nothing gives an empty text.
  char buffer[kTextBufferSize] = {};
  // The request carries no buffer size, so kTextBufferSize has to be large enough for whatever a
  // plug-in writes.
  const TVstIntPtr answer = VstDispatch(opcode, index, 0, buffer);
  // takeWhenZero names the answer that means success. With true, answer 0 takes the text and
  // answer 1 leaves it empty; with false it is the other way round. strnlen stops at the buffer's
  // end if the plug-in wrote no terminator.
  if ((answer == 0) == takeWhenZero) result.assign(buffer, strnlen(buffer, sizeof buffer));
  return result;
}

std::int32_t TVstPlugIn::GetProgramNr() {
  // -1 means inactive. An active plug-in whose request fails gives 0, which is also the number of
  // the first program.
  return FActive ? static_cast<std::int32_t>(VstDispatch(effGetProgram)) : -1;
}

void TVstPlugIn::SetProgramNr(std::int32_t value) {
  if (FActive) VstDispatch(effSetProgram, 0, value);
}

std::string TVstPlugIn::GetProgramName() { return TextRequest(effGetProgramName, 0, true); }

void TVstPlugIn::SetProgramName(const std::string& text) {
  // The cast is needed because the request takes an untyped, writable pointer. It points into text
  // and is lent for this call only.
  if (FActive) VstDispatch(effSetProgramName, 0, 0, const_cast<char*>(text.c_str()));
}

std::string TVstPlugIn::GetParamLabel(std::int32_t index) { return TextRequest(effGetParamLabel, index, true); }
std::string TVstPlugIn::GetParamDisplay(std::int32_t index) { return TextRequest(effGetParamDisplay, index, true); }
std::string TVstPlugIn::GetParamName(std::int32_t index) { return TextRequest(effGetParamName, index, true); }

// ---------------------------------------------------------------- set-up requests

std::int32_t TVstPlugIn::SetSampleRate(double rate) {
  // The rate travels in opt, while the block size below travels in value. Neither tests FActive,
  // which lets Open send them before the object counts as active.
  return static_cast<std::int32_t>(VstDispatch(effSetSampleRate, 0, 0, nullptr, rate));
}

std::int32_t TVstPlugIn::SetBlockSize(std::int32_t size) {
  return static_cast<std::int32_t>(VstDispatch(effSetBlockSize, 0, size));
}

std::int32_t TVstPlugIn::MainsChanged(bool isOn) {
  return static_cast<std::int32_t>(VstDispatch(effMainsChanged, 0, isOn ? 1 : 0));
}

// ---------------------------------------------------------------- accessors

TEffFlags TVstPlugIn::EffectOptions() const noexcept {
  const PVstEffect effect = Effect;
  // Only the low 16 bits of the flags form the set: 0x00010001 gives the same set as 0x0001.
  // Without a record the set is empty, so CloseEdit then takes no plug-in for one with its own
  // editor.
  return effect ? TEffFlags::FromImage(static_cast<std::uint32_t>(effect->flags) & 0xFFFFu) : TEffFlags{};
}

std::int32_t TVstPlugIn::InitialDelay() const noexcept {
  // Read from the record at each call, unlike the counts that Open copies, so a delay the plug-in
  // changes while running is seen here.
  const PVstEffect effect = Effect;
  return effect ? effect->initialDelay : 0;
}

void TVstPlugIn::SetGUIStyle(TGUIStyle value) {
  // FreeHostMadeEditor picks the control names by the style: the old one looks for ParamBar, the
  // other for ParamBar0, ParamBar1 and so on. Changing the style under an open editor would make
  // it miss the controls that were built.
  if (FEditVisible) throw Exception("Close Editor first!");
  FGUIStyle = value;
}

// ---------------------------------------------------------------- copying

void TVstPlugIn::AssignTo(TPersistent& dest) const {
  auto* target = dynamic_cast<TVstPlugIn*>(&dest);
  // A destination of another class is left to the base class.
  if (!target) {
    TCollectionItem::AssignTo(dest);
    return;
  }
  target->SetDisplayName(GetDisplayName());
  target->ReplaceOrAccumulate = ReplaceOrAccumulate;
  target->CurrentProcessLevel = CurrentProcessLevel;
  target->AutomationState = AutomationState;
  target->OnAudioMasterAutomate = OnAudioMasterAutomate;
  target->OnAudioMasterIdle = OnAudioMasterIdle;
  target->OnAudioMasterNeedIdle = OnAudioMasterNeedIdle;
  target->OnAudioMasterIOChanged = OnAudioMasterIOChanged;
  target->OnAudioMasterWantMidi = OnAudioMasterWantMidi;
  target->OnAudioMasterOfflineStart = OnAudioMasterOfflineStart;
  target->OnAudioMasterOfflineRead = OnAudioMasterOfflineRead;
  target->OnAudioMasterOfflineWrite = OnAudioMasterOfflineWrite;
  target->OnAudioMasterOfflineGetCurrentPass = OnAudioMasterOfflineGetCurrentPass;
  target->OnAudioMasterOfflineGetCurrentMetaPass = OnAudioMasterOfflineGetCurrentMetaPass;
  target->OnAudioMasterSetOutputSampleRate = OnAudioMasterSetOutputSampleRate;
  target->OnAudioMasterUpdateDisplay = OnAudioMasterUpdateDisplay;
  target->OnAudioMasterBeginEdit = OnAudioMasterBeginEdit;
  target->OnAudioMasterEndEdit = OnAudioMasterEndEdit;
  target->OnAudioMasterPinConnected = OnAudioMasterPinConnected;
  target->OnShowEdit = OnShowEdit;
  target->OnCloseEdit = OnCloseEdit;
  target->OnAfterLoad = OnAfterLoad;
  target->OnProcessEvents = OnProcessEvents;
  // The name has to be in place before SetActive, because Open loads the target's library from it.
  target->SetDLLFileName(FDLLFileName);
  // Opening can throw; the copy then ends here, with the settings above already assigned and no
  // chunk passed on.
  target->SetActive(FActive);
  // Sending a request changes nothing of this object.
  auto& self = const_cast<TVstPlugIn&>(*this);
  void* data = nullptr;
  // The state is fetched from the source only after the target has been activated, so the target's
  // plug-in is there to receive it. Both chunk calls pass the same flag, so what is read as one
  // kind is written as the same kind.
  std::int32_t size = self.GetChunk(data, false);
  // A chunk without an address, or a negative size, is no chunk.
  if (!data || size < 0) {
    data = nullptr;
    size = 0;
  }
  target->SetChunk(data, size, false);
}

// ---------------------------------------------------------------- published description

// In publication order.
const TClassInfo& TVstPlugIn::StaticClassInfo() {
  using P = TVstPlugIn;
  // Built once, on the first call, and shared by all objects of the class. The factory at the end
  // creates a new item of this class inside the collection it is given.
  static const TClassInfo info =
      TClassInfo("TVstPlugIn", &TCollectionItem::StaticClassInfo())
          .Property("Active", &P::SetActive)
          .Property("DisplayName", &P::SetDisplayName)
          .Field("ReplaceOrAccumulate", &P::ReplaceOrAccumulate)
          .Field("CurrentProcessLevel", &P::CurrentProcessLevel)
          .Field("AutomationState", &P::AutomationState)
          .Property("ProgramNr", &P::SetProgramNr)
          .Property("ProgramName", &P::SetProgramName)
          .Field("OnAudioMasterAutomate", &P::OnAudioMasterAutomate)
          .Field("OnAudioMasterIdle", &P::OnAudioMasterIdle)
          .Field("OnAudioMasterNeedIdle", &P::OnAudioMasterNeedIdle)
          .Field("OnAudioMasterIOChanged", &P::OnAudioMasterIOChanged)
          .Field("OnAudioMasterWantMidi", &P::OnAudioMasterWantMidi)
          .Field("OnAudioMasterOfflineStart", &P::OnAudioMasterOfflineStart)
          .Field("OnAudioMasterOfflineRead", &P::OnAudioMasterOfflineRead)
          .Field("OnAudioMasterOfflineWrite", &P::OnAudioMasterOfflineWrite)
          .Field("OnAudioMasterOfflineGetCurrentPass", &P::OnAudioMasterOfflineGetCurrentPass)
          .Field("OnAudioMasterOfflineGetCurrentMetaPass", &P::OnAudioMasterOfflineGetCurrentMetaPass)
          .Field("OnAudioMasterSetOutputSampleRate", &P::OnAudioMasterSetOutputSampleRate)
          .Field("OnAudioMasterUpdateDisplay", &P::OnAudioMasterUpdateDisplay)
          .Field("OnAudioMasterBeginEdit", &P::OnAudioMasterBeginEdit)
          .Field("OnAudioMasterEndEdit", &P::OnAudioMasterEndEdit)
          .Field("OnAudioMasterPinConnected", &P::OnAudioMasterPinConnected)
          .Field("OnVendorSpecific", &P::OnVendorSpecific)
          .Field("OnShowEdit", &P::OnShowEdit)
          .Field("OnCloseEdit", &P::OnCloseEdit)
          .Field("OnAfterLoad", &P::OnAfterLoad)
          .Field("OnProcessEvents", &P::OnProcessEvents)
          .Property("DLLFileName", &P::SetDLLFileName)
          .Property("GUIStyle", &P::SetGUIStyle)
          .SetItemFactory([](TCollection* c) -> TCollectionItem* { return new TVstPlugIn(c); });
  return info;
}
const TClassInfo& TVstPlugIn::ClassInfo() const { return StaticClassInfo(); }

}  // namespace vornel
