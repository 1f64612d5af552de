// The eight-wide variants chosen where the processor reports 3DNow!. They are
// plain loops over blocks of eight elements: no processor made in the last
// fifteen years has 3DNow!, so its instructions could be neither tested nor
// trusted to a misread description, and none is emitted. The results are
// those of the x87 and SSE variants: the correctly rounded single sum or
// product. The last Count mod 8 elements go through the x87 routine.
#include "effect/DBlockRoutines.h"

namespace vornel {

void BlockAdd3DNow(const float* Source, float* Dest, std::int32_t Count) noexcept {
  std::int32_t i = 0;
  for (; Count - i >= 8; i += 8)
    for (int k = 0; k < 8; ++k) Dest[i + k] = Source[i + k] + Dest[i + k];
  if (i < Count) BlockAddFPU(Source + i, Dest + i, Count - i);
}

void BlockScale3DNow(float* Data, std::int32_t Count, float Factor) noexcept {
  std::int32_t i = 0;
  for (; Count - i >= 8; i += 8)
    for (int k = 0; k < 8; ++k) Data[i + k] *= Factor;
  if (i < Count) BlockScaleFPU(Data + i, Count - i, Factor);
}

}  // namespace vornel
