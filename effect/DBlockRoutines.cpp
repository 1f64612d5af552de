// The x87-style block routines, the CMOV-style maximum, the selection of the
// variants and the routine pointers with their initialisation at load time.
//
// x87 style: every intermediate is a long double (the x87 80-bit format on
// both targets) and only the stored result is rounded to a float. For one
// addition or one product of two floats this gives the correctly rounded
// single result, the same bits the SSE and eight-wide variants give.
#include "effect/DBlockRoutines.h"

#include <cmath>
#include <numbers>

namespace vornel {

float BlockAbsMaxFPU(const float* Data, std::int32_t Count) noexcept {
  if (Count <= 0) return 0.0f;
  long double m = std::fabs(static_cast<long double>(Data[0]));
  for (std::int32_t i = 1; i < Count; ++i) {
    const long double v = std::fabs(static_cast<long double>(Data[i]));
    // False for a NaN on either side: a NaN first stays, a later one is passed over.
    if (v >= m) m = v;
  }
  return static_cast<float>(m);
}

float BlockAbsMaxCMOV(const float* Data, std::int32_t Count) noexcept {
  if (Count <= 0) return 0.0f;
  long double m = std::fabs(static_cast<long double>(Data[0]));
  for (std::int32_t i = 1; i < Count; ++i) {
    const long double v = std::fabs(static_cast<long double>(Data[i]));
    m = v >= m ? v : m;  // a select of values: a conditional move, no branch
  }
  return static_cast<float>(m);
}

void BlockNegateFPU(float* Data, std::int32_t Count) noexcept {
  for (std::int32_t i = 0; i < Count; ++i) Data[i] = static_cast<float>(static_cast<long double>(Data[i]) * -1.0L);
}

namespace {

// tanh(y) is 1 - 2e^(-2y) and beyond; from here on that differs from 1 by
// far less than a long double resolves, so the formula would give +-1 anyway.
// Saturating here keeps e^(2y) from overflowing (infinity over infinity) for
// large products and for infinite input.
constexpr long double kTanhSaturation = 32.0L;

// 2^n, exactly, for the |n| <= 47 the saturation leaves.
inline long double PowerOfTwo(int n) noexcept {
  const long double p = static_cast<long double>(std::uint64_t{1} << (n < 0 ? -n : n));
  return n < 0 ? 1.0L / p : p;
}

}  // namespace

void BlockTanhFPU(const float* Source, float* Dest, std::int32_t Count, float Gain) noexcept {
  for (std::int32_t i = 0; i < Count; ++i) {
    const long double y = static_cast<long double>(Gain) * Source[i];
    long double r;
    if (y >= -kTanhSaturation && y <= kTanhSaturation) {
      // e^y = 2^(y log2 e), the exponent split into its nearest integer and a
      // fraction in [-0.5, 0.5]. rint, not nearbyint: the latter saves and
      // restores the floating-point environment, which costs more than the
      // rest together (the inexact flag it spares is masked anyway).
      const long double t = y * std::numbers::log2e_v<long double>;
      const long double n = std::rint(t);
      const long double e = std::exp2(t - n) * PowerOfTwo(static_cast<int>(n));
      const long double e2 = e * e;
      r = (e2 - 1.0L) / (e2 + 1.0L);
    } else if (y > 0.0L) {
      r = 1.0L;
    } else if (y < 0.0L) {
      r = -1.0L;
    } else {
      r = y;  // NaN
    }
    Dest[i] = static_cast<float>(r);
  }
}

void BlockFastTanhFPU(const float* Source, float* Dest, std::int32_t Count, float Gain) noexcept {
  constexpr long double k3 = 3.0f, k6 = 6.0f, k12 = 12.0f, k24 = 24.0f;
  const long double gain = Gain;
  for (std::int32_t i = 0; i < Count; ++i) {
    const long double x = Source[i];
    // The curve is odd: built on the magnitude of the product and signed as
    // the product, so a negative gain mirrors it like a negative input.
    const long double a = 2.0L * std::fabs(gain * x);
    const long double p = a * (k12 + a * (k6 + a * (k3 + a)));
    const long double y = std::isinf(p) ? 1.0L : p / (p + k24);
    Dest[i] = static_cast<float>((x < 0.0L) != (gain < 0.0L) ? -y : y);
  }
}

void BlockAddFPU(const float* Source, float* Dest, std::int32_t Count) noexcept {
  for (std::int32_t i = 0; i < Count; ++i)
    Dest[i] = static_cast<float>(static_cast<long double>(Source[i]) + Dest[i]);
}

void BlockScaleFPU(float* Data, std::int32_t Count, float Factor) noexcept {
  const long double factor = Factor;
  for (std::int32_t i = 0; i < Count; ++i) Data[i] = static_cast<float>(Data[i] * factor);
}

void BlockHardClipFPU(float* Data, std::int32_t Count, float Gain) noexcept {
  const long double gain = Gain;
  for (std::int32_t i = 0; i < Count; ++i) {
    // The product of two floats is exact here; clamping it by selects rather
    // than by 0.5 (|g + 1| - |g - 1|) keeps +-1 for products so large that
    // g +- 1 rounds to g, and the product itself for tiny ones. A NaN passes.
    long double g = gain * Data[i];
    g = g > 1.0L ? 1.0L : g;
    g = g < -1.0L ? -1.0L : g;
    Data[i] = static_cast<float>(g);
  }
}

TBlockRoutineSet SelectBlockRoutines(TCPUInstructions Instructions) noexcept {
  TBlockRoutineSet s{BlockAbsMaxFPU, BlockNegateFPU, BlockTanhFPU,    BlockFastTanhFPU,
                     BlockAddFPU,    BlockScaleFPU,  BlockHardClipFPU};
  if (Instructions.Contains(isCMOV)) s.AbsMax = BlockAbsMaxCMOV;
  if (Instructions.Contains(isSSE)) {
    s.Add = BlockAddSSE;
    s.AbsMax = BlockAbsMaxSSE;
    s.Scale = BlockScaleSSE;
  }
  // Later choices win: with SSE and 3DNow! the maximum stays SSE.
  if (Instructions.Contains(is3DNow)) {
    s.Add = BlockAdd3DNow;
    s.Scale = BlockScale3DNow;
  }
  return s;
}

// Constant-initialised, so code running before this unit's initialisation
// still finds working (x87) routines.
constinit TBlockAbsMaxRoutine BlockAbsMax = BlockAbsMaxFPU;
constinit TBlockNegateRoutine BlockNegate = BlockNegateFPU;
constinit TBlockTanhRoutine BlockTanh = BlockTanhFPU;
constinit TBlockTanhRoutine BlockFastTanh = BlockFastTanhFPU;
constinit TBlockAddRoutine BlockAdd = BlockAddFPU;
constinit TBlockScaleRoutine BlockScale = BlockScaleFPU;
constinit TBlockHardClipRoutine BlockHardClip = BlockHardClipFPU;
constinit std::uint16_t L1DataCacheSize = 0;

namespace {

// Runs once, while the library loads (on Windows under the loader lock):
// a handful of CPUID executions, nothing allocated, nothing thrown. The
// processor description is made here rather than taken from another unit,
// whose static objects may not be constructed yet.
bool InitializeBlockRoutines() noexcept {
  const TCPU cpu;
  const TBlockRoutineSet s = SelectBlockRoutines(cpu.Instructions());
  L1DataCacheSize = cpu.DataL1CacheSize();
  BlockAbsMax = s.AbsMax;
  BlockNegate = s.Negate;
  BlockTanh = s.Tanh;
  BlockFastTanh = s.FastTanh;
  BlockAdd = s.Add;
  BlockScale = s.Scale;
  BlockHardClip = s.HardClip;
  return true;
}

[[maybe_unused]] const bool kBlockRoutinesInitialized = InitializeBlockRoutines();

}  // namespace

}  // namespace vornel
