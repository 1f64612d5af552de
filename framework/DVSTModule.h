// The plug-in module: a data module filled from its settings resource that
// carries the VST 2 effect record inside itself and turns the host's calls on
// that record into its own virtual operations and events.
//
// The operations live in one file per concern:
//   DVSTModule.cpp             construction, destruction, record entry points, simple writers
//   DVSTModule_Process.cpp     processing modes and block processing
//   DVSTBlockSave.cpp          the block-save engine the module owns
//   DVSTModule_Dispatcher.cpp  the dispatcher and key translation
//   DVSTModule_Requests.cpp    default request handlers
//   DVSTModule_HostCalls.cpp   the host callback and its wrappers
//   DVSTParameters.cpp         parameters, value curves, parameter texts
//   DVSTPrograms.cpp           programs, chunks, reading the settings
//   DVSTModule_Editor.cpp      editor hooks
//   DVSTShellPlugins.cpp       shell sub-plug-ins
//
// Threads and states, in the tags of platform/ThreadContract.h: every entry
// point, virtual operation and field that two threads share carries its tag.
// In short: the host's requests come on its main thread, the process calls on
// its audio thread, and the few requests a host may send from the audio
// thread between blocks (the block size and sample rate, the event list,
// start and stop) say so. The processing thread takes no lock and allocates
// nothing. Test builds check the rules a caller can break unnoticed: no two
// process calls at once (single and double precision alike), no mode,
// geometry, channel-count or delay writer during a process call, no two
// processing-event writers at once.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <type_traits>

#include "framework/DDSPBase.h"
#include "framework/DVSTBlockSave.h"
#include "framework/DVSTCPU.h"
#include "framework/DVSTEffect.h"
#include "platform/Classes.h"
#include "platform/Events.h"
#include "platform/Forms.h"
#include "platform/Settings.h"
#include "platform/SettingsEnums.h"
#include "platform/Sets.h"
#include "platform/ThreadContract.h"

namespace vornel {

class TForm;  // the editor form interface, platform/EditorForm.h
class TCustomVSTModule;
class TCustomVstParameterProperties;
class TCustomVstPrograms;
class TCustomVstShellPlugins;

// ---------------------------------------------------------------------------
// Processing

enum TProcessingMode : std::uint8_t { pmNormal, pmBlockSave, pmCopy, pmMute };

template <>
struct TEnumNames<TProcessingMode> {
  static constexpr TEnumEntry<TProcessingMode> Entries[] = {
      VORNEL_ENUM_ENTRY(TProcessingMode, pmNormal),
      VORNEL_ENUM_ENTRY(TProcessingMode, pmBlockSave),
      VORNEL_ENUM_ENTRY(TProcessingMode, pmCopy),
      VORNEL_ENUM_ENTRY(TProcessingMode, pmMute),
  };
};

// Channel sets as the process entries pass them: a run of channel pointers,
// numInputs / numOutputs long, each channel sampleFrames long. The module's
// own block buffers reach the events the same way (ChannelPointers), so a
// handler never sees length information; inputs and outputs may be the same
// array in the host's calls.
using TProcessAudioEvent = TEvent<void(float** inputs, float** outputs, std::int32_t sampleFrames)>;
using TProcessDoubleEvent = TEvent<void(double** inputs, double** outputs, std::int32_t sampleFrames)>;

// An event that one thread replaces while another calls it (a handler swap
// on the window thread during processing): Load gives the old or the new
// event whole, never the code of one with the object of the other. Two slots,
// each guarded by its own sequence count; a store fills the slot not in use
// and then makes it current. Load takes no lock, allocates nothing and never
// waits for a stalled store: while one slot is being written the other holds
// the last complete event. It only retries when stores complete meanwhile.
// Load [any-thread]; Store [any-thread], one store at a time: the next store
// must happen after the last one (the module's writers check this in test
// builds).
template <class Ev>
class TSharedEvent {
 public:
  void Store(const Ev& e) noexcept {
    const unsigned next = FCurrent.load() ^ 1u;
    TSlot& slot = FSlots[next];
    const std::uint32_t s = slot.Sequence.load();
    slot.Sequence.store(s + 1);  // odd: being written
    slot.Data.store(e.Data);
    slot.Code.store(e.Code);
    slot.Sequence.store(s + 2);
    FCurrent.store(next);
  }
  Ev Load() const noexcept {
    for (;;) {
      unsigned i = FCurrent.load();
      for (int tries = 0; tries < 2; ++tries, i ^= 1u) {
        const TSlot& slot = FSlots[i];
        const std::uint32_t s = slot.Sequence.load();
        if (s & 1u) continue;
        Ev e(slot.Data.load(), slot.Code.load());
        if (slot.Sequence.load() == s) return e;
      }
    }
  }

