// Radix-2 decimation-in-time kernels of the real FFT on the packed real
// spectrum, shared by both precisions. T is the stored type; W carries the
// pair sums and rotated terms of the general forward kernel (double for both
// precisions). The fixed kernels and the inverse kernels keep their
// temporaries in T. Nothing here allocates or calls a trigonometric function.
#pragma once

#include <cstdint>

namespace vornel::fftkernels {

template <class T, class W>
struct TRealKernels {
  // ---- fixed kernels, N = 1, 2, 4, 8 -------------------------------------

  static void ForwardOrder0(T* F, const T* x) noexcept { F[0] = x[0]; }
  static void InverseOrder0(const T* F, T* t) noexcept { t[0] = F[0]; }

  static void ForwardOrder1(T* F, const T* x) noexcept {
    const T x0 = x[0], x1 = x[1];
    F[0] = x0 + x1;
    F[1] = x0 - x1;
  }
  static void InverseOrder1(const T* F, T* t) noexcept {
    const T f0 = F[0], f1 = F[1];
    t[0] = f0 + f1;
    t[1] = f0 - f1;
  }

  static void ForwardOrder2(T* F, const T* x) noexcept {
    const T x0 = x[0], x1 = x[1], x2 = x[2], x3 = x[3];
    F[1] = x0 - x2;
    F[3] = x1 - x3;
    const T a = x0 + x2, b = x1 + x3;
    F[0] = a + b;
    F[2] = a - b;
  }
  static void InverseOrder2(const T* F, T* t) noexcept {
    const T s = F[0] + F[2], d = F[0] - F[2];
    const T f1 = T(2) * F[1], f3 = T(2) * F[3];
    t[1] = d + f3;
    t[3] = d - f3;
    t[0] = s + f1;
    t[2] = s - f1;
  }

  // Reads x in bit-reversed order by its fixed indices.
  static void ForwardOrder3(T* F, const T* x, T* S, double r) noexcept {
    S[1] = x[0] - x[4];
    S[3] = x[2] - x[6];
    const T a = x[0] + x[4], b = x[2] + x[6];
    S[0] = a + b;
    F[2] = a - b;
    S[5] = x[1] - x[5];
    S[7] = x[3] - x[7];
    const T c = x[1] + x[5], d = x[3] + x[7];
    S[4] = c + d;
    F[6] = c - d;
    F[0] = S[0] + S[4];
    F[4] = S[0] - S[4];
    const T v = static_cast<T>((S[5] - S[7]) * r);
    const T w = static_cast<T>((S[5] + S[7]) * r);
    F[1] = S[1] + v;
    F[3] = S[1] - v;
    F[5] = w + S[3];
    F[7] = w - S[3];
  }
  static void InverseOrder3(const T* F, T* t, T* S, double r) noexcept {
    S[0] = F[0] + F[4];
    S[4] = F[0] - F[4];
    S[1] = F[1] + F[3];
    S[3] = F[5] - F[7];
    const T a = F[1] - F[3], e = F[5] + F[7];
    S[5] = static_cast<T>((a + e) * r);
    S[7] = static_cast<T>((e - a) * r);
    {
      const T f2 = T(2) * F[2];
      const T u = S[0] + f2, v = S[0] - f2, w = T(2) * S[1], z = T(2) * S[3];
      t[0] = u + w;
      t[4] = u - w;
      t[2] = v + z;
      t[6] = v - z;
    }
    {
      const T f6 = T(2) * F[6];
      const T u = S[4] + f6, v = S[4] - f6, w = T(2) * S[5], z = T(2) * S[7];
      t[1] = u + w;
      t[5] = u - w;
      t[3] = v + z;
      t[7] = v - z;
    }
  }

  // ---- general kernels, N = 16 and up --------------------------------------
  // Tab: the cosine table; L: the bit-reversal table of N; S: scratch of N.
  // Each pass merges pairs of packed spectra of length b into packed spectra
  // of length 2b; the buffers alternate so that the last pass lands in the
  // caller's output without a copy, which is why the start depends on the
  // parity of the order.

