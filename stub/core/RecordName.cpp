/*
 * Splits a record name into parts at every "\" or "/" and uses them to judge whether the name
 * stays inside the extraction folder, to build the file's target path, and to list the sub-folders
 * to create first. The two path builders join whatever parts they are given without any check, so
 * a name is judged by IsSafeRecordName before it reaches them.
 */
#include "core/RecordName.h"

#include "util/AsciiText.h"
#include "util/PathText.h"

namespace stub {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Empty parts are dropped, so "a//b\" gives "a" and "b", and a name made only of separators gives
// none.
std::vector<std::string> Parts(const std::string& name) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : name) {
    if (IsSeparator(c)) {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

}  // namespace

std::string WithoutTrailingBlanksAndDots(std::string part) {
  while (!part.empty() && (part.back() == ' ' || part.back() == '.')) part.pop_back();
  return part;
}

bool IsDeviceName(const std::string& part) {
  // Only the text before the first dot counts, uppercased and with trailing blanks and dots cut:
  // "nul .txt" gives "NUL ", then "NUL".
  const std::string base = WithoutTrailingBlanksAndDots(AsciiUpper(part.substr(0, part.find('.'))));
  static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (const char* device : kDevices)
    if (base == device) return true;
  // Any digit counts, COM0 included; "COM10" has five letters and is not taken as a device here.
  return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) && base[3] >= '0' &&
         base[3] <= '9';
}

bool IsSafeRecordName(const std::string& name) {
  if (name.empty() || IsSeparator(name[0]) || name.find(':') != std::string::npos) return false;
  const std::vector<std::string> parts = Parts(name);
  if (parts.empty()) return false;
  for (const std::string& part : parts) {
    // A part made only of blanks and dots is refused when it holds two dots in a row, so ".." and
    // "... " are refused while "." passes.
    if (WithoutTrailingBlanksAndDots(part).empty() && part.find("..") != std::string::npos) return false;
    if (IsDeviceName(part)) return false;
  }
  return true;
}

std::string RecordTargetPath(const std::string& folder, const std::string& name) {
  std::string path = WithoutTrailingSeparators(folder);
  // Folder "D:\t" with name "a/b//c.txt" gives "D:\t\a\b\c.txt".
  for (const std::string& part : Parts(name)) path += "\\" + part;
  return path;
}

std::vector<std::string> RecordSubFolders(const std::string& folder, const std::string& name) {
  std::vector<std::string> folders;
  const std::vector<std::string> parts = Parts(name);
  std::string path = WithoutTrailingSeparators(folder);
  // Writing i + 1 < size rather than i < size - 1 keeps an empty parts list from wrapping around;
  // the last part is the file and gets no folder.
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    path += "\\" + parts[i];
    folders.push_back(path);
  }
  return folders;
}

}  // namespace stub
