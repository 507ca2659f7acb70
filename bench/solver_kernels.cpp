// The hot kernels of the water flow solver on a 200 x 40 x 20 grid (or the
// grid of --grid=XxYxZ), each as nanoseconds per inner cell and as a multiple
// of a memory-bandwidth reference measured in the same run: the triad
// a = b + s c over arrays of the size of one field. The solvers compute with
// KVORA_THREADS threads. Run with --benchmark_repetitions=N on a busy
// machine: the summary takes the least time of each kernel.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "flow/BlockCorrection.h"
#include "flow/Residual.h"
#include "flow/WaterGaussSeidel.h"
#include "flow/WaterTDMA.h"
#include "flow/coeffe_SOU.h"
#include "flow/coeffe_flow.h"
#include "model/coefficients.h"
#include "model/files.h"
#include "model/flowfields.h"
#include "model/grid.h"
#include "model/kyalloc.h"
#include "model/settings.h"
#include "model/solverthreads.h"

namespace {

int X = 200, Y = 40, Z = 20;
double InnerCells = double(X - 1) * (Y - 1) * (Z - 1);

// Takes --grid=XxYxZ out of the arguments.
void readGrid(int& argc, char** argv) {
  int kept = 1;
  for (int a = 1; a < argc; ++a) {
    int x, y, z;
    if (std::sscanf(argv[a], "--grid=%dx%dx%d", &x, &y, &z) == 3 && x > 4 && y > 4 && z > 4) {
      X = x, Y = y, Z = z;
      InnerCells = double(X - 1) * (Y - 1) * (Z - 1);
    } else {
      argv[kept++] = argv[a];
    }
  }
  argc = kept;
}

// A channel of gently varying cells with a flow along i and weak cross
// flows, coefficients from the power law, centre coefficients from their sum.
void prepareCase() {
  const std::string folder = (std::filesystem::temp_directory_path() / "kvora-bench").string();
  std::filesystem::create_directories(folder);
  setCaseFolder(folder);
  xnumber = X;
  ynumber = Y;
  znumber = Z;
  sou[5] = 1;  // second-neighbour arrays
  GaussIter = 1;
  if (kyalloc() != 0) std::abort();
  f = fPressureCorrection;
  for (int i = 0; i <= X + 1; ++i)
    for (int j = 0; j <= Y + 1; ++j)
      for (int k = 0; k <= Z + 1; ++k) {
        const double s = 1 + 0.2 * std::sin(0.1 * i + 0.3 * j + 0.5 * k);
        m_dist_x[i][j][k] = 0.5 * s;
        m_dist_y[i][j][k] = 0.25 * s;
        m_dist_z[i][j][k] = 0.05 * s;
        m_ar_x[i][j][k] = 0.05;
        m_ar_y[i][j][k] = 0.1;
        m_ar_z[i][j][k] = 0.5;
        m_vec_z[i][j][k][2] = 1;
        gama[i][j][k] = 0.01 * s;
        flow1[i][j][k] = 50.0;
        flow2[i][j][k] = 2.0 * std::sin(0.2 * i + k);
        flow3[i][j][k] = 0.5 * std::cos(0.3 * j - i);
      }
  for (int i = 2; i <= X; ++i)
    for (int j = 2; j <= Y; ++j) {
      WallK[i][j][2] = 1;
      WallJ[i][2][2] = 1;
      WallJ[i][Y][2] = -1;
    }
  NormResidual[1] = NormResidual[5] = 1e9;  // nothing logged
}

void assemble(bool second) {
  Equation = 5;
  sou[5] = second ? 1 : 0;
  second ? coeffe_SOU() : coeffe_flow();
  for (int i = 2; i <= X; ++i)
    for (int j = 2; j <= Y; ++j)
      for (int k = 2; k <= Z; ++k) {
        double s = ae[i][j][k] + aw[i][j][k] + as[i][j][k] + an[i][j][k] + wab[i][j][k] + wat[i][j][k];
        if (second) s += aee[i][j][k] + aww[i][j][k] + ass[i][j][k] + ann[i][j][k] + abb[i][j][k] + att[i][j][k];
        wap[i][j][k] = s / 0.8;
        source[i][j][k] = 0.1 * std::sin(0.01 * i * j + k);
      }
}

void setCells(benchmark::State& state) {
  state.counters["cells"] = InnerCells;
}

void Triad(benchmark::State& state) {
  const std::size_t n = std::size_t(X + 2) * (Y + 2) * (Z + 2);
  std::vector<double> a(n), b(n, 1.0), c(n, 2.0);
  const double s = 0.5;
  for (auto _ : state) {
    double* __restrict pa = a.data();
    const double* __restrict pb = b.data();
    const double* __restrict pc = c.data();
    for (std::size_t i = 0; i < n; ++i) pa[i] = pb[i] + s * pc[i];
    benchmark::DoNotOptimize(a.data());
    benchmark::ClobberMemory();
  }
  setCells(state);
}

template <bool Second> void Coefficients(benchmark::State& state) {
  Equation = 5;
  for (auto _ : state) Second ? coeffe_SOU() : coeffe_flow();
  setCells(state);
}

template <int Direction> void LineSweep(benchmark::State& state) {
  assemble(false);
  for (auto _ : state) WaterTDMAPass(Direction);
  setCells(state);
}

void GaussSeidelPass(benchmark::State& state) {
  assemble(false);
  GaussIter = 1;
  for (auto _ : state) WaterGaussSeidel();
  setCells(state);
}

// 19 passes per call; reported per pass.
void SecondOrderGaussSeidel19(benchmark::State& state) {
  assemble(true);
  for (auto _ : state) WaterGaussSOU();
  setCells(state);
}

void BlockCorrectionCall(benchmark::State& state) {
  assemble(false);
  for (auto _ : state) BlockCorrection();
  setCells(state);
}

template <int Direction> void BlockCorrectionStage(benchmark::State& state) {
  assemble(false);
  for (auto _ : state) BlockCorrectionPlanes(Direction);
  setCells(state);
}

template <bool Second> void ResidualCall(benchmark::State& state) {
  assemble(Second);
  for (auto _ : state) Residual();
  setCells(state);
}

// Keeps, per kernel, the least time per iteration over the repetitions (the
// machine may be shared; the least time is the one least disturbed).
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  std::vector<std::pair<std::string, double>> seconds;
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.iterations == 0) continue;
      const std::string name = r.run_name.function_name;
      const double t = r.real_accumulated_time / double(r.iterations);
      auto it = std::find_if(seconds.begin(), seconds.end(), [&](auto& e) { return e.first == name; });
      if (it == seconds.end())
        seconds.push_back({name, t});
      else
        it->second = std::min(it->second, t);
    }
  }
};

}  // namespace

