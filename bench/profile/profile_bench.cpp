// A lookup in a profile of 10,000 lines against a plain getline scan of the same file.
//
// The key looked up is the last one of the last section, so the lookup reads the whole file:
// one pass, as the baseline does. The ratio lookup time / scan time is printed at the end.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "im_gem2/profile.h"

namespace {

constexpr int kSections = 100;
constexpr int kKeysPerSection = 99;  // with its header, 100 lines a section

std::string gProfile;

void makeProfile() {
  char pattern[] = "/tmp/img-bench-profile-XXXXXX";
  const int fd = mkstemp(pattern);
  if (fd < 0) std::abort();
  close(fd);
  gProfile = pattern;
  std::ofstream out(gProfile, std::ios::binary);
  for (int s = 0; s < kSections; ++s) {
    out << "[Section" << s << "]\n";
    for (int k = 0; k < kKeysPerSection; ++k) out << "Key" << k << "=\"value of key " << k << "\" ; note\n";
  }
}

void lookup(benchmark::State &state) {
  char value[64];
  const std::string section = "Section" + std::to_string(kSections - 1);
  const std::string key = "Key" + std::to_string(kKeysPerSection - 1);
  for (auto _ : state) {
    const uint32_t got = GetPrivateProfileString(section.c_str(), key.c_str(), "", value, sizeof value, gProfile.c_str());
    if (got == 0) state.SkipWithError("key not found");
    benchmark::DoNotOptimize(value);
  }
  state.counters["lookups/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The baseline: open the file and read every line with std::getline, as one lookup would.
void getlineScan(benchmark::State &state) {
  const std::string wanted = "Key" + std::to_string(kKeysPerSection - 1) + "=";
  for (auto _ : state) {
    std::ifstream in(gProfile, std::ios::binary);
    std::string line;
    size_t hits = 0;
    while (std::getline(in, line)) hits += line.compare(0, wanted.size(), wanted) == 0;
    benchmark::DoNotOptimize(hits);
  }
  state.counters["scans/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(getlineScan);
BENCHMARK(lookup);

// Prints the runs as usual and, at the end, each run's time per iteration against the
// baseline's.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run> &runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run &run : runs)
      if (!run.error_occurred) perIteration_[run.benchmark_name()] = run.GetAdjustedRealTime();
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const auto baseline = perIteration_.find("getlineScan");
    const auto measured = perIteration_.find("lookup");
    if (baseline == perIteration_.end() || measured == perIteration_.end()) return;
    std::printf("lookup / getline scan: %.2f (target: at most 2)\n", measured->second / baseline->second);
  }

 private:
  std::map<std::string, double> perIteration_;
};

}  // namespace

int main(int argc, char **argv) {
  makeProfile();
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::remove(gProfile.c_str());
  return 0;
}
