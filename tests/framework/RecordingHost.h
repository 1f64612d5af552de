// A host callback for tests: records every call the module makes and answers
// from a table per opcode. One recording host is current at a time (the
// callback has no user data of its own: the first version question carries no
// effect); it becomes current when constructed and stops being so when
// destroyed.
//
//   TRecordingHost host;
//   host.Answers[audioMasterVersion] = 2400;
//   host.Texts[audioMasterGetProductString] = "Some Host";
//   module->SetAudioMaster(TRecordingHost::Callback);
//   EXPECT_EQ(host.Calls.size(), 3u);
#pragma once

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "framework/DVSTEffect.h"

namespace vornel::test {

struct THostCall {
  PVstEffect effect;
  std::int32_t opcode;
  std::int32_t index;
  TVstIntPtr value;
  void* ptr;
  float opt;
  std::string text;  // audioMasterCanDo: the question, read while the call lasts
};

class TRecordingHost {
 public:
  TRecordingHost() : FPrevious(Current()) { Current() = this; }
  ~TRecordingHost() { Current() = FPrevious; }
  TRecordingHost(const TRecordingHost&) = delete;
  TRecordingHost& operator=(const TRecordingHost&) = delete;

  // Called by the module under test on the test's thread. Catches everything:
  // no exception leaves a host callback; a failure answers 0.
  static TVstIntPtr VORNEL_CDECL Callback(PVstEffect effect, std::int32_t opcode, std::int32_t index,
                                          TVstIntPtr value, void* ptr, float opt) {
    try {
      TRecordingHost* host = Current();
      return host ? host->Answer(effect, opcode, index, value, ptr, opt) : 0;
    } catch (...) {
      return 0;
    }
  }

  // The opcodes seen, in order.
  std::vector<std::int32_t> Opcodes() const {
    std::vector<std::int32_t> result;
    for (const auto& c : Calls) result.push_back(c.opcode);
    return result;
  }
  int CountOf(std::int32_t opcode) const {
    int n = 0;
    for (const auto& c : Calls) n += c.opcode == opcode;
    return n;
  }

  std::vector<THostCall> Calls;
  std::map<std::int32_t, TVstIntPtr> Answers;  // missing opcodes answer 0
  // Texts written into ptr (with their terminator) before answering, as a
  // host answers the vendor and product string requests.
  std::map<std::int32_t, std::string> Texts;
  // Runs after recording and writing, before the table answer is taken;
  // for hosts that must look at the module while it calls.
  std::function<void(const THostCall&)> OnCall;

 private:
  static TRecordingHost*& Current() {
    static TRecordingHost* current = nullptr;
    return current;
  }

  TVstIntPtr Answer(PVstEffect effect, std::int32_t opcode, std::int32_t index, TVstIntPtr value, void* ptr,
                    float opt) {
    THostCall call{effect, opcode, index, value, ptr, opt, {}};
    if (opcode == audioMasterCanDo && ptr) call.text = static_cast<const char*>(ptr);
    Calls.push_back(call);
    if (auto t = Texts.find(opcode); t != Texts.end() && ptr)
      std::memcpy(ptr, t->second.c_str(), t->second.size() + 1);
    if (OnCall) OnCall(call);
    auto a = Answers.find(opcode);
    return a == Answers.end() ? 0 : a->second;
  }

  TRecordingHost* FPrevious;
};

}  // namespace vornel::test
