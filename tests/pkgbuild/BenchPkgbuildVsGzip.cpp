// Compares building a package with compressing the same data with `pigz -6` and
// `gzip -9`: wall time, CPU time and output size of each, and their ratios.
// Usage: bench_pkgbuild_vs_gzip [MEGABYTES] [ROUNDS] [--levels]
//        (default 200 MiB, 5 rounds; --levels also builds once at every level 1-12)
// Generates mixed data (text, random, structured binary, sparse) in a temporary
// folder, times pkgbuild and pigz in alternating rounds (the best round of each
// counts, which keeps other load on a shared machine out of the figures) and the
// slow gzip -9 once, prints the figures and removes the folder.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "BuildOptions.h"
#include "PackageWriter.h"

using namespace pkgbuild;

namespace {

struct XorShift {
  uint64_t s;
  uint64_t operator()() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return s;
  }
};

std::string MakeData(int kind, size_t size, uint64_t seed) {
  XorShift rng{seed * 2654435761u + 1};
  std::string d;
  d.reserve(size);
  static const char* words[] = {"setup",    "driver", "copy",    "file",   "error",  "warning", "done",
                                "registry", "value",  "install", "folder", "update", "check"};
  while (d.size() < size) {
    switch (kind) {
      case 0: {  // log-like text
        d += "2026-12-11 12:";
        d += std::to_string(rng() % 60) + ":" + std::to_string(rng() % 60) + " ";
        for (int w = 0; w < 8; ++w) d += std::string(words[rng() % 13]) + " ";
        d += std::to_string(rng() % 100000) + "\n";
        break;
      }
      case 1:  // incompressible
        for (int i = 0; i < 64; ++i) d.push_back(static_cast<char>(rng()));
        break;
      case 2: {  // structured binary records with small variations
        char rec[32] = {};
        const uint64_t v = rng();
        std::snprintf(rec, sizeof rec, "REC%08u", static_cast<unsigned>(d.size() / 32));
        rec[20] = static_cast<char>(v & 0x0F);
        rec[24] = static_cast<char>((v >> 8) & 0x03);
        d.append(rec, sizeof rec);
        break;
      }
      default:  // mostly zeros
        d.append(4000, '\0');
        for (int i = 0; i < 96; ++i) d.push_back(static_cast<char>(rng()));
    }
  }
  d.resize(size);
  return d;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// CPU seconds (user + system) used so far by this process or by its children.
double CpuSeconds(int who) {
  rusage u{};
  getrusage(who, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

uint64_t FileSize(const std::string& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

// Best wall and CPU time of a contender over the rounds, and its output size.
struct Figures {
  const char* name;
  double wall = 1e30, cpu = 1e30;
  uint64_t bytes = 0;
  void Take(double w, double c, uint64_t b) {
    wall = std::min(wall, w);
    cpu = std::min(cpu, c);
    bytes = b;
  }
};

// Builds the package in this process (CPU time of all its threads).
bool TimeBuild(const BuildOptions& options, Figures& f, BuildResult& built) {
  const auto start = std::chrono::steady_clock::now();
  const double cpu = CpuSeconds(RUSAGE_SELF);
  try {
    built = BuildPackage(options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pkgbuild failed: %s\n", e.what());
    return false;
  }
  f.Take(Seconds(start), CpuSeconds(RUSAGE_SELF) - cpu, built.outputBytes);
  return true;
}

// Runs a shell command that writes `output` (CPU time of its processes).
bool TimeCommand(const std::string& command, const std::string& output, Figures& f) {
  const auto start = std::chrono::steady_clock::now();
  const double cpu = CpuSeconds(RUSAGE_CHILDREN);
  const int rc = std::system(command.c_str());
  f.Take(Seconds(start), CpuSeconds(RUSAGE_CHILDREN) - cpu, FileSize(output));
  if (rc != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
  return rc == 0;
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t megabytes = 200;
  int rounds = 5;
  bool allLevels = false;
  for (int i = 1, plain = 0; i < argc; ++i) {
    if (std::string(argv[i]) == "--levels")
      allLevels = true;
    else if (plain++ == 0)
      megabytes = std::strtoull(argv[i], nullptr, 10);
    else
      rounds = std::max(1, std::atoi(argv[i]));
  }
  const uint64_t total = megabytes << 20;
  char tmpl[] = "/tmp/pkgbench-XXXXXX";
  if (!mkdtemp(tmpl)) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string dir = tmpl, src = dir + "/src";
  ::mkdir(src.c_str(), 0755);

  // Files of 1-9 MiB cycling through the four kinds (about 30 % text, 25 %
  // random, 25 % structured, 20 % sparse by size).
  uint64_t written = 0;
  for (int i = 0; written < total; ++i) {
    const size_t size = static_cast<size_t>(std::min<uint64_t>(total - written, (1u + i % 9) << 20));
    const int kinds[] = {0, 1, 2, 0, 3, 1, 2, 0, 3, 2, 1, 0};
    std::ofstream(src + "/file" + std::to_string(i) + ".dat", std::ios::binary) << MakeData(kinds[i % 12], size, i);
    written += size;
  }
  std::string stub(2048, '\0');
  stub[0] = 'M';
  stub[1] = 'Z';
  stub[0x3D] = 1;
  stub.replace(256, 4, std::string("PE\0\0", 4));
  std::ofstream(dir + "/stub.exe", std::ios::binary) << stub;
  std::system(("sync; cat " + src + "/* > /dev/null").c_str());  // same warm cache for all

  BuildOptions options;
  options.stub = dir + "/stub.exe";
  options.out = dir + "/package.exe";
  options.sourceDir = src;
  options.progress = false;
  Figures pkg{"pkgbuild"}, pigz{"pigz -6"}, gzip9{"gzip -9"};
  BuildResult built;
  bool ok = true;
  for (int round = 0; ok && round < rounds; ++round) {
    ok = TimeBuild(options, pkg, built) &&
         TimeCommand("cat " + src + "/* | pigz -6 -c > " + dir + "/all.pigz", dir + "/all.pigz", pigz);
  }
  ok = ok && TimeCommand("cat " + src + "/* | gzip -9 -c > " + dir + "/all.gz9", dir + "/all.gz9", gzip9);
  std::vector<Figures> levels;
  for (int level = kMinLevel; ok && allLevels && level <= kMaxLevel; ++level) {
    levels.push_back(Figures{"level"});
    options.level = level;
    ok = TimeBuild(options, levels.back(), built);
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  if (!ok) return 1;

  std::printf(
      "pkgbuild (level %d) vs pigz -6 and gzip -9 on %llu MiB of mixed data (%u cores, best of %d rounds;\n"
      "gzip -9 once)\n",
      kDefaultLevel, static_cast<unsigned long long>(megabytes), std::thread::hardware_concurrency(), rounds);
  for (const Figures* f : {&pkg, &pigz, &gzip9})
    std::printf("  %-9s %7.2f s wall %7.2f s CPU  %11llu bytes (%.1f %% of the input)\n", f->name, f->wall, f->cpu,
                static_cast<unsigned long long>(f->bytes), 100.0 * double(f->bytes) / double(total));
  std::printf("  pkgbuild / pigz -6: %.2f wall (goal: at most 0.60), %.2f CPU, %.3f size\n", pkg.wall / pigz.wall,
              pkg.cpu / pigz.cpu, double(pkg.bytes) / double(pigz.bytes));
  std::printf("  pkgbuild / gzip -9: %.2f wall, %.2f CPU, %.3f size (goal: at most 0.970)\n", pkg.wall / gzip9.wall,
              pkg.cpu / gzip9.cpu, double(pkg.bytes) / double(gzip9.bytes));
  std::printf("  (on a machine busy with other work the wall figures are noisy, the CPU ones are not)\n");
  for (size_t i = 0; i < levels.size(); ++i)
    std::printf("  level %2zu: %7.2f s wall %7.2f s CPU  %11llu bytes  %.2f wall / pigz -6, %.3f size / gzip -9\n",
                i + 1, levels[i].wall, levels[i].cpu, static_cast<unsigned long long>(levels[i].bytes),
                levels[i].wall / pigz.wall, double(levels[i].bytes) / double(gzip9.bytes));
  return 0;
}
