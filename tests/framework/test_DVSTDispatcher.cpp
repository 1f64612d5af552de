// The dispatcher driven through the effect record, opcode by opcode, for a
// module with the band-pass effect's settings; the key translation; and the
// host's bad input (nil pointers, garbage counts) that must never crash.
#include "framework/DVSTModule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "framework/DVSTParameters.h"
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

namespace {

using namespace vornel;

// One log serves the whole program, so whoever starts a scenario must clear it after creating the
// module and before sending requests. As a function-local static it is built on first use, which
// lets a handler append to it at any moment, including while a module is still being created.
std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}

// The effect's own settings, with handlers that only log.
constexpr char kEffectSettings[] = R"(
object VornelModule: TDispatchModule
  OldCreateOrder = False
  OnDestroy = ModuleDestroy
  Flags = [effFlagsHasEditor, effFlagsCanReplacing, effFlagsCanDoubleReplacing]
  Version = '1.2'
  EffectName = 'Vornel'
  ProductName = 'Vornel'
  VendorName = 'KestruneAudio'
  VendorVersion = 1
  PlugCategory = cgEffect
  TailSize = 0
  CanDos = [plugAsChannelInsert, plugAsSend, _2in2out, bypass]
  SampleRate = 44100.0
  BlockSize = 4096
  CurrentProgram = 0
  CurrentProgramName = 'No Filter'
  ProcessingMode = pmBlockSave
  BlockModeSize = 4096
  BlockModeOverlap = 2048
  InitialDelay = 3072
  KeysRequired = False
  UniqueID = 'Vrnl'
  Programs = <
    item
      DisplayName = 'No Filter'
    end
    item
      DisplayName = 'Telephone'
    end
    item
      DisplayName = 'Midnight'
    end>
  ParameterProperties = <
    item
      Min = 20.0
      Max = 20000.0
      Curve = ctLogarithmic
      CurveFactor = 1100.0
      DisplayName = 'Low'
      Units = 'Hz'
      SmoothingFactor = 1.0
      CanBeAutomated = True
    end
    item
      Min = 20.0
      Max = 20000.0
      Curve = ctLogarithmic
      CurveFactor = 1100.0
      DisplayName = 'High'
      Units = 'Hz'
      SmoothingFactor = 1.0
      CanBeAutomated = True
    end>
  OnOpen = ModuleOpen
  OnClose = ModuleClose
  OnResume = ModuleResume
  OnSampleRateChange = ModuleSampleRateChange
  OnSoftBypass = ModuleSoftBypass
  OnInitialize = ModuleInitialize
end
)";

// Two kinds of handler live here. Those named in the settings text are registered by name in
// StaticClassInfo and are bound from the start; the rest do nothing until a test assigns them to
// an event with Bind. Renaming one of the first kind means changing the settings, the registration
// and the method together.
class TDispatchModule : public TVSTModule {
 public:
  explicit TDispatchModule(TComponent* owner) : TVSTModule(owner) {}

  void ModuleDestroy(TObject*) { Log().push_back("Destroy"); }
  void ModuleOpen(TObject*) { Log().push_back("Open"); }
  void ModuleClose(TObject*) { Log().push_back("Close"); }
  void ModuleResume(TObject*) { Log().push_back("Resume"); }
  // The rate is cut to a whole number before it is logged, so 48000.0f reads "SampleRateChange
  // 48000" and expected texts need no decimals.
  void ModuleSampleRateChange(TObject*, float rate) {
    Log().push_back("SampleRateChange " + std::to_string(static_cast<int>(rate)));
  }
  void ModuleSoftBypass(TObject*, bool on) { Log().push_back(on ? "Bypass on" : "Bypass off"); }
  // The programs' band edges in Hz, as the effect fills them.
  void ModuleInitialize(TObject*) {
    // Rows are programs and columns are parameters, so the array must keep the shape of the
    // settings: three items in Programs, two in ParameterProperties. Other tests lean on these
    // numbers: the display text of parameter 1 is "20000" because program 0 is current and
    // values[0][1] is 20000.
    const float values[3][2] = {{20.0f, 20000.0f}, {300.0f, 3400.0f}, {20.0f, 3000.0f}};
    for (int p = 0; p < 3; ++p)
      for (int i = 0; i < 2; ++i) Programs->GetItem(p)->SetParameter(i, values[p][i]);
  }

  // Handlers the tests assign at run time.
  void Notify(TObject*) { Log().push_back("Notify"); }
  void BlockSizeChange(TObject*, std::int32_t size) { Log().push_back("BlockSizeChange " + std::to_string(size)); }
  void Dispatched(TObject*, std::int32_t op) { Log().push_back("Dispatcher " + std::to_string(op)); }
  void KeyDown(TObject*, TVstKeyCode& k) { LogKey("KeyDown", k); }
  void KeyUp(TObject*, TVstKeyCode& k) { LogKey("KeyUp", k); }
  // Where char is signed, the status byte 0x90 is held as -112. The mask brings it back to 0..255,
  // so the log reads "Midi 144" on each platform.
  void Midi(TObject*, const TVstMidiEvent& e) { Log().push_back("Midi " + std::to_string(e.midiData[0] & 0xFF)); }
  void Connected(TObject*, std::int32_t index, bool state) {
    Log().push_back("Connected " + std::to_string(index) + (state ? " on" : " off"));
  }
  // Bound to both the prepare and the run event, which share a signature. The log line does not
  // say which of the two fired; the tests tell them apart by sending different counts, 4 and 2.
  void OfflineTask(TObject*, TVstOfflineTask& task, std::int32_t count) {
    Log().push_back(std::string("Offline ") + task.processName + " " + std::to_string(count));
  }
  // The word "start" is added only when the flag is true, so a flag that got lost on the way shows
  // up as a shorter line.
  void OfflineNotify(TObject*, TVstAudioFile& file, std::int32_t count, bool start) {
    Log().push_back(std::string("OfflineNotify ") + file.name + " " + std::to_string(count) + (start ? " start" : ""));
  }
  void VarIo(TObject*, TVstVariableIo&) { Log().push_back("VarIo"); }
  void KnobMode(TObject*, std::int32_t val) { Log().push_back("KnobMode " + std::to_string(val)); }
  // The two pointer-sized arguments go into fields instead of the log, so a test can compare them
  // at full width. The answer comes from VendorAnswer, which the test sets beforehand; the float
  // is logged as a whole number.
  TVstIntPtr VendorSpecific(TObject*, std::int32_t a, TVstIntPtr b, void* p, float f) {
    LastVendorValue = b;
    LastVendorPtr = p;
    Log().push_back("Vendor " + std::to_string(a) + " " + std::to_string(static_cast<int>(f)));
    return VendorAnswer;
  }
  void Vu(float& vu) { vu = NextVu; }
  // The incoming values are logged before both references are overwritten; in the other order the
  // log would read "PanLaw 99 99" for every call. A request with type 1 and value 3.0 logs "PanLaw
  // 1 3".
  void PanLaw(TObject*, std::int32_t& type, float& val) {
    Log().push_back("PanLaw " + std::to_string(type) + " " + std::to_string(static_cast<int>(val)));
    type = 99;
    val = 99.0f;
  }
  void LoadInfo(TObject*, const TVstPatchChunkInfo& info) {
    Log().push_back("LoadInfo " + std::to_string(info.pluginUniqueID));
  }
  // The three results cover the three ways a handler can act: 1 turns a no into a yes, -1 turns a
  // yes into a no, and 0 leaves the module's own answer standing.
  std::int32_t CanDoHandler(TObject*, const std::string& text) {
    Log().push_back("CanDo " + text);
    return text == "receiveVstEvents" ? 1 : text == "bypass" ? -1 : 0;
  }
  // Both texts are longer than the fields of the host's record, so the caller has to cut them. The
  // arrangement type is left alone, one flag is added to those already set, and the result 5 is
  // neither 0 nor 1, which shows that the dispatcher turns it into a plain 1.
  std::int32_t PinHandler(TObject*, std::string& label, std::string& shortLabel, TVstSpeakerArrangementType&,
                          TChannelPropertyFlags& flags) {
    label = std::string(100, 'L');
    shortLabel = "LongShortLabel";
    flags.Include(cpfUseSpeaker);
    return 5;
  }

  // Set by a test before effGetVu; Vu copies it into the module's reference without logging.
  float NextVu = 0.0f;
  // Pointer-sized, so that a test can return an address through the dispatcher and see whether it
  // comes back whole.
  TVstIntPtr VendorAnswer = 0;
  TVstIntPtr LastVendorValue = 0;
  void* LastVendorPtr = nullptr;

  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  // The record is built once, on the first call, and shared by every instance. The strings given
  // to Handler must match the right-hand sides of the On... lines in the settings, since the
  // settings name handlers as text; the other handlers need no entry because Bind takes the method
  // itself.
  static const TClassInfo& StaticClassInfo() {
    using T = TDispatchModule;
    static const TClassInfo info = TClassInfo("TDispatchModule", &TVSTModule::StaticClassInfo())
                                       .SetResource(kEffectSettings)
                                       .Handler<&T::ModuleDestroy>("ModuleDestroy")
                                       .Handler<&T::ModuleOpen>("ModuleOpen")
                                       .Handler<&T::ModuleClose>("ModuleClose")
                                       .Handler<&T::ModuleResume>("ModuleResume")
                                       .Handler<&T::ModuleSampleRateChange>("ModuleSampleRateChange")
                                       .Handler<&T::ModuleSoftBypass>("ModuleSoftBypass")
                                       .Handler<&T::ModuleInitialize>("ModuleInitialize");
    return info;
  }

 private:
  // Writes character, virt and modifier in that order, as numbers: Shift with 'a' gives "KeyDown
  // 97 0 1". The byte-sized fields are widened to int by to_string, so they appear as digits and
  // not as raw characters.
  static void LogKey(const char* what, const TVstKeyCode& k) {
    Log().push_back(std::string(what) + " " + std::to_string(k.character) + " " + std::to_string(k.virt) + " " +
                    std::to_string(k.modifier));
  }
};

// Counts the calls of the operations the dispatcher must (or must not) reach,
// and hands out its own arrangements.
class TProbeDispatchModule : public TDispatchModule {
 public:
  explicit TProbeDispatchModule(TComponent* owner) : TDispatchModule(owner) {}

  // Each counter is raised by the override of the same operation below. A test that sends several
  // requests must either reset a counter itself or expect the running total.
  int EditOpenCalls = 0, EditCloseCalls = 0, EditIdleCalls = 0, SetProgramCalls = 0;
  PVstSpeakerArrangement SeenInput = nullptr, SeenOutput = nullptr;
  TVstSpeakerArrangement OwnInput, OwnOutput;
  bool HandOutArrangements = false;

