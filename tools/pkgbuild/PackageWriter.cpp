/*
 * Turns BuildOptions into one or more package volumes. BuildPackage loads the stub, lists the
 * source files while skipping earlier output of the same build, resolves the engine, and plans
 * records with the engine first and large files cut into numbered parts. It then passes each
 * encoded record from a RecordPipeline to a VolumeSet. The VolumeSet writes each volume to a
 * ".pkgbuild-part" file: the stub image (first volume only), the length-prefixed header blocks and
 * records, then a trailer. When a record does not fit under --volume-size, VolumeSet splits it or
 * moves on to the next volume. Finish patches the record count and checksum into every trailer and
 * syncs each file, and only then renames them all.
 */
#include "PackageWriter.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <libdeflate.h>

#include <memory>

#include "BuildError.h"
#include "ContentCrc.h"
#include "HeaderBlocks.h"
#include "Progress.h"
#include "RecordCompressor.h"
#include "Reproducible.h"
#include "SourceTree.h"
#include "SpaceTable.h"
#include "StubImage.h"
#include "format/PackageChecksum.h"
#include "format/PackageFormat.h"

namespace pkgbuild {

namespace {

// Lets an --out ending in ".001", in any letter case, select the BASE.001, BASE.002 naming.
bool EndsWithNoCase(const std::string& s, const std::string& end) {
  if (s.size() < end.size()) return false;
  for (size_t i = 0; i < end.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[s.size() - end.size() + i])) !=
        std::tolower(static_cast<unsigned char>(end[i])))
      return false;
  return true;
}

// Splits "--engine" text into a file name that exists in the package and the
// arguments after it. The longest prefix (cut at blanks) that names a file wins,
// so names with blanks work.
void ResolveEngine(const std::string& text, const std::string& origin, const std::vector<SourceFile>& files,
                   std::string& name, std::string& arguments) {
  // Compares using '\' as the separator, so "bin/x.exe" matches a name written with backslashes.
  // The original text is kept for cutting out the arguments, which is valid because the
  // replacement keeps every offset.
  std::string spec = text;
  std::replace(spec.begin(), spec.end(), '/', '\\');
  // An exact match wins. Otherwise a case-insensitive match counts only if it is unique, so two
  // names that differ only by case give nullptr.
  auto lookup = [&](const std::string& candidate) -> const SourceFile* {
    for (const auto& f : files)
      if (f.packageName == candidate) return &f;
    const SourceFile* found = nullptr;  // else a unique match without regard to case
    for (const auto& f : files) {
      if (f.packageName.size() != candidate.size()) continue;
      if (std::equal(f.packageName.begin(), f.packageName.end(), candidate.begin(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
          })) {
        if (found) return nullptr;
        found = &f;
      }
    }
    return found;
  };
  // The candidate name lengths, longest first: the whole text, then each blank from the right. For
  // "my setup.exe /q" with a file "my setup.exe", the second candidate matches and the arguments
  // are "/q". Stopping at p > 0 avoids an empty name and the wrap of p - 1.
  std::vector<size_t> ends{spec.size()};
  for (size_t p = spec.rfind(' '); p != std::string::npos && p > 0; p = spec.rfind(' ', p - 1)) ends.push_back(p);
  for (size_t end : ends) {
    if (const SourceFile* f = lookup(spec.substr(0, end))) {
      name = f->packageName;
      const size_t argStart = spec.find_first_not_of(' ', end);
      arguments = argStart == std::string::npos ? "" : text.substr(argStart);
      // The arguments share the record's header line with the name and date.
      if (arguments.find('|') != std::string::npos)
        throw BuildError("engine arguments must not contain '|': \"" + arguments + "\"");
      return;
    }
  }
  throw BuildError((origin.empty() ? "" : origin + ": ") + "engine file \"" + text + "\" is not in the source folder");
}

// For example, name "a.txt" with date 123 gives "|a.txt|123|".
std::string HeaderLine(const std::string& name, uint32_t dosDateTime) {
  return "|" + name + "|" + std::to_string(dosDateTime) + "|";
}

