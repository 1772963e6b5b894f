// The self-delete batch: a running program cannot delete its own file, so a hidden batch
// file deletes it (and optionally its folder) once the program has ended.
#include <windows.h>

#include "util/PathText.h"
#include "util/SelfDeleteBatch.h"
#include "util/win/SystemQueries.h"

namespace stub {

namespace {

std::string ShortName(const std::string& path) {
  char buffer[MAX_PATH + 1] = {};
  const DWORD n = GetShortPathNameA(path.c_str(), buffer, sizeof buffer);
  return (n > 0 && n < sizeof buffer) ? std::string(buffer, n) : path;
}

bool WriteWholeFile(const std::string& path, const std::string& text) {
  return WriteFileData(path, text.data(), text.size(), 0, false);
}

}  // namespace

bool StartSelfDelete(bool removeFolder, bool shortNames) {
  const std::string temp = TemporaryFolder(true);
  std::string batch = temp + kSelfDeleteBatchName;
  std::string stubPath = OwnExecutablePath();
  std::string stubFolder = OwnFolder(false);
  std::string quote = "\"";
  if (shortNames) {
    WriteWholeFile(batch, "ABC\r\n");  // the file must exist to have a short name
    batch = ShortName(batch);
    stubPath = ShortName(stubPath);
    stubFolder = ShortName(stubFolder);
    quote.clear();
    DeleteFileA(batch.c_str());
  }
  SetCurrentDirectoryA(temp.c_str());  // so that the stub's folder is not in use
  if (!WriteWholeFile(batch, SelfDeleteBatchText(batch, stubPath, stubFolder, removeFolder, quote))) return false;
  const std::string command = quote + batch + quote;
  return WinExec(command.c_str(), SW_HIDE) > 31;
}

}  // namespace stub
