// The sediment computation (task letters I and S: bedslope_corr,
// coeffe_setup, coeffe_setup2, suspinit, morphology) on a flow field set up
// beforehand, in seconds per run, with the iterations of the
// suspended-sediment iteration it took:
//   Basin      examples/basin (31 x 11 x 6 grid lines, 3 sizes) on its
//              converged flow;
//   Channel    a straight channel of 200 x 40 x 20 grid lines, 3 sizes, on
//              the flow after 30 outer iterations (a flow not yet converged
//              keeps the sediment balance from settling, so the iteration
//              runs to its limit of 500).
// Each case is read and prepared in a scratch folder as the program does.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "flow/MultiBlockInit.h"
#include "flow/WaterSolve.h"
#include "flow/initial.h"
#include "flow/smetric.h"
#include "flow/startup.h"
#include "model/files.h"
#include "model/grid.h"
#include "model/kread.h"
#include "model/kyalloc.h"
#include "model/sediment.h"
#include "model/settings.h"
#include "sediment/bedslope_corr.h"
#include "sediment/coeffe_setup.h"
#include "sediment/morphology.h"
#include "sediment/suspinit.h"

#ifndef KVORA_EXAMPLES_DIR
#define KVORA_EXAMPLES_DIR "examples"
#endif

namespace fs = std::filesystem;

namespace {

std::string scratch(const std::string& name) {
  const fs::path folder = fs::temp_directory_path() / ("kvora-bench-" + name);
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder.string();
}

void write(const std::string& folder, const std::string& name, const std::string& text) {
  std::ofstream(folder + "/" + name, std::ios::binary) << text;
}

// Reads and prepares the case of the folder and computes its flow.
void prepare(const std::string& folder) {
  releaseArrays();
  setCaseFolder(folder);
  SetArraysZero();
  scanG1();
  kread();
  initial();
  MultiBlockInit();
  smetric();
  startup();
  WaterSolve();
}

// The last "Trap efficiency after n iter" of the log: n + 1 iterations.
int iterationsOfLastRun() {
  std::ifstream in(casePath("boogie"), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  const std::string log = s.str();
  const std::string key = "Trap efficiency after ";
  const std::size_t at = log.rfind(key);
  return at == std::string::npos ? 0 : std::atoi(log.c_str() + at + key.size()) + 1;
}

void sedimentRun(benchmark::State& state) {
  int iterations = 0;
  double seconds = 0.0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    { TextFile truncate("boogie", TextFile::Create); }
    bedslope_corr();
    coeffe_setup();
    if (coeffe_setup2() != 0 || suspinit() != 0) {
      state.SkipWithError("sediment set-up stopped");
      return;
    }
    morphology();
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    iterations = iterationsOfLastRun();
  }
  state.counters["iterations"] = iterations;
  // One iteration of every size, per cell and size.
  state.counters["ns_per_cell_size_iteration"] =
      1e9 * seconds / (double(iterations) * lnumber * (xnumber - 1) * (ynumber - 1) * (znumber - 1));
  state.counters["cells"] = double(xnumber - 1) * (ynumber - 1) * (znumber - 1);
  state.counters["sizes"] = lnumber;
}

void Basin(benchmark::State& state) {
  const std::string folder = scratch("basin");
  for (const char* file : {"control", "koordina"})
    fs::copy_file(fs::path(KVORA_EXAMPLES_DIR) / "basin" / file, fs::path(folder) / file);
  prepare(folder);
  sedimentRun(state);
}

// 1000 m long, 39 m wide, flat bed, 2 m deep, 40 m3/s (0.5 m/s), sizes of
// 0.2, 0.1 and 0.05 mm entering with 2 kg/s each.
void Channel(benchmark::State& state) {
  const int X = 200, Y = 40, Z = 20;
  const std::string folder = scratch("channel");
  std::string control = "T   benchmark channel\n";
  control += cformat("G 1 %d %d %d 3\nG 3", X, Y, Z);
  for (int k = 1; k <= Z; ++k) control += cformat(" %.12g", 100.0 * (k - 1) / (Z - 1));
  control += "\nW 1 40 40.0 2.0\nW 2 3 1 100 200\nK 1 30 9000\nK 2 0 1\n";
  control += "F 2 WIS                 run choice\n";
  control += "S 1 0.0002 0.025\nS 2 0.0001 0.008\nS 3 0.00005 0.0023\n";
  control += "N 0 1 0.3\nN 0 2 0.4\nN 0 3 0.3\nB 0 2 200 2 40\nI 1 2.0\nI 2 2.0\nI 3 2.0\n";
  std::string koordina;
  for (int i = 1; i <= X; ++i)
    for (int j = 1; j <= Y; ++j) koordina += cformat("%d %d %.3f %.3f 0.0\n", i, j, 5.0 * (i - 1), 1.0 * (j - 1));
  write(folder, "control", control);
  write(folder, "koordina", koordina);
  prepare(folder);
  sedimentRun(state);
}

}  // namespace

BENCHMARK(Basin)->Unit(benchmark::kSecond)->Iterations(3);
BENCHMARK(Channel)->Unit(benchmark::kSecond)->Iterations(2);
BENCHMARK_MAIN();
