#include "core/Extraction.h"

#include <zlib.h>

#include <cstdio>
#include <vector>

#include "format/PackageChecksum.h"
#include "format/PackageFile.h"
#include "format/PackageFormat.h"
#include "format/PackageReader.h"
#include "core/RecordName.h"
#include "util/AsciiText.h"
#include "util/DebugLog.h"
#include "util/PathText.h"
#include "util/SelfDelimitedList.h"

namespace stub {

namespace {

constexpr std::size_t kReadChunk = 64 * 1024;       // record bodies are read in these
constexpr std::size_t kOutputBuffer = 1024 * 1024;  // data go to the file in these
constexpr std::size_t kMaxHeaderLine = 64 * 1024;   // a longer header line is damage
constexpr std::uint64_t kMinRemaining = 75;         // less than this is the trailer
constexpr unsigned kVolumeWaitMs = 500;

bool g_saveErrorShown = false;

bool EndsWithNoCase(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && AsciiEqualsNoCase(text.substr(text.size() - suffix.size()), suffix);
}

void Progress(const ExtractionRequest& request, int kind, int high) {
  if (request.progress) request.progress(kind, 0, high, nullptr, 1, 0);
}

// Receives one record's data: the header line up to the first NUL, then the file's
// content, which goes straight to the target file.
class RecordWriter {
 public:
  RecordWriter(const ExtractionRequest& request, ExtractionHost& host, ExtractionResult& result)
      : request_(request), host_(host), result_(result) {}

  // False when the header line is too long to be one (a damaged record).
  bool Add(const char* data, std::size_t n) {
    std::size_t i = 0;
    if (!headerDone_) {
      for (; i < n && data[i] != '\0'; ++i) {
      }
      header_.append(data, i);
      if (header_.size() > kMaxHeaderLine) return false;
      if (i == n) return true;
      ++i;  // the NUL
      Begin();
    }
    if (i < n) Content(data + i, n - i);
    return true;
  }

  // The record's data ended; sound tells whether it was intact.
  void Finish(bool sound) {
    if (!headerDone_ && sound) Begin();  // no NUL: all of it was the header line
    if (!sound) {
      if (output_) output_->Discard();  // nothing of a damaged record stays behind
      output_.reset();
      return;
    }
    if (output_ && !output_->Close(date_)) Failed();
    output_.reset();
    if (failed_ && !g_saveErrorShown) {
      g_saveErrorShown = true;
      host_.ShowError(
          SaveErrorText(target_, failText_, contentSize_, host_.FileSize(target_), host_.FreeBytes(target_)));
    }
  }

 private:
  // The header line is complete: choose the target and open it.
  void Begin() {
    headerDone_ = true;
    if (header_.empty()) return;
    std::string engine = header_.find('*') != std::string::npos ? header_ : std::string();
    std::string name = SelfDelimitedList::Field(header_, 0, "");
    const std::int64_t date = SelfDelimitedList::IntField(header_, 1, 0);
    date_ = (date >= 0 && date <= 0xFFFFFFFFLL) ? static_cast<std::uint32_t>(date) : 0;
    const std::size_t star = name.find('*');
    if (star != std::string::npos) {
      engine = name;
      name.erase(star);
    }
    if (!IsSafeRecordName(name)) {
      TracePid(" Refused record name: " + name);
      return;  // nothing written, and no engine from it
    }
    if (!engine.empty()) result_.engineEntry = engine;
    target_ = RecordTargetPath(request_.folder, name);
    const bool exists = host_.FileExists(target_);
    if (!exists) Progress(request_, kProgressStep, 0);
    const std::vector<std::string> folders = RecordSubFolders(request_.folder, name);
    if (!folders.empty()) host_.CreateFolder(folders.back());
    output_ = host_.OpenOutput(target_, exists);
    if (!output_) Failed();
  }

  void Content(const char* data, std::size_t n) {
    contentSize_ += n;
    if (output_ && !output_->Write(data, n)) {
      Failed();
      output_->Close(0);  // what was written stays; the rest of the record is not
      output_.reset();
    }
  }

  void Failed() {
    if (!failed_) failText_ = host_.SystemErrorText();
    failed_ = true;
  }

