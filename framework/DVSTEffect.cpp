// Name tables of the opcodes and the can-do words.
#include "framework/DVSTEffect.h"

namespace vornel {

// The bound is written out, so this table and kDispatcherOpcodeCount have to change together. A
// row too many does not compile, but a row too few can pass unnoticed, because the language fills
// the missing elements at the end from empty braces. After adding an opcode, check that the last
// row is still a real one. This is the array's one definition; other code reaches it through the
// TEnumNames specialisation, whose declaration has to agree with the element type and bound given
// here.
const TEnumEntry<TDispatcherOpcode> TEnumNames<TDispatcherOpcode>::Entries[kDispatcherOpcodeCount] = {
    VORNEL_ENUM_ENTRY(TDispatcherOpcode, effOpen),
    VORNEL_ENUM_ENTRY(TDispatcherOpcode, effClose),
    VORNEL_ENUM_ENTRY(TDispatcherOpcode, effSetProgram),
    VORNEL_ENUM_ENTRY(TDispatcherOpcode, effGetProgram),
    VORNEL_ENUM_ENTRY(TDispatcherOpcode, effSetProgramName),
    VORNEL_ENUM_ENTRY(TDispatcherOpcode, effGetProgramName),
    VORNEL_ENUM_ENTRY(TDispatcherOpcode, effGetParamLabel),
    VORNEL_ENUM_ENTRY(TDispatcherOpcode, effGetParamDisplay),
    VORNEL_ENUM_ENTRY(TDispatcherOpcode, effGetParamName),
    VORNEL_ENUM_ENTRY(TDispatcherOpcode, effGetVu),
    VORNEL_ENUM_ENTRY(TDispatcherOpcode, effSetSampleRate),
    VORNEL_ENUM_ENTRY(TDispatcherOpcode, effSetBlockSize),
    VORNEL_ENUM_ENTRY(TDispatcherOpcode, effMainsChanged),
    VORNEL_ENUM_ENTRY(TDispatcherOpcode, effEditGetRect),
    VORNEL_ENUM_ENTRY(TDispatcherOpcode, effEditOpen),
    VORNEL_ENUM_ENTRY(TDispatcherOpcode, effEditClose),
    VORNEL_ENUM_ENTRY(TDispatcherOpcode, effEditDraw),
    VORNEL_ENUM_ENTRY(TDispatcherOpcode, effEditMouse),
    VORNEL_ENUM_ENTRY(TDispatcherOpcode, effEditKey),
    VORNEL_ENUM_ENTRY(TDispatcherOpcode, effEditIdle),
    VORNEL_ENUM_ENTRY(TDispatcherOpcode, effEditTop),
    VORNEL_ENUM_ENTRY(TDispatcherOpcode, effEditSleep),
    VORNEL_ENUM_ENTRY(TDispatcherOpcode, effIdentify),
    VORNEL_ENUM_ENTRY(TDispatcherOpcode, effGetChunk),
    VORNEL_ENUM_ENTRY(TDispatcherOpcode, effSetChunk),
    VORNEL_ENUM_ENTRY(TDispatcherOpcode, effProcessEvents),
    VORNEL_ENUM_ENTRY(TDispatcherOpcode, effCanBeAutomated),
    VORNEL_ENUM_ENTRY(TDispatcherOpcode, effString2Parameter),
    VORNEL_ENUM_ENTRY(TDispatcherOpcode, effGetNumProgramCategories),
    VORNEL_ENUM_ENTRY(TDispatcherOpcode, effGetProgramNameIndexed),
    VORNEL_ENUM_ENTRY(TDispatcherOpcode, effCopyProgram),
    VORNEL_ENUM_ENTRY(TDispatcherOpcode, effConnectInput),
    VORNEL_ENUM_ENTRY(TDispatcherOpcode, effConnectOutput),
    VORNEL_ENUM_ENTRY(TDispatcherOpcode, effGetInputProperties),
    VORNEL_ENUM_ENTRY(TDispatcherOpcode, effGetOutputProperties),
    VORNEL_ENUM_ENTRY(TDispatcherOpcode, effGetPlugCategory),
    VORNEL_ENUM_ENTRY(TDispatcherOpcode, effGetCurrentPosition),
    VORNEL_ENUM_ENTRY(TDispatcherOpcode, effGetDestinationBuffer),
    VORNEL_ENUM_ENTRY(TDispatcherOpcode, effOfflineNotify),
    VORNEL_ENUM_ENTRY(TDispatcherOpcode, effOfflinePrepare),
    VORNEL_ENUM_ENTRY(TDispatcherOpcode, effOfflineRun),
    VORNEL_ENUM_ENTRY(TDispatcherOpcode, effProcessVarIo),
    VORNEL_ENUM_ENTRY(TDispatcherOpcode, effSetSpeakerArrangement),
    VORNEL_ENUM_ENTRY(TDispatcherOpcode, effSetBlockSizeAndSampleRate),
    VORNEL_ENUM_ENTRY(TDispatcherOpcode, effSetBypass),
    VORNEL_ENUM_ENTRY(TDispatcherOpcode, effGetEffectName),
    VORNEL_ENUM_ENTRY(TDispatcherOpcode, effGetErrorText),
    VORNEL_ENUM_ENTRY(TDispatcherOpcode, effGetVendorString),
    VORNEL_ENUM_ENTRY(TDispatcherOpcode, effGetProductString),
    VORNEL_ENUM_ENTRY(TDispatcherOpcode, effGetVendorVersion),
    VORNEL_ENUM_ENTRY(TDispatcherOpcode, effVendorSpecific),
    VORNEL_ENUM_ENTRY(TDispatcherOpcode, effCanDo),
    VORNEL_ENUM_ENTRY(TDispatcherOpcode, effGetTailSize),
    VORNEL_ENUM_ENTRY(TDispatcherOpcode, effIdle),
    VORNEL_ENUM_ENTRY(TDispatcherOpcode, effGetIcon),
    VORNEL_ENUM_ENTRY(TDispatcherOpcode, effSetViewPosition),
    VORNEL_ENUM_ENTRY(TDispatcherOpcode, effGetParameterProperties),
    VORNEL_ENUM_ENTRY(TDispatcherOpcode, effKeysRequired),
    VORNEL_ENUM_ENTRY(TDispatcherOpcode, effGetVstVersion),
    VORNEL_ENUM_ENTRY(TDispatcherOpcode, effEditKeyDown),
    VORNEL_ENUM_ENTRY(TDispatcherOpcode, effEditKeyUp),
    VORNEL_ENUM_ENTRY(TDispatcherOpcode, effSetEditKnobMode),
    VORNEL_ENUM_ENTRY(TDispatcherOpcode, effGetMidiProgramName),
    VORNEL_ENUM_ENTRY(TDispatcherOpcode, effGetCurrentMidiProgram),
    VORNEL_ENUM_ENTRY(TDispatcherOpcode, effGetMidiProgramCategory),
    VORNEL_ENUM_ENTRY(TDispatcherOpcode, effHasMidiProgramsChanged),
    VORNEL_ENUM_ENTRY(TDispatcherOpcode, effGetMidiKeyName),
    VORNEL_ENUM_ENTRY(TDispatcherOpcode, effBeginSetProgram),
    VORNEL_ENUM_ENTRY(TDispatcherOpcode, effEndSetProgram),
    VORNEL_ENUM_ENTRY(TDispatcherOpcode, effGetSpeakerArrangement),
    VORNEL_ENUM_ENTRY(TDispatcherOpcode, effShellGetNextPlugin),
    VORNEL_ENUM_ENTRY(TDispatcherOpcode, effStartProcess),
    VORNEL_ENUM_ENTRY(TDispatcherOpcode, effStopProcess),
    VORNEL_ENUM_ENTRY(TDispatcherOpcode, effSetTotalSampleToProcess),
    VORNEL_ENUM_ENTRY(TDispatcherOpcode, effSetPanLaw),
    VORNEL_ENUM_ENTRY(TDispatcherOpcode, effBeginLoadBank),
    VORNEL_ENUM_ENTRY(TDispatcherOpcode, effBeginLoadProgram),
};

// This table is one row shorter than kAudioMasterOpcodeCount, while the dispatcher table has as
// many rows as its constant. Code that walks it must take the length from the array itself: a loop
// up to the constant would read one element past the end. For the same reason, don't take a row's
// position for its opcode's value; go by the value the row was made from. A new opcode needs both
// its row here and a constant raised by one, so that the difference of one remains.
const TEnumEntry<TAudioMasterOpcode> TEnumNames<TAudioMasterOpcode>::Entries[kAudioMasterOpcodeCount - 1] = {
    VORNEL_ENUM_ENTRY(TAudioMasterOpcode, audioMasterAutomate),
    VORNEL_ENUM_ENTRY(TAudioMasterOpcode, audioMasterVersion),
    VORNEL_ENUM_ENTRY(TAudioMasterOpcode, audioMasterCurrentId),
    VORNEL_ENUM_ENTRY(TAudioMasterOpcode, audioMasterIdle),
    VORNEL_ENUM_ENTRY(TAudioMasterOpcode, audioMasterPinConnected),
    VORNEL_ENUM_ENTRY(TAudioMasterOpcode, audioMasterWantMidi),
    VORNEL_ENUM_ENTRY(TAudioMasterOpcode, audioMasterGetTime),
    VORNEL_ENUM_ENTRY(TAudioMasterOpcode, audioMasterProcessEvents),
    VORNEL_ENUM_ENTRY(TAudioMasterOpcode, audioMasterSetTime),
    VORNEL_ENUM_ENTRY(TAudioMasterOpcode, audioMasterTempoAt),
    VORNEL_ENUM_ENTRY(TAudioMasterOpcode, audioMasterGetNumAutomatableParameters),
    VORNEL_ENUM_ENTRY(TAudioMasterOpcode, audioMasterGetParameterQuantization),
    VORNEL_ENUM_ENTRY(TAudioMasterOpcode, audioMasterIOChanged),
    VORNEL_ENUM_ENTRY(TAudioMasterOpcode, audioMasterNeedIdle),
    VORNEL_ENUM_ENTRY(TAudioMasterOpcode, audioMasterSizeWindow),
    VORNEL_ENUM_ENTRY(TAudioMasterOpcode, audioMasterGetSampleRate),
    VORNEL_ENUM_ENTRY(TAudioMasterOpcode, audioMasterGetBlockSize),
    VORNEL_ENUM_ENTRY(TAudioMasterOpcode, audioMasterGetInputLatency),
    VORNEL_ENUM_ENTRY(TAudioMasterOpcode, audioMasterGetOutputLatency),
    VORNEL_ENUM_ENTRY(TAudioMasterOpcode, audioMasterGetPreviousPlug),
    VORNEL_ENUM_ENTRY(TAudioMasterOpcode, audioMasterGetNextPlug),
    VORNEL_ENUM_ENTRY(TAudioMasterOpcode, audioMasterWillReplaceOrAccumulate),
    VORNEL_ENUM_ENTRY(TAudioMasterOpcode, audioMasterGetCurrentProcessLevel),
    VORNEL_ENUM_ENTRY(TAudioMasterOpcode, audioMasterGetAutomationState),
    VORNEL_ENUM_ENTRY(TAudioMasterOpcode, audioMasterOfflineStart),
    VORNEL_ENUM_ENTRY(TAudioMasterOpcode, audioMasterOfflineRead),
    VORNEL_ENUM_ENTRY(TAudioMasterOpcode, audioMasterOfflineWrite),
    VORNEL_ENUM_ENTRY(TAudioMasterOpcode, audioMasterOfflineGetCurrentPass),
    VORNEL_ENUM_ENTRY(TAudioMasterOpcode, audioMasterOfflineGetCurrentMetaPass),
    VORNEL_ENUM_ENTRY(TAudioMasterOpcode, audioMasterSetOutputSampleRate),
    VORNEL_ENUM_ENTRY(TAudioMasterOpcode, audioMasterGetOutputSpeakerArrangement),
    VORNEL_ENUM_ENTRY(TAudioMasterOpcode, audioMasterGetVendorString),
    VORNEL_ENUM_ENTRY(TAudioMasterOpcode, audioMasterGetProductString),
    VORNEL_ENUM_ENTRY(TAudioMasterOpcode, audioMasterGetVendorVersion),
    VORNEL_ENUM_ENTRY(TAudioMasterOpcode, audioMasterVendorSpecific),
    VORNEL_ENUM_ENTRY(TAudioMasterOpcode, audioMasterSetIcon),
    VORNEL_ENUM_ENTRY(TAudioMasterOpcode, audioMasterCanDo),
    VORNEL_ENUM_ENTRY(TAudioMasterOpcode, audioMasterGetLanguage),
    VORNEL_ENUM_ENTRY(TAudioMasterOpcode, audioMasterOpenWindow),
    VORNEL_ENUM_ENTRY(TAudioMasterOpcode, audioMasterCloseWindow),
    VORNEL_ENUM_ENTRY(TAudioMasterOpcode, audioMasterGetDirectory),
    VORNEL_ENUM_ENTRY(TAudioMasterOpcode, audioMasterUpdateDisplay),
    VORNEL_ENUM_ENTRY(TAudioMasterOpcode, audioMasterBeginEdit),
    VORNEL_ENUM_ENTRY(TAudioMasterOpcode, audioMasterEndEdit),
    VORNEL_ENUM_ENTRY(TAudioMasterOpcode, audioMasterOpenFileSelector),
    VORNEL_ENUM_ENTRY(TAudioMasterOpcode, audioMasterCloseFileSelector),
    VORNEL_ENUM_ENTRY(TAudioMasterOpcode, audioMasterEditFile),
    VORNEL_ENUM_ENTRY(TAudioMasterOpcode, audioMasterGetChunkFile),
    VORNEL_ENUM_ENTRY(TAudioMasterOpcode, audioMasterGetInputSpeakerArrangement),
};

namespace {

// In TVstCanDo order.
constexpr std::string_view CanDoTexts[] = {
    "sendVstEvents",      "sendVstMidiEvent",   "sendVstTimeInfo",       "receiveVstEvents",
    "receiveVstMidiEvent", "receiveVstTimeInfo", "offline",               "plugAsChannelInsert",
    "plugAsSend",         "mixDryWet",          "noRealTime",            "multipass",
    "metapass",           "1in1out",            "1in2out",               "2in1out",
    "2in2out",            "2in4out",            "4in2out",               "4in4out",
    "4in8out",            "8in4out",            "8in8out",               "midiProgramNames",
    "LiveWithoutToolbar", "conformsToWindowRules", "bypass",
};
// Compares the counts alone, 27 words against the number of members in the set type. A capability
// added on one side and not on the other stops the build, but two words swapped in the table still
// compile, and both functions below would then translate them wrongly. A new word therefore
// belongs at the position of its enumerator, which need not be the end.
static_assert(std::size(CanDoTexts) == TVstCanDos::Count);

}  // namespace

// Uses the enumerator's number as the index, so the cost is the same for each word. The returned
// view points at a string literal, which lives as long as the program: the caller may keep it and
// has nothing to free.
std::string_view CanDoText(TVstCanDo canDo) noexcept {
  // The conversion to an unsigned type lets one comparison cover both ends, since a negative
  // number would turn into a huge index and fail the check below.
  const auto n = static_cast<std::size_t>(canDo);
  // Valid indices run from 0 for "sendVstEvents" to 26 for "bypass". From 27 on the answer is an
  // empty view whose data() is null, so test for emptiness before handing the pointer to code that
  // expects a C string.
  return n < std::size(CanDoTexts) ? CanDoTexts[n] : std::string_view{};
}

// The inverse of CanDoText: for each word in the table, the number stored here gives the same word
// back. The caller has to look at the result before using canDo, because a word that is not found
// leaves the variable as it was, possibly uninitialised.
bool CanDoFromText(std::string_view text, TVstCanDo& canDo) noexcept {
  // A linear search from the front, so "2in2out" is found at index 16 after 17 comparisons. The
  // match is exact in length and case: "Bypass" or "bypass " finds nothing, and neither does an
  // empty text, as no entry is empty. The view must not include a terminating zero, which would
  // count as one more character.
  for (std::size_t n = 0; n < std::size(CanDoTexts); ++n)
    if (CanDoTexts[n] == text) {
      // The index is the enumerator's number just because the table follows TVstCanDo order. The
      // words differ from one another, so stopping at the first match loses nothing.
      canDo = static_cast<TVstCanDo>(n);
      return true;
    }
  // An unknown word is an ordinary answer and not an error, so nothing is thrown and the caller
  // decides what to do with it.
  return false;
}

}  // namespace vornel
