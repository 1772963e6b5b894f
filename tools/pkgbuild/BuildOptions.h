#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace pkgbuild {

// Compression levels: 1 (fastest) to 12 (smallest); kStoreLevel stores every
// record. The default was chosen by measurement (bench_pkgbuild_vs_gzip --levels
// on 200 MiB of mixed data, two cores): the smallest output that still builds in
// less wall time than `pigz -6` (level 7: about 0.75 of its time, 0.6 % smaller;
// level 6 takes about 0.4 of its time but its output is 0.3 % larger; level 8
// already takes twice as long).
constexpr int kStoreLevel = 0;
constexpr int kMinLevel = 1;
constexpr int kMaxLevel = 12;
constexpr int kDefaultLevel = 7;

struct DownloadSettings {
  std::string url, setupName, always, size;
};

struct BuildOptions {
  std::string stub;
  std::string out;
  std::string sourceDir;
  std::string engine;        // name plus optional arguments, as given
  std::string engineOrigin;  // "FILE:LINE" when the engine came from a description file
  std::vector<std::pair<std::string, std::string>> languages;  // name, file
  std::string configUrl, infoFile, agentName, token;
  std::string updatePublisher;  // config field 5: who signs the updates; empty: no pin
  bool hidden = false;
  bool hasDownload = false;
  DownloadSettings download;
  uint8_t flags = 0;
  bool downloadPackage = false, confirmDownload = false, installAgent = false, isAgent = false;
  bool store = false;
  int level = kDefaultLevel;
  uint64_t volumeSize = 0;  // 0: one file
  int threads = 0;          // 0: one per core
  bool progress = true;     // shown only on a terminal
  // Reproducible build: fixed order, times in UTC, token derived from the
  // inputs; with a source date, file times are clamped to it.
  bool reproducible = false;
  bool hasSourceDate = false;
  int64_t sourceDate = 0;  // seconds since 1970 (SOURCE_DATE_EPOCH)

  int EffectiveLevel() const { return store ? kStoreLevel : level; }
};

}  // namespace pkgbuild
