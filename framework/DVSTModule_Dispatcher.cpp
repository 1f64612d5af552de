// The dispatcher: every host request through the effect record's dispatcher entry.
//
// Runs on the thread from which the host sends the request (in the Winamp
// bridge: effSetBlockSizeAndSampleRate on the playback thread, everything else
// on the window thread) and takes no lock. It catches nothing: the record's
// entry point turns an exception into the answer 0. What it checks itself is
// the host's pointers: a request that needs a buffer or a record and gets nil
// answers 0 without calling anything.
#include "framework/DVSTModule.h"

#include <cmath>
#include <cstring>
#include <string>

#include "framework/DVSTPrograms.h"
#include "platform/EditorForm.h"

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

namespace vornel {

namespace {

// Writes at most maxChars characters of text and a terminating zero.
void CopyText(char* dest, const char* text, std::size_t maxChars) noexcept {
  const void* zero = std::memchr(text, 0, maxChars);
  const std::size_t n = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - text) : maxChars;
  std::memcpy(dest, text, n);
  dest[n] = '\0';
}

void CopyText(char* dest, const std::string& text, std::size_t maxChars) noexcept {
  const std::size_t n = text.size() < maxChars ? text.size() : maxChars;
  std::memcpy(dest, text.data(), n);
  dest[n] = '\0';
}

// Operations that write a text get a scratch buffer of the size hosts hand
// out; only the request's limit of it reaches the host's buffer, whatever an
// override wrote.
constexpr std::size_t kScratchText = 256;

template <class Write>
void WriteCutText(char* dest, std::size_t maxChars, Write write) {
  char scratch[kScratchText] = {};
  write(scratch);
  scratch[kScratchText - 1] = '\0';
  CopyText(dest, scratch, maxChars);
}

// Round to nearest, halves to even, into a 32-bit answer; NaN gives 0 and
// values beyond the range stop at its ends.
std::int32_t RoundToInt32(double x) noexcept {
  if (std::isnan(x)) return 0;
  const double r = std::nearbyint(x);
  if (r >= 2147483647.0) return 2147483647;
  if (r <= -2147483648.0) return -2147483647 - 1;
  return static_cast<std::int32_t>(r);
}

// The low byte of opt rounded; opt carries the VST 2 key modifier bits.
std::uint8_t ModifierByte(float opt) noexcept {
  if (!std::isfinite(opt)) return 0;
  const double r = std::nearbyint(static_cast<double>(opt));
  // fmod keeps the low byte of values beyond the integer ranges as well.
  double low = std::fmod(r, 256.0);
  if (low < 0) low += 256.0;
  return static_cast<std::uint8_t>(low);
}

TVstIntPtr Bool(bool b) noexcept { return b ? 1 : 0; }

// Hands a host key to the editor's focused control as the window messages a
// keyboard would have produced: key down and a character, or key up. With
// Alt held they are the system key messages (context code, bit 29, set), as
// Windows sends them; the key-up message carries the previous-state and
// transition bits. Only windows take messages: elsewhere nothing is sent.
void SendKeyMessages(void* window, std::int32_t vk, std::uint8_t modifier, bool down) {
#if defined(_WIN32)
  const HWND hwnd = static_cast<HWND>(window);
  const bool alt = (modifier & 2) != 0;
  const auto wParam = static_cast<WPARAM>(static_cast<std::uint32_t>(vk));
  const LPARAM context = alt ? (LPARAM{1} << 29) : 0;
  if (down) {
    SendMessageA(hwnd, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, wParam, 1 | context);
    SendMessageA(hwnd, WM_CHAR, wParam, 1 | context);
  } else {
    SendMessageA(hwnd, alt ? WM_SYSKEYUP : WM_KEYUP, wParam,
                 static_cast<LPARAM>(0xC0000001u) | context);
  }
#else
  (void)window;
  (void)vk;
  (void)modifier;
  (void)down;
#endif
}

// Windows virtual keys for the VST 2 virtual key codes 1..57, as this system
// has always mapped them (page up/down answer the arrow keys, the keypad
// digits the digit keys, "equals" the application key).
constexpr std::uint8_t kVirtualKeys[58] = {
    0x00,                                            // 0: none
    0x08, 0x09, 0x0C, 0x0D, 0x13, 0x1B, 0x20,        // back tab clear return pause escape space
    0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28,        // next end home left up right down
    0x26, 0x28,                                      // page up, page down
    0x29, 0x2A, 0x0D, 0x2C, 0x2D, 0x2E, 0x2F,        // select print enter snapshot insert delete help
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39,  // numpad 0..9
    0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F,              // multiply add separator subtract decimal divide
    0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x7B,  // F1..F12
    0x90, 0x91,                                      // num lock, scroll lock
    0x10, 0x11, 0x12,                                // shift control alt
    0x5D,                                            // equals
};

}  // namespace