 private:
  struct TSlot {
    std::atomic<std::uint32_t> Sequence{0};
    std::atomic<void*> Data{nullptr};
    std::atomic<typename Ev::TCode> Code{nullptr};
  };
  TSlot FSlots[2];
  std::atomic<unsigned> FCurrent{0};
};

// ---------------------------------------------------------------------------
// Event types (Sender first where the event has one)

using TBlockSizeChangeEvent = TEvent<void(TObject* Sender, std::int32_t BlockSize)>;
using TSampleRateChangeEvent = TEvent<void(TObject* Sender, float SampleRate)>;
// Value refers to the stored value: a handler that assigns to it changes it.
using TParameterChangeEvent = TEvent<void(TObject* Sender, std::int32_t Index, float& Value)>;
using TGetChunkParameterEvent = TEvent<float(TObject* Sender, std::int32_t Index)>;
using TCustomParameterLabelEvent = TEvent<void(TObject* Sender, std::int32_t Index, std::string& PreDefined)>;
using TCustomParameterDisplayEvent = TEvent<void(TObject* Sender, std::int32_t Index, std::string& PreDefined)>;
using TGetVUEvent = TEvent<void(float& VU)>;
using TOnDispatcherEvent = TEvent<void(TObject* Sender, std::int32_t opCode)>;
using TOfflineNotifyEvent =
    TEvent<void(TObject* Sender, TVstAudioFile& AudioFile, std::int32_t numAudioFiles, bool start)>;
using TOfflinePrepareEvent = TEvent<void(TObject* Sender, TVstOfflineTask& OfflineTask, std::int32_t count)>;
using TOfflineRunEvent = TEvent<void(TObject* Sender, TVstOfflineTask& OfflineTask, std::int32_t count)>;
using TProcessVarIOEvent = TEvent<void(TObject* Sender, TVstVariableIo& varIo)>;
using TVSTKeyEvent = TEvent<void(TObject* Sender, TVstKeyCode& keyCode)>;
using TSetKnobModeEvent = TEvent<void(TObject* Sender, std::int32_t val)>;
using TInOutConnectedEvent = TEvent<void(TObject* Sender, std::int32_t Index, bool State)>;
using TSoftBypassEvent = TEvent<void(TObject* Sender, bool onOff)>;
using TProcessMidiEvent = TEvent<void(TObject* Sender, const TVstMidiEvent& MidiEvent)>;
using TOnSetPanLawEvent = TEvent<void(TObject* Sender, std::int32_t& vType, float& val)>;
using TOnBeginLoadBankEvent = TEvent<void(TObject* Sender, const TVstPatchChunkInfo& PatchChunkInfo)>;
using TOnBeginLoadProgramEvent = TEvent<void(TObject* Sender, const TVstPatchChunkInfo& PatchChunkInfo)>;
using TOnVendorSpecificEvent =
    TEvent<TVstIntPtr(TObject* Sender, std::int32_t lArg1, TVstIntPtr lArg2, void* ptrArg, float floatArg)>;
// Answers 1, -1 or 0 for the text; see CanDo for what the module makes of it.
using TOnCanDoEvent = TEvent<std::int32_t(TObject* Sender, const std::string& CanDoText)>;
using TOnGetChannelPropertiesEvent =
    TEvent<std::int32_t(TObject* Sender, std::string& vLabel, std::string& shortLabel,
                        TVstSpeakerArrangementType& SpeakerArrangement, TChannelPropertyFlags& Flags)>;
// The handler creates the form without an owner and hands it over in GUI;
// from then on the module owns it.
using TGetEditorEvent = TEvent<void(TObject* Sender, TForm*& GUI)>;

// ---------------------------------------------------------------------------
// The effect record's entry points. Each takes the module from effect->object,
// catches every exception (nothing unwinds into a host) and answers 0, 0.0 or
// nothing when the module raises. The record is valid from creation until
// effClose returns; nothing may be called on it afterwards.

// [main-thread]; effSetBlockSizeAndSampleRate, effSetSampleRate,
// effSetBlockSize, effProcessEvents, effStartProcess and effStopProcess also
// [audio-thread & !processing] (between blocks, as the Winamp bridge sends the
// first of them before every block). effClose frees the module: [main-thread
// & !processing], last.
TVstIntPtr VORNEL_CDECL EffectDispatcher(PVstEffect effect, std::int32_t opcode, std::int32_t index,
                                         TVstIntPtr value, void* ptr, float opt) noexcept;
// [audio-thread]: no two process calls of a module at once, whatever their
// precision (checked in test builds).
void VORNEL_CDECL EffectProcess(PVstEffect effect, float** inputs, float** outputs,
                                std::int32_t sampleFrames) noexcept;
void VORNEL_CDECL EffectProcessReplacing(PVstEffect effect, float** inputs, float** outputs,
                                         std::int32_t sampleFrames) noexcept;
void VORNEL_CDECL EffectProcessDoubleReplacing(PVstEffect effect, double** inputs, double** outputs,
                                               std::int32_t sampleFrames) noexcept;
// [any-thread], one parameter request at a time: the editor's thread or the
// host's automation. A value set during a process call takes effect at the
// next block.
void VORNEL_CDECL EffectSetParameter(PVstEffect effect, std::int32_t index, float value) noexcept;
float VORNEL_CDECL EffectGetParameter(PVstEffect effect, std::int32_t index) noexcept;

// The Windows virtual-key code for a VST 2 key code (0 when there is none).
std::int32_t KeyCodeToVirtualKey(const TVstKeyCode& keyCode) noexcept;

// The floating-point set-up the module unit makes when the library is loaded,
// from the runtime's default control word startWord: the word with all six
// exception masks set (precision and rounding as they were) becomes the
// runtime's default, pending exceptions are cleared and the word is loaded
// on the calling thread. Answers that word (0x133F from the usual 0x1332).
// [main-thread], while the library loads.
std::uint16_t MaskFloatingPointExceptions(std::uint16_t startWord) noexcept;

// ---------------------------------------------------------------------------
// The module class

class TCustomVSTModule : public TDataModule {
 public:
  static constexpr int kOutgoingEventSlots = 2048;
  static constexpr int kOutgoingMidiRecords = 256;

