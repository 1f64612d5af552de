// The VST 2 plug-in host: a host component (TVstHost) owning a collection of
// plug-in objects (TVstPlugIn), each holding one plug-in's effect record, the
// time information handed to plug-ins, and the host-wide values the host
// callback answers from.
//
// The host knows the plug-in only through the VST 2 records of
// framework/DVSTEffect.h, so it hosts any plug-in: one attached in-process
// (an effect record made in the same process) or one loaded from a library
// through its export "main".
//
//   DVSTHost.cpp           host-wide values, time information, the collection, the host
//   DVSTHost_PlugIn.cpp    the plug-in object: open, close, guarded requests, processing, programs
//   DVSTHost_Requests.cpp  the remaining request wrappers, the library loader
//   DVSTHost_Editor.cpp    the editor: the plug-in's own, or one the host builds of standard controls
//   DVSTHost_Preset.cpp    the fxp program file
//   DVSTHost_Callback.cpp  the host callback
//   DVSTHost_Dialogs.cpp   the callback's requests that show or size windows
//
// Threads: [main-thread] is the thread that owns the windows (Winamp's window
// thread in the bridge), [audio-thread] a thread inside a process call,
// [any-thread] either. Unless a declaration says otherwise it is
// [main-thread]. Nothing here takes a lock: the owner keeps processing of a
// plug-in away while it opens, closes or unloads it (the bridge does so with
// its critical section).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/DVSTEffect.h"
#include "platform/Classes.h"
#include "platform/Events.h"
#include "platform/Library.h"
#include "platform/Sets.h"
#include "platform/Settings.h"
#include "platform/SettingsEnums.h"