  const ExtractionRequest& request_;
  ExtractionHost& host_;
  ExtractionResult& result_;
  std::string header_;
  bool headerDone_ = false;
  std::string target_;
  std::uint32_t date_ = 0;
  std::unique_ptr<ExtractionOutput> output_;
  std::uint64_t contentSize_ = 0;
  bool failed_ = false;
  std::string failText_;
};

// Buffers of the record bodies, made once per extraction: bodies are read in chunks of
// at most 64 KiB, and their data (stored, or inflated straight into the output buffer)
// go to the record's file a megabyte at a time.
struct RecordBuffers {
  std::vector<char> in = std::vector<char>(kReadChunk);
  std::vector<char> out = std::vector<char>(kOutputBuffer);
};

// Streams one record body (stored, or a zlib stream) into the writer, with pending
// messages let through between chunks. False when the body is damaged: a read fails, the
// zlib data or its Adler-32 check is wrong, the stream ends early or is followed by more
// bytes, or the header line is too long.
bool ReadRecordBody(pkg::PackageFile& file, std::uint64_t start, std::uint64_t length, bool compressed,
                    RecordWriter& writer, RecordBuffers& buffers, ExtractionHost& host) {
  std::vector<char>& out = buffers.out;
  std::size_t used = 0;  // bytes waiting in out
  bool sound = true;
  const auto flush = [&] {
    if (used > 0 && !writer.Add(out.data(), used)) sound = false;
    used = 0;
  };
  z_stream zs{};
  if (compressed && inflateInit(&zs) != Z_OK) return false;
  bool streamEnd = false;
  for (std::uint64_t done = 0; sound && done < length;) {
    if (done > 0) host.PumpMessages();
    std::uint64_t chunk = length - done < kReadChunk ? length - done : kReadChunk;
    if (!compressed) {
      // Stored data are read straight into the output buffer.
      if (chunk > out.size() - used) chunk = out.size() - used;
      if (!file.ReadExact(start + done, out.data() + used, static_cast<std::size_t>(chunk))) {
        sound = false;
        break;
      }
      done += chunk;
      used += static_cast<std::size_t>(chunk);
      if (used == out.size()) flush();
      continue;
    }
    if (streamEnd || !file.ReadExact(start + done, buffers.in.data(), static_cast<std::size_t>(chunk))) {
      sound = false;  // bytes after the end of the stream, or a failed read
      break;
    }
    done += chunk;
    zs.next_in = reinterpret_cast<Bytef*>(buffers.in.data());
    zs.avail_in = static_cast<uInt>(chunk);
    while (sound && zs.avail_in > 0 && !streamEnd) {
      if (used == out.size()) flush();
      zs.next_out = reinterpret_cast<Bytef*>(out.data() + used);
      zs.avail_out = static_cast<uInt>(out.size() - used);
      const int rc = inflate(&zs, Z_NO_FLUSH);
      used = out.size() - zs.avail_out;
      if (rc == Z_STREAM_END)
        streamEnd = true;
      else if (rc != Z_OK)
        sound = false;  // bad data, or the Adler-32 check failed
    }
    if (streamEnd && zs.avail_in > 0) sound = false;
  }
  if (compressed) {
    // All input is in; what the inflater still holds comes out when there is room.
    while (sound && !streamEnd) {
      if (used == out.size()) flush();
      zs.next_out = reinterpret_cast<Bytef*>(out.data() + used);
      zs.avail_out = static_cast<uInt>(out.size() - used);
      const int rc = inflate(&zs, Z_NO_FLUSH);
      const bool progressed = out.size() - zs.avail_out > used;
      used = out.size() - zs.avail_out;
      if (rc == Z_STREAM_END)
        streamEnd = true;
      else if (rc != Z_OK || !progressed)
        sound = false;  // the stream ends early
    }
    inflateEnd(&zs);
  }
  if (sound) flush();
  return sound;
}

void WriteAgentCopy(pkg::PackageFile& file, const pkg::PackageTrailer& stored, const std::string& volume,
                    std::uint64_t recordsStart, const ExtractionRequest& request, ExtractionHost& host) {
  std::string head(static_cast<std::size_t>(recordsStart), '\0');
  if (!file.ReadExact(0, &head[0], head.size())) return;
  const auto trailer = pkg::EncodeTrailer(stored);
  const std::string path = RecordTargetPath(request.folder, FileNamePart(request.agentName));
  const std::string bytes = AgentCopyBytes(head, std::string(trailer.begin(), trailer.end()));
  std::unique_ptr<ExtractionOutput> out = host.OpenOutput(path, false);
  if (!out) return;
  if (!out->Write(bytes.data(), bytes.size())) {
    out->Discard();
    return;
  }
  out->Close(host.FileDosDateTime(volume));
  TracePid(" New AU-Agent: " + path);
}

enum class VolumeOutcome { Extracted, Damaged };

// Steps 3 to 5 for one volume whose checksum passed.
VolumeOutcome ExtractVolume(pkg::PackageFile& file, const pkg::TrailerLocation& loc, const std::string& volume,
                            int number, const ExtractionRequest& request, ExtractionHost& host, RecordBuffers& buffers,
                            ExtractionResult& result) {
  const std::uint64_t pointer = pkg::ReadOverlayEndPointer(file);
  const std::uint64_t end = pointer > 0 ? pointer : file.Size();
  TraceLine("FileLen=" + std::to_string(end));
  if (!loc.IsPackage()) return VolumeOutcome::Extracted;  // nothing in it, and no message
  if (number == 1) Progress(request, kProgressStart, static_cast<int>(loc.trailer.FilesCount));
  if (!host.CreateFolder(request.folder))
    host.ShowError(request.folder + "<P><P>Unable to create Directory!<P><P>" + host.SystemErrorText());

  const std::uint64_t limit = loc.offset;  // records end where the trailer begins
  std::uint64_t pos = loc.trailer.Start;
  std::uint64_t recordsStart = pos;
  int count = 0;
  while (end > pos && end - pos >= kMinRemaining && pos < limit) {
    host.PumpMessages();
    std::uint32_t raw = 0;
    if (limit - pos < 4 || !file.ReadU32(pos, raw)) return VolumeOutcome::Damaged;
    const std::int64_t length = static_cast<std::int32_t>(raw);
    const std::uint64_t body = static_cast<std::uint64_t>(length < 0 ? -length : length);
    if (body > limit - pos - 4) return VolumeOutcome::Damaged;  // runs into the trailer
    ++count;
    if (count <= loc.trailer.HeaderCount) {
      pos += 4 + body;  // a header block
      recordsStart = pos;
      continue;
    }
    RecordWriter writer(request, host, result);
    const bool sound = ReadRecordBody(file, pos + 4, body, length > 0, writer, buffers, host);
    writer.Finish(sound);
    if (!sound) {
      TracePid(" Damaged record at offset " + std::to_string(pos) + " of " + volume);
      return VolumeOutcome::Damaged;
    }
    pos += 4 + body;
  }
  if (number == 1 && !FileNamePart(request.agentName).empty() &&
      (EndsWithNoCase(request.packagePath, ".exe") || EndsWithNoCase(request.packagePath, ".exe.001")))
    WriteAgentCopy(file, loc.trailer, volume, recordsStart, request, host);
  return VolumeOutcome::Extracted;
}

}  // namespace

std::string VolumeBaseName(const std::string& firstVolume) {
  return EndsWithNoCase(firstVolume, ".001") ? firstVolume.substr(0, firstVolume.size() - 4) : firstVolume;
}

std::string VolumeName(const std::string& base, int number) {
  char digits[16];
  std::snprintf(digits, sizeof digits, ".%03d", number);
  return base + digits;
}

std::string AgentCopyBytes(const std::string& head, const std::string& trailer74) {
  std::string bytes = head;
  if (bytes.size() >= pkg::kPointerLowOffset + 4) bytes.replace(pkg::kPointerLowOffset, 4, 4, '\0');
  pkg::PackageTrailer trailer =
      pkg::DecodeTrailer(reinterpret_cast<const std::uint8_t*>(trailer74.data()), trailer74.size());
  trailer.IsAgent = 1;
  trailer.TrailerLength = pkg::kTrailerSize;
  const auto encoded = pkg::EncodeTrailer(trailer);
  bytes.append(encoded.begin(), encoded.end());
  return bytes;
}

std::string SaveErrorText(const std::string& target, const std::string& systemText, std::uint64_t dataSize,
                          std::uint64_t fileSize, double bytesFree) {
  char free[32];
  std::snprintf(free, sizeof free, "%.0f", bytesFree);
  return target + "<P><P>Unable to save Extracted File!<P><P>" + systemText + "<P>" + "  Data Size: <T>" +
         std::to_string(dataSize) + " Bytes<P>" + "  File Size:  <T>" + std::to_string(fileSize) + " Bytes<P>" +
         "  Bytes Free: <T>" + free + " Bytes";
}

void ResetSaveErrorNotice() { g_saveErrorShown = false; }

ExtractionResult ExtractPackage(const ExtractionRequest& request, ExtractionHost& host) {
  ExtractionResult result;
  const std::uint64_t start = host.Milliseconds();
  const std::string base = VolumeBaseName(request.packagePath);
  std::string volume = request.packagePath;
  RecordBuffers buffers;
  Progress(request, kProgressStart, 0);
  for (int number = 1;; ++number) {
    bool more = false;
    if (host.FileExists(volume)) {
      pkg::PackageFile file(volume);
      const pkg::TrailerLocation loc = pkg::FindTrailer(file);
      if (number == 1) TraceLine("FileInfo.FilesCount=" + std::to_string(loc.trailer.FilesCount));
      result.ok = pkg::ChecksumPasses(pkg::PackageChecksum(file, loc.trailer.TrailerLength), loc.trailer.Checksum);
      if (!result.ok) break;
      if (ExtractVolume(file, loc, volume, number, request, host, buffers, result) == VolumeOutcome::Damaged) {
        result.ok = false;  // a damaged record counts as a checksum failure
        break;
      }
      more = loc.IsPackage() && loc.trailer.HasFlag(pkg::kMoreVolumes);
    }
    if (!more) break;
    host.SuppressAutoPlay();
    const std::string next = VolumeName(base, number + 1);
    if (request.forcePrompt || !host.FileExists(next)) {
      host.EjectDisk(volume);
      const std::string prompt = ReplaceAll(request.diskPrompt, "<DISK_NUM>", std::to_string(number + 1));
      bool answer;
      do {
        answer = host.AskForDisk(prompt);
        host.Wait(kVolumeWaitMs);
      } while (answer && !host.FileExists(next));
      result.cancelled = !answer;
    }
    Progress(request, kProgressStep, 0);
    if (result.cancelled) break;
    volume = next;
  }
  if (result.cancelled) result.engineEntry.clear();
  result.milliseconds = host.Milliseconds() - start;
  TraceLine("UnCompressTime: " + std::to_string(result.milliseconds) + " MS");
  host.Wait(kVolumeWaitMs);
  return result;
}

}  // namespace stub
