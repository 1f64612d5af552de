// Floating-point control: the x87 control word and, since both targets do
// their float math in SSE, the SSE control register kept in step with it.
#pragma once

#include <cstdint>

namespace vornel {

// All six exceptions masked, round to nearest, 64-bit precision.
constexpr std::uint16_t HostControlWord = 0x133F;

// The reserved bits (6, 13..15) read as 0.
std::uint16_t Get8087CW() noexcept;
// Loads the x87 control word and sets the SSE exception masks and rounding
// mode to match (masked bits of the word mask the same SSE exceptions).
void Set8087CW(std::uint16_t word) noexcept;
// Clears pending exception flags of both units.
void ClearFPUExceptions() noexcept;
// ClearFPUExceptions, then Set8087CW(HostControlWord): what the host does
// before every request.
void LoadHostControlWord() noexcept;
// The runtime's default word, kept for threads the runtime initialises later.
std::uint16_t Default8087CW() noexcept;
void SetDefault8087CW(std::uint16_t word) noexcept;

}  // namespace vornel
