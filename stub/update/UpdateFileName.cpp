/*
 * Judges whether a file name taken from the update-info file is a plain name in the agent's folder
 * that cannot land on one of the agent's own files. It also builds the temporary name and
 * recognises the numbered side files that a transfer uses. UpdateFileNameProblem first tests the
 * raw name's characters. It then compares the trimmed name, its temporary name and the side files
 * of both against every own file.
 */
#include "update/UpdateFileName.h"

#include "core/RecordName.h"
#include "util/AsciiText.h"

namespace stub {

namespace {

// Characters Windows refuses in a file name, besides the separators and ":".
bool IsForbiddenNameCharacter(char c) {
  // Without the cast, bytes above 0x7F would be negative as char and would fall below 0x20.
  const auto code = static_cast<unsigned char>(c);
  return code < 0x20 || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|';
}

}  // namespace

std::string UpdateFileNameProblem(const std::string& name, const std::vector<std::string>& ownFiles) {
  if (name.empty()) return "no file name";
  // "a.exe. " compares as "a.exe"; "..." or " " trims to nothing and is refused.
  const std::string effective = WithoutTrailingBlanksAndDots(name);
  if (effective.empty()) return "not a file name";
  // The raw name is scanned, so characters in the trimmed tail are checked as well.
  for (char c : name) {
    if (c == '\\' || c == '/') return "a path, not a plain file name";
    if (c == ':') return "names a drive or a stream";
    if (IsForbiddenNameCharacter(c)) return "a character not allowed in a file name";
  }
  if (IsDeviceName(name)) return "a device name";
  // Built from the trimmed name, the same way the transfer's temporary file is named.
  const std::string temporary = UpdateTemporaryName(effective);
  for (const std::string& ownName : ownFiles) {
    const std::string own = WithoutTrailingBlanksAndDots(ownName);
    if (own.empty()) continue;
    if (AsciiEqualsNoCase(effective, own)) return "one of the agent's own files";
    // Example: with own file "a.exe.3", the name "a.exe" is refused, because "a.exe.3" is a side
    // file of it.
    if (AsciiEqualsNoCase(temporary, own) || IsTransferSideFile(own, temporary) || IsTransferSideFile(own, effective))
      return "its transfer would reach one of the agent's own files";
  }
  return std::string();
}

std::string UpdateTemporaryName(const std::string& name) { return name + ".download"; }

bool IsTransferSideFile(const std::string& name, const std::string& target) {
  const std::size_t stem = target.size() + 1;
  // The length test runs first, so name[target.size()] is always in range, and it demands at least
  // one character after the dot. Example: target "a.exe" gives stem 6; "a.exe.12" passes, while
  // "a.exe." fails on length.
  if (name.size() <= stem || name[target.size()] != '.' || !AsciiEqualsNoCase(name.substr(0, target.size()), target))
    return false;
  // Any character after the dot that is not a decimal digit disqualifies the name.
  for (std::size_t i = stem; i < name.size(); ++i)
    if (name[i] < '0' || name[i] > '9') return false;
  return true;
}

}  // namespace stub
