#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Compression levels: 1 (fastest) to 12 (smallest); kStoreLevel stores every
// record. The default was chosen by measurement (./run bench --levels): the
// smallest output that builds in at most 0.6 times the wall time of `pigz -6`
// on two cores (level 7 already takes about 0.7 times, level 8 twice as long).
constexpr int kStoreLevel = 0;
constexpr int kMinLevel = 1;
constexpr int kMaxLevel = 12;
constexpr int kDefaultLevel = 6;

struct DownloadSettings {
    std::string url, setupName, always, size;
};

struct BuildOptions {
    std::string stub;
    std::string out;
    std::string sourceDir;
    std::string engine;  // name plus optional arguments, as given
    std::string engineOrigin;  // "FILE:LINE" when the engine came from a description file
    std::vector<std::pair<std::string, std::string>> languages;  // name, file
    std::string configUrl, infoFile, agentName, token;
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
