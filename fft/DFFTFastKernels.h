// The fast real FFT, written once over a vector type V and instantiated per
// instruction set (DFFTFast_SSE2.cpp, DFFTFast_AVX2.cpp). Everything here lies
// in an unnamed namespace: each instruction set keeps its own copy, so the
// linker can never hand AVX2 code to the SSE2 path.
//
// Forward: z[n] = x[2n] + i x[2n+1] (de-interleaved by the first stage), a
// radix-4 Stockham FFT of M = N/2 points in natural order, then the split into
// the real spectrum, written in place in the packed layout. Inverse: the
// merge into 2 Z[k], the same forward FFT on the swapped halves (which is the
// unscaled inverse), and interleaving by the last stage. The buffers
// alternate so that neither needs a copy.
//
// V provides: T, R, W, Load, Store (both unaligned), Set1, Add, Sub, Mul,
// MulAdd (a*b+c), MulSub (a*b-c), Reverse, LoadDeinterleave, StoreInterleave2,
// StoreTranspose4 (dst[4l+j] = yj[l]) and, for W = 8, StoreGroups4
// (dst[16g+4j+q] = yj[4g+q]).
#pragma once

#include "fft/DFFTFastLayout.h"

#define VORNEL_FFT_INLINE inline __attribute__((always_inline))

namespace vornel::fftfast {
namespace {

template <class V>
struct TFastKernels {
  using T = typename V::T;
  using R = typename V::R;
  static constexpr int W = V::W;

  struct TQuad {
    R r0, i0, r1, i1, r2, i2, r3, i3;
  };

  // The 4-point DFT of a, b, c, d, before twiddles.
  static VORNEL_FFT_INLINE TQuad Butterfly(R ar, R ai, R br, R bi, R cr, R ci, R dr, R di) {
    const R apcr = V::Add(ar, cr), apci = V::Add(ai, ci), amcr = V::Sub(ar, cr), amci = V::Sub(ai, ci);
    const R bpdr = V::Add(br, dr), bpdi = V::Add(bi, di), bmdr = V::Sub(br, dr), bmdi = V::Sub(bi, di);
    TQuad q;
    q.r0 = V::Add(apcr, bpdr);
    q.i0 = V::Add(apci, bpdi);
    q.r1 = V::Add(amcr, bmdi);
    q.i1 = V::Sub(amci, bmdr);
    q.r2 = V::Sub(apcr, bpdr);
    q.i2 = V::Sub(apci, bpdi);
    q.r3 = V::Sub(amcr, bmdi);
    q.i3 = V::Add(amci, bmdr);
    return q;
  }

  static VORNEL_FFT_INLINE void Twiddle(R& xr, R& xi, R wr, R wi) {
    const R r = V::MulSub(xr, wr, V::Mul(xi, wi));
    xi = V::MulAdd(xr, wi, V::Mul(xi, wr));
    xr = r;
  }

