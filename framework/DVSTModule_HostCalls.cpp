// Calls to the host: receiving the host callback and checking the host, and
// one wrapper per host opcode. Every wrapper answers its fixed default and
// sends nothing while no callback is set, so calls made while the settings are
// read reach no host. Exceptions raised by the host pass to the caller.
#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "framework/DVSTModule.h"
#include "framework/DVSTParameters.h"
#include "framework/DVSTPrograms.h"
#include "framework/DVSTShellPlugins.h"
#include "platform/SysUtils.h"

namespace vornel {

namespace {

// Hosts are known to write the full 64 characters and then a terminator, so
// the buffer handed to them for a 64-byte text has room to spare; only its
// first 64 bytes are ever read.
constexpr std::size_t kHostTextBuffer = 256;
// The comparison is strict so that a text filling all its bytes still leaves room inside the
// buffer for the terminator written after it.
static_assert(kHostTextBuffer > kVstMaxProductStrLen && kHostTextBuffer > kVstMaxVendorStrLen);

// The text up to its first zero byte, at most limit characters.
std::string TextInside(const char* buffer, std::size_t limit) {
  // memchr answers null when none of the first limit bytes is zero, and the whole limit is then
  // taken. With a limit of 64, "WaveLab" gives n = 7, while 64 characters without a terminator
  // give n = 64 and no read beyond them.
  const void* zero = std::memchr(buffer, 0, limit);
  const std::size_t n = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - buffer) : limit;
  return std::string(buffer, n);
}

// A 32-bit answer as a 32-bit host would give it.
std::int32_t Low32(TVstIntPtr answer) noexcept { return static_cast<std::int32_t>(answer); }

}  // namespace

