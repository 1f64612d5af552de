// The fast real FFT, written once over a vector type V and instantiated per
// instruction set (DFFTFast_SSE2.cpp, DFFTFast_AVX2.cpp). Everything here lies
// in an unnamed namespace: each instruction set keeps its own copy, so the
// linker can never hand AVX2 code to the SSE2 path.
//
// The complex FFT of M = N/2 points z[n] = x[2n] + i x[2n+1] is split as
// M = W K, W the vector width. Between the passes the data are elements of
// W complex values, stored as a vector of real parts followed by a vector of
// imaginary parts. The W x W transposes that turn lanes into elements and
// back lie in one pass of each transform; every other pass works on whole
// elements lane by lane, as W independent K-point FFTs (radix-8/4/2 Stockham,
// natural order in and out, broadcast twiddles, no shuffles).
//
// Forward: the first pass takes, for each n2 < K, the W-point DFT of
// z[n2 + K n1] over n1 (de-interleaving x on the way), turns it by
// w_M^(n2 f1) and transposes, so that element n2 holds the W values f1; the
// K-point passes then leave Z[W f2 + f1] in element f2, and the split into
// the real spectrum writes the packed layout of F.
//
// Inverse: the merge of the packed spectrum into 2 Z[k] (stored swapped:
// imaginary parts first, which turns the forward FFT into the unscaled
// inverse) is folded into the first K-point pass over the elements Z[W e ..];
// the last pass turns each lane n1 of element f2 by w_M^(n1 f2), transposes,
// takes the W-point DFTs over n1 and interleaves into t.
//
// The de-interleave and the interleave use the cheapest shuffles, which
// leave the lanes in the order V::Sigma; the transposing passes store and
// load their elements in that order instead, so nothing has to put the lanes
// back.
//
// V provides: T, R, W, Sigma, Load, Store (both unaligned), Set1, Add, Sub,
// Mul, MulAdd (a*b+c), MulSub (a*b-c), NegMulAdd (c-a*b), Reverse,
// RotateReverse (lane l from lane (W-l) mod W), BlendLane0 (lane 0 from the
// second argument), Deinterleave, Interleave and Transpose (a W x W block in
// place).
#pragma once

#include <cstddef>

#include "fft/DFFTFastLayout.h"

#define VORNEL_FFT_INLINE inline __attribute__((always_inline))
// Loops over the points of one butterfly: unrolled, so that they stay in registers.
#define VORNEL_FFT_UNROLL _Pragma("GCC unroll 16")

namespace vornel::fftfast {
namespace {

template <class V>
struct TFastKernels {
  using T = typename V::T;
  using R = typename V::R;
  static constexpr int W = V::W;
  // An element: W real parts, then W imaginary parts.
  static constexpr int E = 2 * W;

  struct C {
    R r, i;
  };

  static VORNEL_FFT_INLINE C Add(C a, C b) { return {V::Add(a.r, b.r), V::Add(a.i, b.i)}; }
  static VORNEL_FFT_INLINE C Sub(C a, C b) { return {V::Sub(a.r, b.r), V::Sub(a.i, b.i)}; }
  // a - i b and a + i b
  static VORNEL_FFT_INLINE C SubI(C a, C b) { return {V::Add(a.r, b.i), V::Sub(a.i, b.r)}; }
  static VORNEL_FFT_INLINE C AddI(C a, C b) { return {V::Sub(a.r, b.i), V::Add(a.i, b.r)}; }
  // x w
  static VORNEL_FFT_INLINE C Mul(C x, R wr, R wi) {
    return {V::MulSub(x.r, wr, V::Mul(x.i, wi)), V::MulAdd(x.r, wi, V::Mul(x.i, wr))};
  }
  // w8 z with w8 = e^(-i pi / 4)
  static VORNEL_FFT_INLINE C W8(C z) {
    const R h = V::Set1(static_cast<T>(0.70710678118654752440084436210484903928L));
    const R rh = V::Mul(z.r, h);
    return {V::MulAdd(z.i, h, rh), V::MulSub(z.i, h, rh)};
  }
  static VORNEL_FFT_INLINE C LoadE(const T* p) { return {V::Load(p), V::Load(p + W)}; }
  static VORNEL_FFT_INLINE void StoreE(T* p, C v) {
    V::Store(p, v.r);
    V::Store(p + W, v.i);
  }

