// Water flow to convergence in a straight channel 100 m long, 10 m wide and
// 1 m deep, bed and banks rough with ks = 0.05 m (Strickler M = 26/ks^(1/6)
// = 42.8), surface kept fixed, on 100 x 20 x 10 and 200 x 40 x 20 cells.
// Prints outer iterations, seconds, seconds per iteration per cell, peak
// memory per cell and a memory-bandwidth reference measured in the same run.
//   channel_flow [--small]
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "flow/WaterSolve.h"
#include "flow/prepareCase.h"
#include "model/files.h"
#include "model/flags.h"
#include "model/flowfields.h"
#include "model/kread.h"
#include "model/kyalloc.h"
#include "model/status.h"

namespace {

// Triad a = b + s c over three arrays of one field's size; bytes moved per second.
double triadBandwidth(std::size_t n) {
  std::vector<double> a(n), b(n, 1.0), c(n, 2.0);
  double best = 1e30;
  for (int rep = 0; rep < 20; ++rep) {
    auto t0 = std::chrono::steady_clock::now();
    for (std::size_t m = 0; m < n; ++m) a[m] = b[m] + 0.5 * c[m];
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (s < best) best = s;
  }
  std::printf("  (triad check %g)\n", a[n / 2]);
  return 3.0 * 8.0 * static_cast<double>(n) / best;
}

void writeCase(const std::string& dir, int ni, int nj, int nk) {
  std::filesystem::create_directories(dir);
  std::ofstream control(dir + "/control", std::ios::binary);
  control << "T   straight channel benchmark\n";
  control << "G 1 " << ni + 1 << " " << nj + 1 << " " << nk + 1 << " 0\n";
  control << "G 3";
  for (int k = 0; k <= nk; ++k) control << " " << 100.0 * k / nk;
  control << "\nW 1 42.8 10.0 1.0\n";
  control << "W 2 3 1 " << ni / 2 + 1 << " " << ni + 1 << "\n";
  control << "K 1 20000 99999\nK 2 0 1\nF 16 0.05\n";
  std::ofstream nodes(dir + "/koordina", std::ios::binary);
  for (int i = 1; i <= ni + 1; ++i)
    for (int j = 1; j <= nj + 1; ++j)
      nodes << i << " " << j << " " << 100.0 * (i - 1) / ni << " " << 10.0 * (j - 1) / nj << " 0.0\n";
}

long peakKilobytes() {
  rusage u;
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

void run(int ni, int nj, int nk) {
  const std::string dir = (std::filesystem::temp_directory_path() /
                           ("kvora-bench-" + std::to_string(ni) + "x" + std::to_string(nj) + "x" + std::to_string(nk)))
                              .string();
  writeCase(dir, ni, nj, nk);
  setCaseFolder(dir);
  releaseArrays();
  prepareCase();
  gFlagFlow = 1;
  auto t0 = std::chrono::steady_clock::now();
  WaterSolve();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const double cells = static_cast<double>(ni) * nj * nk;
  const int iterations = Iter;
  std::printf("%d x %d x %d cells: %s\n", ni, nj, nk, mc_message);
  std::printf("  outer iterations        %d\n", iterations);
  std::printf("  seconds                 %.2f\n", seconds);
  std::printf("  per iteration per cell  %.3f microseconds\n", 1e6 * seconds / iterations / cells);
  std::printf("  peak memory per cell    %.0f bytes\n", 1024.0 * peakKilobytes() / cells);
  const double bw = triadBandwidth(static_cast<std::size_t>((ni + 4) * (nj + 4) * (nk + 4)));
  std::printf("  bandwidth reference     %.1f GB/s (triad over arrays of one field's size)\n", bw * 1e-9);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const bool smallOnly = argc > 1 && std::strcmp(argv[1], "--small") == 0;
  run(100, 20, 10);
  if (!smallOnly) run(200, 40, 20);
  return 0;
}
