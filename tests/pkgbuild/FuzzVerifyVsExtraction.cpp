// The record reader's two users against each other: for any file, what `pkgbuild verify`
// says of the stub's part of it (extractable or not) must be what the stub's extraction
// does with it, run natively into a real folder. A package verify calls sound must
// therefore extract.
//
// Inputs whose first byte is odd are packages put together from a script of records
// (stored, compressed, damaged, raw bytes), so that the fuzzer reaches the record walk with
// sound zlib streams; the others are a file's bytes as they are, half of them with a
// well-formed trailer appended.
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../extract/FolderHost.h"
#include "Verify.h"
#include "core/Extraction.h"
#include "format/PackageChecksum.h"
#include "format/PackageFormat.h"
#include "format/PackageReader.h"
#include "format/TokenUnscramble.h"
#include "util/DebugLog.h"

using namespace pkgbuild;

namespace {

using Bytes = std::vector<uint8_t>;

// The fuzzer's bytes, read front to back; past the end everything is zero.
class Script {
 public:
  Script(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool AtEnd() const { return pos_ >= size_; }
  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  Bytes Take(size_t n) {
    if (n > size_ - pos_) n = size_ - pos_;
    Bytes b(data_ + pos_, data_ + pos_ + n);
    pos_ += n;
    return b;
  }
  Bytes Rest() { return Take(size_ - pos_); }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

void Append(Bytes& b, const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }
void Append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }
void AppendU32(Bytes& b, uint32_t v) {
  uint8_t w[4];
  pkg::PutU32(w, v);
  b.insert(b.end(), w, w + 4);
}
void AppendBlock(Bytes& b, const std::string& block) {
  AppendU32(b, static_cast<uint32_t>(block.size()));
  Append(b, block);
}

Bytes Compress(const Bytes& data) {
  uLongf n = compressBound(static_cast<uLong>(data.size()));
  Bytes out(n);
  compress2(out.data(), &n, data.data(), static_cast<uLong>(data.size()), 6);
  out.resize(n);
  return out;
}

void AppendBody(Bytes& b, int32_t length, const Bytes& body) {
  AppendU32(b, static_cast<uint32_t>(length));
  Append(b, body);
}

// One record of the script: an operation byte, a length byte and that many bytes.
//   bits 0-1  0 stored, 1 compressed, 2 the bytes as they are, 3 compressed and damaged
//   bit 2     the data start with a header line naming a file (bit 7: the engine)
//   bit 6     ... and lack the NUL after it
//   bits 3-5  the damage: bytes after the stream, the stream cut short, a byte changed,
//             two streams in one body, half a stream
void AppendRecord(Script& script, int index, Bytes& out) {
  const uint8_t op = script.Byte();
  const Bytes payload = script.Take(script.Byte());
  Bytes data;
  if (op & 4) {
    Append(data, "|f" + std::to_string(index) + ((op & 0x80) ? "*/x" : "") + ".txt|1512728353|");
    if (!(op & 0x40)) data.push_back(0);
  }
  Append(data, payload);
  const Bytes z = Compress(data);
  switch (op & 3) {
    case 0:
      AppendBody(out, -static_cast<int32_t>(data.size()), data);
      return;
    case 1:
      AppendBody(out, static_cast<int32_t>(z.size()), z);
      return;
    case 2:
      Append(out, payload);
      return;
    default:
      break;
  }
  Bytes body = z;
  switch ((op >> 3) % 5) {
    case 0:
      body.push_back(script.Byte());
      break;
    case 1:
      body.pop_back();
      break;
    case 2:
      body[script.Byte() % body.size()] ^= static_cast<uint8_t>(script.Byte() | 1);
      break;
    case 3:
      Append(body, z);
      break;
    default:
      body.resize(body.size() / 2);
      break;
  }
  AppendBody(out, static_cast<int32_t>(body.size()), body);
}

// A package from the script. The first byte chooses: bit 1 a third header block, bit 2
// MoreVolumes, bits 3-4 the stored checksum (1234, right, wrong, 0), bit 5 an executable
// image in front, bit 6 a trailer cut to 60 bytes.
Bytes ScriptedPackage(uint8_t mode, Script& script) {
  Bytes file;
  if (mode & 0x20) {
    file.assign(512, 0);
    file[0] = 'M';
    file[1] = 'Z';
    file[256] = 'P';
    file[257] = 'E';
  }
  pkg::PackageTrailer t;
  t.BuilderMark = 1;
  t.HeaderCount = static_cast<uint8_t>(mode & 2 ? 3 : 2);
  t.Start = static_cast<uint32_t>(file.size());
  t.Magic = pkg::kMagic;
  t.TrailerLength = pkg::kTrailerSize;
  if (mode & 4) t.flags = pkg::kMoreVolumes;
  const std::string token = pkg::TokenScramble("secret", [] { return uint8_t(7); });
  AppendBlock(file,
              "\x02\x01"
              "English\x01\x02");
  AppendBlock(file, "|http://u|app.info|agent.exe|" + token + "|0|");
  if (t.HeaderCount == 3) AppendBlock(file, "|http://d|setup.exe|1|" + token + "|9|");
  int records = 0;
  while (!script.AtEnd()) AppendRecord(script, records++, file);
  t.FilesCount = static_cast<uint32_t>(records);
  const auto encoded = pkg::EncodeTrailer(t);
  if (mode & 0x40) {
    file.insert(file.end(), encoded.begin(), encoded.begin() + 56);
    AppendU32(file, 60);
  } else {
    file.insert(file.end(), encoded.begin(), encoded.end());
  }
  return file;
}

Bytes RawPackage(uint8_t mode, Script& script) {
  Bytes file = script.Rest();
  if (mode & 2) {
    pkg::PackageTrailer t;
    t.HeaderCount = static_cast<uint8_t>((mode >> 2) & 3);
    t.Magic = pkg::kMagic;
    t.Checksum = pkg::kNoChecksum;
    t.TrailerLength = pkg::kTrailerSize;
    if (mode & 0x10) t.flags = pkg::kMoreVolumes;
    const auto encoded = pkg::EncodeTrailer(t);
    file.insert(file.end(), encoded.begin(), encoded.end());
  }
  return file;
}

void WriteFile(const std::string& path, const Bytes& bytes) {
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
}

// The stored checksum of a scripted package: 1234, the right sum, a wrong one, or 0.
void StoreChecksum(uint8_t mode, const std::string& path, Bytes& file) {
  const int choice = (mode >> 3) & 3;
  if (choice == 0) return;
  const pkg::TrailerLocation loc = pkg::FindTrailer(path);
  const uint32_t sum = pkg::PackageChecksum(path, loc.trailer.TrailerLength);
  const uint32_t stored = choice == 1 ? sum : choice == 2 ? sum + 1 : 0;
  pkg::PutU32(&file[static_cast<size_t>(loc.offset) + 16], stored);
  WriteFile(path, file);
}

// A fresh folder for one input (libFuzzer ends without running exit handlers, so each
// input removes its own).
std::string MakeTempRoot() {
  char pattern[] = "/tmp/fuzz_verify_XXXXXX";
  if (!mkdtemp(pattern)) std::abort();
  return pattern;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  stub::SetTraceSink([](const char*, std::size_t) {});
  Script script(data + 1, size - 1);
  const uint8_t mode = data[0];
  Bytes file = mode & 1 ? ScriptedPackage(mode, script) : RawPackage(mode, script);
  const std::string root = MakeTempRoot();
  const std::string package = root + "/setup.exe";
  const std::string folder = root + "/out";
  WriteFile(package, file);
  if (mode & 1) StoreChecksum(mode, package, file);

  const VerifyReport report = VerifyPackage(package);

  fixture::GuardedFolderHost host(folder);
  host.answer = [](int) { return false; };  // a further volume is not there: the user cancels
  stub::ExtractionRequest request;
  request.packagePath = package;
  request.folder = folder;
  const stub::ExtractionResult result = stub::ExtractPackage(request, host);
  const bool extracted = result.ok && !result.cancelled && pkg::FindTrailer(package).IsPackage();
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);

  if (report.extractable != extracted || (report.Sound() && !extracted)) {
    std::fprintf(stderr, "verify says %s, the extraction %s (ok %d, cancelled %d)\n",
                 report.extractable ? "extractable" : "not extractable", extracted ? "extracted" : "refused", result.ok,
                 result.cancelled);
    for (const auto& problem : report.problems) std::fprintf(stderr, "  problem: %s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
