#pragma once
// An extraction host on the Linux file system for the native tests: Windows-style paths
// ("\" separators) are Linux paths with "/"; prompts are answered from a script; boxes,
// waits and ejections are recorded.
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <utime.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Extraction.h"

namespace fixture {

inline std::string LinuxPath(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

inline std::string ReadAll(const std::string& path) {
  std::string data;
  if (std::FILE* f = std::fopen(LinuxPath(path).c_str(), "rb")) {
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) data.append(buffer, n);
    std::fclose(f);
  }
  return data;
}

inline bool IsFile(const std::string& path) {
  struct stat st {};
  return stat(LinuxPath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Local time of a DOS date-time as seconds since the epoch.
inline std::time_t DosToTime(std::uint32_t dos) {
  std::tm t{};
  t.tm_year = static_cast<int>((dos >> 25) & 0x7F) + 80;
  t.tm_mon = static_cast<int>((dos >> 21) & 0x0F) - 1;
  t.tm_mday = static_cast<int>((dos >> 16) & 0x1F);
  t.tm_hour = static_cast<int>((dos >> 11) & 0x1F);
  t.tm_min = static_cast<int>((dos >> 5) & 0x3F);
  t.tm_sec = static_cast<int>((dos & 0x1F) * 2);
  t.tm_isdst = -1;
  return std::mktime(&t);
}

inline std::time_t ModificationTime(const std::string& path) {
  struct stat st {};
  return stat(LinuxPath(path).c_str(), &st) == 0 ? st.st_mtime : 0;
}

class FileOutput : public stub::ExtractionOutput {
 public:
  FileOutput(std::FILE* file, std::string path, long formerSize)
      : file_(file), path_(std::move(path)), formerSize_(formerSize) {}
  ~FileOutput() override {
    if (file_) std::fclose(file_);
  }
  bool Write(const char* data, std::size_t n) override { return std::fwrite(data, 1, n, file_) == n; }
  bool Close(std::uint32_t date) override {
    const bool ok = std::fclose(file_) == 0;
    file_ = nullptr;
    if (ok && date != 0) {
      utimbuf times{DosToTime(date), DosToTime(date)};
      utime(path_.c_str(), &times);
    }
    return ok;
  }
  void Discard() override {
    std::fclose(file_);
    file_ = nullptr;
    if (formerSize_ < 0)
      std::remove(path_.c_str());
    else
      (void)truncate(path_.c_str(), formerSize_);
  }

 private:
  std::FILE* file_;
  std::string path_;
  long formerSize_;  // -1: the file is new
};

class FolderHost : public stub::ExtractionHost {
 public:
  std::vector<std::string> errors;   // boxes shown
  std::vector<std::string> prompts;  // disk prompts shown
  std::vector<std::string> ejected;
  std::vector<unsigned> waits;
  int autoPlaySuppressed = 0;
  int pumps = 0;
  // Answer to the n-th prompt (0-based); true = OK. Runs before the answer is given, so a
  // test can "insert the disk" (create the next volume) there.
  std::function<bool(int)> answer = [](int) { return true; };
  double freeBytes = 123456789;

  bool FileExists(const std::string& path) override { return IsFile(path); }
  bool CreateFolder(const std::string& folder) override {
    const std::string p = LinuxPath(folder);
    for (std::size_t at = p.find('/', 1); at != std::string::npos; at = p.find('/', at + 1))
      mkdir(p.substr(0, at).c_str(), 0755);
    mkdir(p.c_str(), 0755);
    struct stat st {};
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }
  std::unique_ptr<stub::ExtractionOutput> OpenOutput(const std::string& path, bool append) override {
    const std::string p = LinuxPath(path);
    struct stat st {};
    const long former = stat(p.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
    std::FILE* f = std::fopen(p.c_str(), append ? "ab" : "wb");
    if (!f) return nullptr;
    return std::make_unique<FileOutput>(f, p, append ? former : -1);
  }
  std::uint64_t FileSize(const std::string& path) override {
    struct stat st {};
    return stat(LinuxPath(path).c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  }
  double FreeBytes(const std::string&) override { return freeBytes; }
  std::uint32_t FileDosDateTime(const std::string&) override { return 0x58A66C21u; }
  std::string SystemErrorText() override { return std::strerror(errno); }
  void PumpMessages() override { ++pumps; }
  void Wait(unsigned ms) override {
    waits.push_back(ms);
    clock_ += ms;
  }
  std::uint64_t Milliseconds() override { return clock_ += 3; }
  void ShowError(const std::string& text) override { errors.push_back(text); }
  void SuppressAutoPlay() override { ++autoPlaySuppressed; }
  void EjectDisk(const std::string& path) override { ejected.push_back(path); }
  bool AskForDisk(const std::string& text) override {
    prompts.push_back(text);
    return answer(static_cast<int>(prompts.size()) - 1);
  }

 private:
  std::uint64_t clock_ = 1000;
};

// A folder host that treats a file outside its extraction folder as a crash: the fuzz
// targets' proof that no record name escapes the folder.
class GuardedFolderHost : public FolderHost {
 public:
  explicit GuardedFolderHost(std::string folder) : folder_(std::move(folder)) {}
  std::unique_ptr<stub::ExtractionOutput> OpenOutput(const std::string& path, bool append) override {
    if (LinuxPath(path).compare(0, folder_.size() + 1, folder_ + "/") != 0) std::abort();
    return FolderHost::OpenOutput(path, append);
  }

 private:
  std::string folder_;
};

}  // namespace fixture
