// Block routines for effects: largest magnitude, negation, tanh with gain
// (exact and a fast rational form), add, scale and hard clip on contiguous
// blocks of floats. Each is reached through a routine pointer that is set,
// once when the library loads, to the variant that suits the processor, so a
// call costs one indirect jump and no feature test.
//
//   DBlockRoutines.cpp        the x87-style variants (every intermediate in
//                             long double), the CMOV-style maximum, the
//                             selection and the pointers
//   DBlockRoutines_SSE.cpp    four-lane variants with SSE intrinsics
//   DBlockRoutines_3DNow.cpp  the eight-wide variants, as portable loops:
//                             no processor of today has 3DNow!, so none of
//                             its instructions is emitted
//
// Common rules: Source and Dest may be the same block (never partly
// overlapping ones); no alignment is needed; a Count of 0 or below processes
// nothing; every variant processes all Count elements. The routines keep no
// state, allocate nothing and may run on any number of threads at once.
#pragma once

#include <cstdint>

#include "framework/DVSTCPU.h"

namespace vornel {

using TBlockAbsMaxRoutine = float (*)(const float* Data, std::int32_t Count) noexcept;
using TBlockNegateRoutine = void (*)(float* Data, std::int32_t Count) noexcept;
using TBlockTanhRoutine = void (*)(const float* Source, float* Dest, std::int32_t Count, float Gain) noexcept;
using TBlockAddRoutine = void (*)(const float* Source, float* Dest, std::int32_t Count) noexcept;
using TBlockScaleRoutine = void (*)(float* Data, std::int32_t Count, float Factor) noexcept;
using TBlockHardClipRoutine = void (*)(float* Data, std::int32_t Count, float Gain) noexcept;

// ---- the variants

// The largest |Data[i]|; 0 for no elements. The x87 and CMOV forms keep
// |Data[0]| when it is NaN and let no later NaN replace a number; the SSE
// form agrees with them on data without NaN.
float BlockAbsMaxFPU(const float* Data, std::int32_t Count) noexcept;
float BlockAbsMaxCMOV(const float* Data, std::int32_t Count) noexcept;
float BlockAbsMaxSSE(const float* Data, std::int32_t Count) noexcept;

// Data[i] := -Data[i].
void BlockNegateFPU(float* Data, std::int32_t Count) noexcept;

// Dest[i] := tanh(Gain Source[i]); +-1 wherever the product is too large for
// the exponential (and for infinite input).
void BlockTanhFPU(const float* Source, float* Dest, std::int32_t Count, float Gain) noexcept;

// Dest[i] := +-P / (P + 24) with P = a^4 + 3a^3 + 6a^2 + 12a, a = 2 |Gain
// Source[i]|, signed as Gain Source[i]: the rational approximation of
// tanh(Gain Source[i]); +-1 where P overflows.
void BlockFastTanhFPU(const float* Source, float* Dest, std::int32_t Count, float Gain) noexcept;

// Dest[i] := Source[i] + Dest[i]. All three give the correctly rounded sum.
void BlockAddFPU(const float* Source, float* Dest, std::int32_t Count) noexcept;
void BlockAddSSE(const float* Source, float* Dest, std::int32_t Count) noexcept;
void BlockAdd3DNow(const float* Source, float* Dest, std::int32_t Count) noexcept;

// Data[i] := Data[i] Factor. All three give the correctly rounded product.
void BlockScaleFPU(float* Data, std::int32_t Count, float Factor) noexcept;
void BlockScaleSSE(float* Data, std::int32_t Count, float Factor) noexcept;
void BlockScale3DNow(float* Data, std::int32_t Count, float Factor) noexcept;

// Data[i] := Gain Data[i] (rounded once) limited to [-1, 1], for any gain.
void BlockHardClipFPU(float* Data, std::int32_t Count, float Gain) noexcept;

// ---- the selection

// One variant of each routine.
struct TBlockRoutineSet {
  TBlockAbsMaxRoutine AbsMax;
  TBlockNegateRoutine Negate;
  TBlockTanhRoutine Tanh;
  TBlockTanhRoutine FastTanh;
  TBlockAddRoutine Add;
  TBlockScaleRoutine Scale;
  TBlockHardClipRoutine HardClip;
};

// The variants for a processor with these extensions: x87 by default; the
// CMOV maximum with isCMOV; the SSE add, scale and maximum with isSSE; the
// 3DNow! add and scale with is3DNow (over SSE). No other member matters.
TBlockRoutineSet SelectBlockRoutines(TCPUInstructions Instructions) noexcept;

// ---- the routines of this processor, set when the library loads from its
// own detection of the processor and never changed afterwards. Before that
// (from another unit's static initialisation) they hold the x87 variants.
extern TBlockAbsMaxRoutine BlockAbsMax;
extern TBlockNegateRoutine BlockNegate;
extern TBlockTanhRoutine BlockTanh;
extern TBlockTanhRoutine BlockFastTanh;
extern TBlockAddRoutine BlockAdd;
extern TBlockScaleRoutine BlockScale;
extern TBlockHardClipRoutine BlockHardClip;
// The processor's first-level data cache in KB, as its description gives it
// (0 where the description knows none).
extern std::uint16_t L1DataCacheSize;

}  // namespace vornel
