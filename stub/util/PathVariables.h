// Expansion of the variables in paths and texts of the update settings: "<InstallDir>",
// "<TempDir>", "<Date=6>", "<UserName>", the special folders and the rest.
//
// Variables are found without regard to case and every occurrence is replaced. The value
// of a folder variable gets the caller's suffix (the stub passes "\") unless the variable
// ends the text, is followed by a blank, or is followed by the separator of a list text.
#pragma once
#include <optional>
#include <string>

#include "util/FunctionRef.h"
#include "util/HostSystem.h"

namespace stub {

class PathVariables {
 public:
  explicit PathVariables(HostSystem& host) : host_(host) {}

  // The installation's main, shared and auxiliary folders, behind "<Application Folder>"/
  // "<InstallDir>", "<Common Folder>"/"<InstallCommonDir>" and "<Auxiliary Folder>"/
  // "<InstallAuxDir>".
  void SetInstallFolders(const std::string& application, const std::string& common, const std::string& auxiliary);
  // The name=value list that generic expansion takes its tokens from (empty in the stub).
  void SetGenericValues(const std::string& list) { genericValues_ = list; }

  // full: also the folder, drive and disk variables; resolveDots: finally turn "\.." and
  // "..\" parts into full paths; generic: first replace tokens from the generic list.
  std::string Expand(const std::string& text, const std::string& suffix, bool resolveDots, bool full = true,
                     bool generic = false);

  // "/OriginExe=" or else the stub's own path; its folder without trailing backslash.
  // Both are asked for once and kept.
  const std::string& OriginExe();
  const std::string& OriginFolder();

 private:
  void ReplaceNameVariables(std::string& text);
  void ReplaceFolderVariables(std::string& text, const std::string& suffix, const std::string& beforeFolders);
  std::string System16Folder();
  std::string FontFolder();
  std::string OwnFolder();

  HostSystem& host_;
  std::string application_, common_, auxiliary_;
  std::string genericValues_;
  std::optional<std::string> originExe_, originFolder_;
};

// Each "<name>" token of the text whose name (any case) the name=value list holds becomes
// its value, in one pass from the left: values put in are not scanned again, so a hostile
// list cannot make the text grow beyond one value per token.
std::string ReplaceGenericTokens(const std::string& text, const std::string& values);

// Whether the value of a variable that ends just before `end` gets the suffix: not at the
// end of the text, not before a blank, not before the separator of a list text (a
// character equal to the text's first and last that is neither "<" nor a letter).
bool VariableTakesSuffix(const std::string& text, std::size_t end);

// Every occurrence of variable (any case) replaced by value + suffix, where the suffix is
// kept or dropped as its first occurrence decides. value is asked for only when the
// variable occurs.
void ReplaceVariable(std::string& text, const std::string& variable, FunctionRef<std::string()> value,
                     const std::string& suffix);

// "\\" pairs collapsed to one backslash after the first character, except behind a DBCS
// lead byte or, in a list text, behind its separator; a pair at the start of the rest
// collapses too.
std::string CollapseDoubledBackslashes(HostSystem& host, const std::string& text);

// The first "<Date=c>" token replaced by the date in format c; unchanged for an unknown c
// or without the closing ">".
std::string ExpandDateToken(const std::string& text, const LocalDateTime& now);

}  // namespace stub