  explicit TCustomVSTModule(TComponent* owner);
  ~TCustomVSTModule() override;

  // With OldCreateOrder the owned parts go before OnDestroy, otherwise after.
  void BeforeDestruction() override;
  // The settings' closing steps: every program's OnInitialize,
  // SetCurrentProgram(0), the module's OnInitialize.
  void ReadState(TSettingsReader& reader, const TSettingsObject& object) override;

  // The record the host attaches to; it lives and dies with the module.
  PVstEffect GetEffect() noexcept { return &Effect; }

  // ---- virtual operations, in slot order. Each line or group carries its
  // thread and state tag; "& !processing" writers are checked in test builds.
  virtual std::int32_t EditOpen(void* ParentWindow);  // [main-thread]
  virtual void EditClose();                            // [main-thread]
  virtual void EditIdle();                             // [main-thread]
  // [main-thread], and [audio-thread & !processing] for the requests that
  // EffectDispatcher names.
  virtual TVstIntPtr Dispatcher(std::int32_t opcode, std::int32_t index, TVstIntPtr value, void* ptr, float opt);
  virtual void SetAudioMaster(THostCallback callback);  // [main-thread & !active], before the host opens the module
  virtual void SetNumInputs(std::int32_t inputs);       // [main-thread & !processing] (checked)
  virtual void SetNumOutputs(std::int32_t outputs);     // [main-thread & !processing] (checked)
  virtual void SetSampleRate(float rate);               // [any-thread & !processing]; fires OnSampleRateChange there
  virtual void SetBlockSize(std::int32_t size);         // [any-thread & !processing]; fires OnBlockSizeChange there
  // [main-thread]
  virtual std::string GetUniqueID();
  virtual void SetUniqueID(const std::string& id);
  virtual void SetCurrentProgram(std::int32_t Value);
  virtual void SetCurrentProgramName(const std::string& Value);
  virtual std::string GetCurrentProgramName();
  virtual void SetFlags(TEffFlags flags);
  virtual TEffFlags GetFlags();
  virtual void Suspend();  // [main-thread & !processing]: active ends
  virtual void Resume();   // [main-thread & !processing]: active begins
  virtual void SetInitialDelay(std::int32_t delay);  // [main-thread & !processing] (checked)
  // [main-thread]
  virtual void SetNumParams(std::int32_t value);
  virtual void SetNumPrograms(std::int32_t value);
  virtual void GetParamLabel(std::int32_t Index, char* Text);
  virtual void GetParamDisplay(std::int32_t Index, char* Text);
  virtual void GetParamName(std::int32_t Index, char* Text);
  // [main-thread & !processing] (checked): they reallocate or move the block buffers
  virtual void PrepareBlockBuffers();
  virtual void SetBlockModeSize(std::int32_t n);
  virtual void SetBlockModeOverlap(std::int32_t o);
  // [any-thread], one at a time (a second call while one runs is dropped):
  // the change events fire on the caller's thread.
  virtual void SetParameter(std::int32_t Index, float Value);
  virtual float GetParameter(std::int32_t Index);  // [any-thread]
  virtual std::int32_t ProcessEvents(PVstEvents events);  // [any-thread & !processing], before the block it belongs to
  // [main-thread]
  virtual void SetEffectName(const std::string& name);
  virtual bool CanBeAutomated(std::int32_t index);
  virtual bool String2Parameter(std::int32_t index, const char* text);
  virtual bool GetProgramNameIndexed(std::int32_t category, std::int32_t index, char* text);
  virtual bool CopyProgram(std::int32_t destination);
  virtual bool GetInputProperties(std::int32_t index, PVstPinProperties properties);
  virtual bool GetOutputProperties(std::int32_t index, PVstPinProperties properties);
  // Calls to the host, [any-thread]: each calls the host on the caller's
  // thread, and the host says which requests it takes from which thread.
  virtual PVstTimeInfo AudioMasterGetTime(std::int32_t filter);
  virtual void AudioMasterSetTime(std::int32_t filter, PVstTimeInfo timeInfo);
  virtual std::int32_t AudioMasterTempoAt(std::int32_t position);
  virtual std::int32_t AudioMasterWillReplaceOrAccumulate();
  virtual std::int32_t AudioMasterGetCurrentProcessLevel();
  virtual std::int32_t AudioMasterGetAutomationState();
  // [main-thread]
  virtual std::int32_t GetCurrentPosition();
  virtual TVstIntPtr GetDestinationBuffer();
  // Calls to the host, [any-thread] as above.
  virtual bool AudioMasterOfflineRead(PVstOfflineTask offline, std::int32_t option, bool readSource);
  virtual bool AudioMasterOfflineWrite(PVstOfflineTask offline, std::int32_t option);
  virtual bool AudioMasterOfflineStart(PVstAudioFile audioFiles, std::int32_t numAudioFiles,
                                       std::int32_t numNewAudioFiles);
  virtual std::int32_t AudioMasterOfflineGetCurrentPass();
  virtual std::int32_t AudioMasterOfflineGetCurrentMetaPass();
  virtual void AudioMasterSetOutputSampleRate(float rate);
  virtual TVstIntPtr AudioMasterGetInputSpeakerArrangement();
  virtual TVstIntPtr AudioMasterGetOutputSpeakerArrangement();
  virtual bool AudioMasterGetVendorString(char* text);   // text: 64 bytes
  virtual bool AudioMasterGetProductString(char* text);  // text: 64 bytes
  virtual std::int32_t AudioMasterGetVendorVersion();
  virtual TVstIntPtr AudioMasterVendorSpecific(std::int32_t index, TVstIntPtr value, void* ptr, float opt);
  virtual std::int32_t AudioMasterCanDo(const char* text);
  virtual std::int32_t AudioMasterGetLanguage();
  virtual TVstIntPtr AudioMasterOpenWindow(PVstWindow window);
  virtual bool AudioMasterCloseWindow(PVstWindow window);
  virtual char* AudioMasterGetDirectory();
  virtual bool AudioMasterUpdateDisplay();
  // [main-thread]
  virtual bool SetSpeakerArrangement(PVstSpeakerArrangement input, PVstSpeakerArrangement output);
  virtual bool GetSpeakerArrangement(PVstSpeakerArrangement& input, PVstSpeakerArrangement& output);
  // [any-thread & !processing]: the Winamp bridge sends it before every block
  // on the playback thread; it only compares unless a value changed.
  virtual void SetBlockSizeAndSampleRate(std::int32_t blockSize, float sampleRate);
  virtual bool SetBypass(bool onOff);  // [any-thread]: a handler swap takes effect at the next block
  // [main-thread]
  virtual bool GetEffectName(char* text);
  virtual bool GetErrorText(char* text);
  virtual bool GetVendorString(char* text);
  virtual bool GetProductString(char* text);
  virtual std::int32_t GetVendorVersion();
  virtual std::int32_t CanDo(const char* text);
  virtual TVstIntPtr GetIcon();
  virtual bool SetViewPosition(std::int32_t x, std::int32_t y);
  virtual std::int32_t Idle();
  virtual bool GetParameterProperties(std::int32_t index, PVstParameterProperties properties);
  virtual std::int32_t GetMidiProgramName(std::int32_t channel, void* midiProgramName);
  virtual std::int32_t GetCurrentMidiProgram(std::int32_t channel, void* currentProgram);
  virtual std::int32_t GetMidiProgramCategory(std::int32_t channel, void* category);
  virtual bool HasMidiProgramsChanged(std::int32_t channel);
  virtual bool GetMidiKeyName(std::int32_t channel, void* keyName);
  // Calls to the host, [any-thread] as above.
  virtual bool AudioMasterBeginEdit(std::int32_t index);
  virtual bool AudioMasterEndEdit(std::int32_t index);
  virtual bool AudioMasterOpenFileSelector(PVstFileSelect fileSelect);
  // [main-thread]
  virtual std::int32_t SetTotalSampleToProcess(std::int32_t value);
  virtual std::int32_t ShellGetNextPlugin(char* name);
  virtual std::int32_t StartProcess();  // [any-thread & !processing]
  virtual std::int32_t StopProcess();   // [any-thread & !processing]
  // [main-thread]
  virtual bool SetPanLaw(std::int32_t& vType, float& val);
  virtual std::int32_t BeginLoadBank(PVstPatchChunkInfo info);
  virtual std::int32_t BeginLoadProgram(PVstPatchChunkInfo info);
  virtual bool AllocateArrangement(PVstSpeakerArrangement& arrangement, std::int32_t nbChannels);
  virtual bool DeallocateArrangement(PVstSpeakerArrangement& arrangement);
  virtual bool CopySpeaker(PVstSpeakerProperties copyTo, PVstSpeakerProperties copyFrom);
  virtual bool MatchArrangement(PVstSpeakerArrangement& matchTo, PVstSpeakerArrangement matchFrom);
  virtual void RequestEditorUpdate();  // [any-thread]
  // [audio-thread]: one process call at a time, of any precision (checked);
  // no lock taken, nothing allocated.
  virtual void Process(float** inputs, float** outputs, std::int32_t sampleFrames);
  virtual void ProcessReplacing(float** inputs, float** outputs, std::int32_t sampleFrames);
  virtual void ProcessDoubleReplacing(double** inputs, double** outputs, std::int32_t sampleFrames);
  // [main-thread]. Data receives the address of the chunk's first byte; the
  // answer is its size. The memory stays the module's and stays valid until
  // the next effGetChunk or effSetChunk request of the module, or until
  // effClose (or until the module's programs are replaced): a program chunk
  // is the current program's ChunkData, which a later SetChunk rewrites (and
  // an OnStoreChunk handler may rewrite on the next GetChunk of either kind);
  // a bank chunk is BankChunkData, which only the next bank GetChunk
  // rebuilds. A host that keeps the bytes longer copies them; it may hand
  // them straight back to SetChunk, which copies them before loading.
  virtual std::int32_t GetChunk(void*& Data, bool isPreset);
  virtual std::int32_t SetChunk(void* Data, std::int32_t ByteSize, bool isPreset);  // [main-thread]
  // Calls to the host, [any-thread] as above.
  virtual std::int32_t AudioMasterVersion();
  virtual std::int32_t AudioMasterCurrentId();
  virtual void AudioMasterIdle();
  virtual bool AudioMasterIsInputConnected(std::int32_t pin);
  virtual bool AudioMasterIsOutputConnected(std::int32_t pin);
  virtual std::int32_t AudioMasterGetNumAutomatableParameters();
  virtual std::int32_t AudioMasterGetParameterQuantization();
  virtual bool AudioMasterIOChanged();
  virtual bool AudioMasterNeedIdle();
  virtual bool AudioMasterSizeWindow(std::int32_t width, std::int32_t height);
  virtual float AudioMasterGetSampleRate();
  virtual std::int32_t AudioMasterGetBlockSize();
  virtual std::int32_t AudioMasterGetInputLatency();
  virtual std::int32_t AudioMasterGetOutputLatency();
  virtual TVstIntPtr AudioMasterGetPreviousPlug();
  virtual TVstIntPtr AudioMasterGetNextPlug();