  // The DFT (w = e^(-2 pi i / Radix)) of the inputs ld(k), handed to
  // out(j, y_j). Radix 8 reads its inputs twice, once for the even and once
  // for the odd outputs, which keeps the live values within sixteen
  // registers.
  template <int Radix, class Ld, class Out>
  static VORNEL_FFT_INLINE void Butterfly(Ld ld, Out out) {
    if constexpr (Radix == 2) {
      const C a = ld(0), b = ld(1);
      out(0, Add(a, b));
      out(1, Sub(a, b));
    } else if constexpr (Radix == 4) {
      const C a0 = ld(0), a2 = ld(2);
      const C s02 = Add(a0, a2), d02 = Sub(a0, a2);
      const C a1 = ld(1), a3 = ld(3);
      const C s13 = Add(a1, a3), d13 = Sub(a1, a3);
      out(0, Add(s02, s13));
      out(2, Sub(s02, s13));
      out(1, SubI(d02, d13));
      out(3, AddI(d02, d13));
    } else {
      {
        const C b0 = Add(ld(0), ld(4)), b2 = Add(ld(2), ld(6));
        const C s02 = Add(b0, b2), d02 = Sub(b0, b2);
        const C b1 = Add(ld(1), ld(5)), b3 = Add(ld(3), ld(7));
        const C s13 = Add(b1, b3), d13 = Sub(b1, b3);
        out(0, Add(s02, s13));
        out(4, Sub(s02, s13));
        out(2, SubI(d02, d13));
        out(6, AddI(d02, d13));
      }
      {
        // c_k = a_k - a_(k+4) turned by w8^k: c2 by -i, which the sums take
        // up; s13 = w8 (c1 - i c3), d13 = w8 (c1 + i c3).
        const C c0 = Sub(ld(0), ld(4)), c2 = Sub(ld(2), ld(6));
        const C s02 = SubI(c0, c2), d02 = AddI(c0, c2);
        const C c1 = Sub(ld(1), ld(5)), c3 = Sub(ld(3), ld(7));
        const C s13 = W8(SubI(c1, c3)), d13 = W8(AddI(c1, c3));
        out(1, Add(s02, s13));
        out(5, Sub(s02, s13));
        out(3, SubI(d02, d13));
        out(7, AddI(d02, d13));
      }
    }
  }

  // ---- the transposing passes --------------------------------------------------

  // Row f of block b of the per-lane twiddles (f = 1 .. W-1).
  static VORNEL_FFT_INLINE C LaneTwiddle(const T* tw, int f) {
    return {V::Load(tw + (2 * f - 2) * W), V::Load(tw + (2 * f - 1) * W)};
  }

  // Forward first pass from the interleaved x into elements of y.
  static void FirstForward(const T* x, T* y, const T* tw, int K) {
    const std::ptrdiff_t in = 2 * static_cast<std::ptrdiff_t>(K);
    for (int b = 0; b < K / W; ++b, tw += 2 * (W - 1) * W) {
      const T* a = x + 2 * W * b;
      C u[W];
      VORNEL_FFT_UNROLL
      for (int n1 = 0; n1 < W; ++n1) V::Deinterleave(a + n1 * in, u[n1].r, u[n1].i);
      R ur[W], ui[W];
      Butterfly<W>([&](int k) { return u[k]; },
                         [&](int f, C v) {
                           if (f > 0) {
                             const C w = LaneTwiddle(tw, f);
                             v = Mul(v, w.r, w.i);
                           }
                           ur[f] = v.r;
                           ui[f] = v.i;
                         });
      V::Transpose(ur);
      V::Transpose(ui);
      T* o = y + E * W * b;
      VORNEL_FFT_UNROLL
      for (int l = 0; l < W; ++l) StoreE(o + E * V::Sigma[l], {ur[l], ui[l]});
    }
  }

