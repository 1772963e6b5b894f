// Extracts arbitrary packages into a real folder: the record walk, inflation, header
// lines, names and volumes. Half of the inputs get a well-formed trailer (Start at 0, no
// header blocks beyond two) so that the fuzzer reaches the records quickly. Anything
// written outside the extraction folder ends the run as a crash.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "FolderHost.h"
#include "core/Extraction.h"
#include "format/PackageFormat.h"
#include "util/DebugLog.h"

namespace {

std::string TempRoot() {
  static const std::string root = [] {
    char pattern[] = "/tmp/fuzz_extract_XXXXXX";
    if (!mkdtemp(pattern)) std::abort();  // never a shared folder: the run clears what it extracts
    return std::string(pattern);
  }();
  return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  stub::SetTraceSink([](const char*, std::size_t) {});
  std::vector<uint8_t> file(data + 1, data + size);
  if (data[0] & 1) {
    pkg::PackageTrailer t;
    t.HeaderCount = static_cast<uint8_t>(data[0] & 2 ? 3 : 2);
    t.Magic = pkg::kMagic;
    t.Checksum = pkg::kNoChecksum;
    t.TrailerLength = pkg::kTrailerSize;
    t.flags = static_cast<uint8_t>(data[0] & 4 ? pkg::kMoreVolumes : 0);
    const auto tb = pkg::EncodeTrailer(t);
    file.insert(file.end(), tb.begin(), tb.end());
  }
  const std::string root = TempRoot();
  const std::string package = root + "/setup.exe";
  const std::string folder = root + "/out";
  if (std::FILE* f = std::fopen(package.c_str(), "wb")) {
    if (!file.empty()) std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
  }
  fixture::GuardedFolderHost host(folder);
  host.answer = [](int) { return false; };  // a missing volume: the user cancels
  stub::ExtractionRequest request;
  request.packagePath = package;
  request.folder = folder;
  request.agentName = data[0] & 8 ? "agent.exe" : "";
  stub::ExtractPackage(request, host);
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return 0;
}