// Plans the records: engine first, files above 5 MiB cut into numbered parts.
std::vector<RecordJob> PlanRecords(const std::vector<SourceFile>& files, const std::string& engineName,
                                   const std::string& engineArguments, std::vector<uint64_t>& extractedSizes) {
  // The engine's file goes first and the rest keep their listed order. With no engine, engineName
  // is empty and the order stays unchanged.
  std::vector<const SourceFile*> order;
  for (const auto& f : files)
    if (f.packageName == engineName) order.push_back(&f);
  for (const auto& f : files)
    if (f.packageName != engineName) order.push_back(&f);

  std::vector<RecordJob> jobs;
  for (const SourceFile* f : order) {
    // Ceiling division. An empty file still gets one record of length 0, and a file of
    // 2*kPartSize+1 bytes gets 3 parts.
    const uint64_t parts = f->size == 0 ? 1 : (f->size + pkg::kPartSize - 1) / pkg::kPartSize;
    for (uint64_t part = 0; part < parts; ++part) {
      std::string name = f->packageName;
      if (part > 0) {
        char suffix[16];
        // Parts after the first are named NAME.00002, NAME.00003 and so on; the first part keeps
        // the bare name.
        std::snprintf(suffix, sizeof suffix, ".%05llu", static_cast<unsigned long long>(part + 1));
        name += suffix;
      } else if (f->packageName == engineName) {
        // Only the engine's first record carries "*ARGS" after its name; its later parts do not.
        name += "*" + engineArguments;
      }
      RecordJob job;
      job.file = f;
      job.offset = part * pkg::kPartSize;
      job.length = std::min<uint64_t>(pkg::kPartSize, f->size - job.offset);
      job.headerLine = HeaderLine(name, f->dosDateTime);
      jobs.push_back(std::move(job));
      // extractedSizes gets exactly one entry per planned record, in the same order as jobs.
      extractedSizes.push_back(job.length);
    }
  }
  return jobs;
}

// One volume being written to a temporary file next to its final name.
struct Volume {
  std::string finalName, tempName;
  std::FILE* file = nullptr;
  uint64_t size = 0;
  // Where the trailer starts, kept so that Finish can patch its fields at +8 and +16.
  uint64_t trailerOffset = 0;
  bool hasImage = false;
  bool summing = false;  // the content CRC covers what is written now
  uint32_t contentCrc = 0;
  uint32_t checksum = 0;
};

class VolumeSet {
 public:
  VolumeSet(const BuildOptions& o, StubImage& stub, const HeaderBlocks& blocks,
            const std::array<uint32_t, pkg::kSpaceTableEntries>& space)
      : o_(o), stub_(stub), blocks_(blocks), space_(space) {
    // 8 covers the 4-byte length prefixes of the language and config blocks. The download block,
    // when present, adds its own 4 bytes.
    blocksSize_ =
        8 + blocks.language.size() + blocks.config.size() + (blocks.hasDownload ? 4 + blocks.download.size() : 0);
  }
  // Opens the first volume (outside the constructor, so that the destructor
  // cleans up when this fails).
  void Begin() { Open(); }
  // Also reached when the rename commit in Finish fails: committed_ is still false then, so every
  // temporary file is deleted.
  ~VolumeSet() {  // reached with open files only on failure: remove every trace
    for (auto& v : volumes_) {
      if (v.file) std::fclose(v.file);
      if (!committed_) ::unlink(v.tempName.c_str());
    }
  }

  void Add(const RecordJob& job, EncodedRecord rec);
  std::vector<VolumeResult> Finish(uint64_t totalRecords);
  uint64_t Records() const { return records_; }
  uint64_t OutputBytes() const {
    uint64_t n = 0;
    for (const auto& v : volumes_) n += v.size;
    return n;
  }

 private:
  Volume& Current() { return volumes_.back(); }
  // Counts the trailer that is still to be written as used space. It returns 0 rather than
  // wrapping once the volume is at or past the limit.
  uint64_t Room() {  // bytes left for records in the current volume
    if (o_.volumeSize == 0) return UINT64_MAX;
    const uint64_t used = Current().size + pkg::kTrailerSize;
    return used >= o_.volumeSize ? 0 : o_.volumeSize - used;
  }
  void Open();
  void Close(bool more);
  void Write(const void* data, size_t n);
  void WriteBlock(const std::string& block);
  void WriteRecord(const EncodedRecord& rec);
  void Patch(Volume& v, uint64_t offset, const void* data, size_t n);

