// The contract checker: the rules it catches and the ones it lets through,
// what its message names, and that it is nothing at all when not built in.
#include "platform/ThreadContract.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <cstdio>
#include <type_traits>

namespace vornel {
namespace {

// The messages reported while a recorder is installed. The checker calls
// the handler on the thread that broke the rule.
std::atomic<int> gViolations{0};
char gLastMessage[512];
std::atomic<bool> gWriting{false};

void Record(const char* message) noexcept {
  if (!gWriting.exchange(true)) {
    std::snprintf(gLastMessage, sizeof gLastMessage, "%s", message);
    gWriting.store(false);
  }
  gViolations.fetch_add(1);
}

class ContractTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!kContractsChecked) GTEST_SKIP() << "built without VORNEL_CONTRACTS";
    gViolations.store(0);
    gLastMessage[0] = '\0';
    FPrevious = SetContractViolationHandler(&Record);
  }
  void TearDown() override {
    if (kContractsChecked) SetContractViolationHandler(FPrevious);
  }
  static std::string Last() { return gLastMessage; }

  TContractViolationHandler FPrevious = nullptr;
};

TEST(ContractBuild, WithoutTheOptionTheCheckerIsNothing) {
  if (kContractsChecked) GTEST_SKIP() << "built with VORNEL_CONTRACTS";
  static_assert(kContractsChecked || std::is_empty_v<TThreadContract>);
  TThreadContract contract;
  const auto processing = contract.Processing("ProcessReplacing");
  contract.ExpectNotProcessing("SetBlockModeSize");  // nothing to see
  EXPECT_FALSE(contract.IsProcessing());
  EXPECT_EQ(contract.ProcessingThread(), 0u);
}

// One thread, in sequence: what each step adds to the violations.
TEST_F(ContractTest, SequencesOnOneThread) {
  TThreadContract contract;
  {
    const auto a = contract.Processing("ProcessReplacing");
    EXPECT_TRUE(contract.IsProcessing());
    EXPECT_EQ(contract.ProcessingThread(), CurrentThreadTag()) << "the processing thread is recorded";
    contract.ExpectNotProcessing("SetBlockModeSize [main-thread & !processing]");
    EXPECT_EQ(gViolations.load(), 1);
    EXPECT_NE(Last().find("not during a process call"), std::string::npos) << Last();
    EXPECT_NE(Last().find("SetBlockModeSize [main-thread & !processing]"), std::string::npos) << Last();
    EXPECT_NE(Last().find("while ProcessReplacing runs"), std::string::npos) << Last();
    {
      const auto b = contract.Processing("ProcessDoubleReplacing");  // re-entered
      EXPECT_EQ(gViolations.load(), 2);
      EXPECT_NE(Last().find("process calls must not overlap"), std::string::npos) << Last();
      EXPECT_NE(Last().find("ProcessDoubleReplacing on thread"), std::string::npos) << Last();
      EXPECT_NE(Last().find("while ProcessReplacing runs"), std::string::npos) << Last();
    }
    EXPECT_TRUE(contract.IsProcessing()) << "the outer call still runs";
  }
  EXPECT_FALSE(contract.IsProcessing());
  // After the call: writers and further calls are fine again.
  contract.ExpectNotProcessing("SetBlockModeSize");
  { const auto c = contract.Processing("Process"); }
  { const auto w = contract.Exclusive("SetOnProcess"); }
  { const auto w = contract.Exclusive("SetOnProcessReplacing"); }
  EXPECT_EQ(gViolations.load(), 2);
  {
    const auto w = contract.Exclusive("SetOnProcess");
    const auto v = contract.Exclusive("SetProcessingMode");
    EXPECT_EQ(gViolations.load(), 3);
    EXPECT_NE(Last().find("these writers must not overlap"), std::string::npos) << Last();
    EXPECT_NE(Last().find("SetProcessingMode on thread"), std::string::npos) << Last();
    EXPECT_NE(Last().find("while SetOnProcess runs"), std::string::npos) << Last();
  }
  // A writer during processing is the caller's business: event swaps are
  // made for that.
  {
    const auto p = contract.Processing("ProcessReplacing");
    const auto w = contract.Exclusive("SetOnProcessReplacing");
  }
  EXPECT_EQ(gViolations.load(), 3);
}

// Two threads, one process call each, the second while the first runs: the
// overlap is caught whichever precision either call has.
TEST_F(ContractTest, ProcessCallsOnTwoThreadsAtOnce) {
  TThreadContract contract;
  std::atomic<int> stage{0};
  std::uintptr_t player = 0;
  std::thread first([&] {
    const auto p = contract.Processing("ProcessReplacing");
    player = CurrentThreadTag();
    stage.store(1);
    while (stage.load() != 2) std::this_thread::yield();
  });
  while (stage.load() != 1) std::this_thread::yield();
  {
    const auto q = contract.Processing("ProcessDoubleReplacing");
  }
  EXPECT_EQ(gViolations.load(), 1);
  EXPECT_NE(Last().find("process calls must not overlap"), std::string::npos) << Last();
  stage.store(2);
  first.join();
  // The message names the other thread.
  char tag[32];
  std::snprintf(tag, sizeof tag, "0x%llx", static_cast<unsigned long long>(player));
  EXPECT_NE(Last().find(std::string("ProcessReplacing runs on thread ") + tag), std::string::npos) << Last();

  // One after the other on two threads is allowed.
  std::thread second([&] { const auto p = contract.Processing("ProcessReplacing"); });
  second.join();
  { const auto p = contract.Processing("ProcessReplacing"); }
  EXPECT_EQ(gViolations.load(), 1);
}

TEST_F(ContractTest, MainThreadIsTheBoundOne) {
  TThreadContract contract;
  contract.ExpectMainThread("EditOpen [main-thread]");  // none bound yet: anything goes
  contract.BindMainThread();
  contract.ExpectMainThread("EditOpen [main-thread]");
  EXPECT_EQ(gViolations.load(), 0);
  std::thread other([&] { contract.ExpectMainThread("EditOpen [main-thread]"); });
  other.join();
  EXPECT_EQ(gViolations.load(), 1);
  EXPECT_NE(Last().find("only on the main thread"), std::string::npos) << Last();
}

// Without a recorder the broken rule ends the program with its message.
TEST(ContractDeath, TheDefaultHandlerAbortsWithTheMessage) {
  if (!kContractsChecked) GTEST_SKIP() << "built without VORNEL_CONTRACTS";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        TThreadContract contract;
        const auto p = contract.Processing("ProcessReplacing");
        contract.ExpectNotProcessing("SetNumInputs [main-thread & !processing]");
      },
      "Thread contract broken \\(not during a process call\\): SetNumInputs \\[main-thread & !processing\\]");
}

}  // namespace
}  // namespace vornel