  // Inverse last pass from the elements of x into the interleaved t.
  static void LastInverse(const T* x, T* t, const T* tw, int K) {
    for (int b = 0; b < K / W; ++b, tw += 2 * (W - 1) * W) {
      const T* a = x + E * W * b;
      R ur[W], ui[W];
      VORNEL_FFT_UNROLL
      for (int j = 0; j < W; ++j) {
        ur[j] = V::Load(a + E * V::Sigma[j]);
        ui[j] = V::Load(a + E * V::Sigma[j] + W);
      }
      V::Transpose(ur);
      V::Transpose(ui);
      VORNEL_FFT_UNROLL
      for (int n = 1; n < W; ++n) {
        const C w = LaneTwiddle(tw, n);
        const C v = Mul({ur[n], ui[n]}, w.r, w.i);
        ur[n] = v.r;
        ui[n] = v.i;
      }
      T* o = t + 2 * W * b;
      Butterfly<W>([&](int n) { return C{ur[n], ui[n]}; },
                         [&](int f, C v) { V::Interleave(o + 2 * static_cast<std::ptrdiff_t>(K) * f, v.i, v.r); });
    }
  }

  // ---- passes over whole elements ----------------------------------------------

  // A Stockham pass: the sub-transforms of n elements at stride s.
  template <int Radix>
  static void Pass(const T* x, T* y, const T* tw, int n, int s) {
    const int m = n / Radix;
    const std::ptrdiff_t in = static_cast<std::ptrdiff_t>(E) * m * s, out = static_cast<std::ptrdiff_t>(E) * s;
    for (int p = 0; p < m; ++p, tw += 2 * (Radix - 1)) {
      const T* a = x + E * s * p;
      T* b = y + E * s * Radix * p;
      if (p == 0) {
        for (int q = 0; q < s; ++q, a += E, b += E)
          Butterfly<Radix>([&](int k) { return LoadE(a + k * in); },
                                  [&](int j, C v) { StoreE(b + j * out, v); });
      } else {
        for (int q = 0; q < s; ++q, a += E, b += E)
          Butterfly<Radix>([&](int k) { return LoadE(a + k * in); },
                                 [&](int j, C v) {
                                   if (j > 0) v = Mul(v, V::Set1(tw[2 * j - 2]), V::Set1(tw[2 * j - 1]));
                                   StoreE(b + j * out, v);
                                 });
      }
    }
  }

  static VORNEL_FFT_INLINE void RunPass(const TFastStage& st, const T* table, const T* x, T* y) {
    const T* tw = table + st.Tw;
    switch (st.Radix) {
      case 2: return Pass<2>(x, y, tw, st.N, st.S);
      case 4: return Pass<4>(x, y, tw, st.N, st.S);
      default: return Pass<8>(x, y, tw, st.N, st.S);
    }
  }

  // ---- the real spectrum -------------------------------------------------------

  // Z[k] of the elements at S.
  static VORNEL_FFT_INLINE T Re(const T* S, int k) { return S[E * (k / W) + k % W]; }
  static VORNEL_FFT_INLINE T Im(const T* S, int k) { return S[E * (k / W) + k % W + W]; }

