// Calls to the host: what every wrapper sends and makes of the answer, what it
// answers with no host, and how SetAudioMaster checks the host and picks a
// shell sub-plug-in.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/DVSTModule.h"
#include "framework/DVSTParameters.h"
#include "framework/DVSTPrograms.h"
#include "framework/DVSTShellPlugins.h"
#include "platform/SysUtils.h"
#include "tests/framework/RecordingHost.h"

namespace {

using namespace vornel;
using vornel::test::THostCall;
using vornel::test::TRecordingHost;

struct FreeModule {
  // Modules are released through Free, as in the other tests, so the smart pointer must not fall
  // back on its default delete.
  void operator()(TObject* m) const { Free(m); }
};
template <class T>
using ModulePtr = std::unique_ptr<T, FreeModule>;

// Created without an owner, so the returned smart pointer is what frees it.
ModulePtr<TVSTModule> PlainModule() { return ModulePtr<TVSTModule>(TVSTModule::Create<TVSTModule>(nullptr)); }

// An answer that needs the upper half of a 64-bit word where there is one:
// a wrapper that narrows a pointer answer to 32 bits loses it.
constexpr TVstIntPtr kWide =
    sizeof(TVstIntPtr) == 8 ? static_cast<TVstIntPtr>(0x00007F123456789CLL) : static_cast<TVstIntPtr>(0x1234567C);

// Records the wrappers hand to the host.
TVstTimeInfo gTime;
// These records serve as recognisable addresses: the table compares the pointer the host received
// with the one the wrapper was given.
TVstEvents gEvents;
TVstAudioFile gFiles[2];
TVstOfflineTask gTask;
TVstWindow gWindow;
TVstFileSelect gSelect;
char gDirectory[] = "C:\\Plugins";
int gVendorData;

// What SetAudioMaster may change in the record.
std::vector<std::int32_t> Identity(const TVstEffect& e) {
  // Lets a test compare the record before and after a call in one step. The plug-in category is
  // not part of it and is checked separately.
  return {e.uniqueID, e.numInputs, e.numOutputs, e.numParams, e.numPrograms, e.flags, e.initialDelay};
}

// Brings results of different types into the one integer type of the table. A pointer argument
// picks the overload below, because a conversion to void* ranks above one to bool.
TVstIntPtr AsInt(bool b) { return b ? 1 : 0; }
TVstIntPtr AsInt(const void* p) { return reinterpret_cast<TVstIntPtr>(p); }

// ---------------------------------------------------------------- the wrapper table

struct WrapperCase {
  // One row describes one wrapper call: what is called, what the host must receive, what it
  // answers, and what the wrapper makes of that answer or returns without a host.
  const char* name;
  // Results of type bool, float or pointer are converted to one integer type, so a single
  // comparison serves the whole table.
  std::function<TVstIntPtr(TCustomVSTModule&)> call;
  bool sends;  // with a host: one call, else none
  std::int32_t opcode;
  std::int32_t index;
  TVstIntPtr value;
  void* ptr;
  float opt;
  TVstIntPtr answer;    // the host's
  TVstIntPtr result;    // the wrapper's, from that answer
  TVstIntPtr fallback;  // the wrapper's without a host
  // When set, the recorded text is compared instead of ptr, whose column is then ignored.
  const char* text = nullptr;  // audioMasterCanDo's question
};

using M = TCustomVSTModule;

std::vector<WrapperCase> WrapperCases() {
  // Adapts wrappers that return nothing: the lambda calls the method and yields 0, so result and
  // fallback are 0 in their rows and what counts is the call sent.
  auto v = [](void (M::*f)()) { return [f](M& m) -> TVstIntPtr { (m.*f)(); return 0; }; };
  // Several wrappers do not pass the answer on as it is. The pin questions invert it: host 0 means
  // connected, and so does having no host; value 0 asks about an input and 1 about an output.
  // ProcessEvents accepts exactly 1, while IOChanged takes any non-zero answer as true. Version
  // turns 0 into 1, and sample rate and block size replace an answer that is not positive with the
  // value the module holds, 44100 and 1024 here. The kWide rows fail if a pointer-sized answer is
  // cut.
  return {
      {"Version", [](M& m) { return TVstIntPtr{m.AudioMasterVersion()}; }, true, audioMasterVersion, 0, 0, nullptr, 0, 2400, 2400, 1},
      {"Version answered 0", [](M& m) { return TVstIntPtr{m.AudioMasterVersion()}; }, true, audioMasterVersion, 0, 0, nullptr, 0, 0, 1, 1},
      {"CurrentId", [](M& m) { return TVstIntPtr{m.AudioMasterCurrentId()}; }, true, audioMasterCurrentId, 0, 0, nullptr, 0, 0x41424344, 0x41424344, 0},
      {"Idle", v(&M::AudioMasterIdle), true, audioMasterIdle, 0, 0, nullptr, 0, 1, 0, 0},
      {"IsInputConnected, host 1", [](M& m) { return AsInt(m.AudioMasterIsInputConnected(3)); }, true, audioMasterPinConnected, 3, 0, nullptr, 0, 1, 0, 1},
      {"IsInputConnected, host 0", [](M& m) { return AsInt(m.AudioMasterIsInputConnected(0)); }, true, audioMasterPinConnected, 0, 0, nullptr, 0, 0, 1, 1},
      {"IsOutputConnected, host 1", [](M& m) { return AsInt(m.AudioMasterIsOutputConnected(5)); }, true, audioMasterPinConnected, 5, 1, nullptr, 0, 1, 0, 1},
      {"IsOutputConnected, host 0", [](M& m) { return AsInt(m.AudioMasterIsOutputConnected(1)); }, true, audioMasterPinConnected, 1, 1, nullptr, 0, 0, 1, 1},
      {"WantMidi", [](M& m) { m.AudioMasterWantMidi(1); return TVstIntPtr{0}; }, true, audioMasterWantMidi, 0, 1, nullptr, 0, 1, 0, 0},
      {"GetTime", [](M& m) { return AsInt(m.AudioMasterGetTime(kVstTempoValid)); }, true, audioMasterGetTime, 0, kVstTempoValid, nullptr, 0, kWide, kWide, 0},
      {"ProcessEvents, host 1", [](M& m) { return AsInt(m.AudioMasterProcessEvents(&gEvents)); }, true, audioMasterProcessEvents, 0, 0, &gEvents, 0, 1, 1, 0},
      {"ProcessEvents, host 2", [](M& m) { return AsInt(m.AudioMasterProcessEvents(&gEvents)); }, true, audioMasterProcessEvents, 0, 0, &gEvents, 0, 2, 0, 0},
      {"SetTime", [](M& m) { m.AudioMasterSetTime(kVstPpqPosValid, &gTime); return TVstIntPtr{0}; }, true, audioMasterSetTime, 0, kVstPpqPosValid, &gTime, 0, 1, 0, 0},
      {"TempoAt", [](M& m) { return TVstIntPtr{m.AudioMasterTempoAt(44100)}; }, true, audioMasterTempoAt, 0, 44100, nullptr, 0, 1200000, 1200000, 0},
      {"GetNumAutomatableParameters", [](M& m) { return TVstIntPtr{m.AudioMasterGetNumAutomatableParameters()}; }, true, audioMasterGetNumAutomatableParameters, 0, 0, nullptr, 0, 7, 7, 0},
      {"GetParameterQuantization", [](M& m) { return TVstIntPtr{m.AudioMasterGetParameterQuantization()}; }, true, audioMasterGetParameterQuantization, 0, 0, nullptr, 0, 9, 9, 0},
      {"IOChanged, host 2", [](M& m) { return AsInt(m.AudioMasterIOChanged()); }, true, audioMasterIOChanged, 0, 0, nullptr, 0, 2, 1, 0},
      {"IOChanged, host 0", [](M& m) { return AsInt(m.AudioMasterIOChanged()); }, true, audioMasterIOChanged, 0, 0, nullptr, 0, 0, 0, 0},
      {"NeedIdle", [](M& m) { return AsInt(m.AudioMasterNeedIdle()); }, true, audioMasterNeedIdle, 0, 0, nullptr, 0, -1, 1, 0},
      {"SizeWindow", [](M& m) { return AsInt(m.AudioMasterSizeWindow(640, 480)); }, true, audioMasterSizeWindow, 640, 480, nullptr, 0, 1, 1, 0},
      {"GetSampleRate", [](M& m) { return static_cast<TVstIntPtr>(m.AudioMasterGetSampleRate()); }, true, audioMasterGetSampleRate, 0, 0, nullptr, 0, 48000, 48000, 44100},
      {"GetSampleRate, host 0", [](M& m) { return static_cast<TVstIntPtr>(m.AudioMasterGetSampleRate()); }, true, audioMasterGetSampleRate, 0, 0, nullptr, 0, 0, 44100, 44100},
      {"GetBlockSize", [](M& m) { return TVstIntPtr{m.AudioMasterGetBlockSize()}; }, true, audioMasterGetBlockSize, 0, 0, nullptr, 0, 512, 512, 1024},
      {"GetBlockSize, host -1", [](M& m) { return TVstIntPtr{m.AudioMasterGetBlockSize()}; }, true, audioMasterGetBlockSize, 0, 0, nullptr, 0, -1, 1024, 1024},
      {"GetInputLatency", [](M& m) { return TVstIntPtr{m.AudioMasterGetInputLatency()}; }, true, audioMasterGetInputLatency, 0, 0, nullptr, 0, 64, 64, 0},
      {"GetOutputLatency", [](M& m) { return TVstIntPtr{m.AudioMasterGetOutputLatency()}; }, true, audioMasterGetOutputLatency, 0, 0, nullptr, 0, 128, 128, 0},
      {"GetPreviousPlug", [](M& m) { return m.AudioMasterGetPreviousPlug(); }, true, audioMasterGetPreviousPlug, 0, 0, nullptr, 0, kWide, kWide, 0},
      {"GetNextPlug", [](M& m) { return m.AudioMasterGetNextPlug(); }, true, audioMasterGetNextPlug, 0, 0, nullptr, 0, kWide + 16, kWide + 16, 0},
      {"WillReplaceOrAccumulate", [](M& m) { return TVstIntPtr{m.AudioMasterWillReplaceOrAccumulate()}; }, true, audioMasterWillReplaceOrAccumulate, 0, 0, nullptr, 0, 2, 2, 0},
      {"GetCurrentProcessLevel", [](M& m) { return TVstIntPtr{m.AudioMasterGetCurrentProcessLevel()}; }, true, audioMasterGetCurrentProcessLevel, 0, 0, nullptr, 0, 3, 3, 0},
      {"GetAutomationState", [](M& m) { return TVstIntPtr{m.AudioMasterGetAutomationState()}; }, true, audioMasterGetAutomationState, 0, 0, nullptr, 0, 4, 4, 0},
      {"OfflineStart", [](M& m) { return AsInt(m.AudioMasterOfflineStart(gFiles, 3, 2)); }, true, audioMasterOfflineStart, 2, 3, gFiles, 0, 1, 1, 0},
      {"OfflineRead, source", [](M& m) { return AsInt(m.AudioMasterOfflineRead(&gTask, 7, true)); }, true, audioMasterOfflineRead, 1, 7, &gTask, 0, 1, 1, 0},
      {"OfflineRead, destination", [](M& m) { return AsInt(m.AudioMasterOfflineRead(&gTask, 7, false)); }, true, audioMasterOfflineRead, 0, 7, &gTask, 0, 0, 0, 0},
      {"OfflineWrite", [](M& m) { return AsInt(m.AudioMasterOfflineWrite(&gTask, 9)); }, true, audioMasterOfflineWrite, 0, 9, &gTask, 0, 3, 1, 0},
      {"OfflineGetCurrentPass", [](M& m) { return TVstIntPtr{m.AudioMasterOfflineGetCurrentPass()}; }, true, audioMasterOfflineGetCurrentPass, 0, 0, nullptr, 0, 5, 1, 0},
      {"OfflineGetCurrentPass, host 0", [](M& m) { return TVstIntPtr{m.AudioMasterOfflineGetCurrentPass()}; }, true, audioMasterOfflineGetCurrentPass, 0, 0, nullptr, 0, 0, 0, 0},
      {"OfflineGetCurrentMetaPass", [](M& m) { return TVstIntPtr{m.AudioMasterOfflineGetCurrentMetaPass()}; }, true, audioMasterOfflineGetCurrentMetaPass, 0, 0, nullptr, 0, -1, 1, 0},
      {"SetOutputSampleRate", [](M& m) { m.AudioMasterSetOutputSampleRate(96000.0f); return TVstIntPtr{0}; }, true, audioMasterSetOutputSampleRate, 0, 0, nullptr, 96000.0f, 1, 0, 0},
      {"GetOutputSpeakerArrangement", [](M& m) { return m.AudioMasterGetOutputSpeakerArrangement(); }, true, audioMasterGetOutputSpeakerArrangement, 0, 0, nullptr, 0, kWide, kWide, 0},
      {"GetVendorVersion", [](M& m) { return TVstIntPtr{m.AudioMasterGetVendorVersion()}; }, true, audioMasterGetVendorVersion, 0, 0, nullptr, 0, 1234, 1234, 0},
      {"VendorSpecific", [](M& m) { return m.AudioMasterVendorSpecific(11, kWide, &gVendorData, 0.25f); }, true, audioMasterVendorSpecific, 11, kWide, &gVendorData, 0.25f, kWide + 4, kWide + 4, 0},
      {"CanDo", [](M& m) { return TVstIntPtr{m.AudioMasterCanDo("sendVstEvents")}; }, true, audioMasterCanDo, 0, 0, nullptr, 0, -1, -1, 0, "sendVstEvents"},
      {"CanDo, nil text", [](M& m) { return TVstIntPtr{m.AudioMasterCanDo(nullptr)}; }, false, audioMasterCanDo, 0, 0, nullptr, 0, 1, 0, 0},
      {"GetLanguage", [](M& m) { return TVstIntPtr{m.AudioMasterGetLanguage()}; }, true, audioMasterGetLanguage, 0, 0, nullptr, 0, kVstLangGerman, kVstLangGerman, 0},
      {"OpenWindow", [](M& m) { return m.AudioMasterOpenWindow(&gWindow); }, true, audioMasterOpenWindow, 0, 0, &gWindow, 0, kWide, kWide, 0},
      {"CloseWindow", [](M& m) { return AsInt(m.AudioMasterCloseWindow(&gWindow)); }, true, audioMasterCloseWindow, 0, 0, &gWindow, 0, 1, 1, 0},
      {"GetDirectory", [](M& m) { return AsInt(m.AudioMasterGetDirectory()); }, true, audioMasterGetDirectory, 0, 0, nullptr, 0, AsInt(gDirectory), AsInt(gDirectory), 0},
      {"UpdateDisplay", [](M& m) { return AsInt(m.AudioMasterUpdateDisplay()); }, true, audioMasterUpdateDisplay, 0, 0, nullptr, 0, 1, 1, 0},
      {"BeginEdit", [](M& m) { return AsInt(m.AudioMasterBeginEdit(4)); }, true, audioMasterBeginEdit, 4, 0, nullptr, 0, 1, 1, 0},
      {"EndEdit", [](M& m) { return AsInt(m.AudioMasterEndEdit(4)); }, true, audioMasterEndEdit, 4, 0, nullptr, 0, 1, 1, 0},
      {"OpenFileSelector", [](M& m) { return AsInt(m.AudioMasterOpenFileSelector(&gSelect)); }, true, audioMasterOpenFileSelector, 0, 0, &gSelect, 0, 1, 1, 0},
      {"OpenFileSelector, nil", [](M& m) { return AsInt(m.AudioMasterOpenFileSelector(nullptr)); }, false, audioMasterOpenFileSelector, 0, 0, nullptr, 0, 1, 0, 0},
      {"GetInputSpeakerArrangement", [](M& m) { return m.AudioMasterGetInputSpeakerArrangement(); }, true, audioMasterGetInputSpeakerArrangement, 0, 0, nullptr, 0, kWide, kWide, 0},
  };
}

// The text wrappers hand the host a buffer of their own (see below); they
// are covered by their own table.
const std::set<std::int32_t> kTextOpcodes = {audioMasterGetVendorString, audioMasterGetProductString};

TEST(HostCallWrappers, CoverEveryOpcodeTheModuleSends) {
  // Never sent: 0 (SetParameterAutomated sends it itself), 5, 36, 46, 47, 48.
  const std::set<std::int32_t> unsent = {audioMasterAutomate, 5, audioMasterSetIcon, audioMasterCloseFileSelector,
                                         audioMasterEditFile, audioMasterGetChunkFile};
  // Starts from the text opcodes, which have no row in the wrapper table, and adds the opcode of
  // each row.
  std::set<std::int32_t> covered = kTextOpcodes;
  for (const auto& c : WrapperCases()) covered.insert(c.opcode);
  // Works in both directions: an opcode missing from the table fails, and so does one that is
  // listed as unsent but has a row. A new wrapper therefore needs a row, and its opcode must leave
  // the unsent list if it is there.
  for (std::int32_t op = 0; op < kAudioMasterOpcodeCount; ++op)
    EXPECT_EQ(covered.count(op), unsent.count(op) ? 0u : 1u) << "opcode " << op;
}

TEST(HostCallWrappers, SendTheirArgumentsAndMapTheAnswer) {
  for (const auto& c : WrapperCases()) {
    SCOPED_TRACE(c.name);
    // A new host and module per row, so neither recorded calls nor a changed sample rate carry
    // over to the next wrapper.
    TRecordingHost host;
    host.Answers[c.opcode] = c.answer;
    auto m = PlainModule();
    // Assigned directly instead of through SetAudioMaster, whose own version, product and can-do
    // questions would otherwise appear among the recorded calls.
    m->AudioMaster = &TRecordingHost::Callback;

    EXPECT_EQ(c.call(*m), c.result);
    // The rows with a nil argument: the wrapper returns before it calls the host, although the
    // host would have answered 1.
    if (!c.sends) {
      EXPECT_TRUE(host.Calls.empty());
      continue;
    }
    // ASSERT rather than EXPECT, since the next line indexes the list. Exactly one call also rules
    // out a wrapper that asks twice.
    ASSERT_EQ(host.Calls.size(), 1u);
    const THostCall& call = host.Calls[0];
    EXPECT_EQ(call.effect, m->GetEffect());
    EXPECT_EQ(call.opcode, c.opcode);
    EXPECT_EQ(call.index, c.index);
    EXPECT_EQ(call.value, c.value);
    // The can-do question is compared by content, because what matters to the host is the text and
    // not the address it is stored at.
    if (c.text) {
      EXPECT_EQ(call.text, c.text);
    } else {
      EXPECT_EQ(call.ptr, c.ptr);
    }
    EXPECT_EQ(call.opt, c.opt);
  }
}

TEST(HostCallWrappers, AnswerTheirDefaultWithoutAHost) {
  for (const auto& c : WrapperCases()) {
    SCOPED_TRACE(c.name);
    TRecordingHost host;  // current, but the module has no callback
    // The answer is set all the same: if a wrapper found its way to this host, the result would be
    // 2400 instead of 1 for the version, for example.
    host.Answers[c.opcode] = c.answer;
    auto m = PlainModule();
    ASSERT_EQ(m->AudioMaster, nullptr);
    EXPECT_EQ(c.call(*m), c.fallback);
    EXPECT_TRUE(host.Calls.empty());
  }
}

// ---------------------------------------------------------------- sample rate and block size

struct ChangeLog {
  // Collects events as text. The sender is only tested for nil, so an event fired without one
  // gives a different entry.
  std::vector<std::string> entries;
  void Rate(TObject* sender, float rate) {
    entries.push_back((sender ? "rate " : "rate(nil) ") + std::to_string(static_cast<int>(rate)));
  }
  void Size(TObject* sender, std::int32_t size) {
    entries.push_back((sender ? "size " : "size(nil) ") + std::to_string(size));
  }
};

// The event reports an answer, not a change: a host that repeats the current rate still fires it.
// An answer that is not positive counts as none, so the old value stays and no event fires.
TEST(HostCallWrappers, SampleRateAndBlockSizeAnswersFireTheirEventEveryTime) {
  struct Case {
    const char* name;
    TVstIntPtr answer;
    float rate;                        // SampleRate after each of two calls
    std::vector<std::string> entries;  // events over both calls
  };
  // The module starts at 44100. That makes "same rate" the case where nothing changes but two
  // events are still expected, one per call.
  const Case rateCases[] = {
      {"new rate", 48000, 48000.0f, {"rate 48000", "rate 48000"}},
      {"same rate", 44100, 44100.0f, {"rate 44100", "rate 44100"}},
      {"zero", 0, 44100.0f, {}},
      {"negative", -1, 44100.0f, {}},
  };
  for (const auto& c : rateCases) {
    SCOPED_TRACE(c.name);
    TRecordingHost host;
    host.Answers[audioMasterGetSampleRate] = c.answer;
    auto m = PlainModule();
    ChangeLog log;
    m->OnSampleRateChange = TSampleRateChangeEvent::Bind<&ChangeLog::Rate>(&log);
    m->AudioMaster = &TRecordingHost::Callback;
    EXPECT_EQ(m->AudioMasterGetSampleRate(), c.rate);
    // Asked a second time with the same answer: a module that fired only on a change would leave
    // one entry for the new rate instead of two.
    EXPECT_EQ(m->AudioMasterGetSampleRate(), c.rate);
    EXPECT_EQ(m->SampleRate, c.rate);
    EXPECT_EQ(log.entries, c.entries);
  }

  // The same pattern for the block size, which starts at 1024.
  const struct {
    const char* name;
    TVstIntPtr answer;
    std::int32_t size;
    std::vector<std::string> entries;
  } sizeCases[] = {
      {"new size", 512, 512, {"size 512", "size 512"}},
      {"same size", 1024, 1024, {"size 1024", "size 1024"}},
      {"zero", 0, 1024, {}},
#if INTPTR_MAX > INT32_MAX
      // Garbage in the upper half is no block size of 0x200.
      {"beyond 32 bits", static_cast<TVstIntPtr>(0x100000200LL), 1024, {}},
#endif
  };
  for (const auto& c : sizeCases) {
    SCOPED_TRACE(c.name);
    TRecordingHost host;
    host.Answers[audioMasterGetBlockSize] = c.answer;
    auto m = PlainModule();
    ChangeLog log;
    m->OnBlockSizeChange = TBlockSizeChangeEvent::Bind<&ChangeLog::Size>(&log);
    m->AudioMaster = &TRecordingHost::Callback;
    EXPECT_EQ(m->AudioMasterGetBlockSize(), c.size);
    // Called twice for the same reason as the sample rate: the second identical answer must fire
    // the event again.
    EXPECT_EQ(m->AudioMasterGetBlockSize(), c.size);
    EXPECT_EQ(m->BlockSize, c.size);
    EXPECT_EQ(log.entries, c.entries);
  }
}

// ---------------------------------------------------------------- vendor and product texts

// The caller's 64 bytes followed by bytes nobody may write.
struct GuardedText {
  // The guard array follows directly. Both hold single bytes, so there is no padding in between
  // and the first byte written too far lands in the guard.
  char text[kVstMaxVendorStrLen];
  unsigned char guard[64];
  GuardedText() {
    // Filled with a letter and left without a terminator, so the test sees whether the wrapper
    // writes one itself, even when the host wrote nothing.
    std::memset(text, 'q', sizeof text);
    std::memset(guard, 0xA5, sizeof guard);
  }
  bool GuardIntact() const {
    for (unsigned char g : guard)
      if (g != 0xA5) return false;
    return true;
  }
};

TEST(HostCallWrappers, TextRequestsNeverOverrunTheCallersBuffer) {
  // 63 characters are the longest text that fits the 64 bytes with its terminator; 64 and 200 have
  // to be cut to 63.
  const std::string s63(63, 'a'), s64(64, 'b'), s200(200, 'c');
  const struct {
    const char* name;
    const char* host;  // what the host writes, terminator included; nil: nothing
    // The text the caller ends up with. "nothing written" expects an empty text, not the letters
    // the buffer was filled with.
    std::string expected;
  } texts[] = {
      {"short", "Kestrune", "Kestrune"},
      {"nothing written", nullptr, ""},
      {"63 characters", s63.c_str(), s63},
      {"64 characters and a terminator", s64.c_str(), s64.substr(0, 63)},
      {"200 characters", s200.c_str(), s200.substr(0, 63)},
  };
  const struct {
    const char* name;
    std::int32_t opcode;
    // A pointer to member lets the vendor and product wrappers run through the same cases.
    bool (M::*call)(char*);
  } wrappers[] = {
      {"vendor", audioMasterGetVendorString, &M::AudioMasterGetVendorString},
      {"product", audioMasterGetProductString, &M::AudioMasterGetProductString},
  };
  for (const auto& w : wrappers) {
    for (const auto& t : texts) {
      SCOPED_TRACE(std::string(w.name) + ", " + t.name);
      TRecordingHost host;
      host.Answers[w.opcode] = 1;
      // With no text set, the host still answers 1 but writes nothing, which is the "nothing
      // written" case.
      if (t.host) host.Texts[w.opcode] = t.host;
      auto m = PlainModule();
      m->AudioMaster = &TRecordingHost::Callback;
      GuardedText buffer;
      EXPECT_TRUE(((*m).*(w.call))(buffer.text));
      // Checked before the text is read: if the terminator were missing, reading the buffer as a
      // string could run on into the guard.
      EXPECT_TRUE(buffer.GuardIntact());
      EXPECT_EQ(std::string(buffer.text), t.expected);
      ASSERT_EQ(host.Calls.size(), 1u);
      EXPECT_EQ(host.Calls[0].opcode, w.opcode);
      EXPECT_EQ(host.Calls[0].effect, m->GetEffect());
      // Tested for non-null and no more: the host gets the wrapper's own buffer, not the caller's,
      // so the two addresses are not compared.
      EXPECT_NE(host.Calls[0].ptr, nullptr);
    }
    SCOPED_TRACE(std::string(w.name) + ", answers");
    TRecordingHost host;
    auto m = PlainModule();
    GuardedText buffer;
    // The answer is checked in three stages: without a host, with a host but a nil buffer, and
    // with both. The first two must not send anything, which the empty call list confirms.
    EXPECT_FALSE(((*m).*(w.call))(buffer.text)) << "no host";
    m->AudioMaster = &TRecordingHost::Callback;
    EXPECT_FALSE(((*m).*(w.call))(nullptr)) << "nil text";
    EXPECT_TRUE(host.Calls.empty());
    host.Answers[w.opcode] = 0;
    EXPECT_FALSE(((*m).*(w.call))(buffer.text)) << "host answers 0";
    // Any answer other than 0 counts as success, not just 1.
    host.Answers[w.opcode] = 5;
    EXPECT_TRUE(((*m).*(w.call))(buffer.text)) << "host answers 5";
  }
}

// ---------------------------------------------------------------- SetAudioMaster

// A shell standing for four sub-plug-ins, with two parameters and two programs.
constexpr char kShellSettings[] = R"(
object ShellModule: TShellModule
  PlugCategory = cgShell
  numInputs = 2
  numOutputs = 2
  UniqueID = 'Shel'
  ShellPlugins = <
    item
      DisplayName = 'Mono'
      numInputs = 1
      numOutputs = 1
      numParams = 1
      numPrograms = 9
      PlugCategory = cgEffect
      OnInstanciate = ShellInstanciate
      UniqueID = 'ShMo'
    end
    item
      DisplayName = 'Keep'
      PlugCategory = cgSynth
      UniqueID = 'ShKp'
    end
    item
      DisplayName = 'Many'
      numParams = 7
      numPrograms = 0
      PlugCategory = cgAnalysis
      OnInstanciate = ShellInstanciate
      UniqueID = 'ShMa'
    end
    item
      DisplayName = 'Same id, later'
      numInputs = 6
      PlugCategory = cgRoomFx
      UniqueID = 'ShMo'
    end>
  Programs = <
    item
      DisplayName = 'P1'
    end
    item
      DisplayName = 'P2'
    end>
  ParameterProperties = <
    item
      DisplayName = 'A'
    end
    item
      DisplayName = 'B'
    end>
end
)";

