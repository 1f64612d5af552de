#include "winamp/WADSPVST_Samples.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The rounding below needs double arithmetic in double precision: on i686
// that is the SSE2 unit (the x87 unit would keep the sum in 64 bits).
#if defined(__i386__) && !defined(__SSE2_MATH__)
#error "build with -msse2 -mfpmath=sse"
#endif

namespace vornel {

namespace {

constexpr float k16ToFloat = 3.0517578125e-05f;             // 1 / 32768
constexpr float k24ToFloat = 1.1920928955078125e-07f;       // 1 / 8388608
constexpr float k8ToFloat = 0.0078125f;                     // 1 / 128

// Adding and taking away 1.5 * 2^52 leaves a double of magnitude below 2^51
// rounded to an integer in the current rounding mode (to nearest, ties to
// even, as the host's control word sets it): nearbyint's result, without
// its call per sample, and a form the compiler can vectorise.
constexpr double kRoundingMagic = 6755399441055744.0;

// Round(y * scale) of the clamped value, the product exact in double.
inline std::int32_t Requantise(float element, double scale) noexcept {
  const float y = ClampSingle(element, -1.0f, 1.0f);
  return static_cast<std::int32_t>((static_cast<double>(y) * scale + kRoundingMagic) - kRoundingMagic);
}

inline std::int32_t Read24(const std::uint8_t* p) noexcept {
  // Sign-extended from bit 23: the third byte is the signed high part.
  return static_cast<std::int32_t>(static_cast<std::int8_t>(p[2])) * 65536 + p[1] * 256 + p[0];
}

inline void Write24(std::uint8_t* p, std::int32_t v) noexcept {
  const auto u = static_cast<std::uint32_t>(v);  // two's complement, low three bytes
  p[0] = static_cast<std::uint8_t>(u);
  p[1] = static_cast<std::uint8_t>(u >> 8);
  p[2] = static_cast<std::uint8_t>(u >> 16);
}

#if defined(__SSE2__)
// 16-bit stereo, the player's common case, four frames at a time: the same
// conversion as the general path (cvtpd2dq rounds in the current mode, to
// nearest with ties to even), for the frames that fill whole groups.
std::int32_t Load16Stereo(const std::int16_t* pcm, std::int32_t frames, float* left, float* right) noexcept {
  const __m128 scale = _mm_set1_ps(k16ToFloat);
  std::int32_t i = 0;
  for (; i + 4 <= frames; i += 4) {
    const __m128i lr = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pcm + 2 * i));  // l0 r0 .. l3 r3
    const __m128i l = _mm_srai_epi32(_mm_slli_epi32(lr, 16), 16);  // the low halves, sign-extended
    const __m128i r = _mm_srai_epi32(lr, 16);
    _mm_storeu_ps(left + i, _mm_mul_ps(_mm_cvtepi32_ps(l), scale));
    _mm_storeu_ps(right + i, _mm_mul_ps(_mm_cvtepi32_ps(r), scale));
  }
  return i;
}

// Clamp (NaN gives the lower bound, as ClampSingle does), then the exact
// double product, rounded.
inline __m128i Requantise4(__m128 y, __m128d scale) noexcept {
  y = _mm_min_ps(_mm_max_ps(y, _mm_set1_ps(-1.0f)), _mm_set1_ps(1.0f));  // max(NaN, -1) is -1
  const __m128i low = _mm_cvtpd_epi32(_mm_mul_pd(_mm_cvtps_pd(y), scale));
  const __m128i high = _mm_cvtpd_epi32(_mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(y, y)), scale));
  return _mm_unpacklo_epi64(low, high);
}

std::int32_t Store16Stereo(const float* left, const float* right, std::int32_t frames, std::int16_t* pcm) noexcept {
  const __m128d scale = _mm_set1_pd(32767.0);
  std::int32_t i = 0;
  for (; i + 4 <= frames; i += 4) {
    const __m128i l = Requantise4(_mm_loadu_ps(left + i), scale);
    const __m128i r = Requantise4(_mm_loadu_ps(right + i), scale);
    // Both within +-32767: the saturating pack changes nothing.
    const __m128i lr = _mm_packs_epi32(_mm_unpacklo_epi32(l, r), _mm_unpackhi_epi32(l, r));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pcm + 2 * i), lr);
  }
  return i;
}
#endif

}  // namespace

