// Frozen: the trace and log texts written here are read by administrators and their tools (docs/CONVENTIONS.md).
#include "core/win/ExtractionHostWin.h"

#include <windows.h>

#include "ui/win/MsgBox.h"
#include "ui/win/UiPump.h"
#include "util/PathText.h"
#include "util/win/SystemQueries.h"

namespace stub {

namespace {

// A file being extracted: every piece is appended through the stub's file writer; the
// date is set once the record is complete.
class FileOutputWin : public ExtractionOutput {
 public:
  FileOutputWin(std::string path, std::int64_t formerSize) : path_(std::move(path)), formerSize_(formerSize) {}
  bool Write(const char* data, std::size_t length) override { return WriteFileData(path_, data, length, 0, true); }
  bool Close(std::uint32_t dosDateTime) override {
    return dosDateTime == 0 || WriteFileData(path_, nullptr, 0, dosDateTime, true);
  }
  void Discard() override {
    if (formerSize_ < 0) {
      DeleteFileA(path_.c_str());
      return;
    }
    HANDLE file = CreateFileA(path_.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    LARGE_INTEGER size;
    size.QuadPart = formerSize_;
    if (SetFilePointerEx(file, size, nullptr, FILE_BEGIN)) SetEndOfFile(file);
    CloseHandle(file);
  }

 private:
  std::string path_;
  std::int64_t formerSize_;  // -1: the file is new
};

}  // namespace

ExtractionHostWin::ExtractionHostWin(std::string promptCaption, std::string buttonList, int charset,
                                     SetupErrorReporter& errors)
    : caption_(std::move(promptCaption)), buttons_(std::move(buttonList)), charset_(charset), errors_(errors) {}

bool ExtractionHostWin::FileExists(const std::string& path) { return stub::FileExists(path); }

bool ExtractionHostWin::CreateFolder(const std::string& folder) { return stub::CreateFolder(folder); }

std::unique_ptr<ExtractionOutput> ExtractionHostWin::OpenOutput(const std::string& path, bool append) {
  const std::int64_t former = append && stub::FileExists(path) ? static_cast<std::int64_t>(stub::FileSize(path)) : -1;
  // Opening creates the file (or empties it), so that an empty record still makes one.
  if (!WriteFileData(path, nullptr, 0, 0, append)) return nullptr;
  return std::make_unique<FileOutputWin>(path, former);
}

std::uint64_t ExtractionHostWin::FileSize(const std::string& path) { return stub::FileSize(path); }

double ExtractionHostWin::FreeBytes(const std::string& path) { return FreeSpace(FolderPart(path)); }

std::uint32_t ExtractionHostWin::FileDosDateTime(const std::string& path) { return stub::FileDosDateTime(path); }

std::string ExtractionHostWin::SystemErrorText() { return stub::SystemErrorText(); }

void ExtractionHostWin::PumpMessages() { PumpMessagesOnce(); }

void ExtractionHostWin::Wait(unsigned milliseconds) { WaitPumping(milliseconds); }

std::uint64_t ExtractionHostWin::Milliseconds() { return GetTickCount64(); }

void ExtractionHostWin::ShowError(const std::string& text) { errors_.ReportSetupError(text); }

void ExtractionHostWin::SuppressAutoPlay() {
  // The main window answers this message with 1 while a disk prompt waits.
  RegisterWindowMessageA("QueryCancelAutoPlay");
}

void ExtractionHostWin::EjectDisk(const std::string& volumePath) { stub::EjectDisk(volumePath); }

bool ExtractionHostWin::AskForDisk(const std::string& text) {
  return MsgBoxOkCancel(BoxOwnerMode::kCaptionHeader, text, caption_, charset_, buttons_);
}

}  // namespace stub
