// An effect record made in the test's process, as a host sees a plug-in:
// its dispatcher records every request (with the floating-point state it
// found) and answers from tables; its entries can raise.
//
//   TFixtureRecord plug;
//   plug.Answers[effGetVstVersion] = 2400;
//   item->Effect = plug.Record();
//   item->SetActive(true);
//   EXPECT_EQ(plug.Opcodes(), (std::vector<std::int32_t>{effOpen, ...}));
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "framework/DVSTEffect.h"
#include "platform/FPU.h"

namespace vornel::test {

// One dispatcher call as it arrived. ptr is kept as a bare address, good for comparing or for use
// during the call, while text is a copy that outlives the caller's buffer.
struct TRequest {
  std::int32_t opcode;
  std::int32_t index;
  TVstIntPtr value;
  void* ptr;
  float opt;
  std::string text;             // effCanDo, effSetProgramName: the text at ptr
  std::uint16_t controlWord;    // the x87 control word the request found
  std::uint32_t sseStatus;      // MXCSR the request found
};

// The record's object field points back at this instance and the static entries reach their state
// through it, so the fixture has to outlive every use of Record(). A request is logged first, then
// shown to OnRequest, then raised or answered, which lets a test look at requests that failed.
class TFixtureRecord {
 public:
  TFixtureRecord() {
    FEffect.magic = kEffectMagic;
    FEffect.dispatcher = &Dispatch;
    FEffect.process = &ProcessEntry;
    FEffect.processReplacing = &ProcessReplacingEntry;
    FEffect.processDoubleReplacing = &ProcessDoubleEntry;
    FEffect.setParameter = &SetParameterEntry;
    FEffect.getParameter = &GetParameterEntry;
    FEffect.object = this;
    FEffect.numInputs = 2;
    FEffect.numOutputs = 2;
    FEffect.numParams = 3;
    FEffect.numPrograms = 4;
    FEffect.uniqueID = PackFourChars('T', 'e', 's', 't');
    FEffect.version = 5;
    FEffect.initialDelay = 17;
    FEffect.flags = (1 << effFlagsCanReplacing);
  }
  // A copy's object field would still point at the original, and its entries would log into the
  // wrong fixture.
  TFixtureRecord(const TFixtureRecord&) = delete;
  TFixtureRecord& operator=(const TFixtureRecord&) = delete;

  PVstEffect Record() noexcept { return &FEffect; }

  std::vector<std::int32_t> Opcodes() const {
    std::vector<std::int32_t> result;
    for (const auto& r : Requests) result.push_back(r.opcode);
    return result;
  }
  int CountOf(std::int32_t opcode) const {
    int n = 0;
    for (const auto& r : Requests) n += r.opcode == opcode;
    return n;
  }
  // Searches from the newest request back. The pointer leads into Requests, so it is good until
  // the next request or clear().
  const TRequest* Last(std::int32_t opcode) const {
    for (auto it = Requests.rbegin(); it != Requests.rend(); ++it)
      if (it->opcode == opcode) return &*it;
    return nullptr;
  }

  std::vector<TRequest> Requests;
  // An entry also overrides the computed answers of effGetProgram and effGetChunk. Reading with []
  // inserts a 0, which then counts as an entry.
  std::map<std::int32_t, TVstIntPtr> Answers;  // missing opcodes answer 0
  std::map<std::int32_t, std::string> Texts;   // written into ptr with the terminator
  // Per opcode and index (parameter names, displays, labels); over Texts.
  std::map<std::pair<std::int32_t, std::int32_t>, std::string> IndexedTexts;
  bool Throw = false;                          // every request raises
  std::vector<std::uint8_t> Chunk;             // handed out by effGetChunk
  bool ChunkWithoutAddress = false;            // effGetChunk: a size but no address
  std::vector<float> Parameters{0.5f, 1.0f, 0.0f};
  bool ThrowInGetParameter = false;
  bool ThrowInSetParameter = false;
  int SetParameterCalls = 0;
  std::int32_t CurrentProgram = 0;
  std::vector<std::string> ProgramNames{"Init", "Second", "Third", "Fourth"};
  int ProcessCalls = 0;
  std::function<void(const TRequest&)> OnRequest;
  // After a value is stored (a plug-in tells its host from here).
  std::function<void(std::int32_t index, float value)> OnSetParameter;

 private:
  static TFixtureRecord& Self(PVstEffect e) { return *static_cast<TFixtureRecord*>(e->object); }