  // ---- further operations
  // Calls to the host without a slot of their own: AudioMasterWantMidi
  // [main-thread] (from Resume), AudioMasterProcessEvents [audio-thread]
  // (the flush after a process call).
  void AudioMasterWantMidi(std::int32_t filter);
  bool AudioMasterProcessEvents(PVstEvents events);

  // Parameters: the host's normalized path and the automation notice, on the
  // thread of the parameter request ([any-thread], one at a time).
  void SetParameterAutomated(std::int32_t Index, float Value);
  float UnitsToNormalized(std::int32_t Index, float Value);
  float NormalizedToUnits(std::int32_t Index, float Value);

  // Processing events and mode; the writers reselect the handlers and
  // publish them whole, without a lock, so a process call running meanwhile
  // calls the old or the new handler.
  // The event writers: [any-thread], one writer at a time (checked): a swap
  // during a process call takes effect for the next block.
  void SetOnProcess(TProcessAudioEvent e) noexcept;
  void SetOnProcessReplacing(TProcessAudioEvent e) noexcept;
  void SetOnProcessDoubleReplacing(TProcessDoubleEvent e) noexcept;
  // [main-thread & !processing] (checked): it may prepare the block buffers.
  void SetProcessingMode(TProcessingMode mode);
  // The events as last published, whole on any thread. The plain fields
  // (OnProcess, ProcessHandler, ...) are the writers' record: read them only
  // where no writer can run at the same time.
  TProcessAudioEvent GetOnProcess() const noexcept { return FLiveOnProcess.Load(); }
  TProcessAudioEvent GetOnProcessReplacing() const noexcept { return FLiveOnProcessReplacing.Load(); }
  TProcessDoubleEvent GetOnProcessDoubleReplacing() const noexcept { return FLiveOnProcessDoubleReplacing.Load(); }
  // The contract checker of this module (empty outside test builds): the
  // thread of its running or last process call, for instance.
  const TThreadContract& Contract() const noexcept { return FContract; }
  // Handlers the mode installs, [audio-thread] inside a process call.
  void ProcessCopy(float** inputs, float** outputs, std::int32_t sampleFrames);
  void ProcessMute(float** inputs, float** outputs, std::int32_t sampleFrames);
  void ProcessBlockSave(float** inputs, float** outputs, std::int32_t sampleFrames);
  void ProcessReplacingBlockSave(float** inputs, float** outputs, std::int32_t sampleFrames);
  void ProcessDoubleReplacingBlockSave(double** inputs, double** outputs, std::int32_t sampleFrames);
  // The double path's handlers in pmCopy and pmMute.
  void ProcessCopyDouble(double** inputs, double** outputs, std::int32_t sampleFrames);
  void ProcessMuteDouble(double** inputs, double** outputs, std::int32_t sampleFrames);