float PcmToFloat(std::int32_t value, std::int32_t bps) noexcept {
  switch (bps) {
    case 8:
      return static_cast<float>(value - 128) * k8ToFloat;
    case 16:
      return static_cast<float>(value) * k16ToFloat;
    case 24:
      return static_cast<float>(value) * k24ToFloat;
    default:
      return 0.0f;
  }
}

std::int32_t FloatToPcm(float y, std::int32_t bps) noexcept {
  switch (bps) {
    case 8:
      return Requantise(y, 127.0) + 128;
    case 16:
      return Requantise(y, 32767.0);
    case 24:
      return Requantise(y, 8388607.0);
    default:
      return 0;
  }
}

void TBridgeChannels::Reserve(std::int32_t channels, std::int32_t frames) {
  if (channels > FChannels.Length()) {
    const int old = FChannels.Length();
    FChannels.SetLength(channels);
    for (int c = old; c < channels; ++c) FChannels[c].SetLength(FFrames);
  }
  if (frames > FFrames) {
    for (int c = 0; c < FChannels.Length(); ++c) FChannels[c].SetLength(frames);
    FFrames = frames;
  }
}

void TBridgeChannels::Load(const void* samples, std::int32_t frames, std::int32_t bps, std::int32_t nch,
                           std::int32_t channels) {
  Reserve(channels, frames);
  const auto* bytes = static_cast<const std::uint8_t*>(samples);
  const std::size_t stride = static_cast<std::size_t>(nch);
  std::int32_t done = 0;  // frames the fast path took
#if defined(__SSE2__)
  if (bps == 16 && nch == 2 && reinterpret_cast<std::uintptr_t>(samples) % 2 == 0)
    done = Load16Stereo(static_cast<const std::int16_t*>(samples), frames, FChannels[0].Data(), FChannels[1].Data());
#endif
  for (std::int32_t c = 0; c < nch; ++c) {
    float* out = FChannels[c].Data();
    switch (bps) {
      case 8:
        for (std::int32_t i = 0; i < frames; ++i) out[i] = PcmToFloat(bytes[i * stride + c], 8);
        break;
      case 16:
        for (std::int32_t i = done; i < frames; ++i) {
          std::int16_t v;
          std::memcpy(&v, bytes + 2 * (i * stride + c), 2);
          out[i] = static_cast<float>(v) * k16ToFloat;
        }
        break;
      case 24:
        for (std::int32_t i = 0; i < frames; ++i) out[i] = static_cast<float>(Read24(bytes + 3 * (i * stride + c))) * k24ToFloat;
        break;
      default:
        break;
    }
  }
  for (std::int32_t c = nch; c < FChannels.Length(); ++c)
    std::fill_n(FChannels[c].Data(), frames, 0.0f);
}

void TBridgeChannels::Store(void* samples, std::int32_t frames, std::int32_t bps, std::int32_t nch) const noexcept {
  auto* bytes = static_cast<std::uint8_t*>(samples);
  const std::size_t stride = static_cast<std::size_t>(nch);
  std::int32_t done = 0;  // frames the fast path took
#if defined(__SSE2__)
  if (bps == 16 && nch == 2 && FChannels.Length() >= 2 && reinterpret_cast<std::uintptr_t>(samples) % 2 == 0)
    done = Store16Stereo(FChannels[0].Data(), FChannels[1].Data(), frames, static_cast<std::int16_t*>(samples));
#endif
  for (std::int32_t c = 0; c < nch && c < FChannels.Length(); ++c) {
    const float* in = FChannels[c].Data();
    switch (bps) {
      case 8:
        for (std::int32_t i = 0; i < frames; ++i) bytes[i * stride + c] = static_cast<std::uint8_t>(FloatToPcm(in[i], 8));
        break;
      case 16:
        for (std::int32_t i = done; i < frames; ++i) {
          const auto v = static_cast<std::int16_t>(Requantise(in[i], 32767.0));
          std::memcpy(bytes + 2 * (i * stride + c), &v, 2);
        }
        break;
      case 24:
        for (std::int32_t i = 0; i < frames; ++i) Write24(bytes + 3 * (i * stride + c), Requantise(in[i], 8388607.0));
        break;
      default:
        break;
    }
  }
}

}  // namespace vornel
