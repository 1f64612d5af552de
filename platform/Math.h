// Numeric helpers of the platform.
#pragma once

#include <cmath>
#include <cstdint>

namespace vornel {

// Round to nearest, ties to even (the rounding the system means everywhere).
inline std::int64_t Round(long double x) noexcept { return static_cast<std::int64_t>(std::nearbyintl(x)); }
inline std::int64_t Round(double x) noexcept { return static_cast<std::int64_t>(std::nearbyint(x)); }
inline std::int64_t Round(float x) noexcept { return static_cast<std::int64_t>(std::nearbyintf(x)); }

}  // namespace vornel