// Called once by whoever attaches the module to a host (the bridge, on its
// window thread), before the host opens the module.
void TCustomVSTModule::SetAudioMaster(THostCallback callback) {
  // Stored before anything else because the wrappers called further down, from AudioMasterCanDo
  // on, read this field and not the parameter.
  AudioMaster = callback;
  // No callback cannot answer the version: the same failure as an answer 0.
  if (!callback || callback(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
    throw Exception("AudioMaster Error");

  // Zero-filled, since the call's answer is not looked at: a host that writes nothing leaves an
  // empty text, which simply differs from the name compared below.
  char product[kHostTextBuffer] = {};
  callback(&Effect, audioMasterGetProductString, 0, 0, product, 0.0f);
  const std::string productText = TextInside(product, kVstMaxProductStrLen);

  // The name must match exactly, and a match means the host is not asked at all. For other hosts
  // just the answer 1 counts as yes; 0 or -1 leaves shellOffered false.
  const bool shellOffered = productText != "WaveLab" && AudioMasterCanDo("shellCategory") == 1;

  // The rest concerns shells. A module of another category keeps its own id, counts and buffers.
  if (PlugCategory != cgShell) return;
  if (!shellOffered) {
    // A shell the host cannot open as one gives up that category but keeps its id and counts, and
    // no sub-plug-in is looked up.
    PlugCategory = cgUnknown;
    return;
  }

  // Zero or a negative id means the host has picked no sub-plug-in, so the module goes on as the
  // shell itself with its category unchanged.
  const std::int32_t id = AudioMasterCurrentId();
  if (id <= 0) return;
  TCustomVstShellPlugin* plugin = nullptr;
  // The first item with the id wins; a later duplicate is never reached.
  for (int i = 0; i < ShellPlugins->Count(); ++i) {
    TCustomVstShellPlugin* item = ShellPlugins->GetItem(i);
    if (item->UniqueID == id) {
      plugin = item;
      break;
    }
  }
  // An id that matches no item leaves the effect record as it was. From here on the module takes
  // on the identity of the item found.
  if (!plugin) return;

  Effect.uniqueID = id;
  // A negative count means the sub-plug-in states none and the module's own stays; 0 is a real
  // count. With numInputs = 0 and numOutputs = 2 both are written and ioChanges is true; with -1
  // and -1 the buffers are left alone.
  const bool ioChanges = plugin->numInputs >= 0 || plugin->numOutputs >= 0;
  if (plugin->numInputs >= 0) Effect.numInputs = plugin->numInputs;
  if (plugin->numOutputs >= 0) Effect.numOutputs = plugin->numOutputs;
  // The parameter and program counts bound the module's value arrays: a
  // sub-plug-in cannot claim more than the items that exist.
  if (plugin->numPrograms >= 0) Effect.numPrograms = std::min(plugin->numPrograms, Programs->Count());
  // A sub-plug-in stating 12 parameters where 8 items exist gets 8; one stating 5 gets 5, and the
  // last three items fall outside the count.
  if (plugin->numParams >= 0) Effect.numParams = std::min(plugin->numParams, ParameterProperties->Count());
  // Block buffers are sized by the channel counts.
  if (ioChanges) {
    // Runs after the new counts are in the effect record. Outside block mode this releases the
    // engine's buffers. Neither preparation may overlap a process call, as both resize what the
    // audio thread uses.
    PrepareBlockBuffers();
    // Process returns without output when it has fewer zeroed buffers than the module has outputs,
    // so a raised channel count needs this even outside block mode.
    PrepareAccumulateBuffers();
  }
  // Set before the event, so a handler that looks at the module finds its id, counts, buffers and
  // category already those of the sub-plug-in.
  PlugCategory = plugin->PlugCategory;
  if (plugin->OnInstanciate.Assigned()) plugin->OnInstanciate(this, UnpackFourChars(id));
  // Comes last so that a host re-reading the effect at once sees the finished state. It is sent
  // even when the channel counts stayed, and its answer is ignored.
  AudioMasterIOChanged();
}

// ---------------------------------------------------------------- wrappers

std::int32_t TCustomVSTModule::AudioMasterVersion() {
  // Version 1 stands for an unknown host, both here and for the answer 0 below. SetAudioMaster is
  // stricter and throws on 0, which is why it calls the callback directly.
  if (!AudioMaster) return 1;
  const std::int32_t answer = Low32(AudioMaster(&Effect, audioMasterVersion, 0, 0, nullptr, 0.0f));
  return answer == 0 ? 1 : answer;
}

// The default 0 falls in the range that SetAudioMaster reads as no sub-plug-in chosen.
std::int32_t TCustomVSTModule::AudioMasterCurrentId() {
  if (!AudioMaster) return 0;
  return Low32(AudioMaster(&Effect, audioMasterCurrentId, 0, 0, nullptr, 0.0f));
}

void TCustomVSTModule::AudioMasterIdle() {
  if (AudioMaster) AudioMaster(&Effect, audioMasterIdle, 0, 0, nullptr, 0.0f);
}

// audioMasterPinConnected answers 0 for a connected pin.
bool TCustomVSTModule::AudioMasterIsInputConnected(std::int32_t pin) {
  // With no host to ask, a pin counts as connected, so a caller that skips unconnected pins still
  // handles it.
  if (!AudioMaster) return true;
  return AudioMaster(&Effect, audioMasterPinConnected, pin, 0, nullptr, 0.0f) == 0;
}

// The value argument picks the side: 1 asks about an output pin, 0 about an input pin.
bool TCustomVSTModule::AudioMasterIsOutputConnected(std::int32_t pin) {
  if (!AudioMaster) return true;
  return AudioMaster(&Effect, audioMasterPinConnected, pin, 1, nullptr, 0.0f) == 0;
}

void TCustomVSTModule::AudioMasterWantMidi(std::int32_t filter) {
  if (AudioMaster) AudioMaster(&Effect, audioMasterWantMidi, 0, filter, nullptr, 0.0f);
}

// The record belongs to the host and must not be freed. Callers must test for null, which comes
// back with no callback and also when the host answers 0.
PVstTimeInfo TCustomVSTModule::AudioMasterGetTime(std::int32_t filter) {
  if (!AudioMaster) return nullptr;
  return reinterpret_cast<PVstTimeInfo>(AudioMaster(&Effect, audioMasterGetTime, 0, filter, nullptr, 0.0f));
}

// Success is exactly 1 here, where most wrappers accept any nonzero answer. FlushOutgoingEvents
// ignores the result and empties its list either way.
bool TCustomVSTModule::AudioMasterProcessEvents(PVstEvents events) {
  if (!AudioMaster) return false;
  return AudioMaster(&Effect, audioMasterProcessEvents, 0, 0, events, 0.0f) == 1;
}

void TCustomVSTModule::AudioMasterSetTime(std::int32_t filter, PVstTimeInfo timeInfo) {
  if (AudioMaster) AudioMaster(&Effect, audioMasterSetTime, 0, filter, timeInfo, 0.0f);
}

std::int32_t TCustomVSTModule::AudioMasterTempoAt(std::int32_t position) {
  if (!AudioMaster) return 0;
  return Low32(AudioMaster(&Effect, audioMasterTempoAt, 0, position, nullptr, 0.0f));
}

std::int32_t TCustomVSTModule::AudioMasterGetNumAutomatableParameters() {
  if (!AudioMaster) return 0;
  return Low32(AudioMaster(&Effect, audioMasterGetNumAutomatableParameters, 0, 0, nullptr, 0.0f));
}

std::int32_t TCustomVSTModule::AudioMasterGetParameterQuantization() {
  if (!AudioMaster) return 0;
  return Low32(AudioMaster(&Effect, audioMasterGetParameterQuantization, 0, 0, nullptr, 0.0f));
}

bool TCustomVSTModule::AudioMasterIOChanged() {
  if (!AudioMaster) return false;
  return AudioMaster(&Effect, audioMasterIOChanged, 0, 0, nullptr, 0.0f) != 0;
}

bool TCustomVSTModule::AudioMasterNeedIdle() {
  if (!AudioMaster) return false;
  return AudioMaster(&Effect, audioMasterNeedIdle, 0, 0, nullptr, 0.0f) != 0;
}

// The width travels as the index and the height as the value.
bool TCustomVSTModule::AudioMasterSizeWindow(std::int32_t width, std::int32_t height) {
  if (!AudioMaster) return false;
  return AudioMaster(&Effect, audioMasterSizeWindow, width, height, nullptr, 0.0f) != 0;
}

// The change event fires on every positive answer, changed or not.
float TCustomVSTModule::AudioMasterGetSampleRate() {
  if (!AudioMaster) return SampleRate;
  const TVstIntPtr answer = AudioMaster(&Effect, audioMasterGetSampleRate, 0, 0, nullptr, 0.0f);
  // Zero or a negative answer keeps the last known rate, raises no event and returns that rate.
  if (answer > 0) {
    SampleRate = static_cast<float>(answer);
    // The field is written first, so the handler sees the new rate in the module too. A handler
    // must not call this method again: each positive answer would raise the event anew and
    // recurse.
    if (OnSampleRateChange.Assigned()) OnSampleRateChange(this, SampleRate);
  }
  return SampleRate;
}

std::int32_t TCustomVSTModule::AudioMasterGetBlockSize() {
  if (!AudioMaster) return BlockSize;
  const TVstIntPtr answer = AudioMaster(&Effect, audioMasterGetBlockSize, 0, 0, nullptr, 0.0f);
  // A 64-bit answer beyond 32 bits is no block size.
  if (answer > 0 && answer <= std::numeric_limits<std::int32_t>::max()) {
    BlockSize = static_cast<std::int32_t>(answer);
    // As with the sample rate, the field is set before the event, and a handler calling back into
    // this method would recurse.
    if (OnBlockSizeChange.Assigned()) OnBlockSizeChange(this, BlockSize);
  }
  return BlockSize;
}

std::int32_t TCustomVSTModule::AudioMasterGetInputLatency() {
  if (!AudioMaster) return 0;
  return Low32(AudioMaster(&Effect, audioMasterGetInputLatency, 0, 0, nullptr, 0.0f));
}

std::int32_t TCustomVSTModule::AudioMasterGetOutputLatency() {
  if (!AudioMaster) return 0;
  return Low32(AudioMaster(&Effect, audioMasterGetOutputLatency, 0, 0, nullptr, 0.0f));
}

// Returned at full width instead of through Low32, because the answer can be a pointer and would
// lose its upper half in a 64-bit process.
TVstIntPtr TCustomVSTModule::AudioMasterGetPreviousPlug() {
  if (!AudioMaster) return 0;
  return AudioMaster(&Effect, audioMasterGetPreviousPlug, 0, 0, nullptr, 0.0f);
}

TVstIntPtr TCustomVSTModule::AudioMasterGetNextPlug() {
  if (!AudioMaster) return 0;
  return AudioMaster(&Effect, audioMasterGetNextPlug, 0, 0, nullptr, 0.0f);
}

std::int32_t TCustomVSTModule::AudioMasterWillReplaceOrAccumulate() {
  if (!AudioMaster) return 0;
  return Low32(AudioMaster(&Effect, audioMasterWillReplaceOrAccumulate, 0, 0, nullptr, 0.0f));
}

std::int32_t TCustomVSTModule::AudioMasterGetCurrentProcessLevel() {
  if (!AudioMaster) return 0;
  return Low32(AudioMaster(&Effect, audioMasterGetCurrentProcessLevel, 0, 0, nullptr, 0.0f));
}

std::int32_t TCustomVSTModule::AudioMasterGetAutomationState() {
  if (!AudioMaster) return 0;
  return Low32(AudioMaster(&Effect, audioMasterGetAutomationState, 0, 0, nullptr, 0.0f));
}

// The counts go over in the opposite order to the parameters: numNewAudioFiles is the index and
// numAudioFiles the value.
bool TCustomVSTModule::AudioMasterOfflineStart(PVstAudioFile audioFiles, std::int32_t numAudioFiles,
                                               std::int32_t numNewAudioFiles) {
  if (!AudioMaster) return false;
  return AudioMaster(&Effect, audioMasterOfflineStart, numNewAudioFiles, numAudioFiles, audioFiles, 0.0f) != 0;
}

bool TCustomVSTModule::AudioMasterOfflineRead(PVstOfflineTask offline, std::int32_t option, bool readSource) {
  if (!AudioMaster) return false;
  return AudioMaster(&Effect, audioMasterOfflineRead, readSource ? 1 : 0, option, offline, 0.0f) != 0;
}

bool TCustomVSTModule::AudioMasterOfflineWrite(PVstOfflineTask offline, std::int32_t option) {
  if (!AudioMaster) return false;
  return AudioMaster(&Effect, audioMasterOfflineWrite, 0, option, offline, 0.0f) != 0;
}

std::int32_t TCustomVSTModule::AudioMasterOfflineGetCurrentPass() {
  if (!AudioMaster) return 0;
  return AudioMaster(&Effect, audioMasterOfflineGetCurrentPass, 0, 0, nullptr, 0.0f) != 0 ? 1 : 0;
}

std::int32_t TCustomVSTModule::AudioMasterOfflineGetCurrentMetaPass() {
  if (!AudioMaster) return 0;
  return AudioMaster(&Effect, audioMasterOfflineGetCurrentMetaPass, 0, 0, nullptr, 0.0f) != 0 ? 1 : 0;
}

// The rate travels in the float argument, so fractions survive; index and value stay 0.
void TCustomVSTModule::AudioMasterSetOutputSampleRate(float rate) {
  if (AudioMaster) AudioMaster(&Effect, audioMasterSetOutputSampleRate, 0, 0, nullptr, rate);
}

TVstIntPtr TCustomVSTModule::AudioMasterGetOutputSpeakerArrangement() {
  if (!AudioMaster) return 0;
  return AudioMaster(&Effect, audioMasterGetOutputSpeakerArrangement, 0, 0, nullptr, 0.0f);
}

TVstIntPtr TCustomVSTModule::AudioMasterGetInputSpeakerArrangement() {
  if (!AudioMaster) return 0;
  return AudioMaster(&Effect, audioMasterGetInputSpeakerArrangement, 0, 0, nullptr, 0.0f);
}

namespace {

// Asks the host for a 64-byte text into a roomier zero-filled buffer and
// copies what fits into the caller's 64 bytes, zero-terminated.
bool AskHostText(THostCallback host, PVstEffect effect, std::int32_t opcode, char* text, std::size_t size) {
  char buffer[kHostTextBuffer] = {};
  const bool answer = host(effect, opcode, 0, 0, buffer, 0.0f) != 0;
  // One of the caller's bytes is kept for the terminator: with a size of 64, a host text of 64
  // characters arrives as its first 63.
  const std::string got = TextInside(buffer, size - 1);
  std::memcpy(text, got.data(), got.size());
  // Written whatever the host answered, so once the host call returns the caller holds a
  // terminated text, empty if the host wrote nothing.
  text[got.size()] = '\0';
  return answer;
}

}  // namespace

// The caller's array must hold kVstMaxVendorStrLen bytes. With no callback it is left untouched,
// so a caller should not read it after false unless it was initialised.
bool TCustomVSTModule::AudioMasterGetVendorString(char* text) {
  if (!AudioMaster || !text) return false;
  return AskHostText(AudioMaster, &Effect, audioMasterGetVendorString, text, kVstMaxVendorStrLen);
}

bool TCustomVSTModule::AudioMasterGetProductString(char* text) {
  if (!AudioMaster || !text) return false;
  return AskHostText(AudioMaster, &Effect, audioMasterGetProductString, text, kVstMaxProductStrLen);
}

std::int32_t TCustomVSTModule::AudioMasterGetVendorVersion() {
  if (!AudioMaster) return 0;
  return Low32(AudioMaster(&Effect, audioMasterGetVendorVersion, 0, 0, nullptr, 0.0f));
}

TVstIntPtr TCustomVSTModule::AudioMasterVendorSpecific(std::int32_t index, TVstIntPtr value, void* ptr, float opt) {
  if (!AudioMaster) return 0;
  return AudioMaster(&Effect, audioMasterVendorSpecific, index, value, ptr, opt);
}

// A nil question would send the host a nil text to read.
std::int32_t TCustomVSTModule::AudioMasterCanDo(const char* text) {
  if (!AudioMaster || !text) return 0;
  // The callback takes a plain void pointer, hence the cast; the host is only meant to read the
  // text. The answer is passed on unjudged, and SetAudioMaster accepts just 1 as yes.
  return Low32(AudioMaster(&Effect, audioMasterCanDo, 0, 0, const_cast<char*>(text), 0.0f));
}

std::int32_t TCustomVSTModule::AudioMasterGetLanguage() {
  if (!AudioMaster) return 0;
  return Low32(AudioMaster(&Effect, audioMasterGetLanguage, 0, 0, nullptr, 0.0f));
}

TVstIntPtr TCustomVSTModule::AudioMasterOpenWindow(PVstWindow window) {
  if (!AudioMaster) return 0;
  return AudioMaster(&Effect, audioMasterOpenWindow, 0, 0, window, 0.0f);
}

bool TCustomVSTModule::AudioMasterCloseWindow(PVstWindow window) {
  if (!AudioMaster) return false;
  return AudioMaster(&Effect, audioMasterCloseWindow, 0, 0, window, 0.0f) != 0;
}

// The text stays the host's property: callers must not free it and must expect null.
char* TCustomVSTModule::AudioMasterGetDirectory() {
  if (!AudioMaster) return nullptr;
  return reinterpret_cast<char*>(AudioMaster(&Effect, audioMasterGetDirectory, 0, 0, nullptr, 0.0f));
}

bool TCustomVSTModule::AudioMasterUpdateDisplay() {
  if (!AudioMaster) return false;
  return AudioMaster(&Effect, audioMasterUpdateDisplay, 0, 0, nullptr, 0.0f) != 0;
}

// Opens a user's change of one parameter; it needs a matching AudioMasterEndEdit with the same
// index once the gesture ends.
bool TCustomVSTModule::AudioMasterBeginEdit(std::int32_t index) {
  if (!AudioMaster) return false;
  return AudioMaster(&Effect, audioMasterBeginEdit, index, 0, nullptr, 0.0f) != 0;
}

bool TCustomVSTModule::AudioMasterEndEdit(std::int32_t index) {
  if (!AudioMaster) return false;
  return AudioMaster(&Effect, audioMasterEndEdit, index, 0, nullptr, 0.0f) != 0;
}

// The host reads the request from this record and writes the chosen paths back into it, so a null
// record is refused before the call.
bool TCustomVSTModule::AudioMasterOpenFileSelector(PVstFileSelect fileSelect) {
  if (!AudioMaster || !fileSelect) return false;
  return AudioMaster(&Effect, audioMasterOpenFileSelector, 0, 0, fileSelect, 0.0f) != 0;
}

}  // namespace vornel