  // The base version is not called, so no form is created and the parent pointer is ignored. Tests
  // can therefore pass any address as the parent window.
  std::int32_t EditOpen(void*) override {
    ++EditOpenCalls;
    return 0;
  }
  void EditClose() override { ++EditCloseCalls; }
  void EditIdle() override { ++EditIdleCalls; }
  // Counts and then forwards, unlike the editor overrides, because the tests read the current
  // program afterwards and it has to change for real.
  void SetCurrentProgram(std::int32_t value) override {
    ++SetProgramCalls;
    TDispatchModule::SetCurrentProgram(value);
  }
  // Keeps the two addresses and does not read the records, so a test can check that the very
  // pointers it sent have arrived.
  bool SetSpeakerArrangement(PVstSpeakerArrangement input, PVstSpeakerArrangement output) override {
    SeenInput = input;
    SeenOutput = output;
    return true;
  }
  // Until HandOutArrangements is set this behaves as the base class does. Afterwards the caller
  // receives addresses of the probe's own members: they stay the module's property and are dead
  // once the module is freed.
  bool GetSpeakerArrangement(PVstSpeakerArrangement& input, PVstSpeakerArrangement& output) override {
    if (!HandOutArrangements) return TDispatchModule::GetSpeakerArrangement(input, output);
    input = &OwnInput;
    output = &OwnOutput;
    return true;
  }

  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  // Adds no settings and no handlers of its own. The parent record supplies them, which is why the
  // tests on this class can count on three programs and on the editor flag.
  static const TClassInfo& StaticClassInfo() {
    static const TClassInfo info("TProbeDispatchModule", &TDispatchModule::StaticClassInfo());
    return info;
  }
};

// The module type is a parameter, so the same set-up serves the plain logging module and the probe
// that counts calls. Tests reach the module in two ways: through Dispatch, as a host would, and
// through the typed pointer for setting handlers and reading state.
template <class M>
class ModuleFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    module = TVSTModule::Create<M>(nullptr);
    effect = module->GetEffect();
    // Comes after creation, so anything logged while the module was being built is dropped and the
    // expected lists hold just what the test itself causes.
    Log().clear();
  }
  void TearDown() override {
    if (module) Free(module);  // unless effClose freed it
  }
  // Goes through the function pointer in the effect record, not through a method of the module.
  // After effClose the module is gone: the typed pointer is set to null so that TearDown does not
  // free it a second time, and neither module nor effect may be used by the test from then on.
  TVstIntPtr Dispatch(std::int32_t op, std::int32_t index = 0, TVstIntPtr value = 0, void* ptr = nullptr,
                      float opt = 0.0f) {
    TVstIntPtr answer = effect->dispatcher(effect, op, index, value, ptr, opt);
    if (op == effClose) module = nullptr;
    return answer;
  }

  M* module = nullptr;
  // Belongs to the module and dies with it; the fixture does not free it.
  PVstEffect effect = nullptr;
};

using DispatcherTest = ModuleFixture<TDispatchModule>;
using ProbeDispatcherTest = ModuleFixture<TProbeDispatchModule>;

// ---------------------------------------------------------------- the opcode table

enum class Arg {
  None,       // ptr = nil
  Text,       // ptr = a 256-byte buffer of 0x7F bytes; Expect.text is what it must hold (nil: untouched)
  TextIn,     // ptr = Row.input
  RectVar,    // ptr = &(PERect variable)
  ChunkVar,   // ptr = &(void* variable)
  ChunkData,  // ptr = 10 bytes of data, value = 10
  Events,     // ptr = a list of two MIDI events and one other
  Pin,        // ptr = a TVstPinProperties of 0x7F bytes
  ParamProps, // ptr = a TVstParameterProperties of 0x7F bytes
  PatchOurs,  // ptr = a TVstPatchChunkInfo with the module's identifier
  PatchOther, // ptr = a TVstPatchChunkInfo with another identifier
  ArrVars,    // value = &(arrangement variable), ptr = &(arrangement variable), both preset to junk
};

// One request together with everything it may do: the answer, what it writes through ptr, the
// events it fires and, where needed, a look at the module's state. Fields that the chosen Arg does
// not use stay null or zero.
struct Row {
  std::int32_t op;
  const char* name;
  std::int32_t index;
  // Sent as it stands, except for Arg::ArrVars, where the test replaces it with the address of a
  // variable.
  TVstIntPtr value;
  Arg arg;
  float opt;
  const char* input;
  TVstIntPtr answer;
  const char* text;               // Arg::Text: the expected text; Arg::Pin: the label
  const char* text2;              // Arg::Pin: the short label
  // Compared as a whole list, so an extra event fails the row just as a missing one does. An empty
  // list states that nothing may fire.
  std::vector<std::string> log;   // events fired, in order
  // Runs after the answer has been compared and before the module is freed. The effClose row must
  // leave it null, because the request has already destroyed the module by then.
  std::function<void(TDispatchModule&)> check;
};

// Not zero, so a stray terminator is noticed, and not part of any text expected here. It also fits
// a signed char as a positive value, so comparing it with a char gives the same result on every
// platform.
constexpr char kSentinel = 0x7F;

// Compares byte by byte, so padding inside a record counts too. A length of zero gives true, and a
// write that happens to store 0x7F again cannot be seen.
bool AllSentinel(const void* p, std::size_t n) {
  const auto* c = static_cast<const char*>(p);
  for (std::size_t i = 0; i < n; ++i)
    if (c[i] != kSentinel) return false;
  return true;
}

// The same four letters as UniqueID in the settings. A patch record that carries this value is
// recognised by the module; another identifier makes the load requests answer -1.
const std::int32_t kVrnl = PackFourChars('V', 'r', 'n', 'l');

