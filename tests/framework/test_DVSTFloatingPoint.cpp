// The floating-point set-up the module unit makes when the library loads,
// run on start words a runtime may hand over: exceptions unmasked in both
// units, other precisions and rounding modes. Afterwards nothing traps, the
// precision and rounding are the start word's, and no exception is pending.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <xmmintrin.h>

#include "framework/DVSTModule.h"
#include "platform/FPU.h"

namespace vornel {
namespace {

volatile double gZero = 0.0;
volatile long double gZeroL = 0.0L;
volatile double gSeven = 2.7;
volatile long double gOne = 1.0L;
volatile long double gTiny = 0x1p-60L;  // lost in 53 bits, kept in 64

std::uint16_t X87Status() {
  std::uint16_t status;
  asm volatile("fnstsw %0" : "=m"(status));
  return status;
}

struct TStartWord {
  const char* Name;
  std::uint16_t Start, Expected;
  bool Precision64;  // else 53 bits
  double SevenRounded;  // nearbyint(2.7) in the word's rounding mode
};

class LoadStep : public ::testing::TestWithParam<TStartWord> {
 protected:
  void SetUp() override {
    FSavedWord = Get8087CW();
    FSavedDefault = Default8087CW();
    FSavedCsr = _mm_getcsr();
  }
  void TearDown() override {
    ClearFPUExceptions();
    Set8087CW(FSavedWord);
    _mm_setcsr(FSavedCsr);
    SetDefault8087CW(FSavedDefault);
  }
  std::uint16_t FSavedWord = 0, FSavedDefault = 0;
  unsigned FSavedCsr = 0;
};

TEST_P(LoadStep, MasksEveryExceptionAndKeepsTheRest) {
  const TStartWord& w = GetParam();
  // A pending flag from before, which the step must clear.
  volatile double r = 1.0 / gZero;
  (void)r;
  EXPECT_EQ(MaskFloatingPointExceptions(w.Start), w.Expected);
  EXPECT_EQ(Get8087CW(), w.Expected) << "loaded on this thread";
  EXPECT_EQ(Default8087CW(), w.Expected) << "kept for threads the runtime starts";
  EXPECT_EQ(_mm_getcsr() & 0x1F80u, 0x1F80u) << "the SSE masks follow";
  EXPECT_EQ(_mm_getcsr() & 0x3Fu, 0u) << "no SSE flag pending";
  EXPECT_EQ(X87Status() & 0x3F, 0) << "no x87 flag pending";
  // Nothing traps now, in either unit.
  EXPECT_TRUE(std::isinf(1.0 / gZero));
  EXPECT_TRUE(std::isnan(gZero / gZero));
  EXPECT_TRUE(std::isinf(1.0L / gZeroL));
  // Precision and rounding are the start word's.
  EXPECT_EQ(gOne + gTiny != gOne, w.Precision64);
  EXPECT_EQ(std::nearbyint(gSeven), w.SevenRounded);
}

INSTANTIATE_TEST_SUITE_P(
    Words, LoadStep,
    ::testing::Values(
        // The runtime's usual word: invalid operation, zero divide and overflow unmasked.
        TStartWord{"Usual", 0x1332, 0x133F, true, 3.0},
        // Every exception unmasked, 53-bit precision.
        TStartWord{"AllUnmasked53Bits", 0x1200, 0x123F, false, 3.0},
        // Every exception unmasked, rounding towards zero.
        TStartWord{"AllUnmaskedTowardZero", 0x1F00, 0x1F3F, true, 2.0},
        // Already masked: unchanged.
        TStartWord{"AlreadyMasked", 0x133F, 0x133F, true, 3.0}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace vornel