  const BuildOptions& o_;
  StubImage& stub_;
  const HeaderBlocks& blocks_;
  std::array<uint32_t, pkg::kSpaceTableEntries> space_;
  uint64_t blocksSize_ = 0;
  std::vector<Volume> volumes_;
  uint64_t records_ = 0;
  // Whether the current volume holds at least one record. This decides whether tiny splits are
  // skipped and whether a full volume may be closed.
  bool recordsInVolume_ = false;
  bool committed_ = false;
};

void VolumeSet::Open() {
  const int number = static_cast<int>(volumes_.size()) + 1;
  // The volume suffix has three digits.
  if (number > 999) throw BuildError("the package needs more than 999 volumes; choose a larger --volume-size");
  // Only the first volume carries the stub image.
  const bool hasImage = number == 1;
  const uint64_t overhead = (hasImage ? stub_.bytes.size() : 0) + blocksSize_ + pkg::kTrailerSize;
  // Requires room for at least 64 bytes of records beyond the stub, the blocks and the trailer.
  if (o_.volumeSize != 0 && overhead + 64 > o_.volumeSize)
    throw BuildError("--volume-size " + std::to_string(o_.volumeSize) + " is too small: volume " +
                     std::to_string(number) + " needs " + std::to_string(overhead) +
                     " bytes for its stub, header blocks and trailer alone");
  Volume v;
  v.finalName = VolumeName(o_.out, number);
  v.tempName = v.finalName + ".pkgbuild-part";
  v.hasImage = hasImage;
  // Opened for update, because the trailer fields and the stub pointer are patched later through
  // fseeko.
  v.file = std::fopen(v.tempName.c_str(), "w+b");
  if (!v.file) throw BuildError("cannot write " + v.finalName + ": " + std::strerror(errno));
  // Stores a copy, so everything after this must go through Current() rather than v; that is why
  // summing is set there.
  volumes_.push_back(v);
  recordsInVolume_ = false;

  if (v.hasImage) Write(stub_.bytes.data(), stub_.bytes.size());
  // The content CRC starts after the stub. It covers the header blocks and the records; Close
  // stops it before the trailer.
  Current().summing = true;
  WriteBlock(blocks_.language);
  WriteBlock(blocks_.config);
  if (blocks_.hasDownload) WriteBlock(blocks_.download);
}

void VolumeSet::Write(const void* data, size_t n) {
  Volume& v = Current();
  if (n && std::fwrite(data, 1, n, v.file) != n)
    throw BuildError("cannot write " + v.finalName + ": " + std::strerror(errno));
  // With n == 0 this leaves the CRC unchanged.
  if (v.summing) v.contentCrc = static_cast<uint32_t>(libdeflate_crc32(v.contentCrc, data, n));
  v.size += n;
}

void VolumeSet::WriteBlock(const std::string& block) {
  uint8_t n[4];
  pkg::PutU32(n, static_cast<uint32_t>(block.size()));
  Write(n, 4);
  Write(block.data(), block.size());
}

void VolumeSet::WriteRecord(const EncodedRecord& rec) {
  uint8_t n[4];
  // The prefix holds rec.length, not body.size().
  pkg::PutU32(n, static_cast<uint32_t>(rec.length));
  Write(n, 4);
  Write(rec.body.data(), rec.body.size());
  ++records_;
  recordsInVolume_ = true;
}