namespace vornel {

class TWinControl;  // the platform's windowed control: the parent of a host-made editor
class TVstHost;
class TVstPlugIn;
class TVstPlugIns;

// ---------------------------------------------------------------------------
// The host's capabilities: member n is bit n of the set's image.

enum THostCanDo : std::uint8_t {
  hcdSendVstEvents,
  hcdSendVstMidiEvent,
  hcdSendVstTimeInfo,
  hcdReceiveVstEvents,
  hcdReceiveVstMidiEvent,
  hcdReceiveVstTimeInfo,
  hcdReportConnectionChanges,
  hcdAcceptIOChanges,
  hcdSizeWindow,
  hcdAsyncProcessing,
  hcdOffline,
  hcdSupplyIdle,
  hcdSupportShell,
  hcdOpenFileSelector,
  hcdCloseFileSelector,
  hcdEditFile,
  hcdShellCategory,
  hcdStartStopProcess,
};
using THostCanDos = TSet<THostCanDo, 18>;

// What every host stores at construction: hcdSendVstEvents .. hcdSupplyIdle
// and hcdStartStopProcess.
inline constexpr THostCanDos kDefaultHostCanDos = THostCanDos::FromImage(0x20FFF);

// The can-do word a plug-in asks with audioMasterCanDo ("sendVstEvents", ...).
std::string_view HostCanDoText(THostCanDo canDo) noexcept;

template <>
struct TEnumNames<THostCanDo> {
  static constexpr TEnumEntry<THostCanDo> Entries[] = {
      VORNEL_ENUM_ENTRY(THostCanDo, hcdSendVstEvents),
      VORNEL_ENUM_ENTRY(THostCanDo, hcdSendVstMidiEvent),
      VORNEL_ENUM_ENTRY(THostCanDo, hcdSendVstTimeInfo),
      VORNEL_ENUM_ENTRY(THostCanDo, hcdReceiveVstEvents),
      VORNEL_ENUM_ENTRY(THostCanDo, hcdReceiveVstMidiEvent),
      VORNEL_ENUM_ENTRY(THostCanDo, hcdReceiveVstTimeInfo),
      VORNEL_ENUM_ENTRY(THostCanDo, hcdReportConnectionChanges),
      VORNEL_ENUM_ENTRY(THostCanDo, hcdAcceptIOChanges),
      VORNEL_ENUM_ENTRY(THostCanDo, hcdSizeWindow),
      VORNEL_ENUM_ENTRY(THostCanDo, hcdAsyncProcessing),
      VORNEL_ENUM_ENTRY(THostCanDo, hcdOffline),
      VORNEL_ENUM_ENTRY(THostCanDo, hcdSupplyIdle),
      VORNEL_ENUM_ENTRY(THostCanDo, hcdSupportShell),
      VORNEL_ENUM_ENTRY(THostCanDo, hcdOpenFileSelector),
      VORNEL_ENUM_ENTRY(THostCanDo, hcdCloseFileSelector),
      VORNEL_ENUM_ENTRY(THostCanDo, hcdEditFile),
      VORNEL_ENUM_ENTRY(THostCanDo, hcdShellCategory),
      VORNEL_ENUM_ENTRY(THostCanDo, hcdStartStopProcess),
  };
};

// ---------------------------------------------------------------------------
// Time information flags. The set is not the record's flag word: member n
// maps to record bit n for the four transport flags and to bit n + 2 from
// vtiAutomationWriting on (record bits 4, 5 and 16..31 have no member).

enum TVstTimeInfoFlag : std::uint8_t {
  vtiTransportChanged,
  vtiTransportPlaying,
  vtiTransportCycleActive,
  vtiTransportRecording,
  vtiAutomationWriting,
  vtiAutomationReading,
  vtiNanosValid,
  vtiPpqPosValid,
  vtiTempoValid,
  vtiBarsValid,
  vtiCyclePosValid,
  vtiTimeSigValid,
  vtiSmpteValid,
  vtiClockValid,
};
using TVstTimeInfoFlags = TSet<TVstTimeInfoFlag, 14>;

// The record's flag word for a set, and the set a flag word holds.
std::int32_t TimeInfoFlagsToRecord(TVstTimeInfoFlags flags) noexcept;
TVstTimeInfoFlags TimeInfoFlagsFromRecord(std::int32_t flags) noexcept;

template <>
struct TEnumNames<TVstTimeInfoFlag> {
  static constexpr TEnumEntry<TVstTimeInfoFlag> Entries[] = {
      VORNEL_ENUM_ENTRY(TVstTimeInfoFlag, vtiTransportChanged),
      VORNEL_ENUM_ENTRY(TVstTimeInfoFlag, vtiTransportPlaying),
      VORNEL_ENUM_ENTRY(TVstTimeInfoFlag, vtiTransportCycleActive),
      VORNEL_ENUM_ENTRY(TVstTimeInfoFlag, vtiTransportRecording),
      VORNEL_ENUM_ENTRY(TVstTimeInfoFlag, vtiAutomationWriting),
      VORNEL_ENUM_ENTRY(TVstTimeInfoFlag, vtiAutomationReading),
      VORNEL_ENUM_ENTRY(TVstTimeInfoFlag, vtiNanosValid),
      VORNEL_ENUM_ENTRY(TVstTimeInfoFlag, vtiPpqPosValid),
      VORNEL_ENUM_ENTRY(TVstTimeInfoFlag, vtiTempoValid),
      VORNEL_ENUM_ENTRY(TVstTimeInfoFlag, vtiBarsValid),
      VORNEL_ENUM_ENTRY(TVstTimeInfoFlag, vtiCyclePosValid),
      VORNEL_ENUM_ENTRY(TVstTimeInfoFlag, vtiTimeSigValid),
      VORNEL_ENUM_ENTRY(TVstTimeInfoFlag, vtiSmpteValid),
      VORNEL_ENUM_ENTRY(TVstTimeInfoFlag, vtiClockValid),
  };
};

// ---------------------------------------------------------------------------
// Host-wide values, shared by every TVstHost of the process. [any-thread]:
// the host callback reads them, and writes HostSampleRate, on whatever thread
// a plug-in calls it; each is read and written whole. The floating-point
// control word loaded before every request is HostControlWord (platform/FPU.h).

// The most recently constructed host, from which the host callback answers;
// nullptr before the first and after that host was destroyed (a destroyed
// host clears it when it is still the current one).
extern std::atomic<TVstHost*> CurrentVstHost;
// The address of AudioMasterCallback: what the loader hands a library's
// "main" and the Winamp bridge its in-process module.
extern const THostCallback HostCallback;
extern std::atomic<float> HostSampleRate;         // Hz; 44100 at load
extern std::atomic<std::int32_t> HostBlockSize;   // samples; 2048 at load
extern std::atomic<float> HostTempo;              // beats per minute; 120 at load
extern std::atomic<std::int32_t> HostVstVersion;  // 2300 at load
extern std::atomic<THostCanDos> HostCanDos;       // empty at load

// The host callback. [any-thread]: a plug-in calls it from inside its
// requests, its process calls or threads of its own; it catches everything
// and answers 0 on any failure and when there is no current host. The
// requests that show or size a window are [main-thread] (see its definition).
TVstIntPtr VORNEL_CDECL AudioMasterCallback(PVstEffect effect, std::int32_t opcode, std::int32_t index,
                                            TVstIntPtr value, void* ptr, float opt);

// ---------------------------------------------------------------------------
// Time information: the record the host hands plug-ins with audioMasterGetTime.
// Its address stays the same for the object's lifetime. Plug-ins read the
// record on any thread while the owner writes it on the main thread: a
// reader may see a change half made, as with any VST 2 host.

class TVstTimeInformation : public TPersistent {
 public:
  TVstTimeInformation();