BENCHMARK(Triad);
BENCHMARK(Coefficients<false>)->Name("PowerLawCoefficients");
BENCHMARK(Coefficients<true>)->Name("SecondOrderCoefficients");
BENCHMARK(LineSweep<1>)->Name("TDMA_i_lines");
BENCHMARK(LineSweep<2>)->Name("TDMA_j_lines");
BENCHMARK(LineSweep<3>)->Name("TDMA_k_lines");
BENCHMARK(GaussSeidelPass);
BENCHMARK(SecondOrderGaussSeidel19);
BENCHMARK(BlockCorrectionCall)->Name("BlockCorrection");
BENCHMARK(BlockCorrectionStage<1>)->Name("BlockCorrection_i_planes");
BENCHMARK(BlockCorrectionStage<2>)->Name("BlockCorrection_j_planes");
BENCHMARK(BlockCorrectionStage<3>)->Name("BlockCorrection_k_planes");
BENCHMARK(ResidualCall<false>)->Name("Residual6");
BENCHMARK(ResidualCall<true>)->Name("Residual12");

int main(int argc, char** argv) {
  readGrid(argc, argv);
  prepareCase();
  assemble(true);
  benchmark::Initialize(&argc, argv);
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double triad = 0;
  for (auto& [name, s] : reporter.seconds)
    if (name == "Triad") triad = s / InnerCells;
  std::printf("\ngrid %d x %d x %d, %d solver threads\n", X, Y, Z, solverThreads());
  std::printf("%-28s %12s %12s\n", "kernel", "ns/cell", "x triad");
  for (auto& [name, s] : reporter.seconds) {
    double perCell = s / InnerCells;
    std::string label = name;
    if (name == "SecondOrderGaussSeidel19") {
      perCell /= 19;
      label = "SecondOrderGaussSeidel/pass";
    }
    std::printf("%-28s %12.2f %12.1f\n", label.c_str(), perCell * 1e9, triad > 0 ? perCell / triad : 0.0);
  }
  releaseArrays();
  benchmark::Shutdown();
  return 0;
}