void VolumeSet::Add(const RecordJob& job, EncodedRecord rec) {
  // rest tracks the part of the file slice that is not yet written.
  RecordJob rest = job;
  for (;;) {
    const uint64_t room = Room();
    if (rec.StoredSize() <= room) {
      WriteRecord(rec);
      return;
    }
    // Too big for what is left: write as much of the file slice as fits and
    // continue it in the next volume under the same name (extraction appends
    // a record to a file of the same name).
    const uint64_t fixed = 4 + rest.headerLine.size() + 1 + (o_.EffectiveLevel() == kStoreLevel ? 0 : 64);
    // Slivers are not worth a record of their own once the volume holds some.
    const uint64_t worthSplitting = fixed + (recordsInVolume_ ? 1024 : 0);
    bool wrotePiece = false;
    // Splits only if the room exceeds the fixed cost and at least 2 bytes remain. take stays below
    // rest.length, so the remainder is never empty.
    if (room > worthSplitting && rest.length > 1) {
      // The estimate uses the record's observed ratio. A 1000-byte slice encoded to 500 bytes
      // gives 0.5, so 300 usable bytes suggest taking 600 input bytes. The 0.001 floor keeps the
      // division bounded.
      const double ratio = rec.dataSize ? double(rec.body.size()) / double(rec.dataSize) : 1.0;
      uint64_t take =
          std::min<uint64_t>(rest.length - 1, static_cast<uint64_t>(double(room - fixed) / std::max(ratio, 0.001)));
      while (take > 0 && !wrotePiece) {
        RecordJob piece = rest;
        piece.length = take;
        EncodedRecord encoded = EncodeRecord(piece, o_.EffectiveLevel());
        if (encoded.StoredSize() <= room) {
          WriteRecord(encoded);
          rest.offset += take;
          rest.length -= take;
          // The remainder is re-encoded, and the loop retries it against the room that is left.
          rec = EncodeRecord(rest, o_.EffectiveLevel());
          wrotePiece = true;
        } else if (take == 1) {
          take = 0;
        } else {
          const uint64_t over = encoded.StoredSize() - room;
          // Shrinks by the overshoot plus a tenth of take. With take 600 and 50 bytes over, the
          // next try is 600-50-60 = 490; if that would not stay positive, it tries 1.
          take = take > over + take / 10 ? take - over - take / 10 : 1;
        }
      }
    }
    if (wrotePiece) continue;
    // An empty volume cannot gain room by moving on, so closing it would only repeat the failure.
    if (!recordsInVolume_)
      throw BuildError("--volume-size " + std::to_string(o_.volumeSize) + " is too small to hold any part of " +
                       rest.file->packageName);
    // Close(true) sets kMoreVolumes in the trailer, then a fresh volume is opened.
    Close(true);
    Open();
  }
}

void VolumeSet::Close(bool more) {
  Volume& v = Current();
  pkg::PackageTrailer t;
  t.BuilderMark = 1;
  t.HeaderCount = static_cast<uint8_t>(blocks_.Count());
  t.Start = v.hasImage ? static_cast<uint32_t>(stub_.bytes.size()) : 0;
  t.Magic = pkg::kMagic;
  t.SpaceTable = space_;
  t.flags = static_cast<uint8_t>(o_.flags | (more ? pkg::kMoreVolumes : 0));
  t.DownloadPackage = o_.downloadPackage;
  t.ConfirmDownload = o_.confirmDownload;
  t.InstallAgent = o_.installAgent;
  t.IsAgent = o_.isAgent;
  t.TrailerLength = pkg::kTrailerSize;
  // Summing stops before the trailer, so the CRC stored in the trailer does not cover the trailer
  // itself.
  v.summing = false;
  StoreContentCrc(t, v.contentCrc);
  v.trailerOffset = v.size;
  const auto bytes = pkg::EncodeTrailer(t);
  Write(bytes.data(), bytes.size());
  // The stub starts at file offset 0, so the offset of the image's overlay-end field equals its
  // offset in the file. The value written there is the volume size including the trailer.
  if (v.hasImage) {
    SetOverlayEndPointer(stub_.bytes, v.size);
    Patch(v, pkg::kPointerHighOffset, &stub_.bytes[pkg::kPointerHighOffset], 8);
  }
  if (std::fflush(v.file) != 0) throw BuildError("cannot write " + v.finalName + ": " + std::strerror(errno));
}

void VolumeSet::Patch(Volume& v, uint64_t offset, const void* data, size_t n) {
  // Seeks back to the end, so later Write calls append again.
  if (fseeko(v.file, static_cast<off_t>(offset), SEEK_SET) != 0 || std::fwrite(data, 1, n, v.file) != n ||
      fseeko(v.file, 0, SEEK_END) != 0)
    throw BuildError("cannot write " + v.finalName + ": " + std::strerror(errno));
}