  // Indexes 0..7: SamplePos, SampleRate, NanoSeconds, PpqPos, Tempo,
  // BarStartPos, CycleStartPos, CycleEndPos. Setting a new value stores it
  // and notifies; SampleRate also sets HostSampleRate. An equal value, or
  // another index, changes and notifies nothing; another index reads 0.
  double GetDouble(int index) const noexcept;
  void SetDouble(int index, double value);
  // Indexes 0..4: TimeSigNumerator, TimeSigDenominator, SmpteOffset,
  // SmpteFrameRate, SamplesToNextClock; the same rules.
  std::int32_t GetInteger(int index) const noexcept;
  void SetInteger(int index, std::int32_t value);
  // Replaces all 32 bits of the record's flags; never notifies.
  TVstTimeInfoFlags GetFlags() const noexcept;
  void SetFlags(TVstTimeInfoFlags flags) noexcept;

  double SamplePos() const noexcept { return GetDouble(0); }
  double SampleRate() const noexcept { return GetDouble(1); }
  double NanoSeconds() const noexcept { return GetDouble(2); }
  double PpqPos() const noexcept { return GetDouble(3); }
  double Tempo() const noexcept { return GetDouble(4); }
  double BarStartPos() const noexcept { return GetDouble(5); }
  double CycleStartPos() const noexcept { return GetDouble(6); }
  double CycleEndPos() const noexcept { return GetDouble(7); }
  std::int32_t TimeSigNumerator() const noexcept { return GetInteger(0); }
  std::int32_t TimeSigDenominator() const noexcept { return GetInteger(1); }
  std::int32_t SmpteOffset() const noexcept { return GetInteger(2); }
  std::int32_t SmpteFrameRate() const noexcept { return GetInteger(3); }
  std::int32_t SamplesToNextClock() const noexcept { return GetInteger(4); }

  // The record plug-ins receive.
  PVstTimeInfo Record() noexcept { return &FRecord; }
  const TVstTimeInfo& Record() const noexcept { return FRecord; }

  // Fires OnChanged with this object as Sender when it is assigned.
  virtual void Changed();
  TNotifyEvent OnChanged;

  const TClassInfo& ClassInfo() const override;
  static const TClassInfo& StaticClassInfo();

 protected:
  // Into another TVstTimeInformation: the whole record, then Dest's Changed
  // (HostSampleRate untouched). Anything else: EConvertError.
  void AssignTo(TPersistent& dest) const override;