  // Stride 1 (or 4 with eight lanes): lane l = p S + q reads l + k M/4 and
  // writes 4l + jS + ... ; the twiddles of each block of W lanes lie together.
  template <bool Deinterleave, int S>
  static void StageExpanded(const T* xr, const T* xi, const T* x, T* yr, T* yi, const T* tw, int M) {
    const int L = M / 4;
    for (int l = 0; l < L; l += W, tw += 6 * W) {
      R ar, ai, br, bi, cr, ci, dr, di;
      if constexpr (Deinterleave) {
        V::LoadDeinterleave(x + 2 * l, ar, ai);
        V::LoadDeinterleave(x + 2 * (l + L), br, bi);
        V::LoadDeinterleave(x + 2 * (l + 2 * L), cr, ci);
        V::LoadDeinterleave(x + 2 * (l + 3 * L), dr, di);
      } else {
        ar = V::Load(xr + l);
        ai = V::Load(xi + l);
        br = V::Load(xr + l + L);
        bi = V::Load(xi + l + L);
        cr = V::Load(xr + l + 2 * L);
        ci = V::Load(xi + l + 2 * L);
        dr = V::Load(xr + l + 3 * L);
        di = V::Load(xi + l + 3 * L);
      }
      TQuad q = Butterfly(ar, ai, br, bi, cr, ci, dr, di);
      Twiddle(q.r1, q.i1, V::Load(tw), V::Load(tw + W));
      Twiddle(q.r2, q.i2, V::Load(tw + 2 * W), V::Load(tw + 3 * W));
      Twiddle(q.r3, q.i3, V::Load(tw + 4 * W), V::Load(tw + 5 * W));
      if constexpr (S == 1) {
        V::StoreTranspose4(yr + 4 * l, q.r0, q.r1, q.r2, q.r3);
        V::StoreTranspose4(yi + 4 * l, q.i0, q.i1, q.i2, q.i3);
      } else {
        V::StoreGroups4(yr + 4 * l, q.r0, q.r1, q.r2, q.r3);
        V::StoreGroups4(yi + 4 * l, q.i0, q.i1, q.i2, q.i3);
      }
    }
  }

  // Stride of at least one vector: the twiddles of p hold for every q.
  static void StageBroadcast(const T* xr, const T* xi, T* yr, T* yi, const T* tw, int n, int s) {
    const int m = n / 4, ms = m * s;
    for (int p = 0; p < m; ++p, tw += 6) {
      const R w1r = V::Set1(tw[0]), w1i = V::Set1(tw[1]), w2r = V::Set1(tw[2]), w2i = V::Set1(tw[3]);
      const R w3r = V::Set1(tw[4]), w3i = V::Set1(tw[5]);
      const T* ar = xr + s * p;
      const T* ai = xi + s * p;
      T* outr = yr + 4 * s * p;
      T* outi = yi + 4 * s * p;
      for (int q = 0; q < s; q += W) {
        TQuad b = Butterfly(V::Load(ar + q), V::Load(ai + q), V::Load(ar + q + ms), V::Load(ai + q + ms),
                            V::Load(ar + q + 2 * ms), V::Load(ai + q + 2 * ms), V::Load(ar + q + 3 * ms),
                            V::Load(ai + q + 3 * ms));
        Twiddle(b.r1, b.i1, w1r, w1i);
        Twiddle(b.r2, b.i2, w2r, w2i);
        Twiddle(b.r3, b.i3, w3r, w3i);
        V::Store(outr + q, b.r0);
        V::Store(outi + q, b.i0);
        V::Store(outr + q + s, b.r1);
        V::Store(outi + q + s, b.i1);
        V::Store(outr + q + 2 * s, b.r2);
        V::Store(outi + q + 2 * s, b.i2);
        V::Store(outr + q + 3 * s, b.r3);
        V::Store(outi + q + 3 * s, b.i3);
      }
    }
  }

  // Final stages. Interleave: t[2n] = imaginary, t[2n+1] = real (the inverse
  // runs on swapped halves).
  template <bool Interleave>
  static void StageLast4(const T* xr, const T* xi, T* yr, T* yi, T* t, int M) {
    const int s = M / 4;
    for (int q = 0; q < s; q += W) {
      const TQuad b = Butterfly(V::Load(xr + q), V::Load(xi + q), V::Load(xr + q + s), V::Load(xi + q + s),
                                V::Load(xr + q + 2 * s), V::Load(xi + q + 2 * s), V::Load(xr + q + 3 * s),
                                V::Load(xi + q + 3 * s));
      if constexpr (Interleave) {
        V::StoreInterleave2(t + 2 * q, b.i0, b.r0);
        V::StoreInterleave2(t + 2 * (q + s), b.i1, b.r1);
        V::StoreInterleave2(t + 2 * (q + 2 * s), b.i2, b.r2);
        V::StoreInterleave2(t + 2 * (q + 3 * s), b.i3, b.r3);
      } else {
        V::Store(yr + q, b.r0);
        V::Store(yi + q, b.i0);
        V::Store(yr + q + s, b.r1);
        V::Store(yi + q + s, b.i1);
        V::Store(yr + q + 2 * s, b.r2);
        V::Store(yi + q + 2 * s, b.i2);
        V::Store(yr + q + 3 * s, b.r3);
        V::Store(yi + q + 3 * s, b.i3);
      }
    }
  }

