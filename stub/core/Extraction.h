// Extracting a package's file records into the extraction folder, volume by volume:
// checksum verdict, header blocks skipped, records inflated and written with their
// dates, disk prompts between volumes, and the automatic-update agent copy.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "ui/ProgressDisplay.h"

namespace stub {

// One file being written by the extraction.
class ExtractionOutput {
 public:
  virtual ~ExtractionOutput() = default;
  virtual bool Write(const char* data, std::size_t length) = 0;
  // Closes the file; a date other than 0 becomes its modification time (DOS date-time,
  // local time).
  virtual bool Close(std::uint32_t dosDateTime) = 0;
  // Closes the file and takes back what this output wrote: a new file is deleted, an
  // appended one cut back to its former size.
  virtual void Discard() = 0;
};

// What the extraction needs from the system.
class ExtractionHost {
 public:
  virtual ~ExtractionHost() = default;
  virtual bool FileExists(const std::string& path) = 0;
  // Creates the folder and its missing parents; true when it exists afterwards.
  virtual bool CreateFolder(const std::string& folder) = 0;
  // Opens a file for writing: appended to when append, else created or emptied. Null
  // when it cannot be opened.
  virtual std::unique_ptr<ExtractionOutput> OpenOutput(const std::string& path, bool append) = 0;
  virtual std::uint64_t FileSize(const std::string& path) = 0;
  virtual double FreeBytes(const std::string& path) = 0;
  virtual std::uint32_t FileDosDateTime(const std::string& path) = 0;
  // The system's text for the last failure.
  virtual std::string SystemErrorText() = 0;
  virtual void PumpMessages() = 0;                      // lets pending window messages through
  virtual void Wait(unsigned milliseconds) = 0;         // waits, letting messages through
  virtual std::uint64_t Milliseconds() = 0;             // a clock
  virtual void ShowError(const std::string& text) = 0;  // an error box (a hidden run: traced)
  // Before a disk prompt: keeps AutoPlay from starting on the inserted disk.
  virtual void SuppressAutoPlay() = 0;
  virtual void EjectDisk(const std::string& volumePath) = 0;  // when it is on a CD-ROM drive
  // The disk prompt (OK/Cancel); true for OK.
  virtual bool AskForDisk(const std::string& text) = 0;
};

struct ExtractionRequest {
  std::string packagePath;              // the first volume
  std::string folder;                   // extraction folder
  std::string agentName;                // write the agent copy under this name (file-name part); may be empty
  bool forcePrompt = false;             // prompt for every further volume, even one that is present
  std::string diskPrompt;               // the prompt text, "<DISK_NUM>" standing for the volume number
  ProgressCallback progress = nullptr;  // may be empty
  // A hidden run: nobody answers a box or a disk prompt. The first error ends the
  // extraction (stopped), a further volume that is not there is such an error, and the
  // pause after "UnCompressTime" is left out.
  bool unattended = false;
};

struct ExtractionResult {
  std::string engineEntry;         // empty: no engine, or the user cancelled a disk prompt
  bool ok = false;                 // false after a checksum failure or a damaged record
  bool cancelled = false;          // a disk prompt was cancelled
  bool stopped = false;            // an error was reported and ended the extraction (hidden run)
  std::uint64_t milliseconds = 0;  // "UnCompressTime"
};

ExtractionResult ExtractPackage(const ExtractionRequest& request, ExtractionHost& host);

// Name of volume n (2, 3, ...) after the first: base + "." + n in three digits, the
// base being the first volume's path without a final ".001".
std::string VolumeBaseName(const std::string& firstVolume);
std::string VolumeName(const std::string& base, int number);

// The agent copy of a volume: its first recordsStart bytes (stub image and header
// blocks) with the end pointer's low word (offset 252) cleared, followed by its trailer
// marked as agent with a length of 74.
std::string AgentCopyBytes(const std::string& head, const std::string& trailer74);

// The box text for the first file that cannot be written.
std::string SaveErrorText(const std::string& target, const std::string& systemText, std::uint64_t dataSize,
                          std::uint64_t fileSize, double bytesFree);

// The "Unable to save Extracted File!" box appears once per process; tests start over.
void ResetSaveErrorNotice();

}  // namespace stub
