// Default request handlers: the module's own answers to the dispatcher's requests.
#include "framework/DVSTModule.h"

namespace vornel {

std::int32_t TCustomVSTModule::ProcessEvents(PVstEvents) {
  // TODO: not built yet
  return 0;
}

bool TCustomVSTModule::CanBeAutomated(std::int32_t) {
  // TODO: not built yet
  return false;
}

bool TCustomVSTModule::String2Parameter(std::int32_t, const char*) {
  // TODO: not built yet
  return false;
}

bool TCustomVSTModule::GetProgramNameIndexed(std::int32_t, std::int32_t, char*) {
  // TODO: not built yet
  return false;
}

bool TCustomVSTModule::CopyProgram(std::int32_t) {
  // TODO: not built yet
  return false;
}

bool TCustomVSTModule::GetInputProperties(std::int32_t, PVstPinProperties) {
  // TODO: not built yet
  return false;
}

bool TCustomVSTModule::GetOutputProperties(std::int32_t, PVstPinProperties) {
  // TODO: not built yet
  return false;
}

std::int32_t TCustomVSTModule::GetCurrentPosition() {
  // TODO: not built yet
  return 0;
}

TVstIntPtr TCustomVSTModule::GetDestinationBuffer() {
  // TODO: not built yet
  return 0;
}

bool TCustomVSTModule::SetSpeakerArrangement(PVstSpeakerArrangement, PVstSpeakerArrangement) {
  // TODO: not built yet
  return false;
}

bool TCustomVSTModule::GetSpeakerArrangement(PVstSpeakerArrangement& input, PVstSpeakerArrangement& output) {
  // TODO: not built yet
  input = nullptr;
  output = nullptr;
  return false;
}

void TCustomVSTModule::SetBlockSizeAndSampleRate(std::int32_t, float) {
  // TODO: not built yet
}

bool TCustomVSTModule::SetBypass(bool) {
  // TODO: not built yet
  return false;
}

bool TCustomVSTModule::GetEffectName(char*) {
  // TODO: not built yet
  return false;
}

bool TCustomVSTModule::GetErrorText(char*) {
  // TODO: not built yet
  return false;
}

bool TCustomVSTModule::GetVendorString(char*) {
  // TODO: not built yet
  return false;
}

bool TCustomVSTModule::GetProductString(char*) {
  // TODO: not built yet
  return false;
}

std::int32_t TCustomVSTModule::GetVendorVersion() {
  // TODO: not built yet
  return 0;
}

std::int32_t TCustomVSTModule::CanDo(const char*) {
  // TODO: not built yet
  return 0;
}

TVstIntPtr TCustomVSTModule::GetIcon() {
  // TODO: not built yet
  return 0;
}

bool TCustomVSTModule::SetViewPosition(std::int32_t, std::int32_t) {
  // TODO: not built yet
  return false;
}

std::int32_t TCustomVSTModule::Idle() {
  // TODO: not built yet
  return 0;
}

bool TCustomVSTModule::GetParameterProperties(std::int32_t, PVstParameterProperties) {
  // TODO: not built yet
  return false;
}

std::int32_t TCustomVSTModule::GetMidiProgramName(std::int32_t, void*) {
  // TODO: not built yet
  return 0;
}

std::int32_t TCustomVSTModule::GetCurrentMidiProgram(std::int32_t, void*) {
  // TODO: not built yet
  return 0;
}

std::int32_t TCustomVSTModule::GetMidiProgramCategory(std::int32_t, void*) {
  // TODO: not built yet
  return 0;
}

bool TCustomVSTModule::HasMidiProgramsChanged(std::int32_t) {
  // TODO: not built yet
  return false;
}

bool TCustomVSTModule::GetMidiKeyName(std::int32_t, void*) {
  // TODO: not built yet
  return false;
}

std::int32_t TCustomVSTModule::SetTotalSampleToProcess(std::int32_t) {
  // TODO: not built yet
  return 0;
}

std::int32_t TCustomVSTModule::StartProcess() {
  // TODO: not built yet
  return 0;
}

std::int32_t TCustomVSTModule::StopProcess() {
  // TODO: not built yet
  return 0;
}

bool TCustomVSTModule::SetPanLaw(std::int32_t&, float&) {
  // TODO: not built yet
  return false;
}

std::int32_t TCustomVSTModule::BeginLoadBank(PVstPatchChunkInfo) {
  // TODO: not built yet
  return 0;
}

std::int32_t TCustomVSTModule::BeginLoadProgram(PVstPatchChunkInfo) {
  // TODO: not built yet
  return 0;
}

bool TCustomVSTModule::AllocateArrangement(PVstSpeakerArrangement&, std::int32_t) {
  // TODO: not built yet
  return false;
}

bool TCustomVSTModule::DeallocateArrangement(PVstSpeakerArrangement&) {
  // TODO: not built yet
  return false;
}

bool TCustomVSTModule::CopySpeaker(PVstSpeakerProperties, PVstSpeakerProperties) {
  // TODO: not built yet
  return false;
}

bool TCustomVSTModule::MatchArrangement(PVstSpeakerArrangement&, PVstSpeakerArrangement) {
  // TODO: not built yet
  return false;
}

}  // namespace vornel