  template <bool Interleave>
  static void StageLast2(const T* xr, const T* xi, T* yr, T* yi, T* t, int M) {
    const int s = M / 2;
    for (int q = 0; q < s; q += W) {
      const R ar = V::Load(xr + q), ai = V::Load(xi + q), br = V::Load(xr + q + s), bi = V::Load(xi + q + s);
      const R r0 = V::Add(ar, br), i0 = V::Add(ai, bi), r1 = V::Sub(ar, br), i1 = V::Sub(ai, bi);
      if constexpr (Interleave) {
        V::StoreInterleave2(t + 2 * q, i0, r0);
        V::StoreInterleave2(t + 2 * (q + s), i1, r1);
      } else {
        V::Store(yr + q, r0);
        V::Store(yi + q, i0);
        V::Store(yr + q + s, r1);
        V::Store(yi + q + s, i1);
      }
    }
  }

  // One stage from (xr, xi) or the interleaved x into (yr, yi) or t.
  template <bool Interleave>
  static VORNEL_FFT_INLINE void Stage(const TFastLayout<T>& L, int i, const T* xr, const T* xi, const T* x, T* yr,
                                      T* yi, T* t) {
    const TFastStage& st = L.Stages[i];
    const T* tw = L.Table + st.Tw;
    switch (st.Kind) {
      case skExpanded:
        if (x)
          StageExpanded<true, 1>(xr, xi, x, yr, yi, tw, L.M);
        else if (st.S == 1)
          StageExpanded<false, 1>(xr, xi, x, yr, yi, tw, L.M);
        else if constexpr (W == 8)
          StageExpanded<false, 4>(xr, xi, x, yr, yi, tw, L.M);
        break;
      case skBroadcast:
        StageBroadcast(xr, xi, yr, yi, tw, st.N, st.S);
        break;
      case skLast4:
        StageLast4<Interleave>(xr, xi, yr, yi, t, L.M);
        break;
      default:
        StageLast2<Interleave>(xr, xi, yr, yi, t, L.M);
        break;
    }
  }

  // F holds Z in its halves; replaced in place by the packed spectrum.
  static void SplitSpectrum(T* F, int M, const T* hc, const T* hs) {
    const int N = 2 * M, H = M / 2;
    const R half = V::Set1(T(0.5));
    int k = 1;
    for (; k + W <= H; k += W) {
      const R Ar = V::Load(F + k), Ai = V::Load(F + M + k);
      const R Br = V::Reverse(V::Load(F + M - k - W + 1)), Bi = V::Reverse(V::Load(F + N - k - W + 1));
      const R c = V::Load(hc + k), s = V::Load(hs + k);
      const R sr = V::Add(Ar, Br), dr = V::Sub(Ar, Br), si = V::Add(Ai, Bi), di = V::Sub(Ai, Bi);
      const R P = V::MulSub(c, si, V::Mul(s, dr));
      const R Q = V::MulAdd(c, dr, V::Mul(s, si));
      const R Er = V::Mul(half, sr), Ei = V::Mul(half, di);
      V::Store(F + k, V::Add(Er, P));
      V::Store(F + M + k, V::Sub(Q, Ei));
      V::Store(F + M - k - W + 1, V::Reverse(V::Sub(Er, P)));
      V::Store(F + N - k - W + 1, V::Reverse(V::Add(Ei, Q)));
    }
    for (; k <= H; ++k) {
      const T Ar = F[k], Ai = F[M + k], Br = F[M - k], Bi = F[N - k];
      const T sr = Ar + Br, dr = Ar - Br, si = Ai + Bi, di = Ai - Bi;
      const T P = hc[k] * si - hs[k] * dr, Q = hc[k] * dr + hs[k] * si;
      const T Er = T(0.5) * sr, Ei = T(0.5) * di;
      F[k] = Er + P;
      F[M + k] = Q - Ei;
      F[M - k] = Er - P;
      F[N - k] = Ei + Q;
    }
    const T r0 = F[0], i0 = F[M];
    F[0] = r0 + i0;
    F[M] = r0 - i0;
  }