 private:
  TVstTimeInfo FRecord;
};

// ---------------------------------------------------------------------------
// The plug-in object

enum TGUIStyle : std::uint8_t { gsOld, gsList };
// The VST 2 plug-in category numbers 0..11.
enum TPlugCategory : std::uint8_t {
  kpcUnknown,
  kpcEffect,
  kpcSynth,
  kpcAnalysis,
  kpcMastering,
  kpcSpacializer,
  kpcRoomFx,
  kpcSurroundFx,
  kpcRestoration,
  kpcOfflineProcess,
  kpcShell,
  kpcGenerator,
};
enum TReplaceOrAccumulate : std::uint8_t { roa0NotSupported, roa1Replace, roa2Accumulate };
enum TCurrentProcessLevel : std::uint8_t {
  cpl0NotSupported,
  cpl1UserThread,
  cpl2AudioThread,
  cpl3Sequencer,
  cpl4OfflineProcessing,
};
enum TAutomationState : std::uint8_t { as0NotSupported, as1Off, as2Read, as3Write, as4ReadWrite };

template <>
struct TEnumNames<TGUIStyle> {
  static constexpr TEnumEntry<TGUIStyle> Entries[] = {VORNEL_ENUM_ENTRY(TGUIStyle, gsOld),
                                                       VORNEL_ENUM_ENTRY(TGUIStyle, gsList)};
};
template <>
struct TEnumNames<TPlugCategory> {
  static constexpr TEnumEntry<TPlugCategory> Entries[] = {
      VORNEL_ENUM_ENTRY(TPlugCategory, kpcUnknown),        VORNEL_ENUM_ENTRY(TPlugCategory, kpcEffect),
      VORNEL_ENUM_ENTRY(TPlugCategory, kpcSynth),          VORNEL_ENUM_ENTRY(TPlugCategory, kpcAnalysis),
      VORNEL_ENUM_ENTRY(TPlugCategory, kpcMastering),      VORNEL_ENUM_ENTRY(TPlugCategory, kpcSpacializer),
      VORNEL_ENUM_ENTRY(TPlugCategory, kpcRoomFx),         VORNEL_ENUM_ENTRY(TPlugCategory, kpcSurroundFx),
      VORNEL_ENUM_ENTRY(TPlugCategory, kpcRestoration),    VORNEL_ENUM_ENTRY(TPlugCategory, kpcOfflineProcess),
      VORNEL_ENUM_ENTRY(TPlugCategory, kpcShell),          VORNEL_ENUM_ENTRY(TPlugCategory, kpcGenerator),
  };
};
template <>
struct TEnumNames<TReplaceOrAccumulate> {
  static constexpr TEnumEntry<TReplaceOrAccumulate> Entries[] = {
      VORNEL_ENUM_ENTRY(TReplaceOrAccumulate, roa0NotSupported),
      VORNEL_ENUM_ENTRY(TReplaceOrAccumulate, roa1Replace),
      VORNEL_ENUM_ENTRY(TReplaceOrAccumulate, roa2Accumulate),
  };
};
template <>
struct TEnumNames<TCurrentProcessLevel> {
  static constexpr TEnumEntry<TCurrentProcessLevel> Entries[] = {
      VORNEL_ENUM_ENTRY(TCurrentProcessLevel, cpl0NotSupported),
      VORNEL_ENUM_ENTRY(TCurrentProcessLevel, cpl1UserThread),
      VORNEL_ENUM_ENTRY(TCurrentProcessLevel, cpl2AudioThread),
      VORNEL_ENUM_ENTRY(TCurrentProcessLevel, cpl3Sequencer),
      VORNEL_ENUM_ENTRY(TCurrentProcessLevel, cpl4OfflineProcessing),
  };
};
template <>
struct TEnumNames<TAutomationState> {
  static constexpr TEnumEntry<TAutomationState> Entries[] = {
      VORNEL_ENUM_ENTRY(TAutomationState, as0NotSupported), VORNEL_ENUM_ENTRY(TAutomationState, as1Off),
      VORNEL_ENUM_ENTRY(TAutomationState, as2Read),         VORNEL_ENUM_ENTRY(TAutomationState, as3Write),
      VORNEL_ENUM_ENTRY(TAutomationState, as4ReadWrite),
  };
};

using TVstAutomateEvent = TEvent<void(TObject* Sender, std::int32_t ParamIndex, std::int32_t ParamValue)>;
using TVstOfflineEvent = TEvent<void(TObject* Sender, PVstOfflineTask VstOfflineTaskPointer)>;
using TVstSampleRateChangedEvent = TEvent<void(TObject* Sender, float SampleRate)>;
using TVstAutomationNotifyEvent = TEvent<void(TObject* Sender, std::int32_t ParameterIndex)>;
using TVstPinConnectedEvent = TEvent<bool(TObject* Sender, std::int32_t PinNr, bool isInput)>;
// No Sender: the request's arguments as the plug-in sent them.
using TVendorSpecificEvent =
    TEvent<TVstIntPtr(std::int32_t opcode, std::int32_t index, TVstIntPtr value, void* ptr, float opt)>;
using TVstShowEditEvent = TEvent<void(TObject* Sender, TWinControl* Form)>;
using TVstProcessEventsEvent = TEvent<void(TObject* Sender, PVstEvents p)>;

// One program as the fxp program file holds it: the 56 bytes of the head
// exactly as written (every number already byte-swapped), then the swapped
// parameter values.
struct TFxProgramHead {
  std::uint32_t chunkMagic = 0;
  std::uint32_t byteSize = 0;
  std::uint32_t fxMagic = 0;
  std::uint32_t version = 0;
  std::uint32_t fxID = 0;
  std::uint32_t fxVersion = 0;
  std::uint32_t numParams = 0;
  char prgName[28] = {};
};
static_assert(sizeof(TFxProgramHead) == 56);

struct TFxProgram {
  TFxProgramHead Head;
  std::vector<std::uint32_t> Params;
};

// Reverses the four bytes of Value in place.
void SwapBytes32(std::uint32_t& value) noexcept;

class TVstPlugIn : public TCollectionItem {
 public:
  // Its size in bytes: the text requests' buffer (a plug-in writes at most
  // this many bytes, terminator included).
  static constexpr int kTextBufferSize = 255;

