// FFTW as the benchmarks' reference (only when VORNEL_BENCH_FFTW): both
// precisions behind one set of names, and planning that keeps the best of a
// few FFTW_MEASURE plannings. A plan measured while the machine is busy can be
// much slower than the one FFTW picks on a quiet machine, and a ratio against
// it would flatter the contender.
#pragma once

#if VORNEL_BENCH_FFTW

#include <fftw3.h>

#include <algorithm>
#include <chrono>
#include <utility>

namespace vornel::bench {

template <class T> struct TFFTW;
template <> struct TFFTW<float> {
  using Plan = fftwf_plan;
  using Complex = fftwf_complex;
  static float* Real(int n) { return fftwf_alloc_real(n); }
  static Complex* Cplx(int n) { return fftwf_alloc_complex(n); }
  static void Free(void* p) { fftwf_free(p); }
  static Plan R2C(int n, float* x, Complex* X) { return fftwf_plan_dft_r2c_1d(n, x, X, FFTW_MEASURE); }
  static Plan C2R(int n, Complex* X, float* x) { return fftwf_plan_dft_c2r_1d(n, X, x, FFTW_MEASURE); }
  static Plan ToHC(int n, float* x, float* y) { return fftwf_plan_r2r_1d(n, x, y, FFTW_R2HC, FFTW_MEASURE); }
  static Plan FromHC(int n, float* x, float* y) { return fftwf_plan_r2r_1d(n, x, y, FFTW_HC2R, FFTW_MEASURE); }
  static void Execute(Plan p) { fftwf_execute(p); }
  static void R2C(Plan p, float* x, Complex* X) { fftwf_execute_dft_r2c(p, x, X); }
  static void C2R(Plan p, Complex* X, float* x) { fftwf_execute_dft_c2r(p, X, x); }
  static void Destroy(Plan p) { fftwf_destroy_plan(p); }
  static void ForgetWisdom() { fftwf_forget_wisdom(); }
};
template <> struct TFFTW<double> {
  using Plan = fftw_plan;
  using Complex = fftw_complex;
  static double* Real(int n) { return fftw_alloc_real(n); }
  static Complex* Cplx(int n) { return fftw_alloc_complex(n); }
  static void Free(void* p) { fftw_free(p); }
  static Plan R2C(int n, double* x, Complex* X) { return fftw_plan_dft_r2c_1d(n, x, X, FFTW_MEASURE); }
  static Plan C2R(int n, Complex* X, double* x) { return fftw_plan_dft_c2r_1d(n, X, x, FFTW_MEASURE); }
  static Plan ToHC(int n, double* x, double* y) { return fftw_plan_r2r_1d(n, x, y, FFTW_R2HC, FFTW_MEASURE); }
  static Plan FromHC(int n, double* x, double* y) { return fftw_plan_r2r_1d(n, x, y, FFTW_HC2R, FFTW_MEASURE); }
  static void Execute(Plan p) { fftw_execute(p); }
  static void R2C(Plan p, double* x, Complex* X) { fftw_execute_dft_r2c(p, x, X); }
  static void C2R(Plan p, Complex* X, double* x) { fftw_execute_dft_c2r(p, X, x); }
  static void Destroy(Plan p) { fftw_destroy_plan(p); }
  static void ForgetWisdom() { fftw_forget_wisdom(); }
};

// A forward and an inverse plan: Plan() makes the pair, Run(pair) runs it
// once. Of Tries plannings from scratch the pair that runs fastest is kept.
// Planning with FFTW_MEASURE overwrites the arrays the plans are made for.
template <class T, class MakePair, class RunPair>
auto BestMeasuredPlans(MakePair make, RunPair run, int Tries = 3) {
  using F = TFFTW<T>;
  std::pair<typename F::Plan, typename F::Plan> best{};
  double bestNs = 0;
  for (int t = 0; t < Tries; ++t) {
    F::ForgetWisdom();
    const auto pair = make();
    for (int i = 0; i < 3; ++i) run(pair);
    const int calls = 20;
    double ns = 1e300;
    for (int r = 0; r < 5; ++r) {
      const auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < calls; ++i) run(pair);
      ns = std::min(ns, std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count());
    }
    if (t == 0 || ns < bestNs) {
      if (t > 0) F::Destroy(best.first), F::Destroy(best.second);
      best = pair, bestNs = ns;
    } else {
      F::Destroy(pair.first), F::Destroy(pair.second);
    }
  }
  return best;
}

}  // namespace vornel::bench

#endif
