// Face mass fluxes on a 200 x 40 x 20 grid, in nanoseconds per cell, beside
// a triad over arrays of the size of one field array, the memory bandwidth
// that the flux loops stream against.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "flow/MultiBlockInit.h"
#include "flow/metric.h"
#include "flow/smetric.h"
#include "flow/waterflow.h"
#include "model/coefficients.h"
#include "model/files.h"
#include "model/flowfields.h"
#include "model/grid.h"
#include "model/kyalloc.h"
#include "model/settings.h"

namespace {

constexpr int NX = 200, NY = 40, NZ = 20;

double innerCells() { return double(NX - 1) * (NY - 1) * (NZ - 1); }
std::size_t fieldSize() { return std::size_t(NX + 2) * (NY + 2) * (NZ + 2); }

// A gently curved channel with a sloping bed, bank and bed walls, and an
// uneven flow, pressure and inverse centre coefficient.
void prepareCase() {
  std::string folder = (std::filesystem::temp_directory_path() / "kvora-bench-XXXXXX").string();
  if (!::mkdtemp(folder.data())) std::abort();
  setCaseFolder(folder);
  SetArraysZero();
  xnumber = NX, ynumber = NY, znumber = NZ, lnumber = 0;
  for (int k = 1; k <= NZ; ++k) zdistrib[k] = 100.0 * (k - 1) / (NZ - 1);
  RelaxRhieChow = 1.0;
  relaxVelocity = 0.8;
  if (kyalloc() != 0) std::abort();
  for (int i = 1; i <= NX; ++i)
    for (int j = 1; j <= NY; ++j) {
      xval[i][j] = 1.0 * (i - 1) + 0.05 * (j - 1) * std::sin(0.05 * i);
      yval[i][j] = 0.5 * (j - 1) + 0.5 * std::sin(0.03 * i);
      const double bed = 0.001 * i + 0.01 * std::sin(0.2 * j), top = 3.0;
      for (int k = 1; k <= NZ; ++k) zval[i][j][k] = bed + (top - bed) * zdistrib[k] * 0.01;
    }
  metric();
  MultiBlockInit();
  smetric();
  for (int i = 0; i <= NX + 1; ++i)
    for (int j = 0; j <= NY + 1; ++j)
      for (int k = 0; k <= NZ + 1; ++k) {
        xvel[i][j][k] = 1.0 + 0.1 * std::sin(0.1 * i + 0.2 * j + 0.3 * k);
        yvel[i][j][k] = 0.1 * std::cos(0.1 * i - 0.2 * j);
        zvel[i][j][k] = 0.01 * std::sin(0.3 * k + 0.1 * j);
        Pres[i][j][k] = 100.0 * std::sin(0.05 * i + 0.3 * j + 0.2 * k);
        invAP[i][j][k] = 1e-3 * (1.0 + 0.3 * std::cos(0.07 * i + 0.1 * k));
      }
  for (int i = 2; i <= NX; ++i)
    for (int j = 2; j <= NY; ++j) WallK[i][j][2] = 1;
  for (int i = 2; i <= NX; ++i)
    for (int k = 2; k <= NZ; ++k) WallJ[i][2][k] = 1, WallJ[i][NY][k] = -1;
}

void BM_waterflow(benchmark::State& state) {
  for (auto _ : state) {
    waterflow();
    benchmark::DoNotOptimize(flow1[NX / 2][NY / 2][NZ / 2]);
  }
  state.counters["s_per_cell"] =
      benchmark::Counter(innerCells(), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// a = b + s c over arrays of one field's size; 24 bytes per element.
void BM_triad(benchmark::State& state) {
  const std::size_t n = fieldSize();
  std::vector<double> a(n, 0.0), b(n, 1.0), c(n, 2.0);
  const double s = 0.5;
  for (auto _ : state) {
    double* __restrict pa = a.data();
    const double* __restrict pb = b.data();
    const double* __restrict pc = c.data();
    for (std::size_t i = 0; i < n; ++i) pa[i] = pb[i] + s * pc[i];
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(24 * n));
  state.counters["s_per_cell"] =
      benchmark::Counter(innerCells(), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_waterflow)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_triad)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  prepareCase();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  std::filesystem::remove_all(caseFolder(), ec);
  return 0;
}
