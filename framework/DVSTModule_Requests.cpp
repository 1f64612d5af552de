// Default request handlers: the module's own answers to the dispatcher's requests.
//
// Everything here runs on the thread of the request and takes no lock; the
// events are fired on that thread. Pointers come from the host: a nil record
// or buffer is answered as "not done" (false / 0) instead of being touched.
#include "framework/DVSTModule.h"

#include <cmath>
#include <cfloat>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "framework/DVSTParameters.h"
#include "framework/DVSTPrograms.h"
#include "platform/SysUtils.h"

namespace vornel {

namespace {

// Writes at most maxChars characters of text and a terminating zero.
void CopyText(char* dest, const std::string& text, std::size_t maxChars) noexcept {
  const std::size_t n = text.size() < maxChars ? text.size() : maxChars;
  std::memcpy(dest, text.data(), n);
  dest[n] = '\0';
}

// Texts a pin event may have changed are cut to the record's fields.
constexpr std::size_t kPinLabelChars = sizeof(TVstPinProperties::label) - 1;            // 63
constexpr std::size_t kPinShortLabelChars = sizeof(TVstPinProperties::shortLabel) - 1;  // 7

// The largest arrangement AllocateArrangement makes. VST 2 layouts have a
// dozen speakers at most; the bound only keeps a host's garbage count from
// turning into a huge (or, on i686, wrapped-around) allocation.
constexpr std::int32_t kMaxArrangementChannels = 1 << 16;

// Speakers are addressed by pointer, not through the record's declared
// eight-element array: an arrangement holds as many as numChannels says.
PVstSpeakerProperties SpeakersOf(PVstSpeakerArrangement arrangement) noexcept {
  return reinterpret_cast<PVstSpeakerProperties>(reinterpret_cast<char*>(arrangement) +
                                                 offsetof(TVstSpeakerArrangement, speakers));
}

bool PinProperties(TCustomVSTModule& module, std::int32_t index, std::int32_t count, const char* labelPrefix,
                   const char* shortPrefix, const TOnGetChannelPropertiesEvent& event,
                   PVstPinProperties properties) {
  if (!properties || index >= count) return false;
  const std::string number = std::to_string(static_cast<long long>(index) + 1);
  std::string label = labelPrefix + number;
  std::string shortLabel = shortPrefix + number;
  TVstSpeakerArrangementType arrangement = kSpeakerArrStereo;
  TChannelPropertyFlags flags{cpfIsActive, cpfIsStereo};
  // The handler's answer and arrangement kind are not passed on: the record's
  // arrangementType is the host's (a VST 2 speaker-arrangement type).
  if (event.Assigned()) event(&module, label, shortLabel, arrangement, flags);
  CopyText(properties->label, label, kPinLabelChars);
  CopyText(properties->shortLabel, shortLabel, kPinShortLabelChars);
  properties->flags = static_cast<std::int32_t>(flags.Image());  // member n is 2^n: 1, 2, 4
  return true;
}

}  // namespace

std::int32_t TCustomVSTModule::ProcessEvents(PVstEvents events) {
  if (!events) return 0;
  for (std::int32_t i = 0; i < events->numEvents; ++i) {
    // The list is declared with two slots; the host's holds numEvents.
    PVstEvent event = (&events->events[0])[i];
    if (event && event->type == kVstMidiType && OnProcessMidi.Assigned())
      OnProcessMidi(this, *reinterpret_cast<const TVstMidiEvent*>(event));
  }
  return 1;
}

bool TCustomVSTModule::CanBeAutomated(std::int32_t index) {
  // Past the end every index is automatable; below 0 the collection raises.
  if (index >= ParameterProperties->Count()) return true;
  return ParameterProperties->GetItem(index)->CanBeAutomated;
}

bool TCustomVSTModule::String2Parameter(std::int32_t index, const char* text) {
  if (!text) return false;  // the host asks whether texts are accepted at all
  try {
    const long double v = StrToFloat(text);
    // Out of float range gives the infinity IEEE conversion gives, without UB.
    float value;
    if (std::isnan(v))
      value = std::numeric_limits<float>::quiet_NaN();
    else if (v > FLT_MAX)
      value = std::numeric_limits<float>::infinity();
    else if (v < -FLT_MAX)
      value = -std::numeric_limits<float>::infinity();
    else
      value = static_cast<float>(v);
    SetParameterAutomated(index, value);
  } catch (...) {
    return false;
  }
  return true;
}

bool TCustomVSTModule::GetProgramNameIndexed(std::int32_t, std::int32_t index, char* text) {
  if (!text || index < 0 || index >= numPrograms()) return false;
  CopyText(text, Programs->GetItem(index)->GetDisplayName(), kVstMaxProgNameLen);
  return true;
}

bool TCustomVSTModule::CopyProgram(std::int32_t) { return false; }

bool TCustomVSTModule::GetInputProperties(std::int32_t index, PVstPinProperties properties) {
  return PinProperties(*this, index, numInputs(), "Input #", "In", OnInputProperties, properties);
}

bool TCustomVSTModule::GetOutputProperties(std::int32_t index, PVstPinProperties properties) {
  return PinProperties(*this, index, numOutputs(), "Output #", "Out", OnOutputProperties, properties);
}

std::int32_t TCustomVSTModule::GetCurrentPosition() { return 0; }

TVstIntPtr TCustomVSTModule::GetDestinationBuffer() { return 0; }

bool TCustomVSTModule::SetSpeakerArrangement(PVstSpeakerArrangement, PVstSpeakerArrangement) { return false; }

bool TCustomVSTModule::GetSpeakerArrangement(PVstSpeakerArrangement& input, PVstSpeakerArrangement& output) {
  input = nullptr;
  output = nullptr;
  return false;
}

void TCustomVSTModule::SetBlockSizeAndSampleRate(std::int32_t blockSize, float sampleRate) {
  // Arrives with every audio block: both writers only compare unless a value changed.
  SetSampleRate(sampleRate);
  SetBlockSize(blockSize);
}

bool TCustomVSTModule::SetBypass(bool onOff) {
  if (!OnSoftBypass.Assigned()) return false;
  OnSoftBypass(this, onOff);
  return true;
}

bool TCustomVSTModule::GetEffectName(char* text) {
  if (!text) return false;
  CopyText(text, EffectName, kVstMaxEffectNameLen);
  return true;
}

bool TCustomVSTModule::GetErrorText(char*) { return false; }

bool TCustomVSTModule::GetVendorString(char* text) {
  if (!text) return false;
  CopyText(text, VendorName, kVstMaxVendorStrLen);
  return true;
}

bool TCustomVSTModule::GetProductString(char* text) {
  if (!text) return false;
  CopyText(text, ProductName, kVstMaxProductStrLen);
  return true;
}

std::int32_t TCustomVSTModule::GetVendorVersion() { return VendorVersion; }

std::int32_t TCustomVSTModule::CanDo(const char* text) {
  if (!text) return 0;
  const std::string canDoText(text);
  std::int32_t answer = 0;
  TVstCanDo member;
  if (CanDoFromText(canDoText, member)) answer = CanDos.Contains(member) ? 1 : -1;
  // A handler may answer texts the table does not know, or overrule it;
  // its 0 means "no opinion" and leaves the table's answer.
  if (OnCanDo.Assigned()) {
    const std::int32_t own = OnCanDo(this, canDoText);
    if (own > 0)
      answer = 1;
    else if (own < 0)
      answer = -1;
  }
  return answer;
}

TVstIntPtr TCustomVSTModule::GetIcon() { return 0; }

bool TCustomVSTModule::SetViewPosition(std::int32_t, std::int32_t) { return false; }

std::int32_t TCustomVSTModule::Idle() { return 0; }

bool TCustomVSTModule::GetParameterProperties(std::int32_t index, PVstParameterProperties properties) {
  if (!properties) return false;
  TCustomVstParameterProperty* item = ParameterProperties->GetItem(index);  // raises outside the list
  if (!item->ReportVST2Properties) return false;
  properties->stepFloat = item->StepFloat;
  properties->smallStepFloat = item->SmallStepFloat;
  properties->largeStepFloat = item->LargeStepFloat;
  CopyText(properties->label, item->GetDisplayName(), sizeof(properties->label) - 1);
  CopyText(properties->shortLabel, item->ShortLabel(), sizeof(properties->shortLabel) - 1);
  properties->minInteger = item->MinInteger;
  properties->maxInteger = item->MaxInteger;
  properties->stepInteger = item->StepInteger;
  properties->largeStepInteger = item->LargeStepInteger;
  properties->displayIndex = 0;
  properties->flags = static_cast<std::int32_t>(item->Flags.Image());  // member n is 2^n
  return true;
}

std::int32_t TCustomVSTModule::GetMidiProgramName(std::int32_t, void*) { return 0; }

std::int32_t TCustomVSTModule::GetCurrentMidiProgram(std::int32_t, void*) { return -1; }

std::int32_t TCustomVSTModule::GetMidiProgramCategory(std::int32_t, void*) { return 0; }

bool TCustomVSTModule::HasMidiProgramsChanged(std::int32_t) { return false; }

bool TCustomVSTModule::GetMidiKeyName(std::int32_t, void*) { return false; }

std::int32_t TCustomVSTModule::SetTotalSampleToProcess(std::int32_t value) { return value; }

std::int32_t TCustomVSTModule::StartProcess() {
  if (!OnStartProcess.Assigned()) return 0;
  OnStartProcess(this);
  return 1;
}

std::int32_t TCustomVSTModule::StopProcess() {
  if (!OnStopProcess.Assigned()) return 0;
  OnStopProcess(this);
  return 1;
}

bool TCustomVSTModule::SetPanLaw(std::int32_t& vType, float& val) {
  if (!OnSetPanLaw.Assigned()) return false;
  OnSetPanLaw(this, vType, val);
  return true;
}

std::int32_t TCustomVSTModule::BeginLoadBank(PVstPatchChunkInfo info) {
  if (!info) return 0;
  const std::int32_t answer = info->pluginUniqueID == Effect.uniqueID ? 0 : -1;
  if (OnBeginLoadBank.Assigned()) OnBeginLoadBank(this, *info);
  return answer;
}

std::int32_t TCustomVSTModule::BeginLoadProgram(PVstPatchChunkInfo info) {
  if (!info) return 0;
  const std::int32_t answer = info->pluginUniqueID == Effect.uniqueID ? 0 : -1;
  if (OnBeginLoadProgram.Assigned()) OnBeginLoadProgram(this, *info);
  return answer;
}

// ---------------------------------------------------------------- speaker arrangements
//
// Arrangements made here are one zero-filled block of the two header fields
// and numChannels speakers, from the C heap (as a VST 2 host would expect of
// records it may be handed), freed only by DeallocateArrangement.

bool TCustomVSTModule::AllocateArrangement(PVstSpeakerArrangement& arrangement, std::int32_t nbChannels) {
  // A bad count changes nothing, not even the arrangement already held.
  if (nbChannels < 0 || nbChannels > kMaxArrangementChannels) return false;
  DeallocateArrangement(arrangement);
  void* block = std::calloc(1, SpeakerArrangementSize(nbChannels));
  if (!block) return false;
  arrangement = static_cast<PVstSpeakerArrangement>(block);
  arrangement->numChannels = nbChannels;
  return true;
}

bool TCustomVSTModule::DeallocateArrangement(PVstSpeakerArrangement& arrangement) {
  std::free(arrangement);
  arrangement = nullptr;
  return true;
}

bool TCustomVSTModule::CopySpeaker(PVstSpeakerProperties copyTo, PVstSpeakerProperties copyFrom) {
  if (!copyTo || !copyFrom) return false;
  if (copyTo == copyFrom) {
    copyTo->name[sizeof(copyTo->name) - 1] = '\0';
    return true;
  }
  // The name as text: at most 63 characters and its zero, whatever the source holds.
  const void* end = std::memchr(copyFrom->name, 0, sizeof(copyFrom->name) - 1);
  const std::size_t n = end ? static_cast<std::size_t>(static_cast<const char*>(end) - copyFrom->name)
                            : sizeof(copyFrom->name) - 1;
  std::memmove(copyTo->name, copyFrom->name, n);
  copyTo->name[n] = '\0';
  copyTo->type = copyFrom->type;
  copyTo->azimuth = copyFrom->azimuth;
  copyTo->elevation = copyFrom->elevation;
  copyTo->radius = copyFrom->radius;
  copyTo->reserved = copyFrom->reserved;
  std::memmove(copyTo->future, copyFrom->future, sizeof(copyTo->future));
  return true;
}

bool TCustomVSTModule::MatchArrangement(PVstSpeakerArrangement& matchTo, PVstSpeakerArrangement matchFrom) {
  if (!matchFrom) return false;
  // Build the copy first and free the old target last: the source may be the
  // target itself, and a failure leaves the target as it was.
  PVstSpeakerArrangement copy = nullptr;
  if (!AllocateArrangement(copy, matchFrom->numChannels)) return false;
  copy->type = matchFrom->type;
  PVstSpeakerProperties to = SpeakersOf(copy);
  PVstSpeakerProperties from = SpeakersOf(matchFrom);
  for (std::int32_t i = 0; i < copy->numChannels; ++i) {
    if (!CopySpeaker(&to[i], &from[i])) {
      DeallocateArrangement(copy);
      return false;
    }
  }
  if (!DeallocateArrangement(matchTo)) {
    DeallocateArrangement(copy);
    return false;
  }
  matchTo = copy;
  return true;
}

}  // namespace vornel