std::int32_t KeyCodeToVirtualKey(const TVstKeyCode& keyCode) noexcept {
  if (keyCode.character != 0) {
    // Shift takes 32 off every character, not only letters; the host's
    // character is any 32-bit value, so the subtraction wraps.
    if (!(keyCode.modifier & 1)) return keyCode.character;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(keyCode.character) - 32u);
  }
  return keyCode.virt < std::size(kVirtualKeys) ? kVirtualKeys[keyCode.virt] : 0;
}

TVstIntPtr TCustomVSTModule::Dispatcher(std::int32_t opcode, std::int32_t index, TVstIntPtr value, void* ptr,
                                        float opt) {
  if (OnDispatcher.Assigned()) OnDispatcher(this, opcode);

  char* const text = static_cast<char*>(ptr);
  switch (opcode) {
    case effOpen:
      if (OnOpen.Assigned()) OnOpen(this);
      return 0;

    case effClose:
      // The record's entry frees the module after this returns.
      if (OnClose.Assigned()) OnClose(this);
      return 0;

    case effSetProgram:
      if (value >= 0 && value < numPrograms() && value != CurrentProgram)
        SetCurrentProgram(static_cast<std::int32_t>(value));
      return 0;

    case effGetProgram:
      return CurrentProgram;

    case effSetProgramName:
      if (!text) return 0;
      if (numPrograms() > 0) Programs->GetItem(CurrentProgram)->SetDisplayName(text);
      return 0;

    case effGetProgramName:
      if (!text) return 0;
      if (numPrograms() > 0)
        CopyText(text, Programs->GetItem(CurrentProgram)->GetDisplayName(), kVstMaxProgNameLen);
      else
        text[0] = '\0';
      return 0;

    case effGetParamLabel:
      if (!text) return 0;
      WriteCutText(text, kVstMaxParamStrLen, [&](char* s) { GetParamLabel(index, s); });
      return 0;

    case effGetParamDisplay:
      if (!text) return 0;
      WriteCutText(text, kVstMaxParamStrLen, [&](char* s) { GetParamDisplay(index, s); });
      return 0;

    case effGetParamName:
      if (!text) return 0;
      WriteCutText(text, kVstMaxParamStrLen, [&](char* s) { GetParamName(index, s); });
      return 0;

    case effGetVu: {
      if (!OnGetVU.Assigned()) return 0;
      float vu = 0.0f;
      OnGetVU(vu);
      return RoundToInt32(static_cast<double>(vu) * 32767.0);
    }

    case effSetSampleRate:
      SetSampleRate(opt);
      return 1;

    case effSetBlockSize:
      SetBlockSize(static_cast<std::int32_t>(value));
      return 0;

    case effMainsChanged:
      if (value == 0)
        Suspend();
      else
        Resume();
      return 0;

    case effEditGetRect: {
      if (!ptr) return 0;
      *static_cast<PERect*>(ptr) = &EditorRect;  // stays valid while the module lives
      EditorRect.top = 0;
      EditorRect.left = 0;
      if (!EditorForm) return 0;
      EditorRect.bottom = static_cast<std::int16_t>(EditorForm->ClientHeight());
      EditorRect.right = static_cast<std::int16_t>(EditorForm->ClientWidth());
      return 1;
    }

    case effEditOpen:
      return GetFlags().Contains(effFlagsHasEditor) ? EditOpen(ptr) : 0;

    case effEditClose:
      if (GetFlags().Contains(effFlagsHasEditor)) EditClose();
      return 0;

    case effEditDraw:
    case effEditMouse:
    case effEditKey:
      return 0;

    case effEditIdle:
      if (GetFlags().Contains(effFlagsHasEditor)) EditIdle();
      return 0;

    case effEditTop:
      if (OnEditTop.Assigned()) OnEditTop(this);
      return 0;

    case effEditSleep:
      if (OnEditSleep.Assigned()) OnEditSleep(this);
      return 0;

    case effIdentify:
      return PackFourChars('N', 'v', 'E', 'f');

    case effGetChunk: {
      if (!ptr) return 0;
      void* data = nullptr;
      const std::int32_t size = GetChunk(data, index != 0);
      *static_cast<void**>(ptr) = data;
      return size;
    }

    case effSetChunk:
      // A size that is no byte count of a 32-bit chunk is refused as garbage;
      // nil with size 0 is an empty chunk, which SetChunk itself judges.
      if (value < 0 || value > 0x7FFFFFFF || (!ptr && value != 0)) return 0;
      return SetChunk(ptr, static_cast<std::int32_t>(value), index != 0);

    case effProcessEvents:
      if (!ptr) return 0;
      return ProcessEvents(static_cast<PVstEvents>(ptr));

    case effCanBeAutomated:
      return Bool(CanBeAutomated(index));

    case effString2Parameter:
      // A nil text is the host asking whether texts are taken: String2Parameter answers it.
      return Bool(String2Parameter(index, text));

    case effGetNumProgramCategories:
      return NumProgramCategories;

    case effGetProgramNameIndexed:
      if (!text) return 0;
      return Bool(GetProgramNameIndexed(static_cast<std::int32_t>(value), index, text));

    case effCopyProgram:
      return Bool(CopyProgram(index));

    case effConnectInput:
      if (OnInConnected.Assigned()) OnInConnected(this, index, value != 0);
      return 1;

    case effConnectOutput:
      if (OnOutConnected.Assigned()) OnOutConnected(this, index, value != 0);
      return 1;

    case effGetInputProperties:
      if (!ptr) return 0;
      return Bool(GetInputProperties(index, static_cast<PVstPinProperties>(ptr)));

    case effGetOutputProperties:
      if (!ptr) return 0;
      return Bool(GetOutputProperties(index, static_cast<PVstPinProperties>(ptr)));

    case effGetPlugCategory:
      return static_cast<std::int32_t>(PlugCategory);

    case effGetCurrentPosition:
      return GetCurrentPosition();

    case effGetDestinationBuffer:
      return GetDestinationBuffer();

    case effOfflineNotify:
      if (!OnOfflineNotify.Assigned() || !ptr) return 0;
      OnOfflineNotify(this, *static_cast<TVstAudioFile*>(ptr), static_cast<std::int32_t>(value), index != 0);
      return 1;

    case effOfflinePrepare:
      if (!OnOfflinePrepare.Assigned() || !ptr) return 0;
      OnOfflinePrepare(this, *static_cast<TVstOfflineTask*>(ptr), static_cast<std::int32_t>(value));
      return 1;

    case effOfflineRun:
      if (!OnOfflineRun.Assigned() || !ptr) return 0;
      OnOfflineRun(this, *static_cast<TVstOfflineTask*>(ptr), static_cast<std::int32_t>(value));
      return 1;

    case effProcessVarIo:
      if (!OnProcessVarIO.Assigned() || !ptr) return 0;
      OnProcessVarIO(this, *static_cast<TVstVariableIo*>(ptr));
      return 1;

    case effSetSpeakerArrangement:
      // value carries the input arrangement's address: pointer-sized on every target.
      return Bool(SetSpeakerArrangement(reinterpret_cast<PVstSpeakerArrangement>(value),
                                        static_cast<PVstSpeakerArrangement>(ptr)));

    case effSetBlockSizeAndSampleRate:
      SetBlockSizeAndSampleRate(static_cast<std::int32_t>(value), opt);
      return 1;

    case effSetBypass:
      return Bool(SetBypass(value != 0));

    case effGetEffectName:
      if (!text) return 0;
      return Bool(GetEffectName(text));

    case effGetErrorText:
      if (!text) return 0;
      return Bool(GetErrorText(text));

    case effGetVendorString:
      if (!text) return 0;
      return Bool(GetVendorString(text));

    case effGetProductString:
      if (!text) return 0;
      return Bool(GetProductString(text));

    case effGetVendorVersion:
      return GetVendorVersion();

    case effVendorSpecific:
      return OnVendorSpecific.Assigned() ? OnVendorSpecific(this, index, value, ptr, opt) : 0;

    case effCanDo:
      if (!text) return 0;
      return CanDo(text);

    case effGetTailSize:
      return TailSize;

    case effIdle:
      return Idle();

    case effGetIcon:
      return GetIcon();

    case effSetViewPosition:
      return Bool(SetViewPosition(index, static_cast<std::int32_t>(value)));

    case effGetParameterProperties:
      if (!ptr) return 0;
      return Bool(GetParameterProperties(index, static_cast<PVstParameterProperties>(ptr)));

    case effKeysRequired:
      // VST 2 asks the inverse: 1 means the module needs no keys.
      return KeysRequired ? 0 : 1;

    case effGetVstVersion:
      return kVstVersion;

    case effEditKeyDown:
    case effEditKeyUp: {
      if (!KeysRequired) return 0;
      TVstKeyCode keyCode;
      keyCode.character = index;
      keyCode.virt = static_cast<std::uint8_t>(value & 0xFF);
      keyCode.modifier = ModifierByte(opt);
      const bool down = opcode == effEditKeyDown;
      if (EditorForm)
        if (void* control = EditorForm->ActiveControlHandle())
          SendKeyMessages(control, KeyCodeToVirtualKey(keyCode), keyCode.modifier, down);
      // The handler's changes to the key code are not read back.
      const TVSTKeyEvent& event = down ? OnEditorKeyDown : OnEditorKeyUp;
      if (event.Assigned()) event(this, keyCode);
      return 1;
    }

    case effSetEditKnobMode:
      if (!OnEditorKnobMode.Assigned()) return 0;
      OnEditorKnobMode(this, static_cast<std::int32_t>(value));
      return 1;

    case effGetMidiProgramName:
      if (!ptr) return 0;
      return GetMidiProgramName(index, ptr);

    case effGetCurrentMidiProgram:
      if (!ptr) return 0;
      return GetCurrentMidiProgram(index, ptr);

    case effGetMidiProgramCategory:
      if (!ptr) return 0;
      return GetMidiProgramCategory(index, ptr);

    case effHasMidiProgramsChanged:
      return Bool(HasMidiProgramsChanged(index));

    case effGetMidiKeyName:
      if (!ptr) return 0;
      return Bool(GetMidiKeyName(index, ptr));

    case effBeginSetProgram:
      if (!OnBeginSetProgram.Assigned()) return 0;
      OnBeginSetProgram(this);
      return 1;

    case effEndSetProgram:
      if (!OnEndSetProgram.Assigned()) return 0;
      OnEndSetProgram(this);
      return 1;

    case effGetSpeakerArrangement: {
      // value and ptr designate the host's two arrangement pointer variables;
      // each receives the module's arrangement (nil by default) when given.
      PVstSpeakerArrangement input = nullptr;
      PVstSpeakerArrangement output = nullptr;
      const bool answer = GetSpeakerArrangement(input, output);
      if (value) *reinterpret_cast<PVstSpeakerArrangement*>(value) = input;
      if (ptr) *static_cast<PVstSpeakerArrangement*>(ptr) = output;
      return Bool(answer);
    }

    case effShellGetNextPlugin: {
      if (!text) return 0;
      // After the last sub-plug-in the host's buffer stays as it was.
      char scratch[kScratchText] = {};
      const std::int32_t answer = ShellGetNextPlugin(scratch);
      scratch[kScratchText - 1] = '\0';
      if (answer != 0) CopyText(text, scratch, kVstMaxNameLen);
      return answer;
    }

    case effStartProcess:
      return StartProcess();

    case effStopProcess:
      return StopProcess();

    case effSetTotalSampleToProcess:
      return SetTotalSampleToProcess(static_cast<std::int32_t>(value));

    case effSetPanLaw: {
      // What the operation writes into them stays here.
      std::int32_t vType = static_cast<std::int32_t>(value);
      float val = opt;
      return Bool(SetPanLaw(vType, val));
    }

    case effBeginLoadBank:
      if (!ptr) return 0;
      return BeginLoadBank(static_cast<PVstPatchChunkInfo>(ptr));

    case effBeginLoadProgram:
      if (!ptr) return 0;
      return BeginLoadProgram(static_cast<PVstPatchChunkInfo>(ptr));

    default:
      return 0;  // unknown, negative ones included
  }
}

}  // namespace vornel