// A module whose settings come from the text above. Its handler notes the state of the module at
// the moment a sub-plug-in is chosen, which the test could not see once SetAudioMaster has
// returned.
class TShellModule : public TVSTModule {
 public:
  explicit TShellModule(TComponent* owner) : TVSTModule(owner) {}

  // What the module looked like when a sub-plug-in was instantiated.
  struct Seen {
    bool senderIsModule;
    std::string uid;
    TVstPluginCategory category;
    std::int32_t uniqueID;
    // How many IOChanged calls the host had received when the handler ran, or -1 if the test did
    // not set Host.
    int ioChangedSent;
  };
  std::vector<Seen> Instanciated;
  TRecordingHost* Host = nullptr;

  void ShellInstanciate(TObject* sender, const std::string& uid) {
    // Values are copied at the time of the event, because the module goes on changing and calling
    // the host afterwards.
    Instanciated.push_back(
        {sender == this, uid, PlugCategory, Effect.uniqueID, Host ? Host->CountOf(audioMasterIOChanged) : -1});
  }

  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  static const TClassInfo& StaticClassInfo() {
    // Ties the class to its settings text and gives the handler the name used there:
    // "OnInstanciate = ShellInstanciate" finds the method through this entry. The static local is
    // built on first use, and the same object is returned from then on.
    static const TClassInfo info = TClassInfo("TShellModule", &TVSTModule::StaticClassInfo())
                                       .SetResource(kShellSettings)
                                       .Handler<&TShellModule::ShellInstanciate>("ShellInstanciate");
    return info;
  }
};