// The position of a row matters: row n must describe opcode n, because the test checks the order
// by index. Two rows follow the known opcodes, one just past the last and one negative, and both
// expect 0. A new opcode needs its row in place, not at the end.
std::vector<Row> EffectRows() {
  using M = TDispatchModule;
  // Columns follow Row: opcode, name, index, value, kind of ptr, opt, input text, answer, expected
  // text, short label, events, check. For example, effGetProgramNameIndexed with index 1 must
  // answer 1 and write "Telephone", the second program in the settings; effSetChunk with ten bytes
  // must answer 10 and leave ten bytes in program 0.
  return {
      {effOpen, "effOpen", 0, 0, Arg::None, 0, nullptr, 0, nullptr, nullptr, {"Open"}, nullptr},
      {effClose, "effClose", 0, 0, Arg::None, 0, nullptr, 1, nullptr, nullptr, {"Close", "Destroy"}, nullptr},
      {effSetProgram, "effSetProgram", 0, 1, Arg::None, 0, nullptr, 0, nullptr, nullptr, {},
       [](M& m) { EXPECT_EQ(m.CurrentProgram, 1); }},
      {effGetProgram, "effGetProgram", 0, 0, Arg::None, 0, nullptr, 0, nullptr, nullptr, {}, nullptr},
      {effSetProgramName, "effSetProgramName", 0, 0, Arg::TextIn, 0, "Renamed", 0, nullptr, nullptr, {},
       [](M& m) { EXPECT_EQ(m.Programs->GetItem(0)->GetDisplayName(), "Renamed"); }},
      {effGetProgramName, "effGetProgramName", 0, 0, Arg::Text, 0, nullptr, 0, "No Filter", nullptr, {}, nullptr},
      {effGetParamLabel, "effGetParamLabel", 0, 0, Arg::Text, 0, nullptr, 0, "Hz", nullptr, {}, nullptr},
      {effGetParamDisplay, "effGetParamDisplay", 1, 0, Arg::Text, 0, nullptr, 0, "20000", nullptr, {}, nullptr},
      {effGetParamName, "effGetParamName", 1, 0, Arg::Text, 0, nullptr, 0, "High", nullptr, {}, nullptr},
      {effGetVu, "effGetVu", 0, 0, Arg::None, 0, nullptr, 0, nullptr, nullptr, {}, nullptr},
      {effSetSampleRate, "effSetSampleRate", 0, 0, Arg::None, 48000.0f, nullptr, 1, nullptr, nullptr,
       {"SampleRateChange 48000"}, [](M& m) { EXPECT_EQ(m.SampleRate, 48000.0f); }},
      {effSetBlockSize, "effSetBlockSize", 0, 2048, Arg::None, 0, nullptr, 0, nullptr, nullptr, {},
       [](M& m) { EXPECT_EQ(m.BlockSize, 2048); }},
      {effMainsChanged, "effMainsChanged", 0, 1, Arg::None, 0, nullptr, 0, nullptr, nullptr, {"Resume"}, nullptr},
      {effEditGetRect, "effEditGetRect", 0, 0, Arg::RectVar, 0, nullptr, 0, nullptr, nullptr, {}, nullptr},
      {effEditOpen, "effEditOpen", 0, 0, Arg::None, 0, nullptr, 0, nullptr, nullptr, {},
       [](M& m) { EXPECT_EQ(m.EditorForm, nullptr); }},
      {effEditClose, "effEditClose", 0, 0, Arg::None, 0, nullptr, 0, nullptr, nullptr, {}, nullptr},
      {effEditDraw, "effEditDraw", 0, 0, Arg::None, 0, nullptr, 0, nullptr, nullptr, {}, nullptr},
      {effEditMouse, "effEditMouse", 0, 0, Arg::None, 0, nullptr, 0, nullptr, nullptr, {}, nullptr},
      {effEditKey, "effEditKey", 0, 0, Arg::None, 0, nullptr, 0, nullptr, nullptr, {}, nullptr},
      {effEditIdle, "effEditIdle", 0, 0, Arg::None, 0, nullptr, 0, nullptr, nullptr, {}, nullptr},
      {effEditTop, "effEditTop", 0, 0, Arg::None, 0, nullptr, 0, nullptr, nullptr, {}, nullptr},
      {effEditSleep, "effEditSleep", 0, 0, Arg::None, 0, nullptr, 0, nullptr, nullptr, {}, nullptr},
      {effIdentify, "effIdentify", 0, 0, Arg::None, 0, nullptr, 0x4E764566, nullptr, nullptr, {}, nullptr},
      // A bank of three programs without chunk data: three 32-bit zero lengths.
      {effGetChunk, "effGetChunk", 0, 0, Arg::ChunkVar, 0, nullptr, 12, nullptr, nullptr, {}, nullptr},
      {effSetChunk, "effSetChunk", 1, 10, Arg::ChunkData, 0, nullptr, 10, nullptr, nullptr, {},
       [](M& m) { EXPECT_EQ(m.Programs->GetItem(0)->ChunkData->Size(), 10); }},
      {effProcessEvents, "effProcessEvents", 0, 0, Arg::Events, 0, nullptr, 1, nullptr, nullptr, {}, nullptr},
      {effCanBeAutomated, "effCanBeAutomated", 0, 0, Arg::None, 0, nullptr, 1, nullptr, nullptr, {}, nullptr},
      {effString2Parameter, "effString2Parameter", 0, 0, Arg::TextIn, 0, "1000", 1, nullptr, nullptr, {},
       [](M& m) { EXPECT_EQ(m.Programs->GetItem(0)->ParameterValues[0], 1000.0f); }},
      {effGetNumProgramCategories, "effGetNumProgramCategories", 0, 0, Arg::None, 0, nullptr, 1, nullptr, nullptr,
       {}, nullptr},
      {effGetProgramNameIndexed, "effGetProgramNameIndexed", 1, 5, Arg::Text, 0, nullptr, 1, "Telephone", nullptr,
       {}, nullptr},
      {effCopyProgram, "effCopyProgram", 1, 0, Arg::None, 0, nullptr, 0, nullptr, nullptr, {}, nullptr},
      {effConnectInput, "effConnectInput", 0, 1, Arg::None, 0, nullptr, 1, nullptr, nullptr, {}, nullptr},
      {effConnectOutput, "effConnectOutput", 1, 0, Arg::None, 0, nullptr, 1, nullptr, nullptr, {}, nullptr},
      {effGetInputProperties, "effGetInputProperties", 0, 0, Arg::Pin, 0, nullptr, 1, "Input #1", "In1", {},
       nullptr},
      {effGetOutputProperties, "effGetOutputProperties", 1, 0, Arg::Pin, 0, nullptr, 1, "Output #2", "Out2", {},
       nullptr},
      {effGetPlugCategory, "effGetPlugCategory", 0, 0, Arg::None, 0, nullptr, 1, nullptr, nullptr, {}, nullptr},
      {effGetCurrentPosition, "effGetCurrentPosition", 0, 0, Arg::None, 0, nullptr, 0, nullptr, nullptr, {},
       nullptr},
      {effGetDestinationBuffer, "effGetDestinationBuffer", 0, 0, Arg::None, 0, nullptr, 0, nullptr, nullptr, {},
       nullptr},
      {effOfflineNotify, "effOfflineNotify", 0, 0, Arg::Text, 0, nullptr, 0, nullptr, nullptr, {}, nullptr},
      {effOfflinePrepare, "effOfflinePrepare", 0, 0, Arg::Text, 0, nullptr, 0, nullptr, nullptr, {}, nullptr},
      {effOfflineRun, "effOfflineRun", 0, 0, Arg::Text, 0, nullptr, 0, nullptr, nullptr, {}, nullptr},
      {effProcessVarIo, "effProcessVarIo", 0, 0, Arg::Text, 0, nullptr, 0, nullptr, nullptr, {}, nullptr},
      {effSetSpeakerArrangement, "effSetSpeakerArrangement", 0, 0, Arg::None, 0, nullptr, 0, nullptr, nullptr, {},
       nullptr},
      // The module is at 4096 samples and 44100 Hz already: nothing fires.
      {effSetBlockSizeAndSampleRate, "effSetBlockSizeAndSampleRate", 0, 4096, Arg::None, 44100.0f, nullptr, 1,
       nullptr, nullptr, {}, nullptr},
      {effSetBypass, "effSetBypass", 0, 1, Arg::None, 0, nullptr, 1, nullptr, nullptr, {"Bypass on"}, nullptr},
      {effGetEffectName, "effGetEffectName", 0, 0, Arg::Text, 0, nullptr, 1, "Vornel", nullptr, {}, nullptr},
      {effGetErrorText, "effGetErrorText", 0, 0, Arg::Text, 0, nullptr, 0, nullptr, nullptr, {}, nullptr},
      {effGetVendorString, "effGetVendorString", 0, 0, Arg::Text, 0, nullptr, 1, "KestruneAudio", nullptr, {},
       nullptr},
      {effGetProductString, "effGetProductString", 0, 0, Arg::Text, 0, nullptr, 1, "Vornel", nullptr, {}, nullptr},
      {effGetVendorVersion, "effGetVendorVersion", 0, 0, Arg::None, 0, nullptr, 1, nullptr, nullptr, {}, nullptr},
      {effVendorSpecific, "effVendorSpecific", 1, 2, Arg::None, 0, nullptr, 0, nullptr, nullptr, {}, nullptr},
      {effCanDo, "effCanDo", 0, 0, Arg::TextIn, 0, "bypass", 1, nullptr, nullptr, {}, nullptr},
      {effGetTailSize, "effGetTailSize", 0, 0, Arg::None, 0, nullptr, 0, nullptr, nullptr, {}, nullptr},
      {effIdle, "effIdle", 0, 0, Arg::None, 0, nullptr, 0, nullptr, nullptr, {}, nullptr},
      {effGetIcon, "effGetIcon", 0, 0, Arg::None, 0, nullptr, 0, nullptr, nullptr, {}, nullptr},
      {effSetViewPosition, "effSetViewPosition", 10, 20, Arg::None, 0, nullptr, 0, nullptr, nullptr, {}, nullptr},
      {effGetParameterProperties, "effGetParameterProperties", 0, 0, Arg::ParamProps, 0, nullptr, 0, nullptr,
       nullptr, {}, nullptr},
      {effKeysRequired, "effKeysRequired", 0, 0, Arg::None, 0, nullptr, 1, nullptr, nullptr, {}, nullptr},
      {effGetVstVersion, "effGetVstVersion", 0, 0, Arg::None, 0, nullptr, 2400, nullptr, nullptr, {}, nullptr},
      {effEditKeyDown, "effEditKeyDown", 'a', 0, Arg::None, 0, nullptr, 0, nullptr, nullptr, {}, nullptr},
      {effEditKeyUp, "effEditKeyUp", 'a', 0, Arg::None, 0, nullptr, 0, nullptr, nullptr, {}, nullptr},
      {effSetEditKnobMode, "effSetEditKnobMode", 0, 2, Arg::None, 0, nullptr, 0, nullptr, nullptr, {}, nullptr},
      {effGetMidiProgramName, "effGetMidiProgramName", 0, 0, Arg::Text, 0, nullptr, 0, nullptr, nullptr, {},
       nullptr},
      {effGetCurrentMidiProgram, "effGetCurrentMidiProgram", 0, 0, Arg::Text, 0, nullptr, -1, nullptr, nullptr, {},
       nullptr},
      {effGetMidiProgramCategory, "effGetMidiProgramCategory", 0, 0, Arg::Text, 0, nullptr, 0, nullptr, nullptr, {},
       nullptr},
      {effHasMidiProgramsChanged, "effHasMidiProgramsChanged", 0, 0, Arg::None, 0, nullptr, 0, nullptr, nullptr, {},
       nullptr},
      {effGetMidiKeyName, "effGetMidiKeyName", 0, 0, Arg::Text, 0, nullptr, 0, nullptr, nullptr, {}, nullptr},
      {effBeginSetProgram, "effBeginSetProgram", 0, 0, Arg::None, 0, nullptr, 0, nullptr, nullptr, {}, nullptr},
      {effEndSetProgram, "effEndSetProgram", 0, 0, Arg::None, 0, nullptr, 0, nullptr, nullptr, {}, nullptr},
      {effGetSpeakerArrangement, "effGetSpeakerArrangement", 0, 0, Arg::ArrVars, 0, nullptr, 0, nullptr, nullptr,
       {}, nullptr},
      // No sub-plug-ins: 0, and the host's buffer is not written.
      {effShellGetNextPlugin, "effShellGetNextPlugin", 0, 0, Arg::Text, 0, nullptr, 0, nullptr, nullptr, {},
       nullptr},
      {effStartProcess, "effStartProcess", 0, 0, Arg::None, 0, nullptr, 0, nullptr, nullptr, {}, nullptr},
      {effStopProcess, "effStopProcess", 0, 0, Arg::None, 0, nullptr, 0, nullptr, nullptr, {}, nullptr},
      {effSetTotalSampleToProcess, "effSetTotalSampleToProcess", 0, 12345, Arg::None, 0, nullptr, 12345, nullptr,
       nullptr, {}, nullptr},
      {effSetPanLaw, "effSetPanLaw", 0, 1, Arg::None, 0.5f, nullptr, 0, nullptr, nullptr, {}, nullptr},
      {effBeginLoadBank, "effBeginLoadBank", 0, 0, Arg::PatchOurs, 0, nullptr, 0, nullptr, nullptr, {}, nullptr},
      {effBeginLoadProgram, "effBeginLoadProgram", 0, 0, Arg::PatchOther, 0, nullptr, -1, nullptr, nullptr, {},
       nullptr},
      {kDispatcherOpcodeCount, "77", 0, 0, Arg::None, 0, nullptr, 0, nullptr, nullptr, {}, nullptr},
      {-1, "-1", 0, 0, Arg::None, 0, nullptr, 0, nullptr, nullptr, {}, nullptr},
  };
}

// Runs each row against a module of its own. What a request writes is found by filling every
// buffer and record with the sentinel first and looking afterwards at which bytes have changed.
TEST(DispatcherTable, EveryOpcodeAnswersAsTheEffectWould) {
  const std::vector<Row> rows = EffectRows();
  // Every opcode 0..76 has its row, in order.
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(kDispatcherOpcodeCount) + 2);
  // Stops the test at once on a missing or misplaced row; otherwise later failures would be
  // reported under the wrong opcode.
  for (std::int32_t op = 0; op < kDispatcherOpcodeCount; ++op) ASSERT_EQ(rows[op].op, op);

  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh module per row keeps requests independent. Without it effSetProgram would leave
    // program 1 current and the later effGetProgramName row would read "Telephone" instead of "No
    // Filter".
    TDispatchModule* m = TVSTModule::Create<TDispatchModule>(nullptr);
    PVstEffect e = m->GetEffect();
    Log().clear();

    char text[256];
    std::memset(text, kSentinel, sizeof text);
    PERect rect = reinterpret_cast<PERect>(text);  // junk the request must replace
    void* chunk = text;
    char chunkData[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    TVstMidiEvent midi[2];
    midi[0].midiData[0] = static_cast<char>(0x90);
    midi[1].midiData[0] = static_cast<char>(0x80);
    TVstEvent other;
    other.type = 6;  // a SysEx event
    // The list is passed as a bare address, so the order and types of these fields must match the
    // event list the dispatcher reads: a count, a pointer-sized reserved field, then the event
    // pointers. The MIDI events sit on both sides of the other one, so skipping it must not end
    // the walk.
    struct {
      std::int32_t numEvents;
      TVstIntPtr reserved;
      PVstEvent events[3];
    } events{3, 0, {reinterpret_cast<PVstEvent>(&midi[0]), &other, reinterpret_cast<PVstEvent>(&midi[1])}};
    TVstPinProperties pin;
    std::memset(static_cast<void*>(&pin), kSentinel, sizeof pin);
    TVstParameterProperties props;
    std::memset(static_cast<void*>(&props), kSentinel, sizeof props);
    TVstPatchChunkInfo patch;
    // Set for every row, though only the two patch kinds pass the record on. Any identifier other
    // than the module's own would serve for the second kind.
    patch.pluginUniqueID = row.arg == Arg::PatchOurs ? kVrnl : PackFourChars('O', 't', 'h', 'r');
    PVstSpeakerArrangement arrIn = reinterpret_cast<PVstSpeakerArrangement>(text);
    PVstSpeakerArrangement arrOut = reinterpret_cast<PVstSpeakerArrangement>(text);

    // A copy, because the row is const and the arrangement request needs an address that exists
    // only during this pass.
    TVstIntPtr value = row.value;
    void* ptr = nullptr;
    switch (row.arg) {
      case Arg::None: break;
      case Arg::Text: ptr = text; break;
      // The cast is there because ptr is a plain void*. The text is a string literal whose bytes
      // must not be modified, so this kind suits only requests that read their text.
      case Arg::TextIn: ptr = const_cast<char*>(row.input); break;
      case Arg::RectVar: ptr = &rect; break;
      case Arg::ChunkVar: ptr = &chunk; break;
      case Arg::ChunkData: ptr = chunkData; break;
      case Arg::Events: ptr = &events; break;
      case Arg::Pin: ptr = &pin; break;
      case Arg::ParamProps: ptr = &props; break;
      case Arg::PatchOurs:
      case Arg::PatchOther: ptr = &patch; break;
      case Arg::ArrVars:
        // This request takes two output variables: the address of the first travels as an integer
        // in value, that of the second in ptr.
        value = reinterpret_cast<TVstIntPtr>(&arrIn);
        ptr = &arrOut;
        break;
    }

    const TVstIntPtr answer = e->dispatcher(e, row.op, row.index, value, ptr, row.opt);
    EXPECT_EQ(answer, row.answer);
    // Read before the module is freed below, since destruction logs "Destroy" as well. For
    // effClose that entry is expected, because the request itself frees the module.
    EXPECT_EQ(Log(), row.log);

    switch (row.arg) {
      case Arg::Text:
        if (row.text) {
          EXPECT_STREQ(text, row.text);
        } else {
          // All 256 bytes are checked, so even a single terminator written by a request that has
          // nothing to say is reported.
          EXPECT_TRUE(AllSentinel(text, sizeof text)) << "the buffer was written";
        }
        break;
      case Arg::RectVar:
        // The host receives the address of the module's own rectangle, not a copy. It is all zeros
        // because no form has been opened in this module.
        EXPECT_EQ(rect, &m->EditorRect);
        EXPECT_EQ(m->EditorRect.top, 0);
        EXPECT_EQ(m->EditorRect.left, 0);
        EXPECT_EQ(m->EditorRect.bottom, 0);
        EXPECT_EQ(m->EditorRect.right, 0);
        break;
      case Arg::ChunkVar: {
        ASSERT_NE(chunk, nullptr);
        // The variable started out pointing at text, so the request must have replaced it. Both
        // checks come before memcmp, which reads twelve bytes through the pointer.
        ASSERT_NE(chunk, static_cast<void*>(text));
        const char zeros[12] = {};
        EXPECT_EQ(std::memcmp(chunk, zeros, 12), 0);
        break;
      }
      case Arg::Pin:
        EXPECT_STREQ(pin.label, row.text);
        EXPECT_STREQ(pin.shortLabel, row.text2);
        // The pin request fills in the two labels and the flags; the arrangement type and the
        // reserved bytes must keep the sentinel, as the two checks below demand.
        EXPECT_EQ(pin.flags, 3);
        EXPECT_TRUE(AllSentinel(&pin.arrangementType, sizeof pin.arrangementType));
        EXPECT_TRUE(AllSentinel(pin.future, sizeof pin.future));
        break;
      case Arg::ParamProps:
        EXPECT_TRUE(AllSentinel(&props, sizeof props)) << "the record was written";
        break;
      case Arg::ArrVars:
        // Both variables held junk. They must be cleared even though the answer is 0, so that a
        // host which ignores the answer does not follow a wild pointer.
        EXPECT_EQ(arrIn, nullptr);
        EXPECT_EQ(arrOut, nullptr);
        break;
      default:
        break;
    }
    if (row.check) row.check(*m);
    // effClose has freed the module already, so a second Free would be a double delete.
    if (row.op != effClose) Free(m);
  }
}