  // 2 Z[k] from the packed spectrum F, stored swapped: imaginary parts in
  // B[0 .. M), real parts in B[M .. 2M).
  static void MergeSpectrum(const T* F, T* B, int M, const T* hc, const T* hs) {
    const int N = 2 * M, H = M / 2;
    int k = 1;
    for (; k + W <= H; k += W) {
      const R a = V::Load(F + k), e = V::Load(F + M + k);
      const R a2 = V::Reverse(V::Load(F + M - k - W + 1)), e2 = V::Reverse(V::Load(F + N - k - W + 1));
      const R c = V::Load(hc + k), s = V::Load(hs + k);
      const R Sr = V::Add(a, a2), Si = V::Sub(e2, e), d = V::Sub(a, a2), g = V::Add(e, e2);
      const R uh = V::MulAdd(d, c, V::Mul(g, s)), vh = V::MulSub(d, s, V::Mul(g, c));
      const R u = V::Add(uh, uh), v = V::Add(vh, vh);
      V::Store(B + k, V::Add(Si, u));
      V::Store(B + M + k, V::Sub(Sr, v));
      V::Store(B + M - k - W + 1, V::Reverse(V::Sub(u, Si)));
      V::Store(B + N - k - W + 1, V::Reverse(V::Add(Sr, v)));
    }
    for (; k <= H; ++k) {
      const T a = F[k], e = F[M + k], a2 = F[M - k], e2 = F[N - k];
      const T Sr = a + a2, Si = e2 - e, d = a - a2, g = e + e2;
      const T uh = d * hc[k] + g * hs[k], vh = d * hs[k] - g * hc[k];
      const T u = uh + uh, v = vh + vh;
      B[k] = Si + u;
      B[M + k] = Sr - v;
      B[M - k] = u - Si;
      B[N - k] = Sr + v;
    }
    B[0] = F[0] - F[M];
    B[M] = F[0] + F[M];
  }

  static void Forward(const TFastLayout<T>& L, T* F, const T* x, T* S) {
    const int M = L.M, K = L.StageCount;
    const T* in = nullptr;
    for (int i = 0; i < K; ++i) {
      T* out = ((K - 1 - i) % 2 == 0) ? F : S;  // the last stage lands in F
      Stage<false>(L, i, in, in ? in + M : nullptr, i == 0 ? x : nullptr, out, out + M, nullptr);
      in = out;
    }
    const T* post = L.Table + L.PostTw;
    SplitSpectrum(F, M, post, post + M / 2 + 1);
  }

  static void Inverse(const TFastLayout<T>& L, const T* F, T* t, T* S) {
    const int M = L.M, K = L.StageCount;
    T* in = ((K - 1) % 2 == 0) ? S : t;  // so that the last stage reads S
    const T* post = L.Table + L.PostTw;
    MergeSpectrum(F, in, M, post, post + M / 2 + 1);
    for (int i = 0; i < K - 1; ++i) {
      T* out = (in == S) ? t : S;
      Stage<false>(L, i, in, in + M, nullptr, out, out + M, nullptr);
      in = out;
    }
    Stage<true>(L, K - 1, in, in + M, nullptr, nullptr, nullptr, t);
  }
};

}  // namespace
}  // namespace vornel::fftfast