  explicit TVstPlugIn(TCollection* collection);
  // A plug-in loaded from a library is closed and unloaded; an attached
  // record is sent nothing and left to its owner. A host-made editor's
  // controls are freed either way: their handlers call this object.
  ~TVstPlugIn() override;

  std::string GetDisplayName() const override;
  void SetDisplayName(const std::string& name) override;

  // ---- activation
  bool Active() const noexcept { return FActive; }
  // Open when Value is true, Close when false; nothing when unchanged.
  // Opening raises Exception "Loading failed!", "This is not a valid Vst
  // Plugin!" or "There is no magic in it... failed!".
  void SetActive(bool value);
  void Open();
  void Close();

  // ---- the guarded request
  // Clears the floating-point exception flags and loads HostControlWord,
  // then calls the record's dispatcher (Opt as single precision). Answers 0
  // without an effect or a dispatcher, and on any failure inside: nothing
  // is reported. [main-thread], or [audio-thread] for the requests a host
  // sends while processing (effSetBlockSizeAndSampleRate).
  TVstIntPtr VstDispatch(std::int32_t opcode, std::int32_t index = 0, TVstIntPtr value = 0, void* ptr = nullptr,
                         double opt = 0.0) noexcept;

  // ---- processing and parameters [audio-thread]: one test of the record and
  // one indirect call; no guard, no floating-point reset, no allocation. A
  // record without the entry is skipped (GetParameter answers 0).
  virtual void SetParameter(std::int32_t index, float value);
  virtual float GetParameter(std::int32_t index);
  virtual void Process(float** inputs, float** outputs, std::int32_t sampleFrames);
  virtual void ProcessReplacing(float** inputs, float** outputs, std::int32_t sampleFrames);
  virtual void ProcessDoubleReplacing(double** inputs, double** outputs, std::int32_t sampleFrames);

  // ---- programs and texts: nothing is sent while not Active.
  std::int32_t GetProgramNr();  // -1 when not Active
  void SetProgramNr(std::int32_t value);
  std::string GetProgramName();
  void SetProgramName(const std::string& text);
  std::string GetParamLabel(std::int32_t index);
  std::string GetParamDisplay(std::int32_t index);
  std::string GetParamName(std::int32_t index);

  // ---- set-up requests, sent whether or not Active
  std::int32_t SetSampleRate(double rate);
  std::int32_t SetBlockSize(std::int32_t size);
  std::int32_t MainsChanged(bool isOn);

  // ---- further requests
  std::int32_t Identify();
  // Data receives the address of the plug-in's chunk (nullptr when it gives
  // none); the answer is its size. The chunk stays the plug-in's.
  std::int32_t GetChunk(void*& data, bool isPreset);
  std::int32_t SetChunk(void* data, std::int32_t size, bool isPreset);
  std::int32_t GetPlugCategory();  // -1 when not Active
  // [audio-thread] in the bridge: sent before every block.
  std::int32_t SetBlockSizeAndSampleRate(std::int32_t blockSize, float sampleRate);
  std::int32_t SetBypass(bool bypass);
  std::string GetVendorString();    // empty when not Active
  std::string GetProductString();   // empty when not Active
  std::int32_t GetVendorVersion();  // -1 when not Active
  std::int32_t CanDo(const std::string& text);
  std::int32_t Idle();  // sent only once the plug-in asked for idle calls (NeedsIdle)
  std::int32_t GetVstVersion();  // -1 when not Active
  // The next shell sub-plug-in's identifier, 0 when none; Name is set only
  // when there is one.
  std::int32_t ShellGetNextPlugin(std::string& name);