  static TVstIntPtr VORNEL_CDECL Dispatch(PVstEffect e, std::int32_t opcode, std::int32_t index, TVstIntPtr value,
                                          void* ptr, float opt) {
    TFixtureRecord& self = Self(e);
    unsigned csr;
    asm volatile("stmxcsr %0" : "=m"(csr));
    // The floating-point state is taken before the handler runs, since code in OnRequest could
    // change it.
    TRequest r{opcode, index, value, ptr, opt, {}, Get8087CW(), csr};
    // ptr is read as a C string for these two opcodes alone; for effGetChunk, say, it is the place
    // for an address.
    if ((opcode == effCanDo || opcode == effSetProgramName) && ptr) r.text = static_cast<const char*>(ptr);
    self.Requests.push_back(r);
    // The handler gets the local copy, not the element in Requests: it may set off further
    // requests, and their push_back could move the vector's storage.
    if (self.OnRequest) self.OnRequest(r);
    if (self.Throw) throw std::runtime_error("plug-in failure");
    switch (opcode) {
      case effSetProgram:
        self.CurrentProgram = static_cast<std::int32_t>(value);
        break;
      case effGetProgram:
        if (!self.Answers.count(opcode)) return self.CurrentProgram;
        break;
      case effGetProgramName:
        // Program 1 writes "Second" and its terminator, 7 bytes. An index outside ProgramNames
        // writes nothing, and an entry in Texts takes the place of the list.
        if (!self.Texts.count(opcode) && self.CurrentProgram >= 0 &&
            self.CurrentProgram < static_cast<std::int32_t>(self.ProgramNames.size())) {
          const std::string& name = self.ProgramNames[static_cast<std::size_t>(self.CurrentProgram)];
          std::memcpy(ptr, name.c_str(), name.size() + 1);
        }
        break;
      case effGetChunk:
        // The address leads into Chunk itself, so it holds until the vector changes. With
        // ChunkWithoutAddress the size is still answered, a length with nothing behind it.
        if (ptr) *static_cast<void**>(ptr) = self.ChunkWithoutAddress ? nullptr : self.Chunk.data();
        if (!self.Answers.count(opcode)) return static_cast<TVstIntPtr>(self.Chunk.size());
        break;
      default:
        break;
    }
    if (auto t = self.IndexedTexts.find({opcode, index}); t != self.IndexedTexts.end() && ptr)
      std::memcpy(ptr, t->second.c_str(), t->second.size() + 1);
    else if (auto u = self.Texts.find(opcode); u != self.Texts.end() && ptr)
      std::memcpy(ptr, u->second.c_str(), u->second.size() + 1);
    // find() keeps a missing opcode out of the map; inserting it would make the count() tests
    // above take a 0 for a chosen answer.
    auto a = self.Answers.find(opcode);
    return a == self.Answers.end() ? 0 : a->second;
  }
  // The three audio entries differ in arithmetic, so a test can tell which ran: for an input of 1
  // over an output of 10 they leave 11 here, 2 in the replacing one and 3 in the double one.
  // Channel 0 alone is touched.
  static void VORNEL_CDECL ProcessEntry(PVstEffect e, float** in, float** out, std::int32_t n) {
    ++Self(e).ProcessCalls;
    for (std::int32_t i = 0; i < n; ++i) out[0][i] += in[0][i];
  }
  static void VORNEL_CDECL ProcessReplacingEntry(PVstEffect e, float** in, float** out, std::int32_t n) {
    ++Self(e).ProcessCalls;
    for (std::int32_t i = 0; i < n; ++i) out[0][i] = 2.0f * in[0][i];
  }
  static void VORNEL_CDECL ProcessDoubleEntry(PVstEffect e, double** in, double** out, std::int32_t n) {
    ++Self(e).ProcessCalls;
    for (std::int32_t i = 0; i < n; ++i) out[0][i] = 3.0 * in[0][i];
  }
  static void VORNEL_CDECL SetParameterEntry(PVstEffect e, std::int32_t index, float value) {
    TFixtureRecord& self = Self(e);
    ++self.SetParameterCalls;
    if (self.ThrowInSetParameter) throw std::runtime_error("parameter failure");
    if (index >= 0 && index < static_cast<std::int32_t>(self.Parameters.size()))
      self.Parameters[static_cast<std::size_t>(index)] = value;
    // Runs for an index outside Parameters too, though nothing was stored then.
    if (self.OnSetParameter) self.OnSetParameter(index, value);
  }
  static float VORNEL_CDECL GetParameterEntry(PVstEffect e, std::int32_t index) {
    TFixtureRecord& self = Self(e);
    if (self.ThrowInGetParameter) throw std::runtime_error("parameter failure");
    return index >= 0 && index < static_cast<std::int32_t>(self.Parameters.size())
               ? self.Parameters[static_cast<std::size_t>(index)]
               : 0.0f;
  }

  TVstEffect FEffect;
};

}  // namespace vornel::test