  template <bool OddOrder>
  static void ForwardGeneral(T* F, const T* x, T* S, const T* Tab, const std::int32_t* L, int N, int Order,
                             W r) noexcept {
    T* P = OddOrder ? S : F;
    T* Q = OddOrder ? F : S;

    // Passes 1 and 2, fused, reading through the bit-reversal table.
    for (int j = 0; j < N; j += 4) {
      const T a = x[L[j]], b = x[L[j + 1]], c = x[L[j + 2]], d = x[L[j + 3]];
      const W ab = W(a) + W(b), cd = W(c) + W(d);
      P[j + 1] = a - b;
      P[j + 3] = c - d;
      P[j] = static_cast<T>(ab + cd);
      P[j + 2] = static_cast<T>(ab - cd);
    }

    // Pass 3: the only twiddle besides 1 is sqrt(1/2).
    for (int j = 0; j < N; j += 8) {
      const T* s = P + j;
      T* d = Q + j;
      d[0] = s[0] + s[4];
      d[4] = s[0] - s[4];
      d[2] = s[2];
      d[6] = s[6];
      const W v = (W(s[5]) - W(s[7])) * r;
      d[1] = static_cast<T>(W(s[1]) + v);
      d[3] = static_cast<T>(W(s[1]) - v);
      const W w = (W(s[5]) + W(s[7])) * r;
      d[5] = static_cast<T>(w + W(s[3]));
      d[7] = static_cast<T>(w - W(s[3]));
    }

    const T* src = Q;
    T* dst = P;
    for (int p = 3; p < Order; ++p) {
      const int b = 1 << p, c = b >> 1;
      // cos of step k at lev[k], its sine (the complementary cosine) at lev[c-k]
      const T* lev = Tab + (c - 4);
      for (int j = 0; j < N; j += 2 * b) {
        const T* s = src + j;
        T* d = dst + j;
        d[0] = s[0] + s[b];
        d[b] = s[0] - s[b];
        d[c] = s[c];
        d[b + c] = s[b + c];
        for (int k = 1; k < c; ++k) {
          const W co = lev[k], si = lev[c - k];
          const W re = s[b + k], im = s[b + c + k];
          const W v = re * co - im * si;
          d[k] = static_cast<T>(W(s[k]) + v);
          d[b - k] = static_cast<T>(W(s[k]) - v);
          const W w = re * si + im * co;
          d[b + k] = static_cast<T>(w + W(s[c + k]));
          d[2 * b - k] = static_cast<T>(w - W(s[c + k]));
        }
      }
      src = dst;
      dst = (dst == F) ? S : F;
    }
  }

  // The forward passes undone in reverse order, each doubling the signal.
  template <bool OddOrder>
  static void InverseGeneral(const T* F, T* t, T* S, const T* Tab, const std::int32_t* L, int N, int Order,
                             double r) noexcept {
    const T* src = F;
    T* dst = OddOrder ? S : t;
    for (int p = Order - 1; p >= 3; --p) {
      const int b = 1 << p, c = b >> 1;
      const T* lev = Tab + (c - 4);
      for (int j = 0; j < N; j += 2 * b) {
        const T* s = src + j;
        T* d = dst + j;
        d[0] = s[0] + s[b];
        d[b] = s[0] - s[b];
        d[c] = T(2) * s[c];
        d[b + c] = T(2) * s[b + c];
        for (int k = 1; k < c; ++k) {
          const T co = lev[k], si = lev[c - k];
          d[k] = s[k] + s[b - k];
          d[c + k] = s[b + k] - s[2 * b - k];
          const T vr = s[k] - s[b - k];
          const T vi = s[b + k] + s[2 * b - k];
          d[b + k] = vr * co + vi * si;
          d[b + c + k] = vi * co - vr * si;
        }
      }
      src = dst;
      dst = (dst == t) ? S : t;
    }

    // Inverse pass 3, t into S.
    for (int j = 0; j < N; j += 8) {
      const T* s = t + j;
      T* d = S + j;
      d[0] = s[0] + s[4];
      d[4] = s[0] - s[4];
      d[2] = T(2) * s[2];
      d[6] = T(2) * s[6];
      d[1] = s[1] + s[3];
      d[3] = s[5] - s[7];
      const T a = s[1] - s[3], e = s[5] + s[7];
      d[5] = static_cast<T>((a + e) * r);
      d[7] = static_cast<T>((e - a) * r);
    }

    // Inverse passes 2 and 1, fused, writing through the bit-reversal table.
    for (int j = 0; j < N; j += 4) {
      const T* s = S + j;
      const T b0 = s[0] + s[2], b1 = s[0] - s[2], b2 = T(2) * s[1], b3 = T(2) * s[3];
      t[L[j]] = b0 + b2;
      t[L[j + 1]] = b0 - b2;
      t[L[j + 2]] = b1 + b3;
      t[L[j + 3]] = b1 - b3;
    }
  }
};

}  // namespace vornel::fftkernels
