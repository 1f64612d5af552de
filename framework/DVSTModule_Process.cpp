// Processing modes and block processing.
#include "framework/DVSTModule.h"

namespace vornel {

void TCustomVSTModule::Process(float**, float**, std::int32_t) {
  // TODO: not built yet
}

void TCustomVSTModule::ProcessReplacing(float**, float**, std::int32_t) {
  // TODO: not built yet
}

void TCustomVSTModule::ProcessDoubleReplacing(double**, double**, std::int32_t) {
  // TODO: not built yet
}

void TCustomVSTModule::SetOnProcess(TProcessAudioEvent e) {
  // TODO: not built yet (stores the event; the handler is not reselected)
  OnProcess = e;
}

void TCustomVSTModule::SetOnProcessReplacing(TProcessAudioEvent e) {
  // TODO: not built yet (stores the event; the handler is not reselected)
  OnProcessReplacing = e;
}

void TCustomVSTModule::SetOnProcessDoubleReplacing(TProcessDoubleEvent e) {
  // TODO: not built yet (stores the event; the handler is not reselected)
  OnProcessDoubleReplacing = e;
}

void TCustomVSTModule::SetProcessingMode(TProcessingMode mode) {
  // TODO: not built yet (stores the mode; no handler selection, no buffers)
  ProcessingMode = mode;
}

void TCustomVSTModule::PrepareBlockBuffers() {
  // TODO: not built yet
}

void TCustomVSTModule::SetBlockModeSize(std::int32_t n) {
  // TODO: not built yet (stores a positive size; no buffers, no position)
  if (n > 0) BlockModeSize = n;
}

void TCustomVSTModule::SetBlockModeOverlap(std::int32_t o) {
  // TODO: not built yet (stores an overlap below the size; no delay rule)
  if (o < BlockModeSize) BlockModeOverlap = o;
}

void TCustomVSTModule::ProcessCopy(float**, float**, std::int32_t) {
  // TODO: not built yet
}

void TCustomVSTModule::ProcessMute(float**, float**, std::int32_t) {
  // TODO: not built yet
}

void TCustomVSTModule::ProcessBlockSave(float**, float**, std::int32_t) {
  // TODO: not built yet
}

void TCustomVSTModule::ProcessReplacingBlockSave(float**, float**, std::int32_t) {
  // TODO: not built yet
}

void TCustomVSTModule::ProcessDoubleReplacingBlockSave(double**, double**, std::int32_t) {
  // TODO: not built yet
}

}  // namespace vornel
