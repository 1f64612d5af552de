// The VST 2 binary interface between host and plug-in: the effect record and
// its entry points, the host callback, opcodes, flags, and every record either
// side hands the other by pointer.
//
// The i686 build speaks the classic 32-bit layout exactly. The x86_64 build
// speaks the layout real 64-bit VST 2 hosts use: the dispatcher's and the host
// callback's value argument and result, the two reserved words of the effect
// record and every pointer field are pointer-sized. Both layouts are asserted
// at the end of this header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Sets.h"

// The C calling convention of the entry points; spelled out on i686, where a
// compiler switch could otherwise change the default.
#if defined(__i386__) || defined(_M_IX86)
#if defined(_MSC_VER)
#define VORNEL_CDECL __cdecl
#else
// The macro sits inside the parentheses of the function-pointer types below, so the convention is
// part of the type. On i686 host and plug-in must agree on who pops the arguments; a mismatch
// would corrupt the stack on return. On other targets the macro is empty and the platform's
// default convention applies.
#define VORNEL_CDECL __attribute__((__cdecl__))
#endif
#else
#define VORNEL_CDECL
#endif

namespace vornel {

// ---------------------------------------------------------------------------
// Four-character codes

// C1 in the most significant byte, so the code stored most significant byte
// first reads as its characters in order.
constexpr std::int32_t PackFourChars(char c1, char c2, char c3, char c4) noexcept {
  // Each char passes through unsigned char first, so a character above 0x7F cannot sign-extend
  // into its neighbours, and is widened to 32 bits before the shift. 'V', 's', 't', 'P' are 0x56,
  // 0x73, 0x74, 0x50 and give 0x56737450. A first character of 0x80 or more makes the signed
  // result negative; the bits are unchanged.
  return static_cast<std::int32_t>((std::uint32_t{static_cast<unsigned char>(c1)} << 24) |
                                   (std::uint32_t{static_cast<unsigned char>(c2)} << 16) |
                                   (std::uint32_t{static_cast<unsigned char>(c3)} << 8) |
                                   std::uint32_t{static_cast<unsigned char>(c4)});
}

// The four characters of a code, from the most significant byte down; zero
// bytes are kept, so the text is always four characters long.
inline std::string UnpackFourChars(std::int32_t code) {
  // Unsigned, so the right shifts below bring in zero bits even for a negative code.
  const auto u = static_cast<std::uint32_t>(code);
  // The braced list of chars selects the initializer-list constructor, which stores exactly four
  // characters. Building from a char pointer would stop at the first zero byte and shorten the
  // text. 0x56737450 gives "VstP", the inverse of PackFourChars.
  return std::string{static_cast<char>(u >> 24), static_cast<char>((u >> 16) & 0xFF),
                     static_cast<char>((u >> 8) & 0xFF), static_cast<char>(u & 0xFF)};
}

// ---------------------------------------------------------------------------
// Basic types and constants

// The integer that carries pointers across the dispatcher and the host
// callback: 32 bits on i686, 64 on x86_64.
using TVstIntPtr = std::intptr_t;

// The value is 0x56737450. Both supported targets are little-endian, so in memory the record's
// first four bytes read P, t, s, V.
inline constexpr std::int32_t kEffectMagic = PackFourChars('V', 's', 't', 'P');
// VST 2.4 written as a decimal number, not a packed code.
inline constexpr std::int32_t kVstVersion = 2400;
// The default of TVstMidiEvent::type. A reader that holds a PVstEvent tests this value before
// treating the record as a TVstMidiEvent.
inline constexpr std::int32_t kVstMidiType = 1;

// Text buffer sizes of the VST 2 requests, in bytes.
inline constexpr int kVstMaxProgNameLen = 24;
// The sizes are whole buffers, so a zero-terminated text has one character less: 7 here.
inline constexpr int kVstMaxParamStrLen = 8;
inline constexpr int kVstMaxVendorStrLen = 64;
inline constexpr int kVstMaxProductStrLen = 64;
inline constexpr int kVstMaxEffectNameLen = 32;
// Sizes TVstSpeakerProperties::name, so it is part of that record's layout and not just a limit on
// text.
inline constexpr int kVstMaxNameLen = 64;
// Sizes the label of both TVstPinProperties and TVstParameterProperties. Changing it moves every
// field behind those labels, and the layout checks at the end of the header then fail.
inline constexpr int kVstMaxLabelLen = 64;
inline constexpr int kVstMaxShortLabelLen = 8;
// Sizes the categoryLabel of TVstParameterProperties, which starts at 112; with its 24 bytes and
// the 16 of future the record ends at 152.
inline constexpr int kVstMaxCategLabelLen = 24;
inline constexpr int kVstMaxFileNameLen = 100;

// Bits of TVstPinProperties::flags.
inline constexpr std::int32_t kVstPinIsActive = 1;
// The three pin masks are the same bits as TChannelPropertyFlag: cpfIsStereo is member 1, hence 2,
// and cpfUseSpeaker is member 2, hence 4. Keep the two in step.
inline constexpr std::int32_t kVstPinIsStereo = 2;
inline constexpr std::int32_t kVstPinUseSpeaker = 4;

// Bits of TVstTimeInfo::flags; bits 4, 5 and 16 to 31 carry nothing.
inline constexpr std::int32_t kVstTransportChanged = 1 << 0;
inline constexpr std::int32_t kVstTransportPlaying = 1 << 1;
inline constexpr std::int32_t kVstTransportCycleActive = 1 << 2;
inline constexpr std::int32_t kVstTransportRecording = 1 << 3;
inline constexpr std::int32_t kVstAutomationWriting = 1 << 6;
inline constexpr std::int32_t kVstAutomationReading = 1 << 7;
// From here on the bits tell which fields of TVstTimeInfo hold a value, while the ones above
// describe the transport and automation state. Test the matching bit before using a field, since a
// zero may also mean that the field was never filled. samplePos and sampleRate have no such bit.
inline constexpr std::int32_t kVstNanosValid = 1 << 8;
inline constexpr std::int32_t kVstPpqPosValid = 1 << 9;
inline constexpr std::int32_t kVstTempoValid = 1 << 10;
inline constexpr std::int32_t kVstBarsValid = 1 << 11;
inline constexpr std::int32_t kVstCyclePosValid = 1 << 12;
inline constexpr std::int32_t kVstTimeSigValid = 1 << 13;
inline constexpr std::int32_t kVstSmpteValid = 1 << 14;
inline constexpr std::int32_t kVstClockValid = 1 << 15;

// ---------------------------------------------------------------------------
// Effect flags: member n is bit n of the effect record's flags.

enum TEffFlag : std::uint8_t {
  effFlagsHasEditor,
  effFlagsHasClip,
  effFlagsHasVu,
  effFlagsCanMono,
  effFlagsCanReplacing,
  effFlagsProgramChunks,
  effFlagsIsSynth,
  effFlagsNoSoundInStop,
  effFlagsExtIsAsync,
  effFlagsExtHasBuffer,
  effFlagsCanDoubleReplacing,
};
using TEffFlags = TSet<TEffFlag, 11>;
// Eleven members take eleven bits, which round up to two bytes. This is the 16-bit image that goes
// into the low half of TVstEffect::flags, so a set that outgrew it would no longer match that
// field's description.
static_assert(sizeof(TEffFlags::TImage) == 2);

// ---------------------------------------------------------------------------
// The effect record and its entry points

struct TVstEffect;
using PVstEffect = TVstEffect*;

// Host callback: effect may be nil (the first version question).
typedef TVstIntPtr(VORNEL_CDECL* THostCallback)(PVstEffect effect, std::int32_t opcode,
                                                std::int32_t index, TVstIntPtr value, void* ptr,
                                                float opt);

// The same shape as THostCallback, but in the other direction: the host calls the plug-in. The
// opcode decides what index, value, ptr, opt and the result mean, and an opcode leaves the
// arguments it does not need unused. value and the result are TVstIntPtr so that they can carry an
// address on x86_64 without losing its upper half.
typedef TVstIntPtr(VORNEL_CDECL* TDispatcherProc)(PVstEffect effect, std::int32_t opcode,
                                                  std::int32_t index, TVstIntPtr value, void* ptr,
                                                  float opt);
// process adds to outputs; processReplacing overwrites them. inputs and
// outputs are arrays of channel pointers and may be the same array.
typedef void(VORNEL_CDECL* TProcessProc)(PVstEffect effect, float** inputs, float** outputs,
                                         std::int32_t sampleFrames);
// The 64-bit sample counterpart of processReplacing. The record has no accumulating entry for
// doubles, so this type serves processDoubleReplacing alone.
typedef void(VORNEL_CDECL* TProcessDoubleProc)(PVstEffect effect, double** inputs,
                                               double** outputs, std::int32_t sampleFrames);
// By VST 2 convention the value is normalized to the range 0 to 1, whatever unit the parameter is
// displayed in; the same holds for the result of TGetParameterProc.
typedef void(VORNEL_CDECL* TSetParameterProc)(PVstEffect effect, std::int32_t index, float value);
typedef float(VORNEL_CDECL* TGetParameterProc)(PVstEffect effect, std::int32_t index);
// The export "main" of a plug-in library.
typedef PVstEffect(VORNEL_CDECL* TMainProc)(THostCallback audioMaster);

// The host reads this record directly through a pointer, so field order, widths and total size are
// the contract and are pinned by the checks at the end of the header. A default-constructed record
// is all zeros and null entry points, and its magic marks it as no effect until it is filled in.
struct TVstEffect {
  std::int32_t magic = 0;  // kEffectMagic
  // On x86_64 four padding bytes follow the 32-bit magic, so this pointer lies at 8 rather than 4.
  TDispatcherProc dispatcher = nullptr;
  TProcessProc process = nullptr;
  TSetParameterProc setParameter = nullptr;
  TGetParameterProc getParameter = nullptr;
  std::int32_t numPrograms = 0;
  std::int32_t numParams = 0;
  std::int32_t numInputs = 0;
  std::int32_t numOutputs = 0;
  // The field is 32 bits wide but the set image is 16, so the image has to be widened when it is
  // stored here.
  std::int32_t flags = 0;  // TEffFlags image in bits 0..15
  // Pointer-sized, unlike the integers around it. On x86_64 flags ends at 60, and four padding
  // bytes bring this word to 64; declaring it as a 32-bit integer would shift everything behind
  // it.
  TVstIntPtr resvd1 = 0;
  TVstIntPtr resvd2 = 0;
  std::int32_t initialDelay = 0;
  std::int32_t realQualities = 0;
  std::int32_t offQualities = 0;
  std::int32_t ioRatio = 0;  // an integer, not a float
  void* object = nullptr;    // the plug-in object that owns the record
  void* user = nullptr;      // the host's
  // A four-character code in the packing of PackFourChars, so it may be negative when read as a
  // plain number.
  std::int32_t uniqueID = 0;
  std::int32_t version = 0;
  TProcessProc processReplacing = nullptr;
  TProcessDoubleProc processDoubleReplacing = nullptr;
  // Fills the record up to its fixed size: 88 + 56 = 144 bytes on i686 and 136 + 56 = 192 on
  // x86_64. The bytes start out as zero.
  char future[56] = {};
};

// ---------------------------------------------------------------------------
// Opcodes

enum TDispatcherOpcode : std::int32_t {
  // Only the first member has an explicit value, so each later opcode is its position in the list.
  // Inserting or removing a member renumbers everything after it and breaks the agreement with the
  // host; the number remarks on every tenth member help to check the count.
  effOpen = 0,
  effClose,
  effSetProgram,
  effGetProgram,
  effSetProgramName,
  effGetProgramName,
  effGetParamLabel,
  effGetParamDisplay,
  effGetParamName,
  effGetVu,
  effSetSampleRate,  // 10
  effSetBlockSize,
  effMainsChanged,
  effEditGetRect,
  effEditOpen,
  effEditClose,
  effEditDraw,
  effEditMouse,
  effEditKey,
  effEditIdle,
  effEditTop,  // 20
  effEditSleep,
  effIdentify,
  effGetChunk,
  effSetChunk,
  effProcessEvents,
  effCanBeAutomated,
  effString2Parameter,
  effGetNumProgramCategories,
  effGetProgramNameIndexed,
  effCopyProgram,  // 30
  effConnectInput,
  effConnectOutput,
  effGetInputProperties,
  effGetOutputProperties,
  effGetPlugCategory,
  effGetCurrentPosition,
  effGetDestinationBuffer,
  effOfflineNotify,
  effOfflinePrepare,
  effOfflineRun,  // 40
  effProcessVarIo,
  effSetSpeakerArrangement,
  effSetBlockSizeAndSampleRate,
  effSetBypass,
  effGetEffectName,
  effGetErrorText,
  effGetVendorString,
  effGetProductString,
  effGetVendorVersion,
  effVendorSpecific,  // 50
  effCanDo,
  effGetTailSize,
  effIdle,
  effGetIcon,
  effSetViewPosition,
  effGetParameterProperties,
  effKeysRequired,
  effGetVstVersion,
  effEditKeyDown,
  effEditKeyUp,  // 60
  effSetEditKnobMode,
  effGetMidiProgramName,
  effGetCurrentMidiProgram,
  effGetMidiProgramCategory,
  effHasMidiProgramsChanged,
  effGetMidiKeyName,
  effBeginSetProgram,
  effEndSetProgram,
  effGetSpeakerArrangement,
  effShellGetNextPlugin,  // 70
  effStartProcess,
  effStopProcess,
  effSetTotalSampleToProcess,
  effSetPanLaw,
  effBeginLoadBank,
  effBeginLoadProgram,  // 76
};
// One more than the last opcode, 76. It also fixes the length of the name table for
// TDispatcherOpcode, so a new opcode at the end needs this count and the table changed together.
inline constexpr std::int32_t kDispatcherOpcodeCount = 77;

// Opcode 5 has no name in the standard.
enum TAudioMasterOpcode : std::int32_t {
  // These numbers travel from the plug-in to the host through THostCallback. They are a separate
  // numbering from TDispatcherOpcode: 1 is audioMasterVersion here and effClose there.
  audioMasterAutomate = 0,
  audioMasterVersion,
  audioMasterCurrentId,
  audioMasterIdle,
  audioMasterPinConnected,
  // The explicit 6 leaves out the unnamed opcode 5 and sets the base for every member after it.
  // Without it audioMasterWantMidi would become 5 and all later opcodes would be one too low.
  audioMasterWantMidi = 6,
  audioMasterGetTime,
  audioMasterProcessEvents,
  audioMasterSetTime,
  audioMasterTempoAt,  // 10
  audioMasterGetNumAutomatableParameters,
  audioMasterGetParameterQuantization,
  audioMasterIOChanged,
  audioMasterNeedIdle,
  audioMasterSizeWindow,
  audioMasterGetSampleRate,
  audioMasterGetBlockSize,
  audioMasterGetInputLatency,
  audioMasterGetOutputLatency,
  audioMasterGetPreviousPlug,  // 20
  audioMasterGetNextPlug,
  audioMasterWillReplaceOrAccumulate,
  audioMasterGetCurrentProcessLevel,
  audioMasterGetAutomationState,
  audioMasterOfflineStart,
  audioMasterOfflineRead,
  audioMasterOfflineWrite,
  audioMasterOfflineGetCurrentPass,
  audioMasterOfflineGetCurrentMetaPass,
  audioMasterSetOutputSampleRate,  // 30
  audioMasterGetOutputSpeakerArrangement,
  audioMasterGetVendorString,
  audioMasterGetProductString,
  audioMasterGetVendorVersion,
  audioMasterVendorSpecific,
  audioMasterSetIcon,
  audioMasterCanDo,
  audioMasterGetLanguage,
  audioMasterOpenWindow,
  audioMasterCloseWindow,  // 40
  audioMasterGetDirectory,
  audioMasterUpdateDisplay,
  audioMasterBeginEdit,
  audioMasterEndEdit,
  audioMasterOpenFileSelector,
  audioMasterCloseFileSelector,
  audioMasterEditFile,
  audioMasterGetChunkFile,
  audioMasterGetInputSpeakerArrangement,  // 49
};
// Counts the opcode values 0 to 49, including the unnamed 5, so it is one more than the number of
// members. It suits a range check on an opcode, while the name table takes one entry less.
inline constexpr std::int32_t kAudioMasterOpcodeCount = 50;

// ---------------------------------------------------------------------------
// Enumerations of the interface (ordinal = position)

enum TVstHostLanguage : std::uint8_t {
  // The position is the number a host answers to audioMasterGetLanguage, so the order is fixed by
  // the interface. A host's answer may lie outside the list and needs a range check before it is
  // cast to this type.
  kVstLangUnknown,
  kVstLangEnglish,
  kVstLangGerman,
  kVstLangFrench,
  kVstLangItalian,
  kVstLangSpanish,
  kVstLangJapanese,
};

// The ordinal is the VST 2 category number answered by effGetPlugCategory.
enum TVstPluginCategory : std::uint8_t {
  cgUnknown,
  cgEffect,
  cgSynth,
  cgAnalysis,
  cgMastering,
  cgSpacializer,
  cgRoomFx,
  cgSurroundFx,
  cgRestoration,
  cgOfflineProcess,
  cgShell,
  cgGenerator,
};

// The capabilities a module declares. Scoped: the members are the bare can-do
// words ("bypass", "offline"), which must not leak into the namespace.
enum class TVstCanDo : std::uint8_t {
  // The position serves as the bit in TVstCanDos only and is never the form the host sees, because
  // effCanDo works with the word. A new member needs the set's count of 27, the name table and the
  // word lookup extended with it.
  sendVstEvents,
  sendVstMidiEvent,
  sendVstTimeInfo,
  receiveVstEvents,
  receiveVstMidiEvent,
  receiveVstTimeInfo,
  offline,
  plugAsChannelInsert,
  plugAsSend,
  mixDryWet,
  noRealTime,
  multipass,
  metapass,
  // An identifier cannot start with a digit, hence the underscore here and on the other
  // channel-count members. The word exchanged with the host is "1in1out".
  _1in1out,
  _1in2out,
  _2in1out,
  _2in2out,
  _2in4out,
  _4in2out,
  _4in4out,
  _4in8out,
  _8in4out,
  _8in8out,
  midiProgramNames,
  // The capital L is part of the word. CanDoFromText compares case-sensitively, so spelling it
  // like its neighbours would make it a different can-do.
  LiveWithoutToolbar,
  conformsToWindowRules,
  bypass,
};
using TVstCanDos = TSet<TVstCanDo, 27>;

// The word a host asks with effCanDo; the member names drop the leading
// underscore the language forces on the channel-count words.
std::string_view CanDoText(TVstCanDo canDo) noexcept;
// Exact, case-sensitive; false for a text that is no can-do word.
bool CanDoFromText(std::string_view text, TVstCanDo& canDo) noexcept;

// How a pin is described to the host: member n is pin flag 2^n.
enum TChannelPropertyFlag : std::uint8_t { cpfIsActive, cpfIsStereo, cpfUseSpeaker };
using TChannelPropertyFlags = TSet<TChannelPropertyFlag, 3>;

// Member n is parameter-properties flag 2^n.
enum TParameterPropertiesFlag : std::uint8_t {
  // The set image of these members goes into TVstParameterProperties::flags. ppfUsesIntStep, for
  // example, is member 3 and so has the mask 8.
  ppfIsSwitch,
  ppfUsesIntegerMinMax,
  ppfUsesFloatStep,
  ppfUsesIntStep,
  ppfSupportsDisplayIndex,
  ppfSupportsDisplayCategory,
  ppfCanRamp,
};
using TParameterPropertiesFlags = TSet<TParameterPropertiesFlag, 7>;

// A speaker arrangement kind in the VST 2 numbering (one byte).
enum TVstSpeakerArrangementType : std::uint8_t {
  // The numbering starts at mono = 0 and runs without gaps to 28. The type is one unsigned byte,
  // while TVstSpeakerArrangement::type is a signed 32-bit field, so a negative or larger value
  // received there has no member here and must be checked before a cast.
  kSpeakerArrMono,
  kSpeakerArrStereo,
  kSpeakerArrStereoSurround,
  kSpeakerArrStereoCenter,
  kSpeakerArrStereoSide,
  kSpeakerArrStereoCLfe,
  kSpeakerArr30Cine,
  kSpeakerArr30Music,
  kSpeakerArr31Cine,
  kSpeakerArr31Music,
  kSpeakerArr40Cine,
  kSpeakerArr40Music,
  kSpeakerArr41Cine,
  kSpeakerArr41Music,
  kSpeakerArr50,
  kSpeakerArr51,
  kSpeakerArr60Cine,
  kSpeakerArr60Music,
  kSpeakerArr61Cine,
  kSpeakerArr61Music,
  kSpeakerArr70Cine,
  kSpeakerArr70Music,
  kSpeakerArr71Cine,
  kSpeakerArr71Music,
  kSpeakerArr80Cine,
  kSpeakerArr80Music,
  kSpeakerArr81Cine,
  kSpeakerArr81Music,
  kSpeakerArr102,
};

// ---------------------------------------------------------------------------
// Records passed by pointer

struct TVstTimeInfo {
  // Eight doubles followed by six 32-bit integers: 64 + 24 = 88 bytes without padding, which is
  // why one set of offsets holds for both targets. The validity bits in flags decide which of
  // these fields may be used.
  double samplePos = 0;
  double sampleRate = 0;
  double nanoSeconds = 0;
  double ppqPos = 0;
  double tempo = 0;
  double barStartPos = 0;
  double cycleStartPos = 0;
  double cycleEndPos = 0;
  std::int32_t timeSigNumerator = 0;
  std::int32_t timeSigDenominator = 0;
  std::int32_t smpteOffset = 0;
  std::int32_t smpteFrameRate = 0;
  std::int32_t samplesToNextClock = 0;
  std::int32_t flags = 0;  // kVst... time info bits
};
using PVstTimeInfo = TVstTimeInfo*;

// Common head of every event; byteSize counts the bytes after type and byteSize.
struct TVstEvent {
  // type tells which record the pointer really refers to; the generic form only offers the 16 data
  // bytes that follow the four common fields. For a record of 32 bytes byteSize is 32 - 8 = 24.
  std::int32_t type = 0;
  std::int32_t byteSize = 0;
  std::int32_t deltaFrames = 0;
  std::int32_t flags = 0;
  char data[16] = {};
};
using PVstEvent = TVstEvent*;

// Starts with the same four fields as TVstEvent and has the same size, so a pointer to it can
// stand in a TVstEvents list as a PVstEvent. Any change to the head must be made in both records.
struct TVstMidiEvent {
  std::int32_t type = kVstMidiType;
  // The 32 bytes of the record less the 8 taken by type and byteSize, not the length of the MIDI
  // message.
  std::int32_t byteSize = 24;
  std::int32_t deltaFrames = 0;
  std::int32_t flags = 0;
  std::int32_t noteLength = 0;
  std::int32_t noteOffset = 0;
  // Plain char is signed on the usual compilers for these targets, so a status byte such as 0x90
  // reads as -112. Convert to unsigned char before comparing or masking.
  char midiData[4] = {};
  char detune = 0;
  char noteOffVelocity = 0;
  char reserved1 = 0;
  char reserved2 = 0;
};
using PVstMidiEvent = TVstMidiEvent*;

// An event list as the interface passes it: numEvents pointers from `events`
// on. The declared two slots are the standard's; real lists are longer (see
// TVstEventList).
struct TVstEvents {
  // The number of valid pointers, which may exceed the two declared slots. On x86_64 four padding
  // bytes follow, because reserved is pointer-sized; events therefore starts at 16 there and at 8
  // on i686.
  std::int32_t numEvents = 0;
  TVstIntPtr reserved = 0;
  PVstEvent events[2] = {};
};
using PVstEvents = TVstEvents*;

// An event list with room for N event pointers, laid out as TVstEvents so its
// address can be handed out as a PVstEvents.
template <std::size_t N>
struct TVstEventList {
  // Starts at zero and is not tied to N: whoever fills the list sets it, and it must not exceed N.
  // The list holds pointers, so the event records themselves have to be stored elsewhere and stay
  // alive while the list is in use.
  std::int32_t numEvents = 0;
  TVstIntPtr reserved = 0;
  PVstEvent events[N] = {};