  // Writer of KeysRequired: stores, then asks the host to update its display. [main-thread]
  void SetKeysRequired(bool value);

  // Properties stored in the effect record.
  std::int32_t numInputs() const noexcept { return Effect.numInputs; }
  std::int32_t numOutputs() const noexcept { return Effect.numOutputs; }
  std::int32_t numParams() const noexcept { return Effect.numParams; }
  std::int32_t numPrograms() const noexcept { return Effect.numPrograms; }
  std::int32_t InitialDelay() const noexcept { return Effect.initialDelay; }  // the effective delay
  std::int32_t RealQualities() const noexcept { return Effect.realQualities; }
  std::int32_t OffQualities() const noexcept { return Effect.offQualities; }
  std::int32_t IORatio() const noexcept { return Effect.ioRatio; }

  const TClassInfo& ClassInfo() const override;
  static const TClassInfo& StaticClassInfo();

  // ---- fields, in declared order. Those that two threads share carry a tag
  // saying who writes them; the others belong to [main-thread].
  bool SettingParameter = false;  // the thread of the running SetParameter
  std::string Version;
  TCPU* CPU = nullptr;
  TERect EditorRect;
  bool EditorNeedsUpdate = false;  // set on the parameter request's thread, read by [main-thread]
  std::int32_t CurrentProgram = -1;
  TCustomVstPrograms* Programs = nullptr;
  TSingleArray ParameterValues;  // in units, while the module has no programs
  TMemoryStream* BankChunkData = nullptr;
  TCustomVstParameterProperties* ParameterProperties = nullptr;
  TNotifyEvent OnEditClose, OnEditIdle, OnEditTop, OnEditSleep;
  // The processing events and the handlers selected for them: written by
  // their writers ([any-thread], one at a time), which publish them whole
  // for the process calls; reading these fields themselves is for a thread
  // that knows no writer runs.
  TProcessAudioEvent OnProcess, ProcessHandler;
  TProcessAudioEvent OnProcessReplacing, ProcessReplacingHandler;
  TProcessDoubleEvent OnProcessDoubleReplacing, ProcessDoubleReplacingHandler;
  TNotifyEvent OnInitialize;
  TNotifyEvent OnResume, OnSuspend;
  TNotifyEvent OnBeforeProgramChange, OnAfterProgramChange;
  TNotifyEvent OnParameterSizeFailed;
  TGetVUEvent OnGetVU;
  TParameterChangeEvent OnParameterChange;
  TBlockSizeChangeEvent OnBlockSizeChange;
  TSampleRateChangeEvent OnSampleRateChange;
  TOnDispatcherEvent OnDispatcher;
  TProcessingMode ProcessingMode = pmNormal;  // written [main-thread & !processing]
  // Block mode's buffers, position and geometry live in the engine, which
  // the process calls drive [audio-thread] and the writers above change
  // [main-thread & !processing]. Both precisions share one stream (see
  // TBlockSaveEngine::RunBlockSave). The fields below are views of it:
  // writing one directly stores the number as it is, and block mode runs
  // again once the state fits.
  TBlockSaveEngine BlockEngine;
  const TArrayOfSingleArray& BlockInBuffers = BlockEngine.InBuffers();
  const TArrayOfSingleArray& BlockOutBuffers = BlockEngine.OutBuffers();
  const TArrayOfDoubleArray& BlockInBuffersDouble = BlockEngine.InBuffersDouble();
  const TArrayOfDoubleArray& BlockOutBuffersDouble = BlockEngine.OutBuffersDouble();
  TBlockSaveEngine::TField BlockPosition{BlockEngine, &TBlockSaveEngine::Position, &TBlockSaveEngine::AssignPosition};
  TBlockSaveEngine::TField BlockModeSize{BlockEngine, &TBlockSaveEngine::Size, &TBlockSaveEngine::AssignSize};
  TBlockSaveEngine::TField BlockModeOverlap{BlockEngine, &TBlockSaveEngine::Overlap,
                                            &TBlockSaveEngine::AssignOverlap};
  std::int32_t RequestedInitialDelay = 0;
  std::int32_t TailSize = 0;
  TVstCanDos CanDos;
  TVstPluginCategory PlugCategory = cgUnknown;
  // Slots 0..255 hold the module's MIDI records; a derived module fills
  // them and sets numEvents inside its process handlers [audio-thread], and
  // the process calls flush and reset it.
  TVstEventList<kOutgoingEventSlots> OutgoingEvents;
  bool KeysRequired = false;
  TGetChunkParameterEvent OnGetChunkParameter;
  TOfflineNotifyEvent OnOfflineNotify;
  TOfflinePrepareEvent OnOfflinePrepare;
  TOfflineRunEvent OnOfflineRun;
  TProcessVarIOEvent OnProcessVarIO;
  TVSTKeyEvent OnEditorKeyUp, OnEditorKeyDown;
  TSetKnobModeEvent OnEditorKnobMode;
  TInOutConnectedEvent OnInConnected, OnOutConnected;
  TSoftBypassEvent OnSoftBypass;
  std::int32_t NumProgramCategories = 1;
  TProcessMidiEvent OnProcessMidi;
  TNotifyEvent OnStartProcess, OnStopProcess;
  TOnSetPanLawEvent OnSetPanLaw;
  TOnBeginLoadBankEvent OnBeginLoadBank;
  TOnBeginLoadProgramEvent OnBeginLoadProgram;
  TNotifyEvent OnBeginSetProgram, OnEndSetProgram;
  TOnVendorSpecificEvent OnVendorSpecific;
  TOnCanDoEvent OnCanDo;
  TOnGetChannelPropertiesEvent OnInputProperties, OnOutputProperties;
  TCustomVstShellPlugins* ShellPlugins = nullptr;
  std::int32_t ShellPluginIndex = 0;
  // The record: its counts and initialDelay are written [main-thread &
  // !processing] and read by the host and the process calls.
  TVstEffect Effect;
  TNotifyEvent OnOpen, OnClose;
  TGetEditorEvent OnEditOpen;
  TForm* EditorForm = nullptr;
  THostCallback AudioMaster = nullptr;  // written [main-thread & !active], called on any thread
  float SampleRate = 44100.0f;          // written [any-thread & !processing]
  std::int32_t BlockSize = 1024;        // written [any-thread & !processing]
  std::string EffectName, VendorName;
  std::int32_t VendorVersion = 0;
  std::string ProductName;

