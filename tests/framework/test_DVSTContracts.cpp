// The module's thread and state contracts in a test build: every writer that
// must not run during a process call is caught when a block event calls it,
// process calls that overlap are caught, and the entry points promise not to
// throw.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "framework/DVSTModule.h"

namespace vornel {
namespace {

static_assert(noexcept(EffectDispatcher(nullptr, 0, 0, 0, nullptr, 0.0f)));
static_assert(noexcept(EffectProcess(nullptr, nullptr, nullptr, 0)));
static_assert(noexcept(EffectProcessReplacing(nullptr, nullptr, nullptr, 0)));
static_assert(noexcept(EffectProcessDoubleReplacing(nullptr, nullptr, nullptr, 0)));
static_assert(noexcept(EffectSetParameter(nullptr, 0, 0.0f)));
static_assert(noexcept(EffectGetParameter(nullptr, 0)));

constexpr char kSettings[] = R"(
object IntrudingModule: TIntrudingModule
  ProcessingMode = pmBlockSave
  BlockModeSize = 256
  BlockModeOverlap = 128
  InitialDelay = 128
  OnProcessReplacing = Block
  OnProcessDoubleReplacing = BlockDouble
end
)";

// Its block event runs whatever the test puts in Intrude, inside the
// process call.
class TIntrudingModule : public TVSTModule {
 public:
  explicit TIntrudingModule(TComponent* owner) : TVSTModule(owner) {}
  std::function<void(TIntrudingModule&)> Intrude;
  int Blocks = 0;

  void Block(float**, float**, std::int32_t) {
    ++Blocks;
    if (Intrude) Intrude(*this);
  }
  void BlockDouble(double**, double**, std::int32_t) { ++Blocks; }

  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  static const TClassInfo& StaticClassInfo() {
    using T = TIntrudingModule;
    static const TClassInfo info = TClassInfo("TIntrudingModule", &TVSTModule::StaticClassInfo())
                                       .SetResource(kSettings)
                                       .Handler<&T::Block>("Block")
                                       .Handler<&T::BlockDouble>("BlockDouble");
    return info;
  }
};

std::vector<std::string> gMessages;
void Record(const char* message) noexcept {
  try {
    gMessages.emplace_back(message);
  } catch (...) {
  }
}

class ModuleContracts : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!kContractsChecked) GTEST_SKIP() << "built without VORNEL_CONTRACTS";
    gMessages.clear();
    FPrevious = SetContractViolationHandler(&Record);
    M = TVSTModule::Create<TIntrudingModule>(nullptr);
  }
  void TearDown() override {
    if (!kContractsChecked) return;
    Free(M);
    SetContractViolationHandler(FPrevious);
  }
  // One full block through the replacing entry, so the event runs once.
  void OneBlock() {
    std::vector<float> in(256), out(256);
    float* i[2] = {in.data(), in.data()};
    float* o[2] = {out.data(), out.data()};
    M->ProcessReplacing(i, o, 256);
  }

  TIntrudingModule* M = nullptr;
  TContractViolationHandler FPrevious = nullptr;
};

// Each writer is called with the value it already holds, so that the call,
// let through by the recording handler, changes nothing under the running
// block.
struct TWriterCase {
  const char* Name;
  void (*Call)(TIntrudingModule&);
};

TEST_F(ModuleContracts, WritersThatMustWaitForTheBlockAreCaughtInsideIt) {
  const TWriterCase cases[] = {
      {"SetProcessingMode", [](TIntrudingModule& m) { m.SetProcessingMode(pmBlockSave); }},
      {"SetBlockModeSize", [](TIntrudingModule& m) { m.SetBlockModeSize(256); }},
      {"SetBlockModeOverlap", [](TIntrudingModule& m) { m.SetBlockModeOverlap(128); }},
      {"PrepareBlockBuffers", [](TIntrudingModule& m) { m.PrepareBlockBuffers(); }},
      {"SetNumInputs", [](TIntrudingModule& m) { m.SetNumInputs(2); }},
      {"SetNumOutputs", [](TIntrudingModule& m) { m.SetNumOutputs(2); }},
      {"SetInitialDelay", [](TIntrudingModule& m) { m.SetInitialDelay(128); }},
  };
  for (const TWriterCase& c : cases) {
    SCOPED_TRACE(c.Name);
    gMessages.clear();
    M->Intrude = [&c](TIntrudingModule& m) { c.Call(m); };
    OneBlock();
    M->Intrude = nullptr;
    ASSERT_FALSE(gMessages.empty());
    const std::string& first = gMessages.front();
    EXPECT_NE(first.find(std::string(c.Name) + " [main-thread & !processing]"), std::string::npos) << first;
    EXPECT_NE(first.find("while ProcessReplacing runs"), std::string::npos) << first;
    // The same writer between blocks is fine.
    gMessages.clear();
    c.Call(*M);
    EXPECT_TRUE(gMessages.empty()) << gMessages.front();
  }
  // A handler swap inside a block is what the event writers are for.
  gMessages.clear();
  M->Intrude = [](TIntrudingModule& m) {
    m.SetOnProcessReplacing(TProcessAudioEvent::Bind<&TIntrudingModule::Block>(&m));
  };
  OneBlock();
  EXPECT_TRUE(gMessages.empty());
}

TEST_F(ModuleContracts, AProcessCallInsideAnotherIsCaught) {
  M->Intrude = [](TIntrudingModule& m) {
    std::vector<double> buffer(16);
    double* d[2] = {buffer.data(), buffer.data()};
    m.ProcessDoubleReplacing(d, d, 0);
  };
  OneBlock();
  ASSERT_EQ(gMessages.size(), 1u);
  EXPECT_NE(gMessages[0].find("process calls must not overlap"), std::string::npos) << gMessages[0];
  EXPECT_NE(gMessages[0].find("ProcessDoubleReplacing on thread"), std::string::npos) << gMessages[0];
  EXPECT_NE(gMessages[0].find("while ProcessReplacing runs"), std::string::npos) << gMessages[0];
  EXPECT_EQ(M->Contract().ProcessingThread(), CurrentThreadTag());
  EXPECT_FALSE(M->Contract().IsProcessing());
}

}  // namespace
}  // namespace vornel
