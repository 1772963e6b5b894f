/*
 * Expands the variables of setting texts in a fixed order: generic tokens, one date token, name
 * variables, then, for a full expansion, folder, drive and disk variables. Doubled backslashes are
 * collapsed only when that folder step changed the text, and dot parts become full paths last.
 * Values are passed as FunctionRef callbacks that ReplaceVariable calls only when the variable
 * occurs, so registry and shell look-ups happen only for variables that are present. PathVariables
 * holds the install folders and the generic list set by its caller, and it computes the origin
 * path and folder on first request and keeps them.
 */
#include "util/PathVariables.h"

#include <utility>
#include <vector>

#include "util/AsciiText.h"
#include "util/PathText.h"
#include "util/SelfDelimitedList.h"
#include "util/SpecialFolders.h"
#include "util/WindowsVersion.h"

namespace stub {

namespace {

// Read for the "Fonts" and "Start Menu" values.
const char* const kShellFoldersKey =
    "HKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
const char* const kCurrentVersionKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

// Variables that always stand for an empty text (the entered and project values of an
// installation, which the stub does not have).
const char* const kEmptyVariables[] = {"<EnteredUserName>",         "<EnteredCompanyName>", "<EnteredSerialNum>",
                                       "<EnteredStartProgramMenu>", "<VendorCompanyName>",  "<ProjectName>",
                                       "<ProgramDescriptiveName>",  "<ProgramVersion>",     "<SelectedLanguage>"};

// Keeps letters from ever counting as a list separator in VariableTakesSuffix.
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Example: "|a|b|" is a list text; "a" (too short) and "C:\x" are not.
bool IsListText(const std::string& text) { return text.size() >= 2 && text.front() == text.back(); }

std::string Constant(const char* value) { return value; }

// Every occurrence goes, and no suffix is ever added.
void Remove(std::string& text, const char* variable) {
  ReplaceVariable(
      text, variable, [] { return std::string(); }, std::string());
}

// Drops one trailing separator only, and never from a one-character text, so "\" stays "\" (unlike
// WithoutTrailingSeparators).
std::string WithoutTrailingSeparator(std::string folder) {
  if (folder.size() > 1 && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  return folder;
}

// Only the backslash forms count: "a/../b" is left as it is.
bool HasDotParts(const std::string& text) {
  return text.find("\\..") != std::string::npos || text.find("..\\") != std::string::npos;
}

// Every piece between separators (also one before the first and after the last) that
// holds dot parts becomes a full path; nothing else changes.
std::string ResolveDotsInList(HostSystem& host, const std::string& list) {
  // The list's first character is its separator, so the piece before it is empty and stays empty.
  // Example: ",a\..\b,c," yields "", the full path of "a\..\b", "c" and "", joined again by
  // commas.
  const char separator = list.front();
  std::string out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t next = list.find(separator, start);
    const std::string piece = list.substr(start, next == std::string::npos ? std::string::npos : next - start);
    out += HasDotParts(piece) ? host.FullPathName(piece) : piece;
    if (next == std::string::npos) break;
    out += separator;
    start = next + 1;
  }
  return out;
}

}  // namespace

std::string ReplaceGenericTokens(const std::string& text, const std::string& values) {
  // The list's values by upper-cased name; the first field of a name wins. (A few names:
  // looked up one by one.)
  std::vector<std::pair<std::string, std::string>> byName;
  auto lookUp = [&](const std::string& upperName) {
    auto it = byName.begin();
    while (it != byName.end() && it->first != upperName) ++it;
    return it;
  };
  // Duplicate names differ only in case here; Value returns the first matching field's value, so
  // the first field of a name supplies it.
  for (const std::string& name : SelfDelimitedList::Fields(SelfDelimitedList::Names(values))) {
    if (!name.empty() && lookUp(AsciiUpper(name)) == byName.end())
      byName.emplace_back(AsciiUpper(name), SelfDelimitedList::Value(values, name, "", ""));
  }
  std::string out;
  // copied marks how much of text is already in out; unknown tokens are simply left in place.
  std::size_t copied = 0, open = text.find('<');
  while (open != std::string::npos) {
    const std::size_t end = text.find_first_of("<>", open + 1);
    if (end == std::string::npos) break;
    // Example: in "<<A>", the scan from the first "<" meets the second one first, so "A" is the
    // name looked up.
    if (text[end] == '<') {  // "<" inside a token: the token starts there
      open = end;
      continue;
    }
    const auto value = lookUp(AsciiUpper(text.substr(open + 1, end - open - 1)));
    if (value != byName.end()) {
      out.append(text, copied, open - copied);
      out += value->second;
      copied = end + 1;
    }
    // Scanning continues in text, not in out, so inserted values are never scanned for tokens.
    open = text.find('<', end + 1);
  }
  out.append(text, copied, std::string::npos);
  return out;
}

bool VariableTakesSuffix(const std::string& text, std::size_t end) {
  if (end >= text.size()) return false;
  const char next = text[end];
  if (next == ' ') return false;
  // end < size here, so the text is not empty. Example: in "|<WinDir>|x|", a "|" follows and
  // begins and ends the text, so no suffix is added; "<WinDir>Fonts" gets it and becomes
  // "C:\Windows\Fonts" with suffix "\".
  const bool listSeparator = next == text.front() && next == text.back() && next != '<' && !IsAsciiLetter(next);
  return !listSeparator;
}

void ReplaceVariable(std::string& text, const std::string& variable, FunctionRef<std::string()> value,
                     const std::string& suffix) {
  // Matches are found in the upper-cased copies, and their positions index text directly.
  const std::string upperText = AsciiUpper(text), upperVariable = AsciiUpper(variable);
  std::size_t found = upperText.find(upperVariable);
  if (variable.empty() || found == std::string::npos) return;
  // value is called once and its result, with the suffix as the first occurrence decides, is put
  // in at every occurrence.
  const std::string replacement = value() + (VariableTakesSuffix(text, found + variable.size()) ? suffix : "");
  std::string out;
  std::size_t copied = 0;
  // Each search resumes in upperText past the last match, so replaced values are not searched
  // again.
  for (; found != std::string::npos; found = upperText.find(upperVariable, copied)) {
    out.append(text, copied, found - copied);
    out += replacement;
    copied = found + variable.size();
  }
  out.append(text, copied, std::string::npos);
  text = std::move(out);
}

std::string CollapseDoubledBackslashes(HostSystem& host, const std::string& text) {
  if (text.size() < 2) return text;
  const bool list = IsListText(text);
  std::string out(1, text[0]);
  for (std::size_t i = 1; i < text.size(); ++i) {
    // Example: "C:\Win\\x" becomes "C:\Win\x"; the first character is copied as it is and never
    // starts a pair.
    const bool pair = text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\';
    if (pair) {
      const char before = text[i - 1];
      // In the list "|a|\\srv|", the pair after the separator is kept, so "\\srv" survives; a pair
      // directly after the first character (i == 1) always collapses.
      const bool keep = i > 1 && (host.IsLeadByte(before) || (list && before == text.front()));
      if (!keep) {
        out += '\\';
        ++i;  // the pair's second backslash goes
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

std::string ExpandDateToken(const std::string& text, const LocalDateTime& now) {
  static const std::string kToken = "<DATE=";
  const std::size_t at = AsciiUpper(text).find(kToken);
  const std::size_t formatAt = at + kToken.size();
  // Only the first "<DATE=" in any case is looked at, and its format is the one character after
  // it. Example: "log<Date=6>.txt" has at 3 and format character '6', with ">" at position 10.
  if (at == std::string::npos || formatAt + 1 >= text.size() || text[formatAt + 1] != '>') return text;
  std::string date;
  if (!FormatDateToken(text[formatAt], now, date)) return text;
  // Keeps the text before the token and the text after its ">".
  return text.substr(0, at) + date + text.substr(formatAt + 2);
}

void PathVariables::SetInstallFolders(const std::string& application, const std::string& common,
                                      const std::string& auxiliary) {
  application_ = application;
  common_ = common;
  auxiliary_ = auxiliary;
}

// The "/OriginExe=" switch wins over the stub's own path; both host calls happen once at most.
const std::string& PathVariables::OriginExe() {
  if (!originExe_) {
    const std::string fromSwitch = host_.OriginExeSwitch();
    originExe_ = fromSwitch.empty() ? host_.OwnPath() : fromSwitch;
  }
  return *originExe_;
}

const std::string& PathVariables::OriginFolder() {
  if (!originFolder_) {
    const std::string folder = WithoutTrailingSeparator(FolderPart(OriginExe()));
    // A bare file name such as "setup.exe" has no folder part, so the stub's own folder is used.
    originFolder_ = folder.empty() ? OwnFolder() : folder;
  }
  return *originFolder_;
}

std::string PathVariables::OwnFolder() { return WithoutTrailingSeparator(FolderPart(host_.OwnPath())); }

std::string PathVariables::System16Folder() {
  const std::string system = host_.SystemFolder();
  // Example: "C:\WINDOWS\system32" gives "C:\WINDOWS\system" when that folder exists; the last
  // "32" anywhere in the path is the one removed.
  const std::size_t at = system.rfind("32");
  if (at != std::string::npos) {
    const std::string without32 = system.substr(0, at) + system.substr(at + 2);
    if (host_.DirectoryExists(without32)) return without32;
  }
  // Next, the Windows folder's "\System"; failing both, the system folder itself.
  const std::string windowsSystem = host_.WindowsFolder() + "\\System";
  return host_.DirectoryExists(windowsSystem) ? windowsSystem : system;
}

// The Fonts folder from the registry counts only if it exists on disk.
std::string PathVariables::FontFolder() {
  const std::string fonts = host_.RegistryText(kShellFoldersKey, "Fonts", "");
  if (!fonts.empty() && host_.DirectoryExists(fonts)) return fonts;
  return host_.WindowsFolder() + "\\Fonts";
}

void PathVariables::ReplaceNameVariables(std::string& text) {
  const std::string none;
  ReplaceVariable(
      text, "<LoggedUserName>", [&] { return TrimBlanks(host_.LoggedUserName()); }, none);
  // The registered owner, or the trimmed login name when the registry read fails.
  ReplaceVariable(
      text, "<UserName>",
      [&] {
        return host_.RegistryText(WindowsVersionKey(host_.IsNtPlatform()), "RegisteredOwner",
                                  TrimBlanks(host_.LoggedUserName()));
      },
      none);
  ReplaceVariable(
      text, "<CompanyName>",
      [&] { return host_.RegistryText(WindowsVersionKey(host_.IsNtPlatform()), "RegisteredOrganization", ""); }, none);
  ReplaceVariable(
      text, "<ComputerName>", [&] { return TrimBlanks(host_.ComputerName()); }, none);
  ReplaceVariable(
      text, "<CurrentDomainName>", [&] { return host_.DomainName(); }, none);
  ReplaceVariable(
      text, "<LastExecutableExitCode>", [] { return Constant("0"); }, none);
  ReplaceVariable(
      text, "<ReqFreeDiskSpaceMB>", [] { return Constant("0"); }, none);
  // "<UserName>" is not inside "<EnteredUserName>" (the "<" differs), so the earlier replacement
  // leaves these for this step.
  for (const char* variable : kEmptyVariables) Remove(text, variable);
}

void PathVariables::ReplaceFolderVariables(std::string& text, const std::string& suffix,
                                           const std::string& beforeFolders) {
  const std::string none;
  // Folder variables get the caller's suffix; drive, disk and name variables below get none.
  auto folder = [&](const char* variable, FunctionRef<std::string()> value) {
    ReplaceVariable(text, variable, value, suffix);
  };
  auto application = [&] { return application_; };
  auto common = [&] { return common_; };
  auto auxiliary = [&] { return auxiliary_; };
  auto windows = [&] { return host_.WindowsFolder(); };
  auto system = [&] { return host_.SystemFolder(); };
  auto system16 = [&] { return System16Folder(); };
  auto origin = [&] { return OriginFolder(); };

  Remove(text, "<UnInstallExePath>");
  // n is captured by reference, which holds because ReplaceVariable calls the value before the
  // loop moves on.
  if (AsciiFindNoCase(text, "<RunTimeDir_") != std::string::npos) {
    for (int n = 1; n <= 8; ++n)
      folder(("<RunTimeDir_" + std::to_string(n) + ">").c_str(), [&] { return host_.RunTimeFolder(n); });
  }
  // The long names are replaced first, so the comparison with beforeFolders below can see them.
  folder("<Application Folder>", application);
  folder("<Common Folder>", common);
  folder("<Auxiliary Folder>", auxiliary);
  folder("<Windows Directory>", windows);
  folder("<System Directory>", system);
  folder("<System16 Directory>", system16);
  // A text that already used the long names gives them precedence: the short
  // installation names are dropped, not expanded.
  if (text != beforeFolders) {
    // Any change since beforeFolders counts here, including the "<UnInstallExePath>" removal and
    // the run-time folders.
    Remove(text, "<InstallDir>");
    Remove(text, "<InstallCommonDir>");
    Remove(text, "<InstallAuxDir>");
  }
  Remove(text, "<AbsoluteDir>");
  folder("<InstallDir>", application);
  folder("<InstallCommonDir>", common);
  folder("<InstallAuxDir>", auxiliary);
  // This second removal scans the whole text again, so an "<AbsoluteDir>" inside an install folder
  // value just put in is dropped too.
  Remove(text, "<AbsoluteDir>");
  folder("<WinDir>", windows);
  folder("<WinSysDir>", system);
  // "<WinSysDir>" and "<WinSys32Dir>" both mean the system folder.
  folder("<WinSys32Dir>", system);
  folder("<WinSys16Dir>", system16);

  // Each root's folder gives its drive as the first three characters ("C:\") and its disk as the
  // first two ("C:").
  const struct {
    const char* drive;
    const char* disk;
    FunctionRef<std::string()> folder;
  } roots[] = {{"<InstallDrive>", "<InstallDisk>", application},
               {"<WinDrive>", "<WinDisk>", windows},
               {"<WinSysDrive>", "<WinSysDisk>", system},
               {"<OriginDrive>", "<OriginDisk>", origin}};
  for (const auto& root : roots)
    ReplaceVariable(
        text, root.drive, [&] { return root.folder().substr(0, 3); }, none);
  for (const auto& root : roots)
    ReplaceVariable(
        text, root.disk, [&] { return root.folder().substr(0, 2); }, none);

  // A failed registry read gives "", so only the suffix is put in: "<StartMenuDir>x" becomes "\x"
  // with suffix "\".
  folder("<StartMenuDir>", [&] { return host_.RegistryText(kShellFoldersKey, "Start Menu", ""); });
  folder("<ProgramFilesDir>", [&] { return host_.RegistryText(kCurrentVersionKey, "ProgramFilesDir", ""); });
  folder("<CommonFilesDir>", [&] { return host_.RegistryText(kCurrentVersionKey, "CommonFilesDir", ""); });
  folder("<FontDir>", [&] { return FontFolder(); });
  folder("<SrcDir>", [&] { return OwnFolder(); });
  folder("<OriginDir>", origin);
  folder("<TempDir>", [&] { return host_.TemporaryFolder(); });
  folder("<ServiceDir>", [&] { return OwnFolder(); });
  // variable is captured by reference and is read during the same call.
  for (const std::string& variable : SpecialFolderVariables())
    folder(variable.c_str(), [&] { return SpecialFolder(host_, variable); });
}

std::string PathVariables::Expand(const std::string& input, const std::string& suffix, bool resolveDots, bool full,
                                  bool generic) {
  std::string text = input;
  // Without a "<", no variable step runs, but dot parts are still resolved.
  if (text.find('<') != std::string::npos) {
    if (generic && !genericValues_.empty()) text = ReplaceGenericTokens(text, genericValues_);
    text = ExpandDateToken(text, host_.Now());
    ReplaceNameVariables(text);
    const std::string beforeFolders = text;
    if (full) {
      ReplaceFolderVariables(text, suffix, beforeFolders);
      // A text the folder step did not change keeps its doubled backslashes.
      if (text != beforeFolders) text = CollapseDoubledBackslashes(host_, text);
    }
  }
  if (resolveDots && HasDotParts(text)) {
    // Only "," and "|" start a list here; HasDotParts being true means text is not empty.
    const bool list = text[0] == ',' || text[0] == '|';
    text = list ? ResolveDotsInList(host_, text) : host_.FullPathName(text);
  }
  return text;
}

}  // namespace stub