  // The packed spectrum F from Z in the elements at S. hc and hs hold cos/2
  // and sin/2 of 2 pi k / N.
  static void SplitSpectrum(const T* S, T* F, int M, const T* hc, const T* hs) {
    const int N = 2 * M, H = M / 2, K = M / W;
    const R half = V::Set1(T(0.5));
    // Blocks of W bins k = W e ..; their partners M - k lie in elements
    // K-e-1 (lanes 1 .. W-1, reversed) and K-e (lane 0).
    for (int e = 1; e < K / 2; ++e) {
      const int k = W * e;
      const C A = LoadE(S + E * e);
      const C lo = LoadE(S + E * (K - e - 1)), hi = LoadE(S + E * (K - e));
      const R Br = V::RotateReverse(V::BlendLane0(lo.r, hi.r)), Bi = V::RotateReverse(V::BlendLane0(lo.i, hi.i));
      const R c = V::Load(hc + k), s = V::Load(hs + k);
      const R sr = V::Add(A.r, Br), dr = V::Sub(A.r, Br), si = V::Add(A.i, Bi), di = V::Sub(A.i, Bi);
      const R P = V::MulSub(c, si, V::Mul(s, dr));
      const R Q = V::MulAdd(c, dr, V::Mul(s, si));
      V::Store(F + k, V::MulAdd(half, sr, P));
      V::Store(F + M + k, V::NegMulAdd(half, di, Q));
      V::Store(F + M - k - W + 1, V::Reverse(V::MulSub(half, sr, P)));
      V::Store(F + N - k - W + 1, V::Reverse(V::MulAdd(half, di, Q)));
    }
    auto pair = [&](int k) {
      const T Ar = Re(S, k), Ai = Im(S, k), Br = Re(S, M - k), Bi = Im(S, M - k);
      const T sr = Ar + Br, dr = Ar - Br, si = Ai + Bi, di = Ai - Bi;
      const T P = hc[k] * si - hs[k] * dr, Q = hc[k] * dr + hs[k] * si;
      const T Er = T(0.5) * sr, Ei = T(0.5) * di;
      F[k] = Er + P;
      F[M + k] = Q - Ei;
      F[M - k] = Er - P;
      F[N - k] = Ei + Q;
    };
    for (int k = 1; k < W && k <= H; ++k) pair(k);
    if (H >= W) pair(H);
    const T r0 = Re(S, 0), i0 = Im(S, 0);
    F[0] = r0 + i0;
    F[M] = r0 - i0;
  }

  // 2 Z[k] of bin k < W from the packed F, swapped: imaginary part first.
  // mt holds per element the cosines and then the sines of 2 pi k / N.
  static VORNEL_FFT_INLINE void MergeAt(const T* F, int M, int k, const T* mt, T& re, T& im) {
    const int N = 2 * M;
    if (k == 0) {
      re = F[0] - F[M];
      im = F[0] + F[M];
      return;
    }
    const T a = F[k], e = F[M + k], a2 = F[M - k], e2 = F[N - k];
    const T Sr = a + a2, Si = e2 - e, d = a - a2, g = e + e2;
    re = Si + (d * mt[k] + g * mt[W + k]);
    im = Sr + (g * mt[k] - d * mt[W + k]);
  }

  // The same for the W bins of element e >= 1.
  static VORNEL_FFT_INLINE C MergeElement(const T* F, int M, int e, const T* mt) {
    const int N = 2 * M, k = W * e;
    const R a = V::Load(F + k), ee = V::Load(F + M + k);
    const R a2 = V::Reverse(V::Load(F + M - k - W + 1)), e2 = V::Reverse(V::Load(F + N - k - W + 1));
    const R c = V::Load(mt + E * e), s = V::Load(mt + E * e + W);
    const R Sr = V::Add(a, a2), Si = V::Sub(e2, ee), d = V::Sub(a, a2), g = V::Add(ee, e2);
    return {V::MulAdd(d, c, V::MulAdd(g, s, Si)), V::NegMulAdd(d, s, V::MulAdd(g, c, Sr))};
  }

