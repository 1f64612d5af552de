// Independent references for the effect's tests, all in double precision:
// the band mask, a naive inverse DFT of it, the Hamming windows, a direct
// convolution, a worst-deviation check, and a host that drives the effect
// through its record.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <type_traits>
#include <vector>

#include "effect/VornelVST.h"
#include "framework/DVSTEffect.h"

namespace vornel::test {

constexpr int kN = 4096;       // block
constexpr int kM = 2048;       // design grid, hop
constexpr int kLatency = 3072;

// Bins of the 2048-point grid for a frequency.
inline double BinOf(double hz, double rate = 44100.0) { return hz * kM / rate; }

// Mask of bin i for edges lo and hi (single-precision edges, as the design
// takes them): 1 in the band, a ramp over the one bin beside an edge, 0 else.
inline double Mask(double lowBin, double highBin, int i) {
  const double lo = static_cast<float>(lowBin), hi = static_cast<float>(highBin);
  const bool pass = lo < hi ? (lo <= i && i <= hi) : (i >= lo || i <= hi);
  if (pass) return 1.0;
  if (std::fabs(lo - i) < 1.0) return 1.0 - std::fabs(lo - i);
  if (std::fabs(hi - i) < 1.0) return 1.0 - std::fabs(hi - i);
  return 0.0;
}

// Hamming factors of the two precisions: the single one peaks at sample
// M/2, the double one a sample earlier.
inline double HammingSingle(int n) { return 0.54 - 0.46 * std::cos(2.0 * std::numbers::pi * n / kM); }
inline double HammingDouble(int n) { return 0.54 - 0.46 * std::cos(2.0 * std::numbers::pi * (n + 1) / kM); }

// cos(2 pi t / M) for t = 0 .. M-1.
inline const std::vector<double>& CosGrid() {
  static const std::vector<double> table = [] {
    std::vector<double> t(kM);
    for (int i = 0; i < kM; ++i) t[i] = std::cos(2.0 * std::numbers::pi * i / kM);
    return t;
  }();
  return table;
}

// The zero-phase response of the mask by a naive inverse DFT of the real,
// even spectrum: h0[k] = (m0 + m_{M/2} (-1)^k + 2 sum m_j cos(2 pi j k / M)) / M.
inline std::vector<double> ZeroPhaseResponse(double lowBin, double highBin) {
  std::vector<double> mask(kM / 2 + 1);
  for (int j = 0; j <= kM / 2; ++j) mask[j] = Mask(lowBin, highBin, j);
  const auto& cosine = CosGrid();
  std::vector<double> h0(kM);
  for (int k = 0; k < kM; ++k) {
    double s = mask[0] + mask[kM / 2] * ((k & 1) ? -1.0 : 1.0);
    for (int j = 1; j < kM / 2; ++j) s += 2.0 * mask[j] * cosine[(static_cast<long>(j) * k) % kM];
    h0[k] = s / kM;
  }
  return h0;
}

// The filter's 2048 taps: the response centred on tap 1024, windowed.
inline std::vector<double> ReferenceTaps(double lowBin, double highBin, bool doubleWindow = false) {
  const std::vector<double> h0 = ZeroPhaseResponse(lowBin, highBin);
  std::vector<double> taps(kM);
  for (int n = 0; n < kM; ++n)
    taps[n] = h0[(n + kM / 2) % kM] * (doubleWindow ? HammingDouble(n) : HammingSingle(n));
  return taps;
}

// The effect's output at stream position t for a filter: zero while the
// first block fills, then the direct convolution one hop late.
template <class T>
double FilteredAt(const std::vector<double>& taps, const std::vector<T>& x, long t) {
  if (t < kN) return 0.0;
  double s = 0.0;
  for (int k = 0; k < kM; ++k) s += taps[k] * x[t - kM - k];
  return s;
}

// Largest deviation of out from the expected values over [from, to), with
// where it occurs.
template <class T, class F>
void ExpectClose(const std::vector<T>& out, long from, long to, double tolerance, F expected, const char* what) {
  double worst = 0.0;
  long at = from;
  for (long t = from; t < to; ++t) {
    const double e = std::fabs(out[t] - expected(t));
    if (e > worst) worst = e, at = t;
  }
  EXPECT_LE(worst, tolerance) << what << ": worst at sample " << at << " of [" << from << ", " << to << ")";
}

// The stream position of the first output sample of the block that the
// effect processes first once `delivered` input samples (a multiple of 2048)
// have gone in: that block fills 2048 samples later (the first one at 4096)
// and is handed out from the next hop on.
inline long FirstOutputOfNextBlock(long delivered) { return std::max<long>(delivered + kM, kN); }

// A repeatable noise in [-1, 1].
inline std::vector<float> Noise(int length, std::uint32_t seed) {
  std::vector<float> v(length);
  std::uint32_t s = seed;
  for (auto& x : v) {
    s = s * 1664525u + 1013904223u;
    x = static_cast<float>((s >> 8) * (2.0 / 16777216.0) - 1.0);
  }
  return v;
}

// Answers what the module asks of a host when it is attached: its version.
// Called on the test's threads from inside the module's requests.
inline TVstIntPtr VORNEL_CDECL TestHostCallback(PVstEffect, std::int32_t opcode, std::int32_t, TVstIntPtr, void*,
                                                float) {
  try {
    return opcode == audioMasterVersion ? 2400 : 0;
  } catch (...) {
    return 0;
  }
}

// The effect as a host drives it: created and attached, then the open
// sequence; every later request and block goes through the record.
class THostedVornel {
 public:
  THostedVornel() {
    Module = TVSTModule::Create<TVornelModule>(nullptr);
    Effect = Module->GetEffect();
    Module->SetAudioMaster(&TestHostCallback);
    Dispatch(effOpen);
    Dispatch(effSetSampleRate, 0, 0, 44100.0f);
    Dispatch(effSetBlockSize, 0, 2048);
    Dispatch(effSetBypass, 0, 0);
    Dispatch(effMainsChanged, 0, 1);
  }
  ~THostedVornel() {
    Dispatch(effMainsChanged, 0, 0);
    Dispatch(effClose);  // frees the module
  }
  THostedVornel(const THostedVornel&) = delete;
  THostedVornel& operator=(const THostedVornel&) = delete;