// ---------------------------------------------------------------- requests with handlers and arguments

TEST_F(DispatcherTest, OnDispatcherFiresFirstForEveryOpcodeKnownOrNot) {
  module->OnDispatcher = TOnDispatcherEvent::Bind<&TDispatchModule::Dispatched>(module);
  EXPECT_EQ(Dispatch(77), 0);
  EXPECT_EQ(Dispatch(-1), 0);
  EXPECT_EQ(Dispatch(std::numeric_limits<std::int32_t>::min()), 0);
  EXPECT_EQ(Dispatch(effOpen), 0);
  // The event comes before the request is handled: "Dispatcher 0" stands ahead of "Open". The
  // unknown opcodes answer 0 but are still reported, down to the smallest 32-bit value.
  const std::vector<std::string> expected = {"Dispatcher 77", "Dispatcher -1", "Dispatcher -2147483648",
                                             "Dispatcher 0", "Open"};
  EXPECT_EQ(Log(), expected);
}

TEST_F(ProbeDispatcherTest, SetProgramOnlyForAnotherValidProgram) {
  struct Case {
    TVstIntPtr value;
    int calls;
    std::int32_t program;
  };
  // Program 0 is current and 0..2 are valid. Asking for 0 again, for -1 or for 3 makes no call;
  // neither does 2^40, whose low 32 bits are zero. Asking for 2 makes one call and is the only
  // case that changes the program.
  const Case cases[] = {{0, 0, 0}, {-1, 0, 0}, {3, 0, 0}, {static_cast<TVstIntPtr>(std::int64_t{1} << 40), 0, 0}, {2, 1, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // Cases do not build on one another: the count and the program are put back each time. The
    // program is assigned directly and not through SetCurrentProgram, so the reset itself is not
    // counted.
    module->SetProgramCalls = 0;
    module->CurrentProgram = 0;
    EXPECT_EQ(Dispatch(effSetProgram, 0, c.value), 0);
    EXPECT_EQ(module->SetProgramCalls, c.calls);
    EXPECT_EQ(Dispatch(effGetProgram), c.program);
  }
}

TEST_F(ProbeDispatcherTest, EditorRequestsNeedTheEditorFlag) {
  // The fixture's address serves as the parent pointer; the probe's EditOpen does not look at it.
  Dispatch(effEditOpen, 0, 0, this);
  Dispatch(effEditIdle);
  Dispatch(effEditClose);
  EXPECT_EQ(module->EditOpenCalls, 1);
  EXPECT_EQ(module->EditIdleCalls, 1);
  EXPECT_EQ(module->EditCloseCalls, 1);

  // Replaces the whole flag set, which drops effFlagsHasEditor. The counters are not reset, so
  // values that stay at 1 prove that none of the three requests got through this time.
  module->SetFlags(TEffFlags{effFlagsCanReplacing});
  EXPECT_EQ(Dispatch(effEditOpen, 0, 0, this), 0);
  Dispatch(effEditIdle);
  Dispatch(effEditClose);
  EXPECT_EQ(module->EditOpenCalls, 1);
  EXPECT_EQ(module->EditIdleCalls, 1);
  EXPECT_EQ(module->EditCloseCalls, 1);
}

// Uses TVSTModule itself, which brings no settings and so has no programs. A request for the
// current program then answers -1, and the requests for names answer 0.
TEST(DispatcherBare, ProgramRequestsWithoutPrograms) {
  TVSTModule* m = TVSTModule::Create<TVSTModule>(nullptr);
  PVstEffect e = m->GetEffect();
  char text[64];
  std::memset(text, kSentinel, sizeof text);
  EXPECT_EQ(e->dispatcher(e, effGetProgramName, 0, 0, text, 0), 0);
  EXPECT_EQ(text[0], '\0');  // an empty text, one zero byte
  // Starts at the second byte: the terminator is the one byte the request may write, even when
  // there is no name to give.
  EXPECT_TRUE(AllSentinel(text + 1, sizeof text - 1));
  EXPECT_EQ(e->dispatcher(e, effSetProgramName, 0, 0, const_cast<char*>("x"), 0), 0);
  EXPECT_EQ(e->dispatcher(e, effGetProgram, 0, 0, nullptr, 0), -1);
  EXPECT_EQ(e->dispatcher(e, effGetProgramNameIndexed, 0, 0, text, 0), 0);
  Free(m);
}

TEST_F(DispatcherTest, VuIsScaledAndRoundedHalvesToEven) {
  module->OnGetVU = TGetVUEvent::Bind<&TDispatchModule::Vu>(module);
  struct Case {
    float vu;
    TVstIntPtr answer;
  };
  // The level is multiplied by 32767 and rounded to the nearest whole number, a tie going to the
  // even neighbour: 0.5 gives 16383.5 and so 16384, while 1.5 gives 49150.5 and so 49150. NaN
  // becomes 0 and values beyond 32 bits stop at the limits. The smallest int is written as a
  // subtraction because 2147483648 does not fit an int literal.
  const Case cases[] = {
      {0.5f, 16384},   // 16383.5 -> even
      {1.0f, 32767},
      {-0.5f, -16384},
      {0.0f, 0},
      {1.5f, 49150},   // 49150.5 -> even, not away from zero
      {-1.5f, -49150},
      {std::numeric_limits<float>::quiet_NaN(), 0},
      {1e30f, 2147483647},
      {-1e30f, -2147483647 - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vu);
    module->NextVu = c.vu;
    EXPECT_EQ(Dispatch(effGetVu), c.answer);
  }
}

TEST_F(DispatcherTest, MainsOffSuspends) {
  // OnResume is bound by the settings, but OnSuspend is not, so it is assigned here; otherwise
  // switching off would leave no trace in the log.
  module->OnSuspend = TNotifyEvent::Bind<&TDispatchModule::Notify>(module);
  EXPECT_EQ(Dispatch(effMainsChanged, 0, 0), 0);
  // Any value other than zero means on, negative ones included.
  EXPECT_EQ(Dispatch(effMainsChanged, 0, -5), 0);
  const std::vector<std::string> expected = {"Notify", "Resume"};
  EXPECT_EQ(Log(), expected);
}

TEST_F(DispatcherTest, BlockSizeAndSampleRateFireOnlyWhatChanged) {
  module->OnBlockSizeChange = TBlockSizeChangeEvent::Bind<&TDispatchModule::BlockSizeChange>(module);
  struct Case {
    TVstIntPtr block;
    float rate;
    std::vector<std::string> log;
  };
  // The cases form a chain, each starting from the sizes the one before left, so their order must
  // stay. The third keeps 2048 samples and changes the rate alone. The last changes both, and
  // there the sample rate is reported before the block size.
  const Case cases[] = {
      {4096, 44100.0f, {}},
      {2048, 44100.0f, {"BlockSizeChange 2048"}},
      {2048, 48000.0f, {"SampleRateChange 48000"}},
      {4096, 44100.0f, {"SampleRateChange 44100", "BlockSizeChange 4096"}},
  };
  for (const Case& c : cases) {
    Log().clear();
    EXPECT_EQ(Dispatch(effSetBlockSizeAndSampleRate, 0, c.block, nullptr, c.rate), 1);
    EXPECT_EQ(Log(), c.log);
  }
  EXPECT_EQ(module->BlockSize, 4096);
  EXPECT_EQ(module->SampleRate, 44100.0f);
}

TEST_F(DispatcherTest, EventRequestsAnswerOneOnlyWithAHandler) {
  auto* m = module;
  m->OnEditTop = TNotifyEvent::Bind<&TDispatchModule::Notify>(m);
  m->OnEditSleep = TNotifyEvent::Bind<&TDispatchModule::Notify>(m);
  m->OnBeginSetProgram = TNotifyEvent::Bind<&TDispatchModule::Notify>(m);
  m->OnEndSetProgram = TNotifyEvent::Bind<&TDispatchModule::Notify>(m);
  m->OnStartProcess = TNotifyEvent::Bind<&TDispatchModule::Notify>(m);
  m->OnStopProcess = TNotifyEvent::Bind<&TDispatchModule::Notify>(m);
  m->OnEditorKnobMode = TSetKnobModeEvent::Bind<&TDispatchModule::KnobMode>(m);
  m->OnInConnected = TInOutConnectedEvent::Bind<&TDispatchModule::Connected>(m);
  m->OnOutConnected = TInOutConnectedEvent::Bind<&TDispatchModule::Connected>(m);
  m->OnOfflinePrepare = TOfflinePrepareEvent::Bind<&TDispatchModule::OfflineTask>(m);
  m->OnOfflineRun = TOfflineRunEvent::Bind<&TDispatchModule::OfflineTask>(m);
  m->OnOfflineNotify = TOfflineNotifyEvent::Bind<&TDispatchModule::OfflineNotify>(m);
  m->OnProcessVarIO = TProcessVarIOEvent::Bind<&TDispatchModule::VarIo>(m);
  m->OnSetPanLaw = TOnSetPanLawEvent::Bind<&TDispatchModule::PanLaw>(m);

  TVstOfflineTask task;
  // The handlers log these names, which shows that the record itself arrived and not just some
  // pointer.
  std::strcpy(task.processName, "task");
  TVstAudioFile file;
  std::strcpy(file.name, "file");
  TVstVariableIo varIo;

  struct Case {
    std::int32_t op;
    std::int32_t index;
    TVstIntPtr value;
    void* ptr;
    float opt;
    TVstIntPtr answer;
    std::string log;
  };
  // The rows also pin down which argument feeds which parameter. Connections take the pin from
  // index and the state from value; effOfflineNotify takes the count from value and the start flag
  // from index; effSetPanLaw takes the type from value and the level from opt. effEditTop and
  // effEditSleep answer 0 although their handlers ran; the other rows answer 1.
  const Case cases[] = {
      {effEditTop, 0, 0, nullptr, 0, 0, "Notify"},
      {effEditSleep, 0, 0, nullptr, 0, 0, "Notify"},
      {effBeginSetProgram, 0, 0, nullptr, 0, 1, "Notify"},
      {effEndSetProgram, 0, 0, nullptr, 0, 1, "Notify"},
      {effStartProcess, 0, 0, nullptr, 0, 1, "Notify"},
      {effStopProcess, 0, 0, nullptr, 0, 1, "Notify"},
      {effSetEditKnobMode, 0, 2, nullptr, 0, 1, "KnobMode 2"},
      {effConnectInput, 3, 1, nullptr, 0, 1, "Connected 3 on"},
      {effConnectOutput, 1, 0, nullptr, 0, 1, "Connected 1 off"},
      {effOfflinePrepare, 0, 4, &task, 0, 1, "Offline task 4"},
      {effOfflineRun, 0, 2, &task, 0, 1, "Offline task 2"},
      {effOfflineNotify, 1, 7, &file, 0, 1, "OfflineNotify file 7 start"},
      {effProcessVarIo, 0, 0, &varIo, 0, 1, "VarIo"},
      {effSetPanLaw, 0, 1, nullptr, 3.0f, 1, "PanLaw 1 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    Log().clear();
    EXPECT_EQ(Dispatch(c.op, c.index, c.value, c.ptr, c.opt), c.answer);
    // Clearing the log for each case matters because six of the rows log the same word, "Notify".
    EXPECT_EQ(Log(), std::vector<std::string>{c.log});
  }
}

TEST_F(DispatcherTest, ProcessEventsHandsOnMidiOnly) {
  module->OnProcessMidi = TProcessMidiEvent::Bind<&TDispatchModule::Midi>(module);
  TVstMidiEvent midi[2];
  midi[0].midiData[0] = static_cast<char>(0x90);
  midi[1].midiData[0] = static_cast<char>(0x80);
  TVstEvent sysex;
  sysex.type = 6;
  struct {
    std::int32_t numEvents;
    TVstIntPtr reserved;
    PVstEvent events[3];
  } list{3, 0, {reinterpret_cast<PVstEvent>(&midi[0]), &sysex, reinterpret_cast<PVstEvent>(&midi[1])}};
  EXPECT_EQ(Dispatch(effProcessEvents, 0, 0, &list), 1);
  // The two MIDI events arrive in list order, 0x90 as 144 and 0x80 as 128; the event between them
  // is left out without changing the answer.
  const std::vector<std::string> expected = {"Midi 144", "Midi 128"};
  EXPECT_EQ(Log(), expected);

  Log().clear();
  // A list that holds no events is still a valid request: it answers 1 and calls no handler.
  TVstEvents empty;
  EXPECT_EQ(Dispatch(effProcessEvents, 0, 0, &empty), 1);
  EXPECT_TRUE(Log().empty());
}

TEST_F(DispatcherTest, VendorSpecificPassesPointerSizedValuesBothWays) {
  EXPECT_EQ(Dispatch(effVendorSpecific, 1, 2), 0);  // no handler
  module->OnVendorSpecific = TOnVendorSpecificEvent::Bind<&TDispatchModule::VendorSpecific>(module);
  int target = 0;
  // An address makes a demanding answer: where pointers have 64 bits, passing it through a 32-bit
  // integer on the way would normally change it and the comparison below would fail. The value
  // sent to the handler is an address for the same reason.
  module->VendorAnswer = reinterpret_cast<TVstIntPtr>(&target);
  const TVstIntPtr value = reinterpret_cast<TVstIntPtr>(&module->EditorRect);
  EXPECT_EQ(Dispatch(effVendorSpecific, 5, value, this, 7.0f), reinterpret_cast<TVstIntPtr>(&target));
  EXPECT_EQ(module->LastVendorValue, value);
  EXPECT_EQ(module->LastVendorPtr, static_cast<void*>(this));
  EXPECT_EQ(Log(), std::vector<std::string>{"Vendor 5 7"});
}

TEST_F(ProbeDispatcherTest, SpeakerArrangementPointersSurviveThePointerSizedValue) {
  TVstSpeakerArrangement in, out;
  // The input record travels as an integer in value and the output record in ptr. Only the
  // addresses are compared, so the records may stay as they are constructed.
  EXPECT_EQ(Dispatch(effSetSpeakerArrangement, 0, reinterpret_cast<TVstIntPtr>(&in), &out), 1);
  EXPECT_EQ(module->SeenInput, &in);
  EXPECT_EQ(module->SeenOutput, &out);

  module->HandOutArrangements = true;
  PVstSpeakerArrangement hostIn = nullptr, hostOut = nullptr;
  EXPECT_EQ(Dispatch(effGetSpeakerArrangement, 0, reinterpret_cast<TVstIntPtr>(&hostIn), &hostOut), 1);
  EXPECT_EQ(hostIn, &module->OwnInput);
  EXPECT_EQ(hostOut, &module->OwnOutput);
  // A host that gives only one variable gets that one.
  hostOut = nullptr;
  // A value of 0 says that the host has no variable for the input arrangement; the dispatcher must
  // skip that write and still deliver the other.
  EXPECT_EQ(Dispatch(effGetSpeakerArrangement, 0, 0, &hostOut), 1);
  EXPECT_EQ(hostOut, &module->OwnOutput);
}

// ---------------------------------------------------------------- texts and their limits

TEST_F(DispatcherTest, TextsAreCutToTheLimitOfTheirRequest) {
  // Each text is longer than its request allows. Different letters are used so that an answer
  // taken from the wrong property, or from the wrong program, cannot pass.
  module->EffectName = std::string(40, 'E');
  module->VendorName = std::string(70, 'V');
  module->ProductName = std::string(70, 'P');
  module->Programs->GetItem(0)->SetDisplayName(std::string(40, 'N'));
  module->Programs->GetItem(1)->SetDisplayName(std::string(40, 'M'));
  struct Case {
    std::int32_t op;
    std::int32_t index;
    std::string text;
  };
  // The limits count characters without the terminator: 32 for the effect name, 64 for vendor and
  // product, 24 for program names. The host's buffer therefore needs one byte more than the limit.
  const Case cases[] = {
      {effGetEffectName, 0, std::string(32, 'E')},
      {effGetVendorString, 0, std::string(64, 'V')},
      {effGetProductString, 0, std::string(64, 'P')},
      {effGetProgramName, 0, std::string(24, 'N')},
      {effGetProgramNameIndexed, 1, std::string(24, 'M')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    char buffer[256];
    std::memset(buffer, kSentinel, sizeof buffer);
    Dispatch(c.op, c.index, 0, buffer);
    EXPECT_EQ(std::string(buffer), c.text);
    // Checks everything behind the terminator. For the effect name, 32 letters and a zero fill
    // bytes 0 to 32, so bytes 33 to 255 must be untouched; a request that pads its field with
    // zeros would fail here.
    EXPECT_TRUE(AllSentinel(buffer + c.text.size() + 1, sizeof buffer - c.text.size() - 1));
  }
}

TEST_F(DispatcherTest, ParameterTextsAreCutToEightCharacters) {
  // Nine letters, one more than fits. The eight that remain are followed by a zero at position 8,
  // so the untouched part of the buffer begins at 9.
  module->ParameterProperties->GetItem(0)->SetDisplayName("Frequency");
  char buffer[256];
  std::memset(buffer, kSentinel, sizeof buffer);
  Dispatch(effGetParamName, 0, 0, buffer);
  EXPECT_STREQ(buffer, "Frequenc");
  EXPECT_TRUE(AllSentinel(buffer + 9, sizeof buffer - 9));
}

TEST_F(DispatcherTest, EmptyTextsAnswerTrue) {
  module->EffectName.clear();
  char buffer[8];
  std::memset(buffer, kSentinel, sizeof buffer);
  // An empty name is still an answer: the request reports 1 and writes the terminator, so the host
  // does not read what was in the buffer before.
  EXPECT_EQ(Dispatch(effGetEffectName, 0, 0, buffer), 1);
  EXPECT_EQ(buffer[0], '\0');
}

// ---------------------------------------------------------------- can-do

TEST_F(DispatcherTest, CanDoAnswersByTheDeclaredSet) {
  // The 27 texts, and whether the effect declares them.
  const std::pair<const char*, int> known[] = {
      {"sendVstEvents", -1},      {"sendVstMidiEvent", -1},   {"sendVstTimeInfo", -1},
      {"receiveVstEvents", -1},   {"receiveVstMidiEvent", -1}, {"receiveVstTimeInfo", -1},
      {"offline", -1},            {"plugAsChannelInsert", 1}, {"plugAsSend", 1},
      {"mixDryWet", -1},          {"noRealTime", -1},         {"multipass", -1},
      {"metapass", -1},           {"1in1out", -1},            {"1in2out", -1},
      {"2in1out", -1},            {"2in2out", 1},             {"2in4out", -1},
      {"4in2out", -1},            {"4in4out", -1},            {"4in8out", -1},
      {"8in4out", -1},            {"8in8out", -1},            {"midiProgramNames", -1},
      {"LiveWithoutToolbar", -1}, {"conformsToWindowRules", -1}, {"bypass", 1},
  };
  // A text from the known list answers 1 when the settings declare it and -1 when they do not.
  // Only the four in CanDos give 1; among them the set member _2in2out stands for the text
  // "2in2out".
  for (const auto& [text, answer] : known) {
    SCOPED_TRACE(text);
    EXPECT_EQ(Dispatch(effCanDo, 0, 0, const_cast<char*>(text)), answer);
  }
  // Near misses and foreign texts answer 0, which is different from the -1 of a known text. The
  // comparison is exact: capitals, a trailing space, the underscore of the settings name or a
  // missing final letter all make a text unknown.
  for (const char* text : {"Bypass", "", "shellCategory", "bypass ", "_2in2out", "sendVstEvent"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(Dispatch(effCanDo, 0, 0, const_cast<char*>(text)), 0);
  }
}

TEST_F(DispatcherTest, CanDoHandlerSeesEveryTextAndMayOverrule) {
  module->OnCanDo = TOnCanDoEvent::Bind<&TDispatchModule::CanDoHandler>(module);
  // The module alone would answer -1 here, and 1 for "bypass" on the next line; the handler
  // reverses both.
  EXPECT_EQ(Dispatch(effCanDo, 0, 0, const_cast<char*>("receiveVstEvents")), 1);
  EXPECT_EQ(Dispatch(effCanDo, 0, 0, const_cast<char*>("bypass")), -1);
  EXPECT_EQ(Dispatch(effCanDo, 0, 0, const_cast<char*>("2in2out")), 1);  // handler's 0 keeps the answer
  EXPECT_EQ(Dispatch(effCanDo, 0, 0, const_cast<char*>("unknown")), 0);
  // The handler is asked even about a text the module does not know, and once for each request.
  const std::vector<std::string> expected = {"CanDo receiveVstEvents", "CanDo bypass", "CanDo 2in2out",
                                             "CanDo unknown"};
  EXPECT_EQ(Log(), expected);
}

// ---------------------------------------------------------------- keys

TEST(KeyCodeToVirtualKey, MapsAsThisSystemAlwaysHas) {
  // virt 0..58 with character 0, written out from the key table.
  const std::int32_t expected[59] = {
      0,    0x08, 0x09, 0x0C, 0x0D, 0x13, 0x1B, 0x20, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28,
      0x26, 0x28, 0x29, 0x2A, 0x0D, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32, 0x33, 0x34, 0x35,
      0x36, 0x37, 0x38, 0x39, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F, 0x70, 0x71, 0x72, 0x73, 0x74,
      0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x7B, 0x90, 0x91, 0x10, 0x11, 0x12, 0x5D, 0};
  // The position in the array is the virt value, so an entry must not be moved. Both ends, 0 and
  // 58, give 0, as does 255 further down: a value outside the table yields no key and must not
  // read past it.
  for (int virt = 0; virt <= 58; ++virt) {
    SCOPED_TRACE(virt);
    TVstKeyCode k;
    k.virt = static_cast<std::uint8_t>(virt);
    EXPECT_EQ(KeyCodeToVirtualKey(k), expected[virt]);
    // The modifier is the one thing changed between the two calls, so a difference could come from
    // nowhere else.
    k.modifier = 1;  // Shift does nothing to virtual keys
    EXPECT_EQ(KeyCodeToVirtualKey(k), expected[virt]);
  }
  TVstKeyCode high;
  high.virt = 255;
  EXPECT_EQ(KeyCodeToVirtualKey(high), 0);

  struct Case {
    std::int32_t character;
    std::uint8_t virt;
    std::uint8_t modifier;
    std::int32_t vk;
  };
  // With Shift the character loses 32: 'a' is 0x61 and becomes 0x41, '1' is 0x31 and becomes 0x11.
  // At the lower end 0x80000000 minus 0x20 is 0x7FFFFFE0, a wrap that must be done in unsigned
  // arithmetic because signed overflow is undefined in C++. 31 gives -1 without any wrap.
  const Case chars[] = {
      {'a', 0, 1, 0x41}, {'a', 0, 0, 0x61}, {'1', 0, 1, 0x11},  // Shift takes 32 off any character
      {'a', 0, 2, 0x61}, {'a', 0, 8, 0x61}, {'a', 0, 3, 0x41},  // only Shift counts
      {'a', 11, 0, 0x61},                                       // a character wins over virt
      // The host's character is any 32-bit value: the subtraction wraps.
      {std::numeric_limits<std::int32_t>::min(), 0, 1, 0x7FFFFFE0},
      {std::numeric_limits<std::int32_t>::min() + 31, 0, 1, 0x7FFFFFFF},
      {31, 0, 1, -1},
  };
  for (const Case& c : chars) {
    TVstKeyCode k;
    k.character = c.character;
    k.virt = c.virt;
    k.modifier = c.modifier;
    EXPECT_EQ(KeyCodeToVirtualKey(k), c.vk) << c.character << " " << int(c.modifier);
  }
}

TEST_F(DispatcherTest, KeyRequestsNeedKeysRequired) {
  module->OnEditorKeyDown = TVSTKeyEvent::Bind<&TDispatchModule::KeyDown>(module);
  module->OnEditorKeyUp = TVSTKeyEvent::Bind<&TDispatchModule::KeyUp>(module);
  EXPECT_EQ(Dispatch(effEditKeyDown, 'a', 0, nullptr, 1.0f), 0);
  EXPECT_EQ(Dispatch(effEditKeyUp, 'a', 0, nullptr, 1.0f), 0);
  EXPECT_TRUE(Log().empty());
  // The answer is the reverse of the property: 1 while KeysRequired is false and, below, 0 once it
  // is true.
  EXPECT_EQ(Dispatch(effKeysRequired), 1);

  module->KeysRequired = true;
  EXPECT_EQ(Dispatch(effKeysRequired), 0);
  struct Case {
    std::int32_t op;
    std::int32_t index;
    TVstIntPtr value;
    float opt;
    std::string log;
  };
  // Character comes from index, virt from value and modifier from opt. Worked through: the low
  // byte of 0x1234 is 0x34, which is 52; 257 is 0x101 and keeps 1; -1 keeps 0xFF, which is 255.
  // NaN has no whole number to round to and becomes 0.
  const Case cases[] = {
      {effEditKeyDown, 'a', 0, 1.0f, "KeyDown 97 0 1"},
      {effEditKeyUp, 0, 0x1234, 0.0f, "KeyUp 0 52 0"},      // virt: the low byte of value
      {effEditKeyDown, 0, 11, 2.5f, "KeyDown 0 11 2"},      // modifier: opt rounded, halves to even
      {effEditKeyDown, 0, 11, 1.5f, "KeyDown 0 11 2"},
      {effEditKeyDown, 0, 11, 257.0f, "KeyDown 0 11 1"},    // its low byte
      {effEditKeyDown, 0, 11, -1.0f, "KeyDown 0 11 255"},
      {effEditKeyDown, 0, 11, std::numeric_limits<float>::quiet_NaN(), "KeyDown 0 11 0"},
  };
  for (const Case& c : cases) {
    Log().clear();
    EXPECT_EQ(Dispatch(c.op, c.index, c.value, nullptr, c.opt), 1);
    EXPECT_EQ(Log(), std::vector<std::string>{c.log});
  }
}

// A form of a fixed client size whose focused control is whatever window the test names.
class TFixedForm : public TForm {
 public:
  // The form has no owner and so depends on whoever it is handed to. The control handle is only
  // stored: the test that created the window must destroy it.
  TFixedForm(int clientWidth, int clientHeight, void* control)
      : TForm(nullptr), FClientWidth(clientWidth), FClientHeight(clientHeight), FControl(control) {}
  void SetParentWindow(void* parent) override { FParent = parent; }
  void* ParentWindow() const override { return FParent; }
  void SetVisible(bool visible) override { FVisible = visible; }
  bool Visible() const override { return FVisible; }
  void SetBorderStyle(TFormBorderStyle style) override { FStyle = style; }
  TFormBorderStyle BorderStyle() const override { return FStyle; }
  // Ignores its arguments so that the size given to the constructor holds, whatever the module
  // asks for while placing the form.
  void SetBounds(int, int, int, int) override {}
  int Left() const override { return 0; }
  int Top() const override { return 0; }
  // Width and height exceed the client area by different amounts, so a module that reported the
  // outer size would give 308 by 197 instead of 300 by 167.
  int Width() const override { return FClientWidth + 8; }
  int Height() const override { return FClientHeight + 30; }
  int ClientWidth() const override { return FClientWidth; }
  int ClientHeight() const override { return FClientHeight; }
  void Invalidate() override {}
  void* ActiveControlHandle() const override { return FControl; }

 private:
  int FClientWidth, FClientHeight;
  void* FControl;
  void* FParent = nullptr;
  bool FVisible = false;
  TFormBorderStyle FStyle = bsSizeable;
};

TEST_F(DispatcherTest, EditGetRectReportsTheOpenFormsClientArea) {
  module->EditorForm = new TFixedForm(300, 167, nullptr);  // the module owns it now
  PERect rect = nullptr;
  // With a form open the request answers 1; the table test shows 0 for the same request without
  // one.
  EXPECT_EQ(Dispatch(effEditGetRect, 0, 0, &rect), 1);
  ASSERT_EQ(rect, &module->EditorRect);
  EXPECT_EQ(rect->top, 0);
  EXPECT_EQ(rect->left, 0);
  EXPECT_EQ(rect->bottom, 167);
  EXPECT_EQ(rect->right, 300);

  // Without the form the rectangle keeps the last size.
  Dispatch(effEditClose);
  // Cleared so that the pointer from the first request cannot satisfy the check below. The second
  // request must write it again even though it answers 0.
  rect = nullptr;
  EXPECT_EQ(Dispatch(effEditGetRect, 0, 0, &rect), 0);
  ASSERT_EQ(rect, &module->EditorRect);
  EXPECT_EQ(rect->bottom, 167);
  EXPECT_EQ(rect->right, 300);
}

#if defined(_WIN32)
// What the focused control received.
struct TKeyMessage {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  // Needed so that whole vectors of messages can be compared; gtest uses it through the vectors'
  // own equality.
  bool operator==(const TKeyMessage& o) const {
    return message == o.message && wParam == o.wParam && lParam == o.lParam;
  }
};
// Shared by the window procedure, which receives no object of the test's, and the test, which
// clears it before each case.
std::vector<TKeyMessage>& Received() {
  static std::vector<TKeyMessage> received;
  return received;
}
// Called by SendMessageA (and by window creation) on the test's thread, which
// owns the window. Nothing unwinds into the system: a failed record is lost.
LRESULT CALLBACK RecordingWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // Just the keyboard messages are kept. They are also swallowed, because passing them to
    // DefWindowProcA could set off system actions, such as the menu handling behind the WM_SYS
    // messages.
    case WM_KEYDOWN: case WM_KEYUP: case WM_SYSKEYDOWN: case WM_SYSKEYUP: case WM_CHAR:
      try {
        Received().push_back({message, wParam, lParam});
      } catch (...) {
      }
      return 0;
    default:
      // Window creation depends on this branch: WM_NCCREATE has to be answered with TRUE, which
      // the default procedure does; a plain 0 would make CreateWindowExA fail.
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

TEST_F(DispatcherTest, KeysReachTheFocusedControlAsKeyboardMessages) {
  WNDCLASSA cls = {};
  cls.lpfnWndProc = RecordingWindowProc;
  cls.hInstance = GetModuleHandleA(nullptr);
  cls.lpszClassName = "VornelKeyRecorder";
  RegisterClassA(&cls);
  // A message-only window: it is never shown and takes no keyboard focus, yet SendMessageA reaches
  // it. That lets the test run without a visible desktop window.
  HWND control = CreateWindowExA(0, cls.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, cls.hInstance,
                                 nullptr);
  ASSERT_NE(control, nullptr);
  module->EditorForm = new TFixedForm(300, 167, control);
  module->KeysRequired = true;
  module->OnEditorKeyDown = TVSTKeyEvent::Bind<&TDispatchModule::KeyDown>(module);

  struct Case {
    std::int32_t op;
    std::int32_t character;
    TVstIntPtr virt;
    float modifier;
    std::vector<TKeyMessage> messages;
  };
  // Key-down sends a key message and then WM_CHAR with the same parameters; key-up sends one
  // message. The lParam holds a repeat count of 1, bit 29 for modifier 2, and bits 30 and 31 for a
  // release: 0xC0000001 is a plain release and 0xE0000001 one with modifier 2. The unsigned
  // literals keep the upper half zero where LPARAM has 64 bits.
  const Case cases[] = {
      {effEditKeyDown, 'a', 0, 1.0f, {{WM_KEYDOWN, 0x41, 1}, {WM_CHAR, 0x41, 1}}},
      {effEditKeyUp, 0, 11, 0.0f, {{WM_KEYUP, 0x25, static_cast<LPARAM>(0xC0000001u)}}},
      {effEditKeyDown, 0, 15, 2.0f, {{WM_SYSKEYDOWN, 0x26, 1 | (1 << 29)}, {WM_CHAR, 0x26, 1 | (1 << 29)}}},
      {effEditKeyUp, 'x', 0, 2.0f, {{WM_SYSKEYUP, 'x', static_cast<LPARAM>(0xE0000001u)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    Received().clear();
    EXPECT_EQ(Dispatch(c.op, c.character, c.virt, nullptr, c.modifier), 1);
    // Order and number count as well as content, since whole lists are compared.
    EXPECT_EQ(Received(), c.messages);
  }
  // The event fires whether or not messages were sent.
  EXPECT_EQ(Log().front(), "KeyDown 97 0 1");
  // The form goes first because it holds the window's handle, then the window, then its class:
  // Windows refuses to unregister a class while one of its windows exists.
  Dispatch(effEditClose);
  DestroyWindow(control);
  UnregisterClassA(cls.lpszClassName, cls.hInstance);
}
#endif

TEST_F(DispatcherTest, KeysWithAFormButNoFocusedControlStillFireTheEvent) {
  // A form is present but names no control, so there is no window to send messages to. The answer
  // and the event must not depend on that.
  module->EditorForm = new TFixedForm(10, 10, nullptr);
  module->KeysRequired = true;
  module->OnEditorKeyUp = TVSTKeyEvent::Bind<&TDispatchModule::KeyUp>(module);
  EXPECT_EQ(Dispatch(effEditKeyUp, 0, 4, nullptr, 0.0f), 1);
  EXPECT_EQ(Log(), std::vector<std::string>{"KeyUp 0 4 0"});
}

// ---------------------------------------------------------------- default handlers

TEST_F(DispatcherTest, PinPropertiesForEveryIndexBelowTheCount) {
  struct Case {
    std::int32_t op;
    std::int32_t index;
    TVstIntPtr answer;
    const char* label;
    const char* shortLabel;
  };
  // The index is checked against the upper bound alone: 2 is refused, negative values are
  // accepted. Labels show index plus one, so -1 gives "Input #0" and the smallest int gives
  // -2147483647. The short label keeps seven characters, which turns "In-2147483647" into
  // "In-2147".
  const Case cases[] = {
      {effGetInputProperties, 0, 1, "Input #1", "In1"},
      {effGetInputProperties, 1, 1, "Input #2", "In2"},
      {effGetInputProperties, 2, 0, nullptr, nullptr},
      {effGetInputProperties, -1, 1, "Input #0", "In0"},
      {effGetInputProperties, -2147483647 - 1, 1, "Input #-2147483647", "In-2147"},
      {effGetOutputProperties, 1, 1, "Output #2", "Out2"},
      {effGetOutputProperties, 2, 0, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    TVstPinProperties pin;
    std::memset(static_cast<void*>(&pin), kSentinel, sizeof pin);
    EXPECT_EQ(Dispatch(c.op, c.index, 0, &pin), c.answer);
    // A null label marks a request that must be refused: the record has to be untouched, and there
    // are no texts to compare.
    if (!c.label) {
      EXPECT_TRUE(AllSentinel(&pin, sizeof pin));
      continue;
    }
    EXPECT_STREQ(pin.label, c.label);
    EXPECT_STREQ(pin.shortLabel, c.shortLabel);
    EXPECT_EQ(pin.flags, 3);
  }
}

TEST_F(DispatcherTest, PinHandlerTextsAreCutToTheRecordFields) {
  module->OnInputProperties = TOnGetChannelPropertiesEvent::Bind<&TDispatchModule::PinHandler>(module);
  TVstPinProperties pin;
  std::memset(static_cast<void*>(&pin), kSentinel, sizeof pin);
  // The handler returned 5, and the host still sees 1.
  EXPECT_EQ(Dispatch(effGetInputProperties, 0, 0, &pin), 1);
  // One byte of each field is kept for the terminator: 63 of the 100 letters remain in the long
  // label and seven characters in the short one. The flags go from the usual 3 to 7 through the
  // one the handler added.
  EXPECT_EQ(std::string(pin.label), std::string(63, 'L'));
  EXPECT_STREQ(pin.shortLabel, "LongSho");
  EXPECT_EQ(pin.flags, 7);
  EXPECT_TRUE(AllSentinel(&pin.arrangementType, sizeof pin.arrangementType));
}

TEST_F(DispatcherTest, ParameterPropertiesOnlyWhenReported) {
  TCustomVstParameterProperty* item = module->ParameterProperties->GetItem(1);
  // The switch for the whole request: the item in the table test leaves it off, and there the
  // answer is 0 with the record untouched. The values below differ from one another, so two fields
  // swapped in the copy would be noticed.
  item->ReportVST2Properties = true;
  item->Flags = TParameterPropertiesFlags{ppfIsSwitch, ppfUsesIntStep, ppfCanRamp};
  item->StepFloat = 0.5f;
  item->SmallStepFloat = 0.25f;
  item->LargeStepFloat = 2.0f;
  item->MinInteger = -3;
  item->MaxInteger = 9;
  item->StepInteger = 2;
  item->LargeStepInteger = 4;
  item->SetShortLabel("Hi");

  TVstParameterProperties p;
  std::memset(static_cast<void*>(&p), kSentinel, sizeof p);
  EXPECT_EQ(Dispatch(effGetParameterProperties, 1, 0, &p), 1);
  // The three flags set above land on bits 0, 3 and 6, which add up to 73. The long label is not
  // assigned here: "High" is the item's display name from the settings.
  EXPECT_EQ(p.flags, 1 + 8 + 64);
  EXPECT_EQ(p.stepFloat, 0.5f);
  EXPECT_EQ(p.smallStepFloat, 0.25f);
  EXPECT_EQ(p.largeStepFloat, 2.0f);
  EXPECT_STREQ(p.label, "High");
  EXPECT_STREQ(p.shortLabel, "Hi");
  EXPECT_EQ(p.minInteger, -3);
  EXPECT_EQ(p.maxInteger, 9);
  EXPECT_EQ(p.stepInteger, 2);
  EXPECT_EQ(p.largeStepInteger, 4);
  EXPECT_EQ(p.displayIndex, 0);
  // Not written.
  EXPECT_TRUE(AllSentinel(&p.category, sizeof p.category));
  EXPECT_TRUE(AllSentinel(&p.numParametersInCategory, sizeof p.numParametersInCategory));
  EXPECT_TRUE(AllSentinel(&p.reserved, sizeof p.reserved));
  EXPECT_TRUE(AllSentinel(p.categoryLabel, sizeof p.categoryLabel));
  EXPECT_TRUE(AllSentinel(p.future, sizeof p.future));

  // Outside the list the collection raises; the host sees 0.
  EXPECT_EQ(Dispatch(effGetParameterProperties, 2, 0, &p), 0);
  // The two ends differ for this request: a negative index answers 0, while one past the last
  // parameter answers 1. Within the list the item's own property decides, as the last check shows.
  EXPECT_EQ(Dispatch(effCanBeAutomated, -1), 0);
  EXPECT_EQ(Dispatch(effCanBeAutomated, 2), 1);
  item->CanBeAutomated = false;
  EXPECT_EQ(Dispatch(effCanBeAutomated, 1), 0);
}

TEST_F(DispatcherTest, StringToParameter) {
  EXPECT_EQ(Dispatch(effString2Parameter, 0, 0, nullptr), 0);  // does the module take texts? no
  // A text that is not a number is refused with 0, and the parameter keeps the value
  // ModuleInitialize gave it.
  EXPECT_EQ(Dispatch(effString2Parameter, 1, 0, const_cast<char*>("abc")), 0);
  EXPECT_EQ(module->Programs->GetItem(0)->ParameterValues[1], 20000.0f);
  EXPECT_EQ(Dispatch(effString2Parameter, 7, 0, const_cast<char*>("5")), 1);  // beyond the list: no effect
  EXPECT_EQ(Dispatch(effString2Parameter, 1, 0, const_cast<char*>("3400")), 1);
  // The value is read back in hertz, as it was sent; it lands in the current program, which is 0
  // here.
  EXPECT_EQ(module->Programs->GetItem(0)->ParameterValues[1], 3400.0f);
}

TEST_F(DispatcherTest, BeginLoadFiresForEveryIdentifier) {
  module->OnBeginLoadBank = TOnBeginLoadBankEvent::Bind<&TDispatchModule::LoadInfo>(module);
  module->OnBeginLoadProgram = TOnBeginLoadProgramEvent::Bind<&TDispatchModule::LoadInfo>(module);
  TVstPatchChunkInfo info;
  info.pluginUniqueID = kVrnl;
  // The answer depends on the identifier, 0 for the module's own and -1 for a foreign one, but the
  // handler is called in both cases and gets the identifier as the host sent it.
  EXPECT_EQ(Dispatch(effBeginLoadProgram, 0, 0, &info), 0);
  EXPECT_EQ(Dispatch(effBeginLoadBank, 0, 0, &info), 0);
  info.pluginUniqueID = 7;
  EXPECT_EQ(Dispatch(effBeginLoadProgram, 0, 0, &info), -1);
  EXPECT_EQ(Dispatch(effBeginLoadBank, 0, 0, &info), -1);
  const std::string ours = "LoadInfo " + std::to_string(kVrnl);
  const std::vector<std::string> expected = {ours, ours, "LoadInfo 7", "LoadInfo 7"};
  EXPECT_EQ(Log(), expected);
}

TEST_F(DispatcherTest, ConstantDefaults) {
  EXPECT_EQ(module->SetTotalSampleToProcess(-7), -7);
  EXPECT_EQ(module->GetCurrentMidiProgram(0, nullptr), -1);
  EXPECT_FALSE(module->CopyProgram(0));
  // Named variables are needed because SetPanLaw takes both arguments by reference, so that a
  // handler can write to them.
  std::int32_t type = 1;
  float val = 2.0f;
  EXPECT_FALSE(module->SetPanLaw(type, val));
  // With a handler the values it writes stay in the module.
  module->OnSetPanLaw = TOnSetPanLawEvent::Bind<&TDispatchModule::PanLaw>(module);
  EXPECT_EQ(Dispatch(effSetPanLaw, 0, 1, nullptr, 2.0f), 1);
}

// ---------------------------------------------------------------- bad input

TEST_F(DispatcherTest, NilPointersWhereARecordOrBufferIsNeededAnswerZero) {
  // Handlers assigned, so that a missing check would reach them.
  auto* m = module;
  m->OnOfflinePrepare = TOfflinePrepareEvent::Bind<&TDispatchModule::OfflineTask>(m);
  m->OnOfflineRun = TOfflineRunEvent::Bind<&TDispatchModule::OfflineTask>(m);
  m->OnOfflineNotify = TOfflineNotifyEvent::Bind<&TDispatchModule::OfflineNotify>(m);
  m->OnProcessVarIO = TProcessVarIOEvent::Bind<&TDispatchModule::VarIo>(m);
  m->OnProcessMidi = TProcessMidiEvent::Bind<&TDispatchModule::Midi>(m);
  m->OnBeginLoadBank = TOnBeginLoadBankEvent::Bind<&TDispatchModule::LoadInfo>(m);
  m->OnBeginLoadProgram = TOnBeginLoadProgramEvent::Bind<&TDispatchModule::LoadInfo>(m);
  m->OnCanDo = TOnCanDoEvent::Bind<&TDispatchModule::CanDoHandler>(m);
  const std::int32_t ops[] = {
      effSetProgramName, effGetProgramName,   effGetParamLabel,       effGetParamDisplay,
      effGetParamName,   effEditGetRect,      effGetChunk,            effSetChunk,
      effProcessEvents,  effGetProgramNameIndexed, effGetInputProperties, effGetOutputProperties,
      effOfflineNotify,  effOfflinePrepare,   effOfflineRun,          effProcessVarIo,
      effGetEffectName,  effGetErrorText,     effGetVendorString,     effGetProductString,
      effCanDo,          effGetParameterProperties, effGetMidiProgramName, effGetCurrentMidiProgram,
      effGetMidiProgramCategory, effGetMidiKeyName, effShellGetNextPlugin, effBeginLoadBank,
      effBeginLoadProgram,
  };
  for (std::int32_t op : ops) {
    SCOPED_TRACE(op);
    // The value 10 gives effSetChunk a believable size, so its 0 can only come from the missing
    // pointer. The index 0 is valid for the same reason.
    EXPECT_EQ(Dispatch(op, 0, 10, nullptr), 0);
  }
  // One check after the loop covers all the requests, as nothing clears the log in between: a
  // handler reached with nil by any of them would have left a line.
  EXPECT_TRUE(Log().empty());
  EXPECT_EQ(Dispatch(effGetSpeakerArrangement, 0, 0, nullptr), 0);  // no variables: nothing to write
}

TEST_F(DispatcherTest, SetChunkRefusesSizesThatAreNoByteCount) {
  char data[4] = {};
  EXPECT_EQ(Dispatch(effSetChunk, 1, -1, data), 0);
  // Only a 64-bit value can hold 2^33. Its low 32 bits are zero, so cutting it down to an int
  // would make it look like an empty chunk instead of a size to refuse.
  if (sizeof(TVstIntPtr) > 4) {
    EXPECT_EQ(Dispatch(effSetChunk, 1, static_cast<TVstIntPtr>(std::int64_t{1} << 33), data), 0);
  }
}

TEST_F(DispatcherTest, DefaultHandlersCalledDirectlyWithNil) {
  // The dispatcher's own nil checks are bypassed here: a derived module or other code may call
  // these methods directly, so they have to cope with nil themselves.
  EXPECT_EQ(module->ProcessEvents(nullptr), 0);
  TCustomVSTModule* base = module;  // TVSTModule's collection getter hides the request's name
  EXPECT_FALSE(module->GetInputProperties(0, nullptr));
  EXPECT_FALSE(base->GetParameterProperties(0, nullptr));
  EXPECT_FALSE(module->GetEffectName(nullptr));
  EXPECT_FALSE(module->GetProgramNameIndexed(0, 0, nullptr));
  EXPECT_EQ(module->CanDo(nullptr), 0);
  EXPECT_EQ(module->BeginLoadBank(nullptr), 0);
  EXPECT_FALSE(module->CopySpeaker(nullptr, nullptr));
  // MatchArrangement takes its target by reference, so a variable is needed even when it holds
  // nothing.
  PVstSpeakerArrangement none = nullptr;
  EXPECT_FALSE(module->MatchArrangement(none, nullptr));
}

// ---------------------------------------------------------------- speaker arrangements

class ArrangementTest : public DispatcherTest {
 protected:
  // The arrangements are released through the module, so this must happen before the base class
  // frees it. A pointer that was not used is null, which the release accepts.
  void TearDown() override {
    module->DeallocateArrangement(a);
    module->DeallocateArrangement(b);
    DispatcherTest::TearDown();
  }
  // The first eight bytes are the type and the channel count; the speakers follow without a gap.
  // Working from the raw address avoids indexing past the end of the declared array, but i must
  // still be below the number allocated.
  static PVstSpeakerProperties Speaker(PVstSpeakerArrangement arr, int i) {
    // Arrangements hold numChannels speakers, more than the declared eight.
    return reinterpret_cast<PVstSpeakerProperties>(reinterpret_cast<char*>(arr) + 8) + i;
  }
  // The channel count must already be set by the allocation, as it bounds the loop. Most fields
  // depend on i, so a speaker copied to the wrong place is noticed; the angles are multiples of
  // one half, which floats hold exactly and can be compared for equality.
  void Fill(PVstSpeakerArrangement arr, std::int32_t type) {
    arr->type = type;
    for (int i = 0; i < arr->numChannels; ++i) {
      PVstSpeakerProperties s = Speaker(arr, i);
      s->azimuth = 0.5f * i;
      s->elevation = 1.0f + i;
      s->radius = 2.0f;
      s->reserved = 3.0f;
      std::snprintf(s->name, sizeof s->name, "Speaker %d", i);
      s->type = 100 + i;
      std::memset(s->future, 'a' + i, sizeof s->future);
    }
  }
  void ExpectCopyOf(PVstSpeakerArrangement arr, std::int32_t type, std::int32_t channels) {
    ASSERT_NE(arr, nullptr);
    EXPECT_EQ(arr->type, type);
    // Stops here on a wrong count, because the loop below would otherwise read speakers beyond the
    // allocated block. The expected contents repeat the formulas in Fill, so the two must be
    // changed together.
    ASSERT_EQ(arr->numChannels, channels);
    for (int i = 0; i < channels; ++i) {
      SCOPED_TRACE(i);
      PVstSpeakerProperties s = Speaker(arr, i);
      EXPECT_EQ(s->azimuth, 0.5f * i);
      EXPECT_EQ(s->elevation, 1.0f + i);
      EXPECT_EQ(s->radius, 2.0f);
      EXPECT_EQ(s->reserved, 3.0f);
      EXPECT_EQ(std::string(s->name), "Speaker " + std::to_string(i));
      EXPECT_EQ(s->type, 100 + i);
      for (char c : s->future) EXPECT_EQ(c, static_cast<char>('a' + i));
    }
  }
  PVstSpeakerArrangement a = nullptr;
  PVstSpeakerArrangement b = nullptr;
};

TEST_F(ArrangementTest, AllocateGivesZeroedSpeakers) {
  // Twelve is more than the eight speakers the type declares, so the block has to be sized from
  // the count and not from the type.
  ASSERT_TRUE(module->AllocateArrangement(a, 12));
  EXPECT_EQ(a->numChannels, 12);
  EXPECT_EQ(a->type, 0);
  const TVstSpeakerProperties zero{};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(std::memcmp(Speaker(a, i), &zero, sizeof zero), 0);
  // Reallocating frees the old block (ASan sees a leak otherwise).
  ASSERT_TRUE(module->AllocateArrangement(a, 0));
  // Zero channels is a valid request that gives a real record with an empty list, unlike the null
  // pointer left by the release below.
  EXPECT_EQ(a->numChannels, 0);
  EXPECT_TRUE(module->DeallocateArrangement(a));
  EXPECT_EQ(a, nullptr);
  EXPECT_TRUE(module->DeallocateArrangement(a));  // nothing held: still fine
}

TEST_F(ArrangementTest, GarbageChannelCountsAreRefusedAndChangeNothing) {
  ASSERT_TRUE(module->AllocateArrangement(a, 2));
  PVstSpeakerArrangement held = a;
  // Negative counts and counts far too large are refused, 2^24 among them. The refusal must come
  // before the old block is released, or the pointer compared below would be left dangling.
  for (std::int32_t n : {-1, -2147483647 - 1, 2147483647, 1 << 24}) {
    SCOPED_TRACE(n);
    EXPECT_FALSE(module->AllocateArrangement(a, n));
    EXPECT_EQ(a, held);
  }
  TVstSpeakerArrangement garbage;
  // The match takes its size from the source, so a bad count there has to be caught before any
  // speaker is read; this record has room for only the declared eight.
  garbage.numChannels = -5;
  EXPECT_FALSE(module->MatchArrangement(a, &garbage));
  garbage.numChannels = 2147483647;
  EXPECT_FALSE(module->MatchArrangement(a, &garbage));
  EXPECT_EQ(a, held);
}

TEST_F(ArrangementTest, MatchCopiesTypeAndEverySpeaker) {
  ASSERT_TRUE(module->AllocateArrangement(a, 2));
  Fill(a, kSpeakerArrStereo);
  // The target begins with five channels and must end with two, so the match has to adopt the
  // source's size and not just overwrite the first speakers.
  ASSERT_TRUE(module->AllocateArrangement(b, 5));  // replaced by the match
  EXPECT_TRUE(module->MatchArrangement(b, a));
  ExpectCopyOf(b, kSpeakerArrStereo, 2);

  // Now the target grows from two channels to twelve, past the declared eight, which checks that
  // the copy runs to the real count.
  ASSERT_TRUE(module->AllocateArrangement(a, 12));
  Fill(a, 28);
  EXPECT_TRUE(module->MatchArrangement(b, a));
  ExpectCopyOf(b, 28, 12);
}

TEST_F(ArrangementTest, MatchWithTheSameRecordAsSourceAndTarget) {
  ASSERT_TRUE(module->AllocateArrangement(a, 3));
  Fill(a, 7);
  // Releasing the target first and then reading the source would read freed memory, as both are
  // the same block. The contents must come through unchanged.
  EXPECT_TRUE(module->MatchArrangement(a, a));
  ExpectCopyOf(a, 7, 3);
}

TEST_F(ArrangementTest, CopySpeakerTerminatesAnUnterminatedName) {
  TVstSpeakerProperties from, to;
  // Fills the whole field and leaves no terminator, as a careless host might. The target is filled
  // as well, so the zero found at its end must have been written by the copy.
  std::memset(from.name, 'n', sizeof from.name);
  std::memset(to.name, 'x', sizeof to.name);
  from.type = 4;
  EXPECT_TRUE(module->CopySpeaker(&to, &from));
  // Position 63 is given up for the terminator, so 63 of the 64 letters survive; without it,
  // building this string would read past the field.
  EXPECT_EQ(std::string(to.name), std::string(63, 'n'));
  EXPECT_EQ(to.type, 4);
  EXPECT_FALSE(module->CopySpeaker(&to, nullptr));
  EXPECT_FALSE(module->CopySpeaker(nullptr, &from));
  // Source and target may be the same record; the name, already terminated, stays as it was.
  EXPECT_TRUE(module->CopySpeaker(&to, &to));
  EXPECT_EQ(std::string(to.name), std::string(63, 'n'));
}

}  // namespace