ModulePtr<TShellModule> ShellModule() {
  return ModulePtr<TShellModule>(TVSTModule::Create<TShellModule>(nullptr));
}

// The bridge's host: version 2400, its own product text, no shell support.
void AnswerAsBridgeHost(TRecordingHost& host) {
  // No can-do answer is set, and the recording host answers 0 by default, so a shell module is
  // refused by this host.
  host.Answers[audioMasterVersion] = 2400;
  host.Texts[audioMasterGetProductString] = "Kestrune Host";
}

TEST(SetAudioMaster, BridgeHostSeesExactlyThreeCalls) {
  TRecordingHost host;
  AnswerAsBridgeHost(host);
  auto m = PlainModule();
  // Not a shell, so the refusal must leave this category as it is.
  m->PlugCategory = cgEffect;
  const auto before = Identity(*m->GetEffect());

  m->SetAudioMaster(&TRecordingHost::Callback);

  EXPECT_EQ(m->AudioMaster, &TRecordingHost::Callback);
  // The order is part of the check: the version first, since a failure there ends the procedure,
  // then the product text, which decides whether the can-do question is sent at all.
  ASSERT_EQ(host.Opcodes(), (std::vector<std::int32_t>{audioMasterVersion, audioMasterGetProductString,
                                                        audioMasterCanDo}));
  const THostCall& version = host.Calls[0];
  // The version question goes out without an effect record; the two later ones carry the module's.
  EXPECT_EQ(version.effect, nullptr);
  EXPECT_EQ(version.index, 0);
  EXPECT_EQ(version.value, 0);
  EXPECT_EQ(version.ptr, nullptr);
  EXPECT_EQ(host.Calls[1].effect, m->GetEffect());
  EXPECT_NE(host.Calls[1].ptr, nullptr);
  EXPECT_EQ(host.Calls[2].effect, m->GetEffect());
  EXPECT_EQ(host.Calls[2].text, "shellCategory");
  EXPECT_EQ(m->PlugCategory, cgEffect);
  EXPECT_EQ(Identity(*m->GetEffect()), before);
}

