// Calls to the host: the host callback and one wrapper per host opcode.
// Until they are built every wrapper answers its no-callback default.
#include "framework/DVSTModule.h"

namespace vornel {

void TCustomVSTModule::SetAudioMaster(THostCallback callback) {
  // TODO: not built yet (stores the callback; no host check)
  AudioMaster = callback;
}

void TCustomVSTModule::AudioMasterWantMidi(std::int32_t) {
  // TODO: not built yet
}

bool TCustomVSTModule::AudioMasterProcessEvents(PVstEvents) {
  // TODO: not built yet
  return false;
}

PVstTimeInfo TCustomVSTModule::AudioMasterGetTime(std::int32_t) {
  // TODO: not built yet
  return nullptr;
}

void TCustomVSTModule::AudioMasterSetTime(std::int32_t, PVstTimeInfo) {
  // TODO: not built yet
}

std::int32_t TCustomVSTModule::AudioMasterTempoAt(std::int32_t) {
  // TODO: not built yet
  return 0;
}

std::int32_t TCustomVSTModule::AudioMasterWillReplaceOrAccumulate() {
  // TODO: not built yet
  return 0;
}

std::int32_t TCustomVSTModule::AudioMasterGetCurrentProcessLevel() {
  // TODO: not built yet
  return 0;
}

std::int32_t TCustomVSTModule::AudioMasterGetAutomationState() {
  // TODO: not built yet
  return 0;
}

bool TCustomVSTModule::AudioMasterOfflineRead(PVstOfflineTask, std::int32_t, bool) {
  // TODO: not built yet
  return false;
}

bool TCustomVSTModule::AudioMasterOfflineWrite(PVstOfflineTask, std::int32_t) {
  // TODO: not built yet
  return false;
}

bool TCustomVSTModule::AudioMasterOfflineStart(PVstAudioFile, std::int32_t, std::int32_t) {
  // TODO: not built yet
  return false;
}

std::int32_t TCustomVSTModule::AudioMasterOfflineGetCurrentPass() {
  // TODO: not built yet
  return 0;
}

std::int32_t TCustomVSTModule::AudioMasterOfflineGetCurrentMetaPass() {
  // TODO: not built yet
  return 0;
}

void TCustomVSTModule::AudioMasterSetOutputSampleRate(float) {
  // TODO: not built yet
}

TVstIntPtr TCustomVSTModule::AudioMasterGetInputSpeakerArrangement() {
  // TODO: not built yet
  return 0;
}

TVstIntPtr TCustomVSTModule::AudioMasterGetOutputSpeakerArrangement() {
  // TODO: not built yet
  return 0;
}

bool TCustomVSTModule::AudioMasterGetVendorString(char*) {
  // TODO: not built yet
  return false;
}

bool TCustomVSTModule::AudioMasterGetProductString(char*) {
  // TODO: not built yet
  return false;
}

std::int32_t TCustomVSTModule::AudioMasterGetVendorVersion() {
  // TODO: not built yet
  return 0;
}

TVstIntPtr TCustomVSTModule::AudioMasterVendorSpecific(std::int32_t, TVstIntPtr, void*, float) {
  // TODO: not built yet
  return 0;
}

std::int32_t TCustomVSTModule::AudioMasterCanDo(const char*) {
  // TODO: not built yet
  return 0;
}

std::int32_t TCustomVSTModule::AudioMasterGetLanguage() {
  // TODO: not built yet
  return 0;
}

TVstIntPtr TCustomVSTModule::AudioMasterOpenWindow(PVstWindow) {
  // TODO: not built yet
  return 0;
}

bool TCustomVSTModule::AudioMasterCloseWindow(PVstWindow) {
  // TODO: not built yet
  return false;
}

char* TCustomVSTModule::AudioMasterGetDirectory() {
  // TODO: not built yet
  return nullptr;
}

bool TCustomVSTModule::AudioMasterUpdateDisplay() {
  // TODO: not built yet
  return false;
}

bool TCustomVSTModule::AudioMasterBeginEdit(std::int32_t) {
  // TODO: not built yet
  return false;
}

bool TCustomVSTModule::AudioMasterEndEdit(std::int32_t) {
  // TODO: not built yet
  return false;
}

bool TCustomVSTModule::AudioMasterOpenFileSelector(PVstFileSelect) {
  // TODO: not built yet
  return false;
}

std::int32_t TCustomVSTModule::AudioMasterVersion() {
  // TODO: not built yet
  return 1;
}

std::int32_t TCustomVSTModule::AudioMasterCurrentId() {
  // TODO: not built yet
  return 0;
}

void TCustomVSTModule::AudioMasterIdle() {
  // TODO: not built yet
}

bool TCustomVSTModule::AudioMasterIsInputConnected(std::int32_t) {
  // TODO: not built yet
  return true;
}

bool TCustomVSTModule::AudioMasterIsOutputConnected(std::int32_t) {
  // TODO: not built yet
  return true;
}

std::int32_t TCustomVSTModule::AudioMasterGetNumAutomatableParameters() {
  // TODO: not built yet
  return 0;
}

std::int32_t TCustomVSTModule::AudioMasterGetParameterQuantization() {
  // TODO: not built yet
  return 0;
}

bool TCustomVSTModule::AudioMasterIOChanged() {
  // TODO: not built yet
  return false;
}

bool TCustomVSTModule::AudioMasterNeedIdle() {
  // TODO: not built yet
  return false;
}

bool TCustomVSTModule::AudioMasterSizeWindow(std::int32_t, std::int32_t) {
  // TODO: not built yet
  return false;
}

float TCustomVSTModule::AudioMasterGetSampleRate() {
  // TODO: not built yet
  return SampleRate;
}

std::int32_t TCustomVSTModule::AudioMasterGetBlockSize() {
  // TODO: not built yet
  return BlockSize;
}

std::int32_t TCustomVSTModule::AudioMasterGetInputLatency() {
  // TODO: not built yet
  return 0;
}

std::int32_t TCustomVSTModule::AudioMasterGetOutputLatency() {
  // TODO: not built yet
  return 0;
}

TVstIntPtr TCustomVSTModule::AudioMasterGetPreviousPlug() {
  // TODO: not built yet
  return 0;
}

TVstIntPtr TCustomVSTModule::AudioMasterGetNextPlug() {
  // TODO: not built yet
  return 0;
}

}  // namespace vornel
