// A private temporary folder for a test, removed with everything in it.
//
// The folder is made with mkdtemp; when that fails the constructor throws, so the
// test fails there and then (a folder that was never made is never used, and the
// clean-up never touches anything but the folder this object made).
#pragma once

#include <stdlib.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "TestFiles.h"

namespace testsupport {

class TempFolder {
 public:
  // Makes <parent>/<prefix>-XXXXXX, and parent first when it is missing. An empty
  // parent is the system's temporary folder (TMPDIR, else /tmp).
  explicit TempFolder(const std::string& parent = "", const std::string& prefix = "keb-test") {
    std::filesystem::path base =
        parent.empty() ? std::filesystem::temp_directory_path() : std::filesystem::path(parent);
    std::error_code ec;
    base = std::filesystem::absolute(base, ec);  // tests change folder after making one
    std::filesystem::create_directories(base, ec);
    std::string templ = (base / (prefix + "-XXXXXX")).string();
    if (!mkdtemp(&templ[0]))
      throw std::runtime_error("cannot make a temporary folder " + templ + ": " + std::strerror(errno));
    path_ = templ;
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // Writes a file of the folder (its folders made as needed); returns its path.
  std::string Write(const std::string& name, const std::string& content) const {
    WriteFile(File(name), content);
    return File(name);
  }
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    return Write(name, std::string(bytes.begin(), bytes.end()));
  }

 private:
  std::string path_;
};

}  // namespace testsupport