TEST(SetAudioMaster, VersionZeroOrNoCallbackIsAnAudioMasterError) {
  {
    // An answer of 0 to the version counts as a failed host check here, unlike in
    // AudioMasterVersion, which turns it into 1.
    TRecordingHost host;  // answers 0 to everything
    auto m = ShellModule();
    try {
      m->SetAudioMaster(&TRecordingHost::Callback);
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "AudioMaster Error");
    }
    // The callback is stored before the check and stays in place after the exception.
    EXPECT_EQ(m->AudioMaster, &TRecordingHost::Callback);
    // Nothing is asked after the failed version, and the category is still that of a shell, as the
    // code that could reset it was not reached.
    ASSERT_EQ(host.Calls.size(), 1u);
    EXPECT_EQ(host.Calls[0].effect, nullptr);
    EXPECT_EQ(host.Calls[0].opcode, audioMasterVersion);
    EXPECT_EQ(m->PlugCategory, cgShell);
  }
  {
    auto m = ShellModule();
    try {
      // Without a callback the outcome is the same exception, but there is nobody to call and
      // AudioMaster ends up nil.
      m->SetAudioMaster(nullptr);
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "AudioMaster Error");
    }
    EXPECT_EQ(m->AudioMaster, nullptr);
    EXPECT_EQ(m->PlugCategory, cgShell);
  }
}