  // ---- library loading
  const std::string& DLLFileName() const noexcept { return FDLLFileName; }
  // Stores the name; the library is loaded at the next activation without an
  // attached record.
  void SetDLLFileName(const std::string& value) { FDLLFileName = value; }
  // 0 when the library was loaded and exports "main", 1 otherwise.
  std::int32_t LoadLibraryEntry(const std::string& fileName);
  // True when the library was loaded and its "main" gave a record; then the
  // object is marked Active and holds DLLFileName. Never raises: every
  // failure unloads again and answers false.
  bool LoadFromFile(const std::string& fileName) noexcept;
  // Closes the editor and the plug-in, frees the library. Never raises.
  void Unload() noexcept;
  TLibraryHandle LibraryHandle() const noexcept { return FLibraryHandle; }
  TMainProc MainFunction() const noexcept { return FMainFunction; }

  // ---- the editor [main-thread]: the plug-in's own (effFlagsHasEditor in its
  // flags) opened in a window the caller provides, or, for any other
  // plug-in, a parameter editor the host builds of standard controls in
  // that window, laid out by GUIStyle:
  //   gsOld   a combo box "ParamBox" to pick a parameter, a track bar
  //           "ParamBar" (0..100) for its value, a label "LbL" showing it;
  //   gsList  per parameter i a label "LbL<i>" with its name and a scroll
  //           bar "ParamBar<i>" (0..1000) for its value.
  // The controls are owned by the parent and found again by name.
  //
  // Opens the editor in Parent, then fires OnShowEdit(this, EditorParent)
  // (on every call, also when the editor was open already). The plug-in's
  // own editor is opened once, in Parent's window (made now when Parent has
  // none yet), and given an idle call. A host-made editor is built in
  // Parent, which becomes EditorParent; one that is open already in Parent
  // is kept, one open in another parent is freed first, so no control
  // exists twice. Without an effect nothing happens (CloseEdit could not
  // close what this opened); a nil Parent raises EInvalidOperation.
  void ShowEdit(TWinControl* parent);
  // With an effect: OnCloseEdit, then the plug-in's own editor is closed or
  // the host-made controls are freed; EditVisible false. Without an effect
  // nothing at all.
  void CloseEdit();
  // While Active: the plug-in's rectangle; a zero rectangle when it gives none.
  void EditGetRect(TERect& rect);
  void EditOpen(void* parentWindow);  // EditVisible when the answer is above 0
  void EditClose();                   // effEditClose while EditVisible
  std::int32_t EditIdle();            // effEditIdle while EditVisible, else 0
  // [any-thread] (the host callback reads it for audioMasterIdle)
  bool EditVisible() const noexcept { return FEditVisible.load(); }
  // The control the host-made editor was last built in; it keeps its value
  // after CloseEdit, and reads nil once that control has been freed.
  TWinControl* EditorParent() const noexcept;
  TGUIStyle GUIStyle() const noexcept { return FGUIStyle; }
  // Exception "Close Editor first!" while EditVisible.
  void SetGUIStyle(TGUIStyle value);

  // The host-made editor's change handlers, bound to its controls.
  // The combo box: moves the track bar to the chosen parameter's value (a
  // move then sets that parameter, as the user's would). Drops exceptions.
  void ParamBoxChange(TObject* sender);
  // The track bar: the chosen parameter := Position / 100, and the label
  // shows its display text and unit. What the plug-in raises passes on.
  void ParamBarChange(TObject* sender);
  // A scroll bar: parameter Tag := Position / 1000. Drops exceptions.
  void ParamScrollBarChange(TObject* sender);

  // ---- the fxp program file
  // Selects ProgramNr, then fills Rec as the parameter variant.
  void FillProgramRecord(std::int32_t programNr, TFxProgram& rec);
  // The current program from the stream's beginning, in the variant the
  // plug-in's flags choose; nothing without an effect.
  void SavePresetToStream(TStream& stream);
  // Creates or replaces FileName. The bytes go to a temporary file beside
  // it, renamed over FileName once all were written: on any failure the
  // temporary file is removed and FileName keeps what it held. Raises
  // EFCreateError (naming FileName and the system's reason) when the file
  // cannot be created, EWriteError when a write fails, and passes on what
  // the plug-in's getParameter raises.
  void SavePreset(const std::string& fileName);

