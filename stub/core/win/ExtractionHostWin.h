// The extraction's system operations on Win32: files written through the stub's file
// writer, boxes and the disk prompt in the package's language, pumping waits.
#pragma once
#include "core/Extraction.h"
#include "core/SetupPlatform.h"

namespace stub {

class ExtractionHostWin : public ExtractionHost {
 public:
  // Texts of the disk prompt box: its caption, button labels and character set; errors
  // go to the run's reporter.
  ExtractionHostWin(std::string promptCaption, std::string buttonList, int charset, SetupErrorReporter& errors);

  bool FileExists(const std::string& path) override;
  bool CreateFolder(const std::string& folder) override;
  std::unique_ptr<ExtractionOutput> OpenOutput(const std::string& path, bool append) override;
  std::uint64_t FileSize(const std::string& path) override;
  double FreeBytes(const std::string& path) override;
  std::uint32_t FileDosDateTime(const std::string& path) override;
  std::string SystemErrorText() override;
  void PumpMessages() override;
  void Wait(unsigned milliseconds) override;
  std::uint64_t Milliseconds() override;
  void ShowError(const std::string& text) override;
  void SuppressAutoPlay() override;
  void EjectDisk(const std::string& volumePath) override;
  bool AskForDisk(const std::string& text) override;

 private:
  std::string caption_, buttons_;
  int charset_;
  SetupErrorReporter& errors_;
};

}  // namespace stub