  // The first K-point pass of the inverse (n = K, s = 1) on the merged
  // elements of F. Radix 8, which reads its inputs twice, merges them into a
  // small buffer first.
  template <int Radix>
  static void MergePass(const T* F, T* y, const T* tw, int M, const T* mt) {
    const int K = M / W, m = K / Radix;
    alignas(64) T first[E];
    for (int l = 0; l < W; ++l) MergeAt(F, M, l, mt, first[l], first[W + l]);
    alignas(64) T staged[Radix == 8 ? Radix * E : 1];
    for (int p = 0; p < m; ++p, tw += 2 * (Radix - 1)) {
      T* b = y + E * Radix * p;
      const auto merged = [&](int k) { return p + k == 0 ? LoadE(first) : MergeElement(F, M, p + k * m, mt); };
      const auto out = [&](int j, C v) {
        if (p > 0 && j > 0) v = Mul(v, V::Set1(tw[2 * j - 2]), V::Set1(tw[2 * j - 1]));
        StoreE(b + E * j, v);
      };
      if constexpr (Radix == 8) {
        VORNEL_FFT_UNROLL
        for (int k = 0; k < Radix; ++k) StoreE(staged + E * k, merged(k));
        Butterfly<Radix>([&](int k) { return LoadE(staged + E * k); }, out);
      } else {
        Butterfly<Radix>(merged, out);
      }
    }
  }

  // ---- the spectral product ----------------------------------------------------

  // S := S x F on two packed spectra of 2 h values: DC and Nyquist as reals,
  // every other bin as a complex product.
  static void MultiplyPacked(const T* Fl, T* S, int h) {
    const T dc = Fl[0] * S[0], ny = Fl[h] * S[h];
    int k = 1;
    for (; k + W <= h; k += W) {
      const R a = V::Load(Fl + k), b = V::Load(Fl + h + k), c = V::Load(S + k), d = V::Load(S + h + k);
      V::Store(S + k, V::MulSub(a, c, V::Mul(b, d)));
      V::Store(S + h + k, V::MulAdd(a, d, V::Mul(b, c)));
    }
    for (; k < h; ++k) {
      const T a = Fl[k], b = Fl[h + k], c = S[k], d = S[h + k];
      S[k] = a * c - b * d;
      S[h + k] = a * d + b * c;
    }
    S[0] = dc;
    S[h] = ny;
  }

  // ---- whole transforms --------------------------------------------------------

  static void Forward(const TFastLayout<T>& L, T* F, const T* x, T* S) {
    const int M = L.M, P = L.ForwardCount;
    const T* post = L.Table + L.PostTw;
    // The first pass and P element passes, the last into S; the split then
    // writes F.
    T* out = (P % 2 == 0) ? S : F;
    FirstForward(x, out, L.Table + L.LaneTw, L.K);
    for (int i = 0; i < P; ++i) {
      T* in = out;
      out = (in == F) ? S : F;
      RunPass(L.ForwardStages[i], L.Table, in, out);
    }
    SplitSpectrum(S, F, M, post, post + M / 2 + 1);
  }

  static void Inverse(const TFastLayout<T>& L, const T* F, T* t, T* S) {
    const int M = L.M, P = L.InverseCount;
    // The merging pass and P-1 element passes, the last into S; the last
    // pass then writes t.
    T* out = (P % 2 == 1) ? S : t;
    const TFastStage& first = L.InverseStages[0];
    switch (first.Radix) {
      case 2: MergePass<2>(F, out, L.Table + first.Tw, M, L.Table + L.MergeTw); break;
      case 4: MergePass<4>(F, out, L.Table + first.Tw, M, L.Table + L.MergeTw); break;
      default: MergePass<8>(F, out, L.Table + first.Tw, M, L.Table + L.MergeTw); break;
    }
    for (int i = 1; i < P; ++i) {
      T* in = out;
      out = (in == S) ? t : S;
      RunPass(L.InverseStages[i], L.Table, in, out);
    }
    LastInverse(S, t, L.Table + L.LaneTw, L.K);
  }
};

}  // namespace
}  // namespace vornel::fftfast