  // ---- description, copied at Open
  std::int32_t numInputs() const noexcept { return FNumInputs; }
  std::int32_t numOutputs() const noexcept { return FNumOutputs; }
  std::int32_t numPrograms() const noexcept { return FNumPrograms; }
  std::int32_t numParams() const noexcept { return FNumParams; }
  std::int32_t Version() const noexcept { return FVersion; }
  // The unique identifier as four characters, most significant byte first.
  const std::string& uID() const noexcept { return FuID; }
  std::int32_t PluginVstVersion() const noexcept { return FPluginVstVersion; }
  TPlugCategory PlugCategory() const noexcept { return FPlugCategory; }
  // Read from the record; empty / 0 without an effect.
  TEffFlags EffectOptions() const noexcept;
  std::int32_t InitialDelay() const noexcept;

  const TClassInfo& ClassInfo() const override;
  static const TClassInfo& StaticClassInfo();

  // ---- plain fields
  // Set by the host callback when the plug-in asks for idle calls; cleared
  // at creation and at Open. [any-thread]
  std::atomic<bool> NeedsIdle{false};
  // Answered to the plug-in by the host callback.
  TReplaceOrAccumulate ReplaceOrAccumulate = roa0NotSupported;
  TCurrentProcessLevel CurrentProcessLevel = cpl0NotSupported;
  TAutomationState AutomationState = as0NotSupported;
  // The plug-in's record: attach one made in this process before setting
  // Active; never owned. Cleared when Close sends effClose.
  PVstEffect Effect = nullptr;

  // Events fired by the host callback (from the plug-in's thread), by the
  // editor and by the loader; Sender is this object.
  TVstAutomateEvent OnAudioMasterAutomate;
  TNotifyEvent OnAudioMasterIdle;
  TNotifyEvent OnAudioMasterNeedIdle;
  TNotifyEvent OnAudioMasterIOChanged;
  TNotifyEvent OnAudioMasterWantMidi;
  TNotifyEvent OnAudioMasterOfflineStart;
  TVstOfflineEvent OnAudioMasterOfflineRead;
  TVstOfflineEvent OnAudioMasterOfflineWrite;
  TNotifyEvent OnAudioMasterOfflineGetCurrentPass;
  TNotifyEvent OnAudioMasterOfflineGetCurrentMetaPass;
  TVstSampleRateChangedEvent OnAudioMasterSetOutputSampleRate;
  TNotifyEvent OnAudioMasterUpdateDisplay;
  TVstAutomationNotifyEvent OnAudioMasterBeginEdit;
  TVstAutomationNotifyEvent OnAudioMasterEndEdit;
  TVstPinConnectedEvent OnAudioMasterPinConnected;
  TVendorSpecificEvent OnVendorSpecific;
  TVstShowEditEvent OnShowEdit;
  TNotifyEvent OnCloseEdit;
  TNotifyEvent OnAfterLoad;
  TVstProcessEventsEvent OnProcessEvents;

 protected:
  // Into another TVstPlugIn: display name, the three answers, every event
  // but OnVendorSpecific, the library name, Active (opening the copy), then
  // this plug-in's bank chunk into the copy. Anything else: EConvertError.
  void AssignTo(TPersistent& dest) const override;

 private:
  // The text rule: a zeroed buffer, the text up to its first zero byte when
  // the answer is 0 (TakeWhenZero) or not 0; empty when not Active.
  std::string TextRequest(std::int32_t opcode, std::int32_t index, bool takeWhenZero);
  // A loaded record that failed the magic check: forgotten without a request,
  // the library freed.
  void DropBadRecord() noexcept;
  // The host-made editor in Parent, by GUIStyle.
  void BuildParameterBox(TWinControl& parent);
  void BuildParameterList(TWinControl& parent);
  void SetEditorParent(TWinControl* parent);
  // Frees the host-made controls among EditorParent's components by name, by
  // GUIStyle; nothing when EditorParent is nil or gone. A list stops at the
  // first name not found, unless EveryName asks for all the names built.
  void FreeHostMadeEditor(bool everyName = false) noexcept;

