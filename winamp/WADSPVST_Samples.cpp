#include "winamp/WADSPVST_Samples.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace vornel {

namespace {

constexpr float k16ToFloat = 3.0517578125e-05f;             // 1 / 32768
constexpr float k24ToFloat = 1.1920928955078125e-07f;       // 1 / 8388608
constexpr float k8ToFloat = 0.0078125f;                     // 1 / 128

// Round(y * scale) of the clamped value, the product exact in double.
inline std::int32_t Requantise(float element, double scale) noexcept {
  const float y = ClampSingle(element, -1.0f, 1.0f);
  return static_cast<std::int32_t>(std::nearbyint(static_cast<double>(y) * scale));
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
  for (std::int32_t c = 0; c < nch; ++c) {
    float* out = FChannels[c].Data();
    switch (bps) {
      case 8:
        for (std::int32_t i = 0; i < frames; ++i) out[i] = PcmToFloat(bytes[i * stride + c], 8);
        break;
      case 16:
        for (std::int32_t i = 0; i < frames; ++i) {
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
  for (std::int32_t c = 0; c < nch && c < FChannels.Length(); ++c) {
    const float* in = FChannels[c].Data();
    switch (bps) {
      case 8:
        for (std::int32_t i = 0; i < frames; ++i) bytes[i * stride + c] = static_cast<std::uint8_t>(FloatToPcm(in[i], 8));
        break;
      case 16:
        for (std::int32_t i = 0; i < frames; ++i) {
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