 private:
  // Frees the owned parts in their order; each once.
  void ReleaseOwnedParts() noexcept;
  // Frees the open editor form (DVSTModule_Editor.cpp, where the form class is known).
  void FreeEditorForm() noexcept;

  // Processing (DVSTModule_Process.cpp).
  void SelectProcessHandlers() noexcept;  // from ProcessingMode and the events
  void FlushOutgoingEvents();
  // The accumulating path's zeroed outputs: numOutputs channels of a fixed
  // length, made with the channel counts [main-thread & !processing].
  void PrepareAccumulateBuffers();

  // What the processing calls read. The writers keep the plain fields above
  // as their own record and publish each handler and event here whole.
  TSharedEvent<TProcessAudioEvent> FLiveProcessHandler, FLiveOnProcess;
  TSharedEvent<TProcessAudioEvent> FLiveProcessReplacingHandler, FLiveOnProcessReplacing;
  TSharedEvent<TProcessDoubleEvent> FLiveProcessDoubleReplacingHandler, FLiveOnProcessDoubleReplacing;
  TArrayOfSingleArray FAccumulateBuffers;
  TDynArray<float*> FAccumulateInputs;  // the host's input channels, moved on piece by piece
  TThreadContract FContract;

  std::array<TVstMidiEvent*, kOutgoingMidiRecords> FMidiRecords{};
};

// The published module. A derived class describes itself with a TClassInfo
// whose parent is TVSTModule's, publishing its handlers, and gives it its
// settings resource; it is then created with
//   auto* m = TVSTModule::Create<TMyModule>(owner);
class TVSTModule : public TCustomVSTModule {
 public:
  // Only for Create: the object is not usable until its settings are read.
  explicit TVSTModule(TComponent* owner) : TCustomVSTModule(owner) {}

