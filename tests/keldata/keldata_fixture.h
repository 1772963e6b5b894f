// A simulated machine for the BIOS data library: a BIOS area image built table
// by table, a folder of SMBIOS structure files, and the trace written to a file
// so that a test can read what the library traced.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ArdoTrace.h"
#include "SimSandbox.h"

namespace keldatatest {

constexpr uint32_t kAreaSize = 0x20000;

// A 128 KiB BIOS area image, zero-filled, with tables placed by offset.
class BiosImage {
 public:
  std::vector<uint8_t> bytes = std::vector<uint8_t>(kAreaSize, 0);

  BiosImage& Put(uint32_t offset, const std::string& text) {
    std::memcpy(&bytes.at(offset), text.data(), text.size());
    return *this;
  }
  BiosImage& Byte(uint32_t offset, uint8_t value) {
    bytes.at(offset) = value;
    return *this;
  }
  // A table of `length` bytes: signature, the given bytes, and byte `sumAt`
  // chosen so that the whole table sums to zero (or to one, when `goodSum` is false).
  BiosImage& Table(uint32_t offset, const char* signature, uint32_t length,
                   std::vector<std::pair<uint32_t, uint8_t>> fields, uint32_t sumAt, bool goodSum = true) {
    Put(offset, signature);
    for (auto& f : fields) bytes.at(offset + f.first) = f.second;
    bytes.at(offset + sumAt) = 0;
    uint8_t sum = 0;
    for (uint32_t i = 0; i < length; ++i) sum = static_cast<uint8_t>(sum + bytes.at(offset + i));
    bytes.at(offset + sumAt) = static_cast<uint8_t>(0x100 - sum + (goodSum ? 0 : 1));
    return *this;
  }
  // The BIOS API entry structure: 20 bytes, revision in byte 6.
  BiosImage& BiosApi(uint32_t offset, uint8_t revision, bool goodSum = true) {
    return Table(offset, "SBXZ", 20, {{4, 20}, {6, revision}}, 19, goodSum);
  }
  // A PC lock structure: length in byte 4, revision in byte 6.
  BiosImage& PcLock(uint32_t offset, uint8_t length, uint8_t revision, bool goodSum = true) {
    return Table(offset, "CCXZ", length, {{4, length}, {6, revision}}, 5, goodSum);
  }
  // A multiprocessor floating pointer: length in 16-byte units in byte 8, revision in byte 9.
  BiosImage& Mp(uint32_t offset, uint8_t units, uint8_t revision, bool goodSum = true) {
    return Table(offset, "_MP_", 16u * units, {{8, units}, {9, revision}}, 10, goodSum);
  }
};

// An SMBIOS structure: header, formatted bytes, strings, double zero.
inline std::string SmBiosStructure(uint8_t type, const std::string& formatted,
                                   const std::vector<std::string>& strings) {
  std::string s;
  s += static_cast<char>(type);
  s += static_cast<char>(4 + formatted.size());
  s += static_cast<char>(type);
  s += '\0';
  s += formatted;
  for (const auto& str : strings) s += str + '\0';
  if (strings.empty()) s += '\0';
  s += '\0';
  return s;
}

// The SMBIOS types the library reads, with their object ids.
const std::pair<int, int> kSmBiosTypes[] = {{0, 1},      {1, 11},     {2, 21},     {3, 31},     {130, 1300},
                                            {131, 1310}, {176, 1760}, {177, 1770}, {185, 1850}, {188, 1880}};

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The trace of the whole test program goes to one file; a test looks at what
// was added after its mark.
class TraceFile {
 public:
  static TraceFile& Get() {
    static TraceFile t;
    return t;
  }
  void Mark() { mark_ = ReadAll(path_).size(); }
  std::string SinceMark() const {
    std::string all = ReadAll(path_);
    return mark_ <= all.size() ? all.substr(mark_) : all;
  }

 private:
  TraceFile() {
    const char* base = getenv("KEBSIM_TEST_TMP");
    std::string dir = base && *base ? base : "/tmp";
    path_ = dir + "/keldata.trc";
    std::string profile = dir + "/keldata-test.ini";
    std::ofstream(profile) << "[TRACE_SETTINGS]\nTrace=1\nTraceClear=1\nTraceLevel=30\nTraceFile=" << path_ << "\n";
    g_trc.Enable_By_Profile(profile.c_str(), true);
  }
  std::string path_;
  size_t mark_ = 0;
};

// A simulated machine: the image as the BIOS area, the folder "raw" as
// /proc/smbios/raw, and further settings lines.
class Machine {
 public:
  explicit Machine(const BiosImage& image, const std::string& extra = "") : box_(new simtest::Sandbox()) {
    std::ofstream(box_->Dir() + "/area.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(image.bytes.data()), static_cast<std::streamsize>(image.bytes.size()));
    mkdir(RawDir().c_str(), 0755);
    Settings(extra);
    TraceFile::Get().Mark();
  }
  void Settings(const std::string& extra) { box_->Write("bios_area = area.bin\nsmbios_dir = raw\n" + extra); }
  std::string RawDir() const { return box_->Dir() + "/raw"; }
  void SmBios(int type, const std::string& content) const {
    std::ofstream(RawDir() + "/" + std::to_string(type) + ".0", std::ios::binary) << content;
  }
  simtest::Sandbox& Box() { return *box_; }

 private:
  std::unique_ptr<simtest::Sandbox> box_;
};

}  // namespace keldatatest