  TVstIntPtr Dispatch(std::int32_t opcode, std::int32_t index = 0, TVstIntPtr value = 0, float opt = 0.0f,
                      void* ptr = nullptr) {
    return Effect->dispatcher(Effect, opcode, index, value, ptr, opt);
  }
  void SetParameter(std::int32_t index, float normalized) { Effect->setParameter(Effect, index, normalized); }

  // Runs the next `length` samples of both channels of `in` through
  // processReplacing in host blocks of `hostBlock` samples, appending to out.
  template <class T>
  void Run(const std::vector<T>& left, const std::vector<T>& right, std::vector<T>& outLeft,
           std::vector<T>& outRight, long length, int hostBlock = 2048) {
    const long start = static_cast<long>(outLeft.size());
    outLeft.resize(start + length);
    outRight.resize(start + length);
    for (long pos = start; pos < start + length; pos += hostBlock) {
      const int n = static_cast<int>(std::min<long>(hostBlock, start + length - pos));
      T* in[2] = {const_cast<T*>(left.data() + pos), const_cast<T*>(right.data() + pos)};
      T* out[2] = {outLeft.data() + pos, outRight.data() + pos};
      if constexpr (std::is_same_v<T, float>)
        Effect->processReplacing(Effect, in, out, n);
      else
        Effect->processDoubleReplacing(Effect, in, out, n);
    }
  }

  TVornelModule* Module = nullptr;
  PVstEffect Effect = nullptr;
};

}  // namespace vornel::test
