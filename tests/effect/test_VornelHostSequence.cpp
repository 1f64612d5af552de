// The effect driven through its effect record exactly as a host drives it,
// with a host callback that records every call: attaching, the open sequence,
// the answers a host reads afterwards, program and parameter changes, chunks,
// host block lengths of any size in both precisions, bad host input, and the
// close request that frees everything.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "effect/VornelVST.h"
#include "tests/effect/VornelReference.h"
#include "tests/framework/RecordingHost.h"

namespace vornel::test {
namespace {

using THandlers = TVornelHandlerSet;

// The effect's value curve written out: 20 Hz .. 20000 Hz, logarithmic with
// curve factor 1100, in long double.
long double ReferenceHz(long double normalized) {
  return 20.0L + 19980.0L * (std::exp(std::log(1101.0L) * normalized) - 1.0L) / 1100.0L;
}
long double ReferenceNormalized(long double hz) {
  return std::log(1100.0L * (hz - 20.0L) / 19980.0L + 1.0L) / std::log(1101.0L);
}

// A created effect attached to a recording host, not yet opened; the host
// sends each request through the record.
class HostSequence : public ::testing::Test {
 protected:
  HostSequence() {
    Host.Answers[audioMasterVersion] = 2400;
    Host.Texts[audioMasterGetProductString] = "Kestrune Host";
    Module = TVSTModule::Create<TVornelModule>(nullptr);
    Effect = Module->GetEffect();
    Module->SetAudioMaster(&TRecordingHost::Callback);
  }
  ~HostSequence() override {
    if (Effect) Dispatch(effClose);
  }

  TVstIntPtr Dispatch(std::int32_t opcode, std::int32_t index = 0, TVstIntPtr value = 0, void* ptr = nullptr,
                      float opt = 0.0f) {
    return Effect->dispatcher(Effect, opcode, index, value, ptr, opt);
  }
  std::string Text(std::int32_t opcode, std::int32_t index = 0, TVstIntPtr value = 0) {
    char buffer[256];
    std::memset(buffer, 0x7F, sizeof buffer);
    Dispatch(opcode, index, value, buffer);
    return std::string(buffer, strnlen(buffer, sizeof buffer));
  }
  // The open sequence of the plug-in object, answer by answer.
  void Open() {
    char bypass[] = "bypass";
    struct {
      const char* Name;
      std::int32_t Opcode;
      TVstIntPtr Value;
      void* Ptr;
      float Opt;
      TVstIntPtr Answer;
    } const steps[] = {
        {"effOpen", effOpen, 0, nullptr, 0.0f, 0},
        {"effCanDo bypass", effCanDo, 0, bypass, 0.0f, 1},
        {"effSetSampleRate", effSetSampleRate, 0, nullptr, 44100.0f, 1},
        {"effSetBlockSize", effSetBlockSize, 2048, nullptr, 0.0f, 0},
        {"effSetBypass off", effSetBypass, 0, nullptr, 0.0f, 1},
        {"effGetVstVersion", effGetVstVersion, 0, nullptr, 0.0f, 2400},
        {"effGetPlugCategory", effGetPlugCategory, 0, nullptr, 0.0f, 1},  // cgEffect
        {"effMainsChanged on", effMainsChanged, 1, nullptr, 0.0f, 0},
    };
    for (const auto& s : steps) EXPECT_EQ(Dispatch(s.Opcode, 0, s.Value, s.Ptr, s.Opt), s.Answer) << s.Name;
  }
  void Close() {
    EXPECT_EQ(Dispatch(effClose), 1);
    Effect = nullptr;
    Module = nullptr;
  }

