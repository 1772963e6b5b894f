// Frozen: the trace and log texts written here are read by administrators and their tools (docs/CONVENTIONS.md).
#include "core/Extraction.h"

#include <vector>

#include "core/RecordName.h"
#include "core/RunPacing.h"
#include "format/PackageChecksum.h"
#include "format/PackageFile.h"
#include "format/PackageFormat.h"
#include "format/PackageReader.h"
#include "format/PackageRecords.h"
#include "util/AsciiText.h"
#include "util/DebugLog.h"
#include "util/NumberText.h"
#include "util/PathText.h"

namespace stub {

namespace {

// Record bodies are read in chunks of at most 64 KiB, with pending messages let through
// between them; their data (stored, or inflated straight into the buffer) go to the
// record's file a megabyte at a time.
constexpr std::size_t kReadChunk = 64 * 1024;
constexpr std::size_t kOutputBuffer = 1024 * 1024;
constexpr unsigned kVolumeWaitMs = 500;  // between two disk prompts

bool g_saveErrorShown = false;

bool EndsWithNoCase(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && AsciiEqualsNoCase(text.substr(text.size() - suffix.size()), suffix);
}

void Progress(const ExtractionRequest& request, int kind, int high) {
  if (request.progress) request.progress(kind, 0, high, nullptr, 1, 0);
}

// Writes the records of a volume to their files as the reader hands them on: a file is
// opened once its header line is known, its bytes go straight to it, and pending window
// messages are let through between the chunks of a long record.
class RecordWriter : public pkg::RecordSink {
 public:
  RecordWriter(const ExtractionRequest& request, ExtractionHost& host, ExtractionResult& result)
      : request_(request), host_(host), result_(result) {}

  // The header line is complete: choose the target and open it.
  void Begin(const pkg::PackageRecord& record) override {
    Reset();
    if (!IsSafeRecordName(record.name)) {
      TracePid(" Refused record name: " + record.name);
      return;  // nothing written, and no engine from it
    }
    if (!record.engineEntry.empty()) result_.engineEntry = record.engineEntry;
    date_ = record.dosDateTime;
    target_ = RecordTargetPath(request_.folder, record.name);
    const bool exists = host_.FileExists(target_);
    if (!exists) Progress(request_, kProgressStep, 0);
    const std::vector<std::string> folders = RecordSubFolders(request_.folder, record.name);
    if (!folders.empty()) host_.CreateFolder(folders.back());
    output_ = host_.OpenOutput(target_, exists);
    if (!output_) Failed();
  }

  bool Content(const char* data, std::size_t n) override {
    contentSize_ += n;
    if (output_ && !output_->Write(data, n)) {
      Failed();
      output_->Close(0);  // what was written stays; the rest of the record is not
      output_.reset();
    }
    return true;  // a file that cannot be written does not stop the extraction
  }

  void BetweenChunks() override { host_.PumpMessages(); }

  // The record's body has been read; sound tells whether it was intact.
  void End(bool sound) override {
    if (!sound) {
      if (output_) output_->Discard();  // nothing of a damaged record stays behind
      Reset();
      return;
    }
    if (output_ && !output_->Close(date_)) Failed();
    output_.reset();
    if (failed_ && !g_saveErrorShown) {
      g_saveErrorShown = true;
      host_.ShowError(
          SaveErrorText(target_, failText_, contentSize_, host_.FileSize(target_), host_.FreeBytes(target_)));
      stopped_ = request_.unattended;
    }
    Reset();
  }

  // An error was reported that ends a hidden run's extraction.
  bool Stopped() const { return stopped_; }

 private:
  void Reset() {
    output_.reset();
    target_.clear();
    date_ = 0;
    contentSize_ = 0;
    failed_ = false;
    failText_.clear();
  }

  void Failed() {
    if (!failed_) failText_ = host_.SystemErrorText();
    failed_ = true;
  }