  // Two-phase creation: construct; unless T is TVSTModule itself, read the
  // settings resource of every class from TVSTModule down to T that has one,
  // in that order (EResNotFound "Resource %s not found" when none has);
  // OnCreate with OldCreateOrder; then AfterConstruction, which fires
  // OnCreate otherwise. A failure destroys the object and passes on.
  template <class T>
  static T* Create(TComponent* owner) {
    static_assert(std::is_base_of_v<TVSTModule, T>, "Create makes modules derived from TVSTModule");
    T* module = new T(owner);
    try {
      module->LoadSettings();
      module->AfterConstruction();
    } catch (...) {
      delete module;
      throw;
    }
    return module;
  }

  // Writers of the collection properties: the module keeps its own
  // collection and takes copies of the given one's items.
  void SetPrograms(const TCustomVstPrograms& value);
  void SetParameterProperties(const TCustomVstParameterProperties& value);
  void SetShellPlugins(const TCustomVstShellPlugins& value);

  // The collections as the settings reader fills them (in place).
  TCustomVstPrograms& GetPrograms() { return *Programs; }
  TCustomVstParameterProperties& GetParameterProperties() { return *ParameterProperties; }
  TCustomVstShellPlugins& GetShellPlugins() { return *ShellPlugins; }
  // The collection getter above must not hide the parameter-properties request.
  using TCustomVSTModule::GetParameterProperties;

  const TClassInfo& ClassInfo() const override;
  static const TClassInfo& StaticClassInfo();

 protected:
  // Steps 2 and 3 of creation: the settings chain, then OnCreate with OldCreateOrder.
  void LoadSettings();
};

}  // namespace vornel