TEST(SetAudioMaster, ShellOfferDependsOnProductTextAndCanDo) {
  // 7 characters and 57 blanks make 64, the full length of the text field. It is not equal to
  // "WaveLab", so this host is still asked.
  const std::string wave64 = "WaveLab" + std::string(57, ' ');
  const struct {
    const char* name;
    const char* product;  // nil: the host writes nothing
    TVstIntPtr canDo;
    bool asked;      // the can-do question is sent
    bool offered;    // the current id is asked, the category kept
  } cases[] = {
      {"WaveLab", "WaveLab", 1, false, false},
      {"Wavelab, other case", "Wavelab", 1, true, true},
      {"WaveLab with more", "WaveLab 7", 1, true, true},
      {"WaveLab padded to 64", wave64.c_str(), 1, true, true},
      {"nothing written", nullptr, 1, true, true},
      {"can-do -1", "Host", -1, true, false},
      {"can-do 0", "Host", 0, true, false},
      {"can-do 2", "Host", 2, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TRecordingHost host;
    host.Answers[audioMasterVersion] = 2400;
    host.Answers[audioMasterCanDo] = c.canDo;
    if (c.product) host.Texts[audioMasterGetProductString] = c.product;
    auto m = ShellModule();
    const auto before = Identity(*m->GetEffect());

    m->SetAudioMaster(&TRecordingHost::Callback);

    EXPECT_EQ(host.CountOf(audioMasterCanDo), c.asked ? 1 : 0);
    EXPECT_EQ(host.CountOf(audioMasterCurrentId), c.offered ? 1 : 0);
    // Without an offer the module stops presenting itself as a shell and its category becomes
    // cgUnknown.
    EXPECT_EQ(m->PlugCategory, c.offered ? cgShell : cgUnknown);
    PVstEffect e = m->GetEffect();
    // The host sees the same through the dispatcher: ordinal 10 is cgShell and 0 is cgUnknown.
    EXPECT_EQ(e->dispatcher(e, effGetPlugCategory, 0, 0, nullptr, 0.0f), c.offered ? 10 : 0);
    // Current id 0: nothing of the record changes either way.
    EXPECT_EQ(Identity(*m->GetEffect()), before);
    EXPECT_EQ(host.CountOf(audioMasterIOChanged), 0);
  }
}

TEST(SetAudioMaster, OnlyAShellAsksForTheCurrentId) {
  TRecordingHost host;
  host.Answers[audioMasterVersion] = 2400;
  host.Answers[audioMasterCanDo] = 1;
  // The id of a sub-plug-in this module really has, so a question sent by mistake would change the
  // unique id and be noticed.
  host.Answers[audioMasterCurrentId] = PackFourChars('S', 'h', 'M', 'o');
  for (TVstPluginCategory category : {cgEffect, cgUnknown, cgSynth}) {
    // One host serves the three rounds, so the calls of the round before have to go.
    host.Calls.clear();
    auto m = ShellModule();
    m->PlugCategory = category;
    m->SetAudioMaster(&TRecordingHost::Callback);
    // The can-do question is sent whatever the category is; what a module that is no shell leaves
    // out is the question for the current id. Its category is kept even where it is cgUnknown.
    EXPECT_EQ(host.Opcodes(), (std::vector<std::int32_t>{audioMasterVersion, audioMasterGetProductString,
                                                          audioMasterCanDo}));
    EXPECT_EQ(m->PlugCategory, category);
    EXPECT_EQ(m->GetEffect()->uniqueID, PackFourChars('S', 'h', 'e', 'l'));
  }
}

TEST(SetAudioMaster, ShellBecomesTheSubPlugInTheHostAsksFor) {
  constexpr std::int32_t kShell = 0x5368656C;  // 'Shel'
  struct Case {
    const char* name;
    TVstIntPtr currentId;
    bool selected;
    // The record's fields after the call. For a row that selects nothing they are the shell's own
    // values.
    std::int32_t uniqueID, inputs, outputs, params, programs;
    TVstPluginCategory category;
    // The four-character text of the id as it reached the handler, for example "ShMo" for
    // 0x53684D6F.
    const char* instanciated;  // the UID the sub-plug-in's handler saw; nil: not fired
  };
  // Mono sets its own inputs, outputs and parameters, and its 9 programs become min(9, 2) = 2. Its
  // id is shared with the fourth item, which has 6 inputs and cgRoomFx, so 1 input and cgEffect
  // show that the first match wins. Keep leaves its counts unset and the module's stay. Many gets
  // min(7, 2) = 2 parameters, while its 0 programs are taken literally. Ids that are 0, negative
  // or not listed change nothing.
  const Case cases[] = {
      // The first of two items with this id; 9 programs limited to the 2 that exist.
      {"Mono", 0x53684D6F, true, 0x53684D6F, 1, 1, 1, 2, cgEffect, "ShMo"},
      {"Keep: counts -1, no handler", 0x53684B70, true, 0x53684B70, 2, 2, 2, 2, cgSynth, nullptr},
      // 7 parameters limited to the 2 that exist; 0 programs is a count.
      {"Many", 0x53684D61, true, 0x53684D61, 2, 2, 2, 0, cgAnalysis, "ShMa"},
      {"id 0", 0, false, kShell, 2, 2, 2, 2, cgShell, nullptr},
      {"negative id", -0x53684D6F, false, kShell, 2, 2, 2, 2, cgShell, nullptr},
      {"unknown id", 0x4E6F7065, false, kShell, 2, 2, 2, 2, cgShell, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TRecordingHost host;
    host.Answers[audioMasterVersion] = 2400;
    host.Answers[audioMasterCanDo] = 1;
    host.Answers[audioMasterCurrentId] = c.currentId;
    auto m = ShellModule();
    // Set before SetAudioMaster, so the handler can count the IOChanged calls sent so far instead
    // of recording -1.
    m->Host = &host;
    // The limits expected in the table rest on these counts, so the test stops here if the
    // settings were not read as written.
    ASSERT_EQ(m->Programs->Count(), 2);
    ASSERT_EQ(m->ParameterProperties->Count(), 2);
    ASSERT_EQ(m->ShellPlugins->Count(), 4);
    // The module's own counts before any selection.
    m->GetEffect()->numParams = 2;
    m->GetEffect()->numPrograms = 2;

    m->SetAudioMaster(&TRecordingHost::Callback);

    std::vector<std::int32_t> expected = {audioMasterVersion, audioMasterGetProductString, audioMasterCanDo,
                                          audioMasterCurrentId};
    // The host is told of changed inputs and outputs only when a sub-plug-in was chosen, and as
    // the last call, after the record is complete.
    if (c.selected) expected.push_back(audioMasterIOChanged);
    EXPECT_EQ(host.Opcodes(), expected);
    const TVstEffect& e = *m->GetEffect();
    EXPECT_EQ(e.uniqueID, c.uniqueID);
    EXPECT_EQ(e.numInputs, c.inputs);
    EXPECT_EQ(e.numOutputs, c.outputs);
    EXPECT_EQ(e.numParams, c.params);
    EXPECT_EQ(e.numPrograms, c.programs);
    EXPECT_EQ(m->PlugCategory, c.category);
    if (c.instanciated) {
      // Exactly one event: the fourth item with the same id has not been instantiated as well.
      ASSERT_EQ(m->Instanciated.size(), 1u);
      const auto& seen = m->Instanciated[0];
      EXPECT_TRUE(seen.senderIsModule);
      EXPECT_EQ(seen.uid, c.instanciated);
      // The handler runs on the changed module, before the host hears of it.
      EXPECT_EQ(seen.category, c.category);
      EXPECT_EQ(seen.uniqueID, c.uniqueID);
      EXPECT_EQ(seen.ioChangedSent, 0);
    } else {
      // Covers two situations: nothing was selected, or the selected item, Keep, has no handler
      // assigned.
      EXPECT_TRUE(m->Instanciated.empty());
    }
  }
}

TEST(SetAudioMaster, ASecondCallReplacesTheCallbackAndRepeatsTheChecks) {
  TRecordingHost host;
  AnswerAsBridgeHost(host);
  auto m = ShellModule();
  m->SetAudioMaster(&TRecordingHost::Callback);
  EXPECT_EQ(m->PlugCategory, cgUnknown);  // no shell support
  // Puts back the category that the first call took away, so it can be seen whether the failing
  // second call touches it.
  m->PlugCategory = cgShell;
  host.Answers[audioMasterVersion] = 0;
  EXPECT_THROW(m->SetAudioMaster(&TRecordingHost::Callback), Exception);
  // The second call asks for the version again and stops there, so the count is 2 for the version
  // but still 1 for the product text.
  EXPECT_EQ(host.CountOf(audioMasterVersion), 2);
  EXPECT_EQ(host.CountOf(audioMasterGetProductString), 1);
  EXPECT_EQ(m->PlugCategory, cgShell);
}

// A host that writes the whole 64 characters and then its terminator: the
// module's buffer must take both (under the address sanitizer an overrun
// of a 64-byte buffer is reported here).
TEST(SetAudioMaster, ProductTextOfSixtyFourCharactersAndTerminator) {
  TRecordingHost host;
  host.Answers[audioMasterVersion] = 2400;
  host.Texts[audioMasterGetProductString] = std::string(64, 'W');
  bool zeroFilled = false;
  // The buffer is inspected during the call, while the module still holds it; the recorded pointer
  // must not be read after SetAudioMaster has returned.
  host.OnCall = [&](const THostCall& call) {
    if (call.opcode != audioMasterGetProductString) return;
    // Past what this host wrote, the buffer is still the module's zeros.
    const char* p = static_cast<const char*>(call.ptr);
    // Becomes true only when the product call arrives, so the test also fails if that call is
    // missing.
    zeroFilled = true;
    // Characters fill 0 to 63 and the terminator is at 64, so the untouched part starts at 65.
    // Reading up to 127 needs a buffer of at least 128 bytes.
    for (int i = 65; i < 128; ++i) zeroFilled = zeroFilled && p[i] == 0;
  };
  auto m = PlainModule();
  m->PlugCategory = cgEffect;
  EXPECT_NO_THROW(m->SetAudioMaster(&TRecordingHost::Callback));
  EXPECT_TRUE(zeroFilled);
  // The long text is not "WaveLab", so the procedure carries on to the can-do question as usual.
  EXPECT_EQ(host.CountOf(audioMasterCanDo), 1);
}

}  // namespace