  const ExtractionRequest& request_;
  ExtractionHost& host_;
  ExtractionResult& result_;
  std::string target_;
  std::uint32_t date_ = 0;
  std::unique_ptr<ExtractionOutput> output_;
  std::uint64_t contentSize_ = 0;
  bool failed_ = false;
  std::string failText_;
  bool stopped_ = false;
};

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

enum class VolumeOutcome { Extracted, Damaged, Stopped };

// Steps 3 to 5 for one volume whose checksum passed.
VolumeOutcome ExtractVolume(pkg::PackageFile& file, const pkg::TrailerLocation& loc, const std::string& volume,
                            int number, const ExtractionRequest& request, ExtractionHost& host,
                            ExtractionResult& result) {
  const std::uint64_t pointer = pkg::ReadOverlayEndPointer(file);
  const std::uint64_t end = pointer > 0 ? pointer : file.Size();
  TraceLine("FileLen=" + std::to_string(end));
  if (!loc.IsPackage()) return VolumeOutcome::Extracted;  // nothing in it, and no message
  if (number == 1) Progress(request, kProgressStart, static_cast<int>(loc.trailer.FilesCount));
  if (!host.CreateFolder(request.folder)) {
    host.ShowError(request.folder + "<P><P>Unable to create Directory!<P><P>" + host.SystemErrorText());
    if (request.unattended) return VolumeOutcome::Stopped;
  }

  pkg::PackageRecordReader reader(file, loc, {kReadChunk, kOutputBuffer});
  RecordWriter writer(request, host, result);
  pkg::PackageRecord record;
  do {
    host.PumpMessages();
  } while (reader.Next(record, writer) && !writer.Stopped());
  if (writer.Stopped()) return VolumeOutcome::Stopped;
  if (reader.Damaged()) {
    TracePid(" Damaged record at offset " + std::to_string(reader.Position()) + " of " + volume);
    return VolumeOutcome::Damaged;
  }
  const std::uint64_t recordsStart = reader.RecordsStart();
  if (number == 1 && !FileNamePart(request.agentName).empty() &&
      (EndsWithNoCase(request.packagePath, ".exe") || EndsWithNoCase(request.packagePath, ".exe.001")))
    WriteAgentCopy(file, loc.trailer, volume, recordsStart, request, host);
  return VolumeOutcome::Extracted;
}

}  // namespace

std::string VolumeBaseName(const std::string& firstVolume) {
  return EndsWithNoCase(firstVolume, ".001") ? firstVolume.substr(0, firstVolume.size() - 4) : firstVolume;
}

std::string VolumeName(const std::string& base, int number) { return base + "." + PaddedDecimal(number, 3, '0'); }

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
  const std::string free = FixedPointText(bytesFree, 0);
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
  Progress(request, kProgressStart, 0);
  for (int number = 1;; ++number) {
    bool more = false;
    if (host.FileExists(volume)) {
      pkg::PackageFile file(volume);
      const pkg::TrailerLocation loc = pkg::FindTrailer(file);
      if (number == 1) TraceLine("FileInfo.FilesCount=" + std::to_string(loc.trailer.FilesCount));
      result.ok = pkg::ChecksumPasses(pkg::PackageChecksum(file, loc.trailer.TrailerLength), loc.trailer.Checksum);
      if (!result.ok) break;
      const VolumeOutcome outcome = ExtractVolume(file, loc, volume, number, request, host, result);
      if (outcome == VolumeOutcome::Damaged) {
        result.ok = false;  // a damaged record counts as a checksum failure
        break;
      }
      if (outcome == VolumeOutcome::Stopped) {
        result.stopped = true;
        break;
      }
      more = loc.IsPackage() && loc.trailer.HasFlag(pkg::kMoreVolumes);
    }
    if (!more) break;
    host.SuppressAutoPlay();
    const std::string next = VolumeName(base, number + 1);
    const std::string prompt = ReplaceAll(request.diskPrompt, "<DISK_NUM>", std::to_string(number + 1));
    if (request.unattended) {
      // Nobody can insert a disk: a present volume is taken as it is, a missing one ends
      // the run with the prompt's text as its error.
      if (!host.FileExists(next)) {
        host.ShowError(prompt);
        result.stopped = true;
        break;
      }
    } else if (request.forcePrompt || !host.FileExists(next)) {
      host.EjectDisk(volume);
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
  if (result.cancelled || result.stopped) result.engineEntry.clear();
  result.milliseconds = host.Milliseconds() - start;
  TraceLine("UnCompressTime: " + std::to_string(result.milliseconds) + " MS");
  host.Wait(RunPacing(!request.unattended).PauseMs(Pause::AfterUnCompressTime));
  return result;
}

}  // namespace stub