  TLibraryHandle FLibraryHandle = nullptr;
  std::string FDisplayName;
  TMainProc FMainFunction = nullptr;
  std::atomic<bool> FEditVisible{false};
  bool FActive = false;
  std::int32_t FNumInputs = 0;
  std::int32_t FNumOutputs = 0;
  std::int32_t FNumPrograms = 0;
  std::int32_t FNumParams = 0;
  std::int32_t FVersion = 0;
  std::string FuID;
  std::int32_t FPluginVstVersion = -1;
  TPlugCategory FPlugCategory = kpcUnknown;
  std::string FDLLFileName;
  TGUIStyle FGUIStyle = gsOld;
  TWinControl* FEditorParent = nullptr;
  // False once FEditorParent has been destroyed (it is not ours).
  std::shared_ptr<const bool> FEditorParentAlive;
  std::int32_t FListBuilt = 0;  // the scroll bars and labels a list editor made
};

// ---------------------------------------------------------------------------
// The collection of plug-in objects, owned by its host.

class TVstPlugIns : public TOwnedCollection {
 public:
  explicit TVstPlugIns(TVstHost* host);
  // Frees the items while the collection is whole.
  ~TVstPlugIns() override;

  TVstHost* Host() const noexcept { return FHost; }
  // EListError for an index outside 0..Count-1.
  TVstPlugIn* GetItem(int index) const;
  TVstPlugIn* Add();

  const TClassInfo& ClassInfo() const override;
  static const TClassInfo& StaticClassInfo();

 private:
  TVstHost* FHost;
};

// ---------------------------------------------------------------------------
// The host component

class TVstHost : public TComponent {
 public:
  // Becomes the current host; sets HostSampleRate 44100, HostBlockSize 2048
  // and HostCanDos to the default set; reads the plug-in folder from the
  // registry value "VstPluginsPath" of HKEY_LOCAL_MACHINE\SOFTWARE\Vst, else
  // takes the executable's folder.
  explicit TVstHost(TComponent* owner);
  // Frees the plug-in objects, stops being the current host, frees the
  // collection, the time information and the owned components, then fires
  // OnDestroy.
  ~TVstHost() override;

  // EListError for an index outside the collection.
  TVstPlugIn* GetPlugIn(int index) const;
  // The time information's change handler; does nothing.
  void VstTimeInfoChanged(TObject* sender);

  TVstPlugIns& VstPlugIns() noexcept { return *FVstPlugIns; }
  // Replaces the items by copies of Value's items.
  void SetVstPlugIns(const TVstPlugIns& value);
  TVstTimeInformation& VstTimeInfo() noexcept { return *FVstTimeInfo; }

  // Host-wide values: every host reads and writes the same.
  std::int32_t BlockSize() const noexcept { return HostBlockSize.load(); }
  // Stores, then effSetBlockSize to every item with an effect, in order.
  void SetBlockSize(std::int32_t value);
  THostCanDos CanDos() const noexcept { return HostCanDos.load(); }
  void SetCanDos(THostCanDos value) noexcept { HostCanDos.store(value); }
  float Tempo() const noexcept { return HostTempo.load(); }
  // Stores, then VstTimeInfo's Tempo (notifying when it changes).
  void SetTempo(float value);
  std::int32_t VstVersion() const noexcept { return HostVstVersion.load(); }
  void SetVstVersion(std::int32_t value) noexcept { HostVstVersion.store(value); }

  const TClassInfo& ClassInfo() const override;
  static const TClassInfo& StaticClassInfo();

  // ---- fields, in declared order; reported to plug-ins by the host callback
  std::int32_t LatencyInput = 0;
  std::int32_t LatencyOutput = 0;

 private:
  std::unique_ptr<TVstPlugIns> FVstPlugIns;

 public:
  TVstHostLanguage Language = kVstLangEnglish;
  std::int32_t NumAutomatableParameters = 0;
  std::int32_t ParameterQuantization = 0;
  std::string VendorString;
  std::int32_t VendorVersion = 0;
  std::string ProductString;
  // A folder path; audioMasterGetDirectory hands out its text, valid until
  // it changes.
  std::string PlugInDir;

 private:
  std::unique_ptr<TVstTimeInformation> FVstTimeInfo;

 public:
  bool ManageIdleAutomaticly = false;
  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;
};

}  // namespace vornel