  TRecordingHost Host;
  TVornelModule* Module = nullptr;
  PVstEffect Effect = nullptr;
};

// ---------------------------------------------------------------- attaching and opening

TEST_F(HostSequence, AttachingAsksVersionProductAndShellCategoryOnly) {
  ASSERT_EQ(Host.Opcodes(), (std::vector<std::int32_t>{audioMasterVersion, audioMasterGetProductString,
                                                       audioMasterCanDo}));
  EXPECT_EQ(Host.Calls[0].effect, nullptr);
  EXPECT_EQ(Host.Calls[1].effect, Effect);
  EXPECT_EQ(Host.Calls[2].effect, Effect);
  EXPECT_EQ(Host.Calls[2].text, "shellCategory");
  EXPECT_EQ(Dispatch(effGetPlugCategory), 1) << "a host without shells leaves the effect an effect";
}

TEST_F(HostSequence, OpenSequenceAnswersAndTellsTheHostOnlyThatMidiIsWanted) {
  Host.Calls.clear();
  Open();
  ASSERT_EQ(Host.Opcodes(), std::vector<std::int32_t>{audioMasterWantMidi});
  EXPECT_EQ(Host.Calls[0].value, 1);
  EXPECT_EQ(Host.Calls[0].effect, Effect);

  // What the plug-in object reads from the record after the sequence.
  EXPECT_EQ(Effect->magic, PackFourChars('V', 's', 't', 'P'));
  EXPECT_EQ(Effect->uniqueID, PackFourChars('V', 'r', 'n', 'l'));
  EXPECT_EQ(Effect->version, 1);
  EXPECT_EQ(Effect->numInputs, 2);
  EXPECT_EQ(Effect->numOutputs, 2);
  EXPECT_EQ(Effect->numPrograms, 3);
  EXPECT_EQ(Effect->numParams, 2);
  EXPECT_EQ(Effect->initialDelay, kLatency);
  EXPECT_EQ(Effect->flags & 0xFFFF, 0x0411) << "editor, replacing, double replacing";

  // Bypass off installed the normal handlers; the filter designed at the open
  // request is current, so resume had nothing to do.
  EXPECT_EQ(Module->SingleHandlerSet(), THandlers::Normal);
  EXPECT_EQ(Module->DoubleHandlerSet(), THandlers::Normal);
  EXPECT_FALSE(Module->ParametersChanged.load());
  EXPECT_EQ(Module->LowBin.load(), 0.0);
  EXPECT_EQ(Module->HighBin.load(), 1024.0);
  EXPECT_EQ(Module->BlockSize, 2048) << "the host's block size";
  EXPECT_EQ(Module->BlockModeSize, kN) << "the host's block size leaves block mode alone";
}

TEST_F(HostSequence, AnswersAfterOpening) {
  Open();
  struct {
    std::int32_t Opcode, Index;
    TVstIntPtr Value;
    const char* Expected;
  } const texts[] = {
      {effGetProgramName, 0, 0, "No Filter"},
      {effGetParamName, 0, 0, "Low"},
      {effGetParamName, 1, 0, "High"},
      {effGetParamName, 2, 0, "undefine"},  // "undefined" cut to 8 characters
      {effGetParamLabel, 0, 0, "Hz"},
      {effGetParamLabel, 1, 0, "Hz"},
      {effGetParamDisplay, 0, 0, "20"},
      {effGetParamDisplay, 1, 0, "22050"},
      {effGetEffectName, 0, 0, "Vornel"},
      {effGetVendorString, 0, 0, "KestruneAudio"},
      {effGetProductString, 0, 0, "Vornel"},
      {effGetProgramNameIndexed, 1, 5, "Telephone"},
      {effGetProgramNameIndexed, 2, 0, "Midnight"},
  };
  for (const auto& t : texts)
    EXPECT_EQ(Text(t.Opcode, t.Index, t.Value), t.Expected) << "opcode " << t.Opcode << " index " << t.Index;

  struct {
    const char* Name;
    std::int32_t Opcode, Index;
    TVstIntPtr Value;
    TVstIntPtr Answer;
  } const answers[] = {
      {"effGetProgram", effGetProgram, 0, 0, 0},
      {"effGetVendorVersion", effGetVendorVersion, 0, 0, 1},
      {"effGetTailSize", effGetTailSize, 0, 0, 0},
      {"effKeysRequired", effKeysRequired, 0, 0, 1},
      {"effGetNumProgramCategories", effGetNumProgramCategories, 0, 0, 1},
      {"effIdentify", effIdentify, 0, 0, 0x4E764566},
      {"effCanBeAutomated 0", effCanBeAutomated, 0, 0, 1},
      {"effCanBeAutomated 1", effCanBeAutomated, 1, 0, 1},
  };
  for (const auto& a : answers) EXPECT_EQ(Dispatch(a.Opcode, a.Index, a.Value), a.Answer) << a.Name;

  struct {
    const char* Text;
    TVstIntPtr Answer;
  } const canDos[] = {{"bypass", 1},   {"plugAsChannelInsert", 1}, {"plugAsSend", 1}, {"2in2out", 1},
                      {"1in1out", -1}, {"offline", -1},            {"Bypass", 0},     {"shellCategory", 0}};
  for (const auto& c : canDos) {
    std::string text = c.Text;
    EXPECT_EQ(Dispatch(effCanDo, 0, 0, text.data()), c.Answer) << c.Text;
  }

  char midiProgram[256] = {};
  EXPECT_EQ(Dispatch(effGetCurrentMidiProgram, 0, 0, midiProgram), -1);

  // No editor opened yet (test_VornelEditor.cpp opens one).
  PERect rect = nullptr;
  EXPECT_EQ(Dispatch(effEditGetRect, 0, 0, &rect), 0);
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->top | rect->left | rect->bottom | rect->right, 0);