std::vector<VolumeResult> VolumeSet::Finish(uint64_t totalRecords) {
  Close(false);
  std::vector<VolumeResult> written;
  for (auto& v : volumes_) {
    uint8_t word[4];
    // The total is known only after the last record. It is capped at UINT32_MAX and written into
    // every volume's trailer.
    pkg::PutU32(word, static_cast<uint32_t>(std::min<uint64_t>(totalRecords, UINT32_MAX)));
    Patch(v, v.trailerOffset + 8, word, 4);
    // PackageChecksum reads the file by name, so buffered bytes must be flushed first. The
    // checksum therefore covers the patched count.
    if (std::fflush(v.file) != 0) throw BuildError("cannot write " + v.finalName + ": " + std::strerror(errno));
    // The checksum is computed by the reader's own code over the written file.
    const uint32_t sum =
        v.size <= pkg::kChecksumSizeLimit ? pkg::PackageChecksum(v.tempName, pkg::kTrailerSize) : pkg::kNoChecksum;
    pkg::PutU32(word, sum);
    Patch(v, v.trailerOffset + 16, word, 4);
    v.checksum = sum;
    // Synced before any rename, so a final name never points at data that is not yet on disk.
    const bool ok = std::fflush(v.file) == 0 && fsync(fileno(v.file)) == 0;
    const int closeRc = std::fclose(v.file);
    v.file = nullptr;
    if (!ok || closeRc != 0) throw BuildError("cannot write " + v.finalName + ": " + std::strerror(errno));
  }
  for (auto& v : volumes_) {
    if (std::rename(v.tempName.c_str(), v.finalName.c_str()) != 0) {
      const std::string why = std::strerror(errno);
      // Removes the volumes already renamed. The temporaries not yet renamed are left to the
      // destructor, because committed_ is still false.
      for (const auto& done : written) ::unlink(done.name.c_str());
      throw BuildError("cannot write " + v.finalName + ": " + why);
    }
    written.push_back({v.finalName, v.size, v.checksum, v.contentCrc});
  }
  committed_ = true;
  return written;
}

}  // namespace

// With out "setup.exe", volume 1 is "setup.exe" and volume 2 is "setup.exe.002". With out
// "pkg.001", volume 3 is "pkg.003".
std::string VolumeName(const std::string& out, int number) {
  char suffix[8];
  std::snprintf(suffix, sizeof suffix, ".%03d", number);
  if (EndsWithNoCase(out, ".001")) return out.substr(0, out.size() - 4) + suffix;
  return number == 1 ? out : out + suffix;
}

BuildResult BuildPackage(const BuildOptions& o) {
  StubImage stub = LoadStubImage(o.stub);

  // Never pack the builder's own output (an earlier build lying in DIR).
  std::vector<std::string> earlierOutput{RealPath(VolumeName(o.out, 1))};
  for (int n = 2; n <= 999 && ::access(VolumeName(o.out, n).c_str(), F_OK) == 0; ++n)
    earlierOutput.push_back(RealPath(VolumeName(o.out, n)));
  std::vector<SourceFile> files = ListSourceFiles(o.sourceDir, [&](const std::string& realPath) {
    return std::find(earlierOutput.begin(), earlierOutput.end(), realPath) != earlierOutput.end();
  });
  // The date stored in each record depends on the options passed to StoredDosDateTime as well as
  // on the file's mtime.
  for (auto& f : files) f.dosDateTime = StoredDosDateTime(f.mtime, o);
  const HeaderBlocks blocks = MakeHeaderBlocks(o, files);

  std::string engineName, engineArguments;
  // With no engine, no record name carries "*ARGS".
  if (!o.engine.empty()) ResolveEngine(o.engine, o.engineOrigin, files, engineName, engineArguments);

  std::vector<uint64_t> extracted;
  const std::vector<RecordJob> jobs = PlanRecords(files, engineName, engineArguments, extracted);
  // Adds one more size to the space-table input: the stub, the two header blocks with their 4-byte
  // prefixes, and a trailer.
  if (!o.agentName.empty())
    extracted.push_back(stub.bytes.size() + 8 + blocks.language.size() + blocks.config.size() + pkg::kTrailerSize);

  BuildResult result;
  result.files = files.size();
  for (const auto& f : files) result.inputBytes += f.size;
  result.movedPeHeader = stub.movedPeHeader;
  result.strippedPackage = stub.strippedPackage;

  VolumeSet volumes(o, stub, blocks, ComputeSpaceTable(extracted));
  volumes.Begin();
  Progress progress(result.inputBytes, o.progress);
  // Next() yields encoded records in jobs order, so each call pairs with the job of the same
  // iteration.
  RecordPipeline pipeline(jobs, o.EffectiveLevel(), o.threads);
  for (const auto& job : jobs) {
    volumes.Add(job, pipeline.Next());
    progress.Advance(job.length);
  }
  progress.Finish();
  result.records = volumes.Records();
  // Finish runs only after every record has been added, because it writes the final record count
  // into each trailer.
  result.volumes = volumes.Finish(result.records);
  result.outputBytes = volumes.OutputBytes();
  return result;
}

}  // namespace pkgbuild
