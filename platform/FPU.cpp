// x87 and SSE control, GCC inline assembly: the same code serves i686 and x86_64.
#include "platform/FPU.h"

#include <xmmintrin.h>

namespace vornel {

namespace {

constexpr unsigned kX87Masks = 0x003F;     // IM DM ZM OM UM PM, bits 0..5
constexpr unsigned kX87Rounding = 0x0C00;  // RC, bits 10..11
constexpr unsigned kSseMasks = 0x1F80;     // the same six masks, bits 7..12
constexpr unsigned kSseRounding = 0x6000;  // RC, bits 13..14, same encoding
constexpr unsigned kSseFlags = 0x003F;     // sticky exception flags

std::uint16_t& DefaultWord() noexcept {
  static std::uint16_t word = Get8087CW();
  return word;
}

// Taken at load time: the word the process started with.
[[maybe_unused]] const std::uint16_t kStartWord = DefaultWord();

}  // namespace

// Bit 6 is reserved and reads as 1 on every processor since the 387; bits
// 13..15 are reserved too. They are dropped so a word reads back as loaded.
std::uint16_t Get8087CW() noexcept {
  std::uint16_t word;
  asm volatile("fnstcw %0" : "=m"(word));
  return static_cast<std::uint16_t>(word & 0x1F3F);
}

void Set8087CW(std::uint16_t word) noexcept {
  asm volatile("fldcw %0" : : "m"(word));
  unsigned csr = _mm_getcsr();
  csr &= ~(kSseMasks | kSseRounding);
  csr |= (word & kX87Masks) << 7;
  csr |= ((word & kX87Rounding) >> 10) << 13;
  _mm_setcsr(csr);
}

void ClearFPUExceptions() noexcept {
  asm volatile("fnclex");
  _mm_setcsr(_mm_getcsr() & ~kSseFlags);
}

void LoadHostControlWord() noexcept {
  ClearFPUExceptions();
  Set8087CW(HostControlWord);
}

std::uint16_t Default8087CW() noexcept { return DefaultWord(); }

void SetDefault8087CW(std::uint16_t word) noexcept { DefaultWord() = word; }

}  // namespace vornel