  TVstPinProperties pin{};
  EXPECT_EQ(Dispatch(effGetInputProperties, 1, 0, &pin), 1);
  EXPECT_STREQ(pin.label, "Input #2");
  EXPECT_STREQ(pin.shortLabel, "In2");
  EXPECT_EQ(pin.flags, 3);
  EXPECT_EQ(Dispatch(effGetOutputProperties, 2, 0, &pin), 0);
}

// ---------------------------------------------------------------- programs and parameters

TEST_F(HostSequence, ProgramSwitchMovesBothEdgesAndAsksForADisplayUpdate) {
  Open();
  Host.Calls.clear();
  EXPECT_EQ(Dispatch(effSetProgram, 0, 1), 0);
  EXPECT_EQ(Host.Opcodes(), std::vector<std::int32_t>{audioMasterUpdateDisplay}) << "no automation notice";
  EXPECT_EQ(Dispatch(effGetProgram), 1);
  EXPECT_EQ(Text(effGetProgramName), "Telephone");
  EXPECT_EQ(Text(effGetParamDisplay, 0), "300");
  EXPECT_EQ(Text(effGetParamDisplay, 1), "3400");
  EXPECT_NEAR(Effect->getParameter(Effect, 0), 0.399519, 1e-6);
  EXPECT_NEAR(Effect->getParameter(Effect, 1), 0.746943, 1e-6);
  EXPECT_DOUBLE_EQ(Module->LowBin.load(), 300.0f * 2048.0 / 44100.0);
  EXPECT_DOUBLE_EQ(Module->HighBin.load(), 3400.0f * 2048.0 / 44100.0);
  EXPECT_EQ(Module->SingleHandlerSet(), THandlers::FilterChange);
  EXPECT_EQ(Module->DoubleHandlerSet(), THandlers::FilterChange);

  // The same program again, or one that does not exist, changes nothing.
  Host.Calls.clear();
  for (TVstIntPtr p : {TVstIntPtr(1), TVstIntPtr(3), TVstIntPtr(-1)}) EXPECT_EQ(Dispatch(effSetProgram, 0, p), 0);
  EXPECT_TRUE(Host.Calls.empty());
  EXPECT_EQ(Dispatch(effGetProgram), 1);
}

TEST_F(HostSequence, HostParameterValuesGoThroughTheCurveIntoTheBandEdges) {
  Open();
  for (const float normalized : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
    SCOPED_TRACE(normalized);
    Host.Calls.clear();
    Effect->setParameter(Effect, 1, normalized);
    const double hz = static_cast<double>(ReferenceHz(normalized));
    EXPECT_NEAR(Module->GetParameter(1), hz, hz * 1e-6);
    EXPECT_NEAR(Module->HighBin.load(), hz * 2048.0 / 44100.0, hz * 1e-6);
    EXPECT_NEAR(Effect->getParameter(Effect, 1), normalized, 1e-6);
    EXPECT_EQ(Module->SingleHandlerSet(), THandlers::FilterChange);
    EXPECT_TRUE(Host.Calls.empty()) << "the host set the value itself: no notice back";
  }
}

TEST_F(HostSequence, TextToParameterIsAutomatedTowardsTheHost) {
  Open();
  Host.Calls.clear();
  char text[] = "1000";
  EXPECT_EQ(Dispatch(effString2Parameter, 0, 0, text), 1);
  ASSERT_EQ(Host.Opcodes(), std::vector<std::int32_t>{audioMasterAutomate});
  EXPECT_EQ(Host.Calls[0].index, 0);
  EXPECT_NEAR(Host.Calls[0].opt, static_cast<double>(ReferenceNormalized(1000.0L)), 1e-6);
  EXPECT_FLOAT_EQ(Module->GetParameter(0), 1000.0f);
  EXPECT_DOUBLE_EQ(Module->LowBin.load(), 1000.0 * 2048.0 / 44100.0);
  EXPECT_EQ(Dispatch(effString2Parameter, 0, 0, nullptr), 0) << "nil asks whether texts are taken";
}

// Host values outside the range, or no numbers at all, never make the
// filter produce anything but finite samples.
TEST_F(HostSequence, AbsurdHostValuesKeepTheOutputFinite) {
  Open();
  const float absurd[][2] = {{2.0f, -1.0f}, {1e30f, 0.5f}, {NAN, 0.5f}, {0.5f, INFINITY}, {-INFINITY, NAN}};
  std::vector<float> in(kN, 0.25f), out(kN);
  for (const auto& values : absurd) {
    Effect->setParameter(Effect, 0, values[0]);
    Effect->setParameter(Effect, 1, values[1]);
    for (int block = 0; block < 3; ++block) {
      float* i[2] = {in.data(), in.data()};
      float* o[2] = {out.data(), out.data()};
      Effect->processReplacing(Effect, i, o, kN);
      for (float x : out) ASSERT_TRUE(std::isfinite(x)) << values[0] << " " << values[1];
    }
    const float n0 = Effect->getParameter(Effect, 0), n1 = Effect->getParameter(Effect, 1);
    EXPECT_TRUE(n0 >= 0.0f && n0 <= 1.0f && n1 >= 0.0f && n1 <= 1.0f);
  }
}

// ---------------------------------------------------------------- chunks

TEST_F(HostSequence, ChunksRoundTripOnTheEffectsPrograms) {
  Open();
  void* data = nullptr;
  // Three programs that never got a chunk: three zero lengths.
  ASSERT_EQ(Dispatch(effGetChunk, 0, 0, &data), 12);
  EXPECT_EQ(std::vector<std::uint8_t>(static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + 12),
            std::vector<std::uint8_t>(12, 0));
  EXPECT_EQ(Dispatch(effGetChunk, 1, 0, &data), 0);

  std::vector<std::uint8_t> preset = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  EXPECT_EQ(Dispatch(effSetChunk, 1, static_cast<TVstIntPtr>(preset.size()), preset.data()), 10);
  ASSERT_EQ(Dispatch(effGetChunk, 1, 0, &data), 10);
  EXPECT_EQ(std::memcmp(data, preset.data(), 10), 0);

  // The bank: program 0's ten bytes, then two empty records.
  const TVstIntPtr size = Dispatch(effGetChunk, 0, 0, &data);
  ASSERT_EQ(size, 22);
  const std::uint8_t* bank = static_cast<std::uint8_t*>(data);
  EXPECT_EQ(std::vector<std::uint8_t>(bank, bank + 4), (std::vector<std::uint8_t>{10, 0, 0, 0}));
  EXPECT_EQ(std::memcmp(bank + 4, preset.data(), 10), 0);
  const std::vector<std::uint8_t> saved(bank, bank + size);

  // A host hands back the very memory the module lent it.
  EXPECT_EQ(Dispatch(effSetChunk, 0, size, data), 22);
  ASSERT_EQ(Dispatch(effGetChunk, 0, 0, &data), 22);
  EXPECT_EQ(std::vector<std::uint8_t>(static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + 22),
            saved);

  // A truncated bank is refused and changes nothing; a padded one loads
  // its three records and leaves the padding unread.
  std::vector<std::uint8_t> bad = saved;
  EXPECT_EQ(Dispatch(effSetChunk, 0, 21, bad.data()), 0);
  bad.push_back(0);
  EXPECT_EQ(Dispatch(effSetChunk, 0, 23, bad.data()), 23);
  ASSERT_EQ(Dispatch(effGetChunk, 0, 0, &data), 22);
  EXPECT_EQ(std::vector<std::uint8_t>(static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + 22),
            saved);

  // Chunks are opaque to this effect: its parameters stay as they were.
  EXPECT_FLOAT_EQ(Module->GetParameter(0), 20.0f);
  EXPECT_FLOAT_EQ(Module->GetParameter(1), 22050.0f);
}

// ---------------------------------------------------------------- audio of any block length

// Host block lengths that do not divide the effect's block, 0 and 1 among
// them, summing to 24576.
const std::vector<int> kIrregular = {0, 1, 4095, 4097, 1, 0, 2047, 7, 10000, 333, 3995};

TEST_F(HostSequence, IrregularHostBlocksGiveTheExactLatency) {
  Open();
  const long total = 24576;
  const std::vector<float> l = Noise(total, 3u), r = Noise(total, 4u);
  std::vector<float> outL(total, 9.0f), outR(total, 9.0f);
  long pos = 0;
  for (int n : kIrregular) {
    float* in[2] = {const_cast<float*>(l.data() + pos), const_cast<float*>(r.data() + pos)};
    float* out[2] = {outL.data() + pos, outR.data() + pos};
    Effect->processReplacing(Effect, in, out, n);
    pos += n;
  }
  ASSERT_EQ(pos, total);
  for (long t = 0; t < kN; ++t) ASSERT_EQ(outL[t], 0.0f) << t;
  ExpectClose(outL, kN, total, 2e-6, [&](long t) { return double(l[t - kLatency]); }, "left");
  ExpectClose(outR, kN, total, 2e-6, [&](long t) { return double(r[t - kLatency]); }, "right");
}

// A host that changes precision between calls: the stream runs on with the
// same latency, each block filtered by the path that completed it (the
// double filter's single tap is the double-precision window's value at
// sample 1024).
TEST_F(HostSequence, SwitchingPrecisionBetweenCallsKeepsTheStream) {
  Open();
  const long total = 24576;
  const std::vector<float> l = Noise(total, 5u);
  std::vector<float> outF(total);
  std::vector<double> inD(l.begin(), l.end()), outD(total);
  long pos = 0;
  bool useDouble = false;
  for (int n : kIrregular) {
    if (useDouble) {
      double* in[2] = {inD.data() + pos, inD.data() + pos};
      double* out[2] = {outD.data() + pos, outD.data() + pos};
      Effect->processDoubleReplacing(Effect, in, out, n);
      for (int i = 0; i < n; ++i) outF[pos + i] = static_cast<float>(outD[pos + i]);
    } else {
      float* in[2] = {const_cast<float*>(l.data() + pos), const_cast<float*>(l.data() + pos)};
      float* out[2] = {outF.data() + pos, outF.data() + pos};
      Effect->processReplacing(Effect, in, out, n);
    }
    pos += n;
    useDouble = !useDouble;
  }
  for (long t = 0; t < kN; ++t) ASSERT_EQ(outF[t], 0.0f) << t;
  const double tap = HammingDouble(1024);
  ExpectClose(outF, kN, total, (1.0 - tap) + 2e-6, [&](long t) { return double(l[t - kLatency]); }, "delayed input");
}

// The bridge's road: before every block the block size and sample rate of
// that block, then the block itself. Unchanged values change nothing; a new
// sample rate costs one filter-change block and no more.
TEST_F(HostSequence, BlockSizeAndRateBeforeEveryBlockOnlyActOnAChange) {
  Open();
  Host.Calls.clear();
  const std::vector<int> blocks = {576, 1152, 576, 0, 4608, 576, 3000, 1152, 2048, 4000, 6000};
  long total = 0;
  for (int n : blocks) total += n;
  const std::vector<float> l = Noise(total, 6u);
  std::vector<float> out(total);
  long pos = 0;
  for (int n : blocks) {
    EXPECT_EQ(Dispatch(effSetBlockSizeAndSampleRate, 0, n, nullptr, 44100.0f), 1);
    EXPECT_EQ(Module->SingleHandlerSet(), THandlers::Normal);
    float* in[2] = {const_cast<float*>(l.data() + pos), const_cast<float*>(l.data() + pos)};
    float* o[2] = {out.data() + pos, out.data() + pos};
    Effect->processReplacing(Effect, in, o, n);
    pos += n;
  }
  ASSERT_EQ(pos, total);
  EXPECT_TRUE(Host.Calls.empty());
  ExpectClose(out, kN, total, 2e-6, [&](long t) { return double(l[t - kLatency]); }, "delayed input");

  // 48000 Hz from now on: the first full block redesigns, then normal again.
  std::vector<float> in(kN, 0.0f), o(kN);
  float* ip[2] = {in.data(), in.data()};
  float* op[2] = {o.data(), o.data()};
  EXPECT_EQ(Dispatch(effSetBlockSizeAndSampleRate, 0, kN, nullptr, 48000.0f), 1);
  EXPECT_EQ(Module->SingleHandlerSet(), THandlers::FilterChange);
  EXPECT_NEAR(Module->HighBin.load(), 22050.0 * 2048.0 / 48000.0, 1e-9);
  Effect->processReplacing(Effect, ip, op, kN);
  EXPECT_EQ(Module->SingleHandlerSet(), THandlers::Normal);
  EXPECT_EQ(Dispatch(effSetBlockSizeAndSampleRate, 0, kN, nullptr, 48000.0f), 1);
  EXPECT_EQ(Module->SingleHandlerSet(), THandlers::Normal);
}

// The accumulating entry adds the effect's output to what the host's
// outputs hold.
TEST_F(HostSequence, AccumulatingEntryAddsTheDelayedInput) {
  Open();
  const long total = 3 * kN;
  const std::vector<float> l = Noise(total, 7u);
  std::vector<float> out(total, 1.0f);
  for (long pos = 0; pos < total; pos += 1000) {
    const int n = static_cast<int>(std::min<long>(1000, total - pos));
    float* in[2] = {const_cast<float*>(l.data() + pos), const_cast<float*>(l.data() + pos)};
    float* o[2] = {out.data() + pos, out.data() + pos};
    Effect->process(Effect, in, o, n);  // both channels add into the same array
  }
  for (long t = 0; t < kN; ++t) ASSERT_EQ(out[t], 1.0f) << t;
  ExpectClose(out, kN, total, 4e-6, [&](long t) { return 1.0 + 2.0 * l[t - kLatency]; }, "sum");
}

// What the preset writer asks at shutdown, then the close request.
TEST_F(HostSequence, ShutdownQuestionsThenClose) {
  Open();
  const TVstIntPtr program = Dispatch(effGetProgram);
  EXPECT_EQ(program, 0);
  Host.Calls.clear();
  EXPECT_EQ(Dispatch(effSetProgram, 0, program), 0);
  EXPECT_TRUE(Host.Calls.empty()) << "the same program is not switched again";
  EXPECT_EQ(Module->SingleHandlerSet(), THandlers::Normal);
  EXPECT_EQ(Text(effGetProgramName), "No Filter");
  EXPECT_EQ(Effect->getParameter(Effect, 0), 0.0f);
  EXPECT_EQ(Effect->getParameter(Effect, 1), 1.0f) << "22050 Hz lies above the range";
  Dispatch(effEditClose);
  Close();
}

// ---------------------------------------------------------------- bad host input

TEST_F(HostSequence, NilBuffersAndBadIndexesAnswerWithoutHarm) {
  Open();
  struct {
    const char* Name;
    std::int32_t Opcode, Index;
    TVstIntPtr Value;
  } const requests[] = {
      {"effGetProgramName", effGetProgramName, 0, 0},
      {"effSetProgramName", effSetProgramName, 0, 0},
      {"effGetParamLabel", effGetParamLabel, 0, 0},
      {"effGetParamDisplay", effGetParamDisplay, 0, 0},
      {"effGetParamName", effGetParamName, 0, 0},
      {"effEditGetRect", effEditGetRect, 0, 0},
      {"effGetChunk", effGetChunk, 0, 0},
      {"effSetChunk", effSetChunk, 0, 12},
      {"effProcessEvents", effProcessEvents, 0, 0},
      {"effGetProgramNameIndexed", effGetProgramNameIndexed, 0, 0},
      {"effGetInputProperties", effGetInputProperties, 0, 0},
      {"effGetOutputProperties", effGetOutputProperties, 0, 0},
      {"effGetEffectName", effGetEffectName, 0, 0},
      {"effGetVendorString", effGetVendorString, 0, 0},
      {"effGetProductString", effGetProductString, 0, 0},
      {"effCanDo", effCanDo, 0, 0},
      {"effGetParameterProperties", effGetParameterProperties, 0, 0},
      {"effBeginLoadBank", effBeginLoadBank, 0, 0},
      {"effBeginLoadProgram", effBeginLoadProgram, 0, 0},
      {"effShellGetNextPlugin", effShellGetNextPlugin, 0, 0},
      {"effGetParameterProperties -1", effGetParameterProperties, -1, 0},
      {"effCanBeAutomated -1", effCanBeAutomated, -1, 0},
      {"effOfflineNotify", effOfflineNotify, 0, 0},
      {"opcode 77", 77, 0, 0},
      {"opcode -1", -1, 0, 0},
  };
  for (const auto& r : requests) EXPECT_EQ(Dispatch(r.Opcode, r.Index, r.Value, nullptr), 0) << r.Name;

  for (const std::int32_t index : {-1, 2, 1000}) {
    Effect->setParameter(Effect, index, 0.5f);
    EXPECT_EQ(Effect->getParameter(Effect, index), 0.0f) << index;
    EXPECT_EQ(Text(effGetParamDisplay, index), "undefine") << index;
  }
  EXPECT_FLOAT_EQ(Module->GetParameter(0), 20.0f);
  EXPECT_FLOAT_EQ(Module->GetParameter(1), 22050.0f);

  // A negative block length is no block: the outputs stay as passed.
  std::vector<float> in(16, 1.0f), out(16, 7.0f);
  float* i[2] = {in.data(), in.data()};
  float* o[2] = {out.data(), out.data()};
  Effect->processReplacing(Effect, i, o, -5);
  Effect->process(Effect, i, o, -5);
  EXPECT_EQ(out, std::vector<float>(16, 7.0f));

  // Sample rates that are no rates leave the filter's grid alone.
  for (const float rate : {0.0f, -44100.0f, NAN, INFINITY}) {
    EXPECT_EQ(Dispatch(effSetSampleRate, 0, 0, nullptr, rate), 1);
    EXPECT_DOUBLE_EQ(Module->BinsPerHz.load(), 2048.0 / 44100.0) << rate;
  }
}

// Channel arrays a host failed to hand over: nothing is read or written,
// and the stream goes on as if the call had not come.
TEST_F(HostSequence, MissingChannelArraysAreNoBlock) {
  Open();
  std::vector<float> buffer(kN, 3.0f);
  std::vector<double> bufferD(kN, 3.0);
  float* some[2] = {buffer.data(), nullptr};
  double* someD[2] = {nullptr, bufferD.data()};
  float* all[2] = {buffer.data(), buffer.data()};
  double* allD[2] = {bufferD.data(), bufferD.data()};
  Effect->processReplacing(Effect, nullptr, all, kN);
  Effect->processReplacing(Effect, all, nullptr, kN);
  Effect->processReplacing(Effect, some, all, kN);
  Effect->processReplacing(Effect, all, some, kN);
  Effect->process(Effect, nullptr, all, kN);
  Effect->process(Effect, all, some, kN);
  Effect->processDoubleReplacing(Effect, nullptr, allD, kN);
  Effect->processDoubleReplacing(Effect, allD, someD, kN);
  EXPECT_EQ(buffer, std::vector<float>(kN, 3.0f));
  EXPECT_EQ(bufferD, std::vector<double>(kN, 3.0));
  EXPECT_EQ(Module->BlockPosition, 0) << "no sample entered the block";
}

// ---------------------------------------------------------------- closing

TEST_F(HostSequence, CloseAnswersOneAndFreesTheModule) {
  Open();
  std::vector<float> in(kN, 0.5f), out(kN);
  float* i[2] = {in.data(), in.data()};
  float* o[2] = {out.data(), out.data()};
  Effect->processReplacing(Effect, i, o, kN);
  EXPECT_EQ(Dispatch(effMainsChanged, 0, 0), 0);
  Close();  // the sanitizer build reports anything left behind
}

TEST_F(HostSequence, CloseWithoutOpeningFreesTheModule) { Close(); }

TEST_F(HostSequence, OpeningTwiceLeavesOneFilter) {
  Open();
  Open();
  EXPECT_EQ(Module->FilterSpectrum.Length(), kN);
  Close();
}

// The bridge creates the effect with an owner: a module that frees itself on
// the close request leaves its owner's list, and one that never got it is
// freed by its owner.
TEST(OwnedVornel, ClosedModuleLeavesItsOwnerAndAnUnclosedOneGoesWithIt) {
  for (const bool close : {true, false}) {
    SCOPED_TRACE(close ? "closed" : "never closed");
    TRecordingHost host;
    host.Answers[audioMasterVersion] = 2400;
    auto* owner = new TComponent(nullptr);
    TVornelModule* module = TVSTModule::Create<TVornelModule>(owner);
    ASSERT_EQ(owner->ComponentCount(), 1);
    module->SetAudioMaster(&TRecordingHost::Callback);
    PVstEffect effect = module->GetEffect();
    EXPECT_EQ(effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f), 0);
    if (close) {
      EXPECT_EQ(effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f), 1);
      EXPECT_EQ(owner->ComponentCount(), 0);
    }
    Free(owner);  // the sanitizer build reports a double or a missing free
  }
}

}  // namespace
}  // namespace vornel::test