  // Returns a view of this same object, not a copy, so the pointer is good only as long as the
  // list lives and stays where it is. The cast relies on numEvents, reserved and events lying at
  // the same offsets in both templates and TVstEvents, which a check below confirms for N = 2048.
  PVstEvents AsEvents() noexcept { return reinterpret_cast<PVstEvents>(this); }
};

// Four 16-bit edges in the order top, left, bottom, right, so positional initialization must not
// start with left. Width is right - left and height is bottom - top: {0, 0, 300, 400} is 400 wide
// and 300 high.
struct TERect {
  std::int16_t top = 0;
  std::int16_t left = 0;
  std::int16_t bottom = 0;
  std::int16_t right = 0;
};
using PERect = TERect*;

// A caller-supplied record of 128 bytes: 64 + 4 + 4 + 8 + 48. It has no pointers, so its layout is
// the same on both targets.
struct TVstPinProperties {
  char label[kVstMaxLabelLen] = {};
  std::int32_t flags = 0;  // kVstPin... bits
  std::int32_t arrangementType = 0;
  char shortLabel[kVstMaxShortLabelLen] = {};
  char future[48] = {};
};
using PVstPinProperties = TVstPinProperties*;

// Carries float steps and integer ranges side by side; the flags tell which of them apply. A
// record without the matching flag leaves its zeros without meaning, so minInteger and maxInteger
// both being 0 does not state an empty range by itself.
struct TVstParameterProperties {
  float stepFloat = 0;
  float smallStepFloat = 0;
  float largeStepFloat = 0;
  char label[kVstMaxLabelLen] = {};
  std::int32_t flags = 0;  // TParameterPropertiesFlags image
  std::int32_t minInteger = 0;
  std::int32_t maxInteger = 0;
  std::int32_t stepInteger = 0;
  std::int32_t largeStepInteger = 0;
  char shortLabel[kVstMaxShortLabelLen] = {};
  std::int16_t displayIndex = 0;
  std::int16_t category = 0;
  std::int16_t numParametersInCategory = 0;
  std::int16_t reserved = 0;
  char categoryLabel[kVstMaxCategLabelLen] = {};
  char future[16] = {};
};
using PVstParameterProperties = TVstParameterProperties*;

// Identifies a bank or program before its chunk is loaded, for effBeginLoadBank and
// effBeginLoadProgram. pluginUniqueID is meant to be compared with TVstEffect::uniqueID.
struct TVstPatchChunkInfo {
  std::int32_t version = 0;
  std::int32_t pluginUniqueID = 0;
  std::int32_t pluginVersion = 0;
  std::int32_t numElements = 0;
  char future[48] = {};
};
using PVstPatchChunkInfo = TVstPatchChunkInfo*;

// Built by the module from a key request; never crosses to the host.
#pragma pack(push, 1)
struct TVstKeyCode {
  // With packing of 1 the record takes 4 + 1 + 1 = 6 bytes; by default the compiler would pad it
  // to 8 to keep this integer aligned in arrays. The push and pop keep the packing from reaching
  // the host records that follow.
  std::int32_t character = 0;
  std::uint8_t virt = 0;
  std::uint8_t modifier = 0;  // 1 Shift, 2 Alt, 4 Command, 8 Control
};
#pragma pack(pop)
using PVstKeyCode = TVstKeyCode*;

// Four floats, the name, the type and the spare bytes: 16 + 64 + 4 + 28 = 112 bytes. This size is
// the stride of the speaker array in TVstSpeakerArrangement.
struct TVstSpeakerProperties {
  float azimuth = 0;
  float elevation = 0;
  float radius = 0;
  float reserved = 0;
  char name[kVstMaxNameLen] = {};
  std::int32_t type = 0;
  char future[28] = {};
};
using PVstSpeakerProperties = TVstSpeakerProperties*;

// numChannels speaker records follow the header; the declared eight are the
// standard's, an arrangement for n channels takes SpeakerArrangementSize(n).
struct TVstSpeakerArrangement {
  // A kind in the numbering of TVstSpeakerArrangementType, held as a full signed 32-bit integer.
  std::int32_t type = 0;
  std::int32_t numChannels = 0;
  TVstSpeakerProperties speakers[8] = {};
};
using PVstSpeakerArrangement = TVstSpeakerArrangement*;

// The byte count for an arrangement of n channels, to be used for allocating or copying instead of
// sizeof, which covers exactly eight speakers. Two channels take 8 + 2 * 112 = 232 bytes; there is
// no upper limit on the count.
constexpr std::size_t SpeakerArrangementSize(std::int32_t numChannels) noexcept {
  // The negative case is caught before the cast to size_t, where -1 would turn into a huge number.
  // Zero and negative counts both give the bare header of 8 bytes.
  return offsetof(TVstSpeakerArrangement, speakers) +
         sizeof(TVstSpeakerProperties) * static_cast<std::size_t>(numChannels < 0 ? 0 : numChannels);
}

// Everything up to style has the same offsets on both targets. The three pointers come after it:
// style ends at 140, so on x86_64 four padding bytes place parent at 144.
struct TVstWindow {
  char title[128] = {};
  std::int16_t xPos = 0;
  std::int16_t yPos = 0;
  std::int16_t width = 0;
  std::int16_t height = 0;
  std::int32_t style = 0;
  void* parent = nullptr;
  void* userHandle = nullptr;
  void* winHandle = nullptr;
  char future[104] = {};
};
using PVstWindow = TVstWindow*;

// A fixed 408-byte record: 128 for the name, three times 8 for the short types and twice 128 for
// the MIME types. TVstFileSelect::fileTypes points to nbFileTypes of these in a row, so the size
// is also the array stride.
struct TVstFileType {
  char name[128] = {};
  char macType[8] = {};
  char dosType[8] = {};
  char unixType[8] = {};
  char mimeType1[128] = {};
  char mimeType2[128] = {};
};
using PVstFileType = TVstFileType*;

// Carries both the request and its answer. command, fileTypes, title and initialPath describe the
// dialog, and the return fields receive the chosen paths: returnPath for a single one,
// returnMultiplePaths with nbReturnPath for several. It must stay alive until
// audioMasterCloseFileSelector, which gets the same record.
struct TVstFileSelect {
  std::int32_t command = 0;  // 0 load, 1 save, 2 load several, 3 directory
  std::int32_t type = 0;
  std::int32_t macCreator = 0;
  std::int32_t nbFileTypes = 0;
  TVstFileType* fileTypes = nullptr;
  char title[1024] = {};
  char* initialPath = nullptr;
  char* returnPath = nullptr;
  // The capacity of the returnPath buffer in bytes, not the length of the path in it.
  std::int32_t sizeReturnPath = 0;
  char** returnMultiplePaths = nullptr;
  std::int32_t nbReturnPath = 0;
  TVstIntPtr reserved = 0;
  char future[116] = {};
};
using PVstFileSelect = TVstFileSelect*;

// Passed through to the offline and variable-I/O events without being read.
struct TVstOfflineTask {
  // A mixture of doubles, pointers and 32-bit integers, so its offsets differ between the two
  // targets. Fields must keep their order and width even though the module only forwards the
  // pointer.
  char processName[96] = {};
  double readPosition = 0;
  double writePosition = 0;
  std::int32_t readCount = 0;
  std::int32_t writeCount = 0;
  std::int32_t sizeInputBuffer = 0;
  std::int32_t sizeOutputBuffer = 0;
  void* inputBuffer = nullptr;
  void* outputBuffer = nullptr;
  double positionToProcessFrom = 0;
  double numFramesToProcess = 0;
  double maxFramesToWrite = 0;
  void* extraBuffer = nullptr;
  std::int32_t value = 0;
  std::int32_t index = 0;
  double numFramesInSourceFile = 0;
  double sourceSampleRate = 0;
  double destinationSampleRate = 0;
  std::int32_t numSourceChannels = 0;
  std::int32_t numDestinationChannels = 0;
  std::int32_t sourceFormat = 0;
  std::int32_t destinationFormat = 0;
  char outputText[512] = {};
  double progress = 0;
  std::int32_t progressMode = 0;
  char progressText[100] = {};
  std::int32_t flags = 0;
  std::int32_t returnValue = 0;
  void* hostOwned = nullptr;
  void* plugOwned = nullptr;
  char future[1024] = {};
};
using PVstOfflineTask = TVstOfflineTask*;

// The interleaved integers and doubles leave alignment gaps, for example after flags on x86_64,
// where hostOwned starts at 8. The order must therefore not be tidied up.
struct TVstAudioFile {
  std::int32_t flags = 0;
  void* hostOwned = nullptr;
  void* plugOwned = nullptr;
  char name[kVstMaxFileNameLen] = {};
  std::int32_t uniqueId = 0;
  double sampleRate = 0;
  std::int32_t numChannels = 0;
  double numFrames = 0;
  std::int32_t format = 0;
  double editCursorPosition = 0;
  double selectionStart = 0;
  double selectionSize = 0;
  std::int32_t selectedChannelsMask = 0;
  std::int32_t numMarkers = 0;
  std::int32_t timeRulerUnit = 0;
  double timeRulerOffset = 0;
  double tempo = 0;
  std::int32_t timeSigNumerator = 0;
  std::int32_t timeSigDenominator = 0;
  std::int32_t ticksPerBlackNote = 0;
  std::int32_t smpteFrameRate = 0;
  char future[64] = {};
};
using PVstAudioFile = TVstAudioFile*;

// Input and output lengths are separate because a variable-I/O call may consume and produce
// different numbers of samples. The two processed counts are pointers, so the called side can
// write back how far it got.
struct TVstVariableIo {
  float** inputs = nullptr;
  float** outputs = nullptr;
  std::int32_t numSamplesInput = 0;
  std::int32_t numSamplesOutput = 0;
  std::int32_t* numSamplesInputProcessed = nullptr;
  std::int32_t* numSamplesOutputProcessed = nullptr;
};
using PVstVariableIo = TVstVariableIo*;

// ---------------------------------------------------------------------------
// Name tables

template <>
struct TEnumNames<TEffFlag> {
  // Gives each flag its name for code that works on TSet and enumerations generically. The entries
  // are written out by hand in declaration order, so a member added to the enumeration has to be
  // added here as well.
  static constexpr TEnumEntry<TEffFlag> Entries[] = {
      VORNEL_ENUM_ENTRY(TEffFlag, effFlagsHasEditor),
      VORNEL_ENUM_ENTRY(TEffFlag, effFlagsHasClip),
      VORNEL_ENUM_ENTRY(TEffFlag, effFlagsHasVu),
      VORNEL_ENUM_ENTRY(TEffFlag, effFlagsCanMono),
      VORNEL_ENUM_ENTRY(TEffFlag, effFlagsCanReplacing),
      VORNEL_ENUM_ENTRY(TEffFlag, effFlagsProgramChunks),
      VORNEL_ENUM_ENTRY(TEffFlag, effFlagsIsSynth),
      VORNEL_ENUM_ENTRY(TEffFlag, effFlagsNoSoundInStop),
      VORNEL_ENUM_ENTRY(TEffFlag, effFlagsExtIsAsync),
      VORNEL_ENUM_ENTRY(TEffFlag, effFlagsExtHasBuffer),
      VORNEL_ENUM_ENTRY(TEffFlag, effFlagsCanDoubleReplacing),
  };
};

// Seven entries, for the values 0 to 6.
template <>
struct TEnumNames<TVstHostLanguage> {
  static constexpr TEnumEntry<TVstHostLanguage> Entries[] = {
      VORNEL_ENUM_ENTRY(TVstHostLanguage, kVstLangUnknown),
      VORNEL_ENUM_ENTRY(TVstHostLanguage, kVstLangEnglish),
      VORNEL_ENUM_ENTRY(TVstHostLanguage, kVstLangGerman),
      VORNEL_ENUM_ENTRY(TVstHostLanguage, kVstLangFrench),
      VORNEL_ENUM_ENTRY(TVstHostLanguage, kVstLangItalian),
      VORNEL_ENUM_ENTRY(TVstHostLanguage, kVstLangSpanish),
      VORNEL_ENUM_ENTRY(TVstHostLanguage, kVstLangJapanese),
  };
};

// Twelve entries, for the category numbers 0 to 11.
template <>
struct TEnumNames<TVstPluginCategory> {
  static constexpr TEnumEntry<TVstPluginCategory> Entries[] = {
      VORNEL_ENUM_ENTRY(TVstPluginCategory, cgUnknown),
      VORNEL_ENUM_ENTRY(TVstPluginCategory, cgEffect),
      VORNEL_ENUM_ENTRY(TVstPluginCategory, cgSynth),
      VORNEL_ENUM_ENTRY(TVstPluginCategory, cgAnalysis),
      VORNEL_ENUM_ENTRY(TVstPluginCategory, cgMastering),
      VORNEL_ENUM_ENTRY(TVstPluginCategory, cgSpacializer),
      VORNEL_ENUM_ENTRY(TVstPluginCategory, cgRoomFx),
      VORNEL_ENUM_ENTRY(TVstPluginCategory, cgSurroundFx),
      VORNEL_ENUM_ENTRY(TVstPluginCategory, cgRestoration),
      VORNEL_ENUM_ENTRY(TVstPluginCategory, cgOfflineProcess),
      VORNEL_ENUM_ENTRY(TVstPluginCategory, cgShell),
      VORNEL_ENUM_ENTRY(TVstPluginCategory, cgGenerator),
  };
};

// These entries are keyed by the C++ members, including the underscore on the channel-count ones.
// For the word exchanged with the host use CanDoText and CanDoFromText.
template <>
struct TEnumNames<TVstCanDo> {
  static constexpr TEnumEntry<TVstCanDo> Entries[] = {
      VORNEL_ENUM_ENTRY(TVstCanDo, sendVstEvents),
      VORNEL_ENUM_ENTRY(TVstCanDo, sendVstMidiEvent),
      VORNEL_ENUM_ENTRY(TVstCanDo, sendVstTimeInfo),
      VORNEL_ENUM_ENTRY(TVstCanDo, receiveVstEvents),
      VORNEL_ENUM_ENTRY(TVstCanDo, receiveVstMidiEvent),
      VORNEL_ENUM_ENTRY(TVstCanDo, receiveVstTimeInfo),
      VORNEL_ENUM_ENTRY(TVstCanDo, offline),
      VORNEL_ENUM_ENTRY(TVstCanDo, plugAsChannelInsert),
      VORNEL_ENUM_ENTRY(TVstCanDo, plugAsSend),
      VORNEL_ENUM_ENTRY(TVstCanDo, mixDryWet),
      VORNEL_ENUM_ENTRY(TVstCanDo, noRealTime),
      VORNEL_ENUM_ENTRY(TVstCanDo, multipass),
      VORNEL_ENUM_ENTRY(TVstCanDo, metapass),
      VORNEL_ENUM_ENTRY(TVstCanDo, _1in1out),
      VORNEL_ENUM_ENTRY(TVstCanDo, _1in2out),
      VORNEL_ENUM_ENTRY(TVstCanDo, _2in1out),
      VORNEL_ENUM_ENTRY(TVstCanDo, _2in2out),
      VORNEL_ENUM_ENTRY(TVstCanDo, _2in4out),
      VORNEL_ENUM_ENTRY(TVstCanDo, _4in2out),
      VORNEL_ENUM_ENTRY(TVstCanDo, _4in4out),
      VORNEL_ENUM_ENTRY(TVstCanDo, _4in8out),
      VORNEL_ENUM_ENTRY(TVstCanDo, _8in4out),
      VORNEL_ENUM_ENTRY(TVstCanDo, _8in8out),
      VORNEL_ENUM_ENTRY(TVstCanDo, midiProgramNames),
      VORNEL_ENUM_ENTRY(TVstCanDo, LiveWithoutToolbar),
      VORNEL_ENUM_ENTRY(TVstCanDo, conformsToWindowRules),
      VORNEL_ENUM_ENTRY(TVstCanDo, bypass),
  };
};

// Names for the set members, not for the kVstPin masks with the same bits.
template <>
struct TEnumNames<TChannelPropertyFlag> {
  static constexpr TEnumEntry<TChannelPropertyFlag> Entries[] = {
      VORNEL_ENUM_ENTRY(TChannelPropertyFlag, cpfIsActive),
      VORNEL_ENUM_ENTRY(TChannelPropertyFlag, cpfIsStereo),
      VORNEL_ENUM_ENTRY(TChannelPropertyFlag, cpfUseSpeaker),
  };
};

// Seven entries, matching the size given to TParameterPropertiesFlags.
template <>
struct TEnumNames<TParameterPropertiesFlag> {
  static constexpr TEnumEntry<TParameterPropertiesFlag> Entries[] = {
      VORNEL_ENUM_ENTRY(TParameterPropertiesFlag, ppfIsSwitch),
      VORNEL_ENUM_ENTRY(TParameterPropertiesFlag, ppfUsesIntegerMinMax),
      VORNEL_ENUM_ENTRY(TParameterPropertiesFlag, ppfUsesFloatStep),
      VORNEL_ENUM_ENTRY(TParameterPropertiesFlag, ppfUsesIntStep),
      VORNEL_ENUM_ENTRY(TParameterPropertiesFlag, ppfSupportsDisplayIndex),
      VORNEL_ENUM_ENTRY(TParameterPropertiesFlag, ppfSupportsDisplayCategory),
      VORNEL_ENUM_ENTRY(TParameterPropertiesFlag, ppfCanRamp),
  };
};

// 29 entries, for the values 0 to 28.
template <>
struct TEnumNames<TVstSpeakerArrangementType> {
  static constexpr TEnumEntry<TVstSpeakerArrangementType> Entries[] = {
      VORNEL_ENUM_ENTRY(TVstSpeakerArrangementType, kSpeakerArrMono),
      VORNEL_ENUM_ENTRY(TVstSpeakerArrangementType, kSpeakerArrStereo),
      VORNEL_ENUM_ENTRY(TVstSpeakerArrangementType, kSpeakerArrStereoSurround),
      VORNEL_ENUM_ENTRY(TVstSpeakerArrangementType, kSpeakerArrStereoCenter),
      VORNEL_ENUM_ENTRY(TVstSpeakerArrangementType, kSpeakerArrStereoSide),
      VORNEL_ENUM_ENTRY(TVstSpeakerArrangementType, kSpeakerArrStereoCLfe),
      VORNEL_ENUM_ENTRY(TVstSpeakerArrangementType, kSpeakerArr30Cine),
      VORNEL_ENUM_ENTRY(TVstSpeakerArrangementType, kSpeakerArr30Music),
      VORNEL_ENUM_ENTRY(TVstSpeakerArrangementType, kSpeakerArr31Cine),
      VORNEL_ENUM_ENTRY(TVstSpeakerArrangementType, kSpeakerArr31Music),
      VORNEL_ENUM_ENTRY(TVstSpeakerArrangementType, kSpeakerArr40Cine),
      VORNEL_ENUM_ENTRY(TVstSpeakerArrangementType, kSpeakerArr40Music),
      VORNEL_ENUM_ENTRY(TVstSpeakerArrangementType, kSpeakerArr41Cine),
      VORNEL_ENUM_ENTRY(TVstSpeakerArrangementType, kSpeakerArr41Music),
      VORNEL_ENUM_ENTRY(TVstSpeakerArrangementType, kSpeakerArr50),
      VORNEL_ENUM_ENTRY(TVstSpeakerArrangementType, kSpeakerArr51),
      VORNEL_ENUM_ENTRY(TVstSpeakerArrangementType, kSpeakerArr60Cine),
      VORNEL_ENUM_ENTRY(TVstSpeakerArrangementType, kSpeakerArr60Music),
      VORNEL_ENUM_ENTRY(TVstSpeakerArrangementType, kSpeakerArr61Cine),
      VORNEL_ENUM_ENTRY(TVstSpeakerArrangementType, kSpeakerArr61Music),
      VORNEL_ENUM_ENTRY(TVstSpeakerArrangementType, kSpeakerArr70Cine),
      VORNEL_ENUM_ENTRY(TVstSpeakerArrangementType, kSpeakerArr70Music),
      VORNEL_ENUM_ENTRY(TVstSpeakerArrangementType, kSpeakerArr71Cine),
      VORNEL_ENUM_ENTRY(TVstSpeakerArrangementType, kSpeakerArr71Music),
      VORNEL_ENUM_ENTRY(TVstSpeakerArrangementType, kSpeakerArr80Cine),
      VORNEL_ENUM_ENTRY(TVstSpeakerArrangementType, kSpeakerArr80Music),
      VORNEL_ENUM_ENTRY(TVstSpeakerArrangementType, kSpeakerArr81Cine),
      VORNEL_ENUM_ENTRY(TVstSpeakerArrangementType, kSpeakerArr81Music),
      VORNEL_ENUM_ENTRY(TVstSpeakerArrangementType, kSpeakerArr102),
  };
};

// Declared with a fixed length but not constexpr, unlike the tables above, so the entries need one
// definition in a source file and cannot be read in constant expressions here. The opcodes 0 to 76
// have no gap, hence one entry for each value.
template <>
struct TEnumNames<TDispatcherOpcode> {
  static const TEnumEntry<TDispatcherOpcode> Entries[kDispatcherOpcodeCount];
};

// 50 values less the unnamed opcode 5 leave 49 entries. The table must not be indexed by opcode:
// audioMasterGetInputSpeakerArrangement is 49, one past the last index, 48. Search it by value
// instead.
template <>
struct TEnumNames<TAudioMasterOpcode> {
  static const TEnumEntry<TAudioMasterOpcode> Entries[kAudioMasterOpcodeCount - 1];
};

// ---------------------------------------------------------------------------
// Layout checks

static_assert(sizeof(TVstTimeInfo) == 88);
// The last of the eight doubles starts at 7 * 8 = 56, so the integers begin at 64; flags, the
// sixth of them, is at 64 + 5 * 4 = 84.
static_assert(offsetof(TVstTimeInfo, cycleEndPos) == 56);
static_assert(offsetof(TVstTimeInfo, timeSigNumerator) == 64);
static_assert(offsetof(TVstTimeInfo, flags) == 84);

// The two sizes must stay equal, since MIDI events are passed through PVstEvent pointers.
static_assert(sizeof(TVstEvent) == 32);
static_assert(sizeof(TVstMidiEvent) == 32);
// TVstEvent::data starts at 16, after four 32-bit fields. Seen through that record, noteLength and
// noteOffset are data[0..7] and the MIDI bytes are data[8..11].
static_assert(offsetof(TVstMidiEvent, midiData) == 24);
static_assert(offsetof(TVstMidiEvent, reserved2) == 31);

static_assert(sizeof(TERect) == 8);
static_assert(offsetof(TERect, left) == 2 && offsetof(TERect, bottom) == 4 &&
              offsetof(TERect, right) == 6);

// Text of 64 bytes, then two 32-bit fields, then the short label; any change to the label
// constants shows up here first.
static_assert(offsetof(TVstPinProperties, flags) == 64);
static_assert(offsetof(TVstPinProperties, arrangementType) == 68);
static_assert(offsetof(TVstPinProperties, shortLabel) == 72);
static_assert(sizeof(TVstPinProperties) == 128);

static_assert(offsetof(TVstParameterProperties, smallStepFloat) == 4);
static_assert(offsetof(TVstParameterProperties, largeStepFloat) == 8);
// Three 4-byte floats precede the label, and 12 + 64 = 76 is where flags follows.
static_assert(offsetof(TVstParameterProperties, label) == 12);
static_assert(offsetof(TVstParameterProperties, flags) == 76);
static_assert(offsetof(TVstParameterProperties, minInteger) == 80);
static_assert(offsetof(TVstParameterProperties, maxInteger) == 84);
static_assert(offsetof(TVstParameterProperties, stepInteger) == 88);
static_assert(offsetof(TVstParameterProperties, largeStepInteger) == 92);
static_assert(offsetof(TVstParameterProperties, shortLabel) == 96);
// The four 16-bit fields occupy 104 to 111, so categoryLabel starts at 112 with no padding.
static_assert(offsetof(TVstParameterProperties, displayIndex) == 104);
static_assert(offsetof(TVstParameterProperties, categoryLabel) == 112);
static_assert(sizeof(TVstParameterProperties) == 152);

static_assert(offsetof(TVstPatchChunkInfo, pluginUniqueID) == 4);
// Four 32-bit fields make a 16-byte head, and 48 spare bytes bring the record to 64.
static_assert(offsetof(TVstPatchChunkInfo, numElements) == 12);
static_assert(sizeof(TVstPatchChunkInfo) == 64);

// Fails if the pack directives around the record are lost, as the size would then be 8.
static_assert(sizeof(TVstKeyCode) == 6);
static_assert(offsetof(TVstKeyCode, virt) == 4 && offsetof(TVstKeyCode, modifier) == 5);

static_assert(sizeof(TVstSpeakerProperties) == 112);
static_assert(offsetof(TVstSpeakerProperties, name) == 16);
static_assert(offsetof(TVstSpeakerProperties, type) == 80);
static_assert(offsetof(TVstSpeakerProperties, future) == 84);
static_assert(offsetof(TVstSpeakerArrangement, speakers) == 8);
// Compares the size function with a worked value, 8 + 2 * 112. The next line ties it to the
// compiler's own size for eight speakers, 8 + 8 * 112 = 904.
static_assert(SpeakerArrangementSize(2) == 232);
static_assert(sizeof(TVstSpeakerArrangement) == SpeakerArrangementSize(8));

static_assert(sizeof(TVstFileType) == 408);
static_assert(offsetof(TVstFileType, macType) == 128 && offsetof(TVstFileType, dosType) == 136 &&
              offsetof(TVstFileType, unixType) == 144 && offsetof(TVstFileType, mimeType1) == 152 &&
              offsetof(TVstFileType, mimeType2) == 280);

static_assert(offsetof(TVstWindow, xPos) == 128 && offsetof(TVstWindow, yPos) == 130 &&
              offsetof(TVstWindow, width) == 132 && offsetof(TVstWindow, height) == 134 &&
              offsetof(TVstWindow, style) == 136);

// Four 32-bit integers come first, so the first pointer is naturally aligned at 16 on both
// targets; offsets differ only behind it.
static_assert(offsetof(TVstFileSelect, fileTypes) == 16);

// Confirms that the list is the head plus N pointers with nothing after them: 8 + 2048 * 4 = 8200
// bytes on i686 and 16 + 2048 * 8 = 16400 on x86_64. With the next line this backs the cast in
// AsEvents.
static_assert(sizeof(TVstEventList<2048>) ==
              offsetof(TVstEvents, events) + 2048 * sizeof(PVstEvent));
static_assert(offsetof(TVstEventList<2048>, events) == offsetof(TVstEvents, events));

#if defined(__i386__) || defined(_M_IX86)
// The classic 32-bit layout.
static_assert(sizeof(TVstEffect) == 144);
// On i686 every field before future is 4 bytes wide, so the offsets simply rise by four: 22 fields
// end at 88.
static_assert(offsetof(TVstEffect, dispatcher) == 4);
static_assert(offsetof(TVstEffect, process) == 8);
static_assert(offsetof(TVstEffect, setParameter) == 12);
static_assert(offsetof(TVstEffect, getParameter) == 16);
static_assert(offsetof(TVstEffect, numPrograms) == 20);
static_assert(offsetof(TVstEffect, numParams) == 24);
static_assert(offsetof(TVstEffect, numInputs) == 28);
static_assert(offsetof(TVstEffect, numOutputs) == 32);
static_assert(offsetof(TVstEffect, flags) == 36);
static_assert(offsetof(TVstEffect, resvd1) == 40);
static_assert(offsetof(TVstEffect, resvd2) == 44);
static_assert(offsetof(TVstEffect, initialDelay) == 48);
static_assert(offsetof(TVstEffect, realQualities) == 52);
static_assert(offsetof(TVstEffect, offQualities) == 56);
static_assert(offsetof(TVstEffect, ioRatio) == 60);
static_assert(offsetof(TVstEffect, object) == 64);
static_assert(offsetof(TVstEffect, user) == 68);
static_assert(offsetof(TVstEffect, uniqueID) == 72);
static_assert(offsetof(TVstEffect, version) == 76);
static_assert(offsetof(TVstEffect, processReplacing) == 80);
static_assert(offsetof(TVstEffect, processDoubleReplacing) == 84);
static_assert(offsetof(TVstEffect, future) == 88);

// Two 4-byte fields, then the two declared pointers: 8 + 2 * 4 = 16.
static_assert(offsetof(TVstEvents, reserved) == 4 && offsetof(TVstEvents, events) == 8);
static_assert(sizeof(TVstEvents) == 16);
static_assert(offsetof(TVstWindow, parent) == 140 && sizeof(TVstWindow) == 256);
static_assert(offsetof(TVstFileSelect, title) == 20);
// title starts at 20 and takes 1024 bytes, which gives 1044. The remaining fields are 4 bytes each
// up to future at 1068, and 1068 + 116 = 1184.
static_assert(offsetof(TVstFileSelect, initialPath) == 1044);
static_assert(offsetof(TVstFileSelect, returnPath) == 1048);
static_assert(offsetof(TVstFileSelect, sizeReturnPath) == 1052);
static_assert(sizeof(TVstFileSelect) == 1184);
#elif defined(__x86_64__) || defined(_M_X64)
// The layout of 64-bit VST 2 hosts: pointer-sized pointers and reserved words.
static_assert(sizeof(TVstEffect) == 192);
// The magic and the four entry points take five 8-byte slots, the first one half padding, so the
// 32-bit counts start at 40.
static_assert(offsetof(TVstEffect, dispatcher) == 8);
static_assert(offsetof(TVstEffect, process) == 16);
static_assert(offsetof(TVstEffect, setParameter) == 24);
static_assert(offsetof(TVstEffect, getParameter) == 32);
static_assert(offsetof(TVstEffect, numPrograms) == 40);
static_assert(offsetof(TVstEffect, numParams) == 44);
static_assert(offsetof(TVstEffect, numInputs) == 48);
static_assert(offsetof(TVstEffect, numOutputs) == 52);
static_assert(offsetof(TVstEffect, flags) == 56);
// The five 32-bit fields from 40 on end at 60, and the gap up to 64 is alignment padding.
static_assert(offsetof(TVstEffect, resvd1) == 64);
static_assert(offsetof(TVstEffect, resvd2) == 72);
static_assert(offsetof(TVstEffect, initialDelay) == 80);
static_assert(offsetof(TVstEffect, realQualities) == 84);
static_assert(offsetof(TVstEffect, offQualities) == 88);
static_assert(offsetof(TVstEffect, ioRatio) == 92);
static_assert(offsetof(TVstEffect, object) == 96);
static_assert(offsetof(TVstEffect, user) == 104);
static_assert(offsetof(TVstEffect, uniqueID) == 112);
static_assert(offsetof(TVstEffect, version) == 116);
// uniqueID and version share the 8 bytes at 112, so this pointer follows at 120 without a gap.
static_assert(offsetof(TVstEffect, processReplacing) == 120);
static_assert(offsetof(TVstEffect, processDoubleReplacing) == 128);
static_assert(offsetof(TVstEffect, future) == 136);

// Shows the padding behind numEvents: reserved is at 8, the pointers start at 16, and two of them
// give 32.
static_assert(offsetof(TVstEvents, reserved) == 8 && offsetof(TVstEvents, events) == 16);
static_assert(sizeof(TVstEvents) == 32);
// The pointers at 144, 152 and 160 end at 168, and 168 + 104 spare bytes give 272.
static_assert(offsetof(TVstWindow, parent) == 144 && sizeof(TVstWindow) == 272);
static_assert(offsetof(TVstFileSelect, title) == 24);
static_assert(offsetof(TVstFileSelect, initialPath) == 1048);
static_assert(offsetof(TVstFileSelect, returnPath) == 1056);
// This 32-bit field is followed by padding, as is nbReturnPath, because a pointer-sized field
// comes next each time. future then runs from 1096 to 1212, and the record is rounded up to 1216,
// a multiple of 8.
static_assert(offsetof(TVstFileSelect, sizeReturnPath) == 1064);
static_assert(sizeof(TVstFileSelect) == 1216);
#else
#error "VST 2 layouts are defined for i686 and x86_64 only"
#endif
// Holds on both targets: the host can check the magic through the record's address before it
// relies on any other field.
static_assert(offsetof(TVstEffect, magic) == 0);
// The spare bytes reach exactly to the end, so there is no hidden tail padding and a field added
// behind future would be noticed.
static_assert(sizeof(TVstEffect) - offsetof(TVstEffect, future) == 56);

}  // namespace vornel
