#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <xmmintrin.h>

#include "platform/FPU.h"

namespace vornel {
namespace {

// Restores the control state a test changes.
class FPU : public ::testing::Test {
 protected:
  void SetUp() override {
    FSavedWord = Get8087CW();
    FSavedCsr = _mm_getcsr();
  }
  void TearDown() override {
    ClearFPUExceptions();
    Set8087CW(FSavedWord);
    _mm_setcsr(FSavedCsr);
  }
  std::uint16_t FSavedWord = 0;
  unsigned FSavedCsr = 0;
};

volatile double gZero = 0.0;
volatile long double gZeroL = 0.0L;

TEST_F(FPU, HostWordMasksEverythingInBothUnits) {
  LoadHostControlWord();
  EXPECT_EQ(Get8087CW(), 0x133F);
  EXPECT_EQ(_mm_getcsr() & 0x1F80u, 0x1F80u);  // all six SSE masks
  EXPECT_EQ(_mm_getcsr() & 0x6000u, 0u);       // round to nearest
  // Neither unit traps: SSE (double) and x87 (long double) both give inf / nan.
  EXPECT_TRUE(std::isinf(1.0 / gZero));
  EXPECT_TRUE(std::isinf(1.0L / gZeroL));
  EXPECT_TRUE(std::isnan(gZero / gZero));
}

TEST_F(FPU, WordAndCsrKeptInStep) {
  // Unmask zero-divide and overflow only (do no arithmetic while unmasked),
  // round towards zero (RC = 3).
  const std::uint16_t word = 0x1F33;
  ClearFPUExceptions();
  Set8087CW(word);
  EXPECT_EQ(Get8087CW(), word);
  const unsigned csr = _mm_getcsr();
  EXPECT_EQ(csr & 0x1F80u, 0x1980u);  // ZM (bit 9) and OM (bit 10) clear
  EXPECT_EQ(csr & 0x6000u, 0x6000u);
  LoadHostControlWord();
}

TEST_F(FPU, ClearFPUExceptionsClearsStickyFlags) {
  LoadHostControlWord();
  volatile double r = 1.0 / gZero;  // raises the zero-divide flag, masked
  (void)r;
  EXPECT_NE(_mm_getcsr() & 0x3Fu, 0u);
  ClearFPUExceptions();
  EXPECT_EQ(_mm_getcsr() & 0x3Fu, 0u);
  std::uint16_t status;
  asm volatile("fnstsw %0" : "=m"(status));
  EXPECT_EQ(status & 0x3F, 0);
}

TEST_F(FPU, DefaultWord) {
  const std::uint16_t start = Default8087CW();
  // The process starts with a 64-bit precision, round-to-nearest word.
  EXPECT_EQ(start & 0x0F00, 0x0300);
  SetDefault8087CW(static_cast<std::uint16_t>(start | 0x3F));
  EXPECT_EQ(Default8087CW(), start | 0x3F);
  SetDefault8087CW(start);
}

}  // namespace
}  // namespace vornel
