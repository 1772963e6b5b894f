// verify --feed: a published update-info file, the notice beside it and the package it
// offers, read back and held to the rules `pkgbuild feed` writes by.
#include <sys/stat.h>

#include <map>

#include "BuildError.h"
#include "Feed.h"
#include "FeedRules.h"
#include "IniFile.h"
#include "format/TGFileInfo.h"
#include "util/AsciiText.h"

namespace pkgbuild {

namespace {

// The keys the agent reads, by section.
const std::map<std::string, std::vector<std::string>>& KnownKeys() {
  // Built once by an immediately invoked lambda. [NewSetup] gets its nine fixed keys plus every
  // key of FeedFlags(), so a flag added there becomes known here as well. Only the three sections
  // in this map are examined by UnknownKeys.
  static const std::map<std::string, std::vector<std::string>> keys = [] {
    std::map<std::string, std::vector<std::string>> k;
    k["NewSetup"] = {"DownloadURL_UPDATE", "NameOfUpdateFile", "SizeOfUpdateFile", "ShutDownMethod",
                     "RunningProcess",     "ProgramName",      "VersionNew",       "Stamp",
                     "ValidVersions"};
    for (const FeedFlag& flag : FeedFlags()) k["NewSetup"].push_back(flag.key);
    k["General"] = {"AutoInform"};
    k["AutoInform"] = {"DownloadURL_INFORM", "NameOfInformFile", "SizeOfInformFile", "AutoInformW", "AutoInformH"};
    return k;
  }();
  return keys;
}

// The trailing '/' is kept so a notice name can be appended directly. A path without a slash gives
// "", so the notice is looked for in the current directory.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// Holds references to the parsed ini file and to the caller's problem list; both must outlive the
// checker. Each check appends straight to that list and returns the value it read, so checking
// goes on after a problem.
class FeedChecker {
 public:
  FeedChecker(const IniFile& ini, std::vector<std::string>& problems) : ini_(ini), problems_(problems) {}

  void Problem(const std::string& text) { problems_.push_back(text); }

  // The result of Get is ignored, so a missing key reads as empty. Empty passes FeedValueProblem,
  // which leaves a missing URL or name to be reported by the caller's own rule.
  std::string Text(const char* section, const char* key) {
    std::string value;
    ini_.Get(section, key, value);
    if (const std::string p = FeedValueProblem(value); !p.empty()) Problem(Where(section, key) + " " + p);
    return value;
  }

  // An integer key; missing or not a number gives def (as the agent reads it).
  int64_t Integer(const char* section, const char* key, int64_t def) {
    std::string text;
    int64_t value = def;
    // A missing key is silent and gives def; only a present value that is not a number is
    // reported.
    if (ini_.Get(section, key, text) && !stub::ParseInt64(text, value))
      Problem(Where(section, key) + " \"" + text + "\" is no number; the agent reads " + std::to_string(def));
    return value;
  }

  // A missing flag is silent. A present one must be exactly "0" or "1", so " 1" or "yes" is
  // reported.
  void Flag(const char* key) {
    std::string text;
    if (ini_.Get("NewSetup", key, text) && text != "0" && text != "1")
      Problem(Where("NewSetup", key) + " \"" + text + "\" is neither 0 nor 1; the agent takes only 1 as on");
  }

  // Key names are compared without regard to case, and each key of each known section is tried
  // against every name in its list.
  void UnknownKeys() {
    for (const auto& [section, keys] : KnownKeys())
      for (const std::string& key : ini_.Keys(section)) {
        bool known = false;
        for (const std::string& k : keys) known = known || stub::AsciiEqualsNoCase(k, key);
        if (!known) Problem(Where(section.c_str(), key.c_str()) + " is no key the agent reads (misspelt?)");
      }
  }

  static std::string Where(const char* section, const char* key) { return std::string("[") + section + "] " + key; }

 private:
  const IniFile& ini_;
  std::vector<std::string>& problems_;
};

// exists is true only for a regular file; for anything else the size is 0.
uint64_t SizeOf(const std::string& path, bool& exists) {
  struct stat st {};
  exists = ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  return exists ? static_cast<uint64_t>(st.st_size) : 0;
}

}  // namespace

// The package is checked first because the name and token rules need its info. The feed is read
// next, and ini parse problems are recorded without stopping. Only the package, the feed file, a
// missing [NewSetup], a bad notice name or an unreadable notice end the checks early; every other
// problem accumulates.
std::vector<std::string> CheckPublishedFeed(const std::string& feed, const std::string& package,
                                            std::vector<std::string>& summary) {
  std::vector<std::string> problems;
  stub::TGFileInfo info;
  if (const std::string p = OfferedPackageProblem(package, info); !p.empty()) {
    problems.push_back(p);
    return problems;
  }
  std::string text;
  try {
    text = ReadFeedFile(feed, "feed");
  } catch (const BuildError& e) {
    problems.push_back(e.what());
    return problems;
  }
  const IniFile ini(text);
  for (const std::string& p : ini.Problems()) problems.push_back(feed + ": " + p);
  if (!ini.Has("NewSetup")) {
    problems.push_back(feed + " has no [NewSetup] section: is it an update-info file?");
    return problems;
  }
  FeedChecker check(ini, problems);
  check.UnknownKeys();

  const std::string feedName = BaseName(feed);
  if (const std::string p = FeedNameProblem(feedName, info); !p.empty()) problems.push_back(p);
  const std::vector<std::string> own = AgentOwnFiles(info, feedName);

  const std::string url = check.Text("NewSetup", "DownloadURL_UPDATE");
  if (const std::string p = FeedUrlProblem(url); !p.empty()) check.Problem("[NewSetup] DownloadURL_UPDATE " + p);
  const std::string name = check.Text("NewSetup", "NameOfUpdateFile");
  if (const std::string p = FeedFileNameProblem(name, own); !p.empty())
    check.Problem("[NewSetup] NameOfUpdateFile " + p);
  const int64_t size = check.Integer("NewSetup", "SizeOfUpdateFile", 0);
  bool packageExists = false;
  const uint64_t packageSize = SizeOf(package, packageExists);
  // size is tested below 0 before the cast, so SizeOfUpdateFile=-1 is reported as -1 and never
  // wraps to a huge unsigned value.
  if (size < 0 || static_cast<uint64_t>(size) != packageSize)
    check.Problem("[NewSetup] SizeOfUpdateFile " + std::to_string(size) + " does not match the package's " +
                  std::to_string(packageSize) + " bytes");
  for (const FeedFlag& flag : FeedFlags()) check.Flag(flag.key);
  const std::string method = check.Text("NewSetup", "ShutDownMethod");
  // An empty method passes. Otherwise it must equal one of the agent's texts exactly, such as
  // "Using WM_CLOSE"; the option word "close" itself fails.
  bool knownMethod = method.empty();
  for (const auto& m : FeedShutDownMethods()) knownMethod = knownMethod || method == m.text;
  if (!knownMethod)
    check.Problem("[NewSetup] ShutDownMethod \"" + method + "\" is none of the agent's methods (exact case)");
  check.Text("NewSetup", "RunningProcess");
  check.Text("NewSetup", "ProgramName");
  // A missing VersionNew reads as 0 and is reported as "0 is no version". The ValidVersions check
  // below still runs against that 0, so any listed version is then reported as not below it.
  const int64_t version = check.Integer("NewSetup", "VersionNew", 0);
  if (const std::string p = FeedVersionProblem(version); !p.empty()) check.Problem("[NewSetup] VersionNew " + p);
  const int64_t stamp = check.Integer("NewSetup", "Stamp", 0);
  if (const std::string p = FeedStampProblem(stamp); !p.empty()) check.Problem("[NewSetup] Stamp " + p);
  if (const std::string p = ValidVersionsProblem(check.Text("NewSetup", "ValidVersions"), version); !p.empty())
    check.Problem("[NewSetup] ValidVersions " + p);
  summary.push_back(feed + ": version " + std::to_string(version) + ", stamp " + std::to_string(stamp) + ", " + name +
                    " (" + std::to_string(size) + " bytes) from " + url);

  // A missing AutoInform reads as 0. Any value other than 1, valid or not, ends the checks here
  // without looking at [AutoInform].
  const int64_t inform = check.Integer("General", "AutoInform", 0);
  if (inform != 0 && inform != 1)
    check.Problem("[General] AutoInform " + std::to_string(inform) + " is neither 0 nor 1");
  if (inform != 1) return problems;

  const std::string informUrl = check.Text("AutoInform", "DownloadURL_INFORM");
  if (const std::string p = FeedUrlProblem(informUrl); !p.empty())
    check.Problem("[AutoInform] DownloadURL_INFORM " + p);
  const std::string noticeName = check.Text("AutoInform", "NameOfInformFile");
  // The notice path is built from this name, so a bad name ends the checks before any file is
  // read.
  if (const std::string p = NoticeNameProblem(noticeName, name, own); !p.empty()) {
    check.Problem("[AutoInform] NameOfInformFile " + p);
    return problems;
  }
  // A missing width or height reads as 360, the same default as --notice-width and
  // --notice-height, and passes.
  for (const char* key : {"AutoInformW", "AutoInformH"})
    if (check.Integer("AutoInform", key, 360) < 1) check.Problem(FeedChecker::Where("AutoInform", key) + " is below 1");
  const std::string noticePath = FolderOf(feed) + noticeName;
  // SizeOfInformFile is read before the notice, so a non-numeric value is recorded even if the
  // notice cannot be read.
  const int64_t noticeSize = check.Integer("AutoInform", "SizeOfInformFile", 0);
  std::string notice;
  try {
    notice = ReadFeedFile(noticePath, "the notice beside the feed,");
  } catch (const BuildError& e) {
    check.Problem(e.what());
    return problems;
  }
  if (noticeSize < 0 || static_cast<uint64_t>(noticeSize) != notice.size())
    check.Problem("[AutoInform] SizeOfInformFile " + std::to_string(noticeSize) + " does not match the notice's " +
                  std::to_string(notice.size()) + " bytes");
  if (const std::string p = NoticeTokenProblem(notice, info); !p.empty()) check.Problem(noticePath + ": " + p);
  summary.push_back(noticePath + ": the notice the agents show instead (" + std::to_string(notice.size()) +
                    " bytes), with the package's token");
  return problems;
}

// Summary lines are printed first, indented, then one "problem:" line each. The result is 0 only
// when the problem list is empty, with "problem" pluralised by count.
int RunVerifyFeed(const std::string& feed, const std::string& package, std::ostream& out) {
  std::vector<std::string> summary;
  const std::vector<std::string> problems = CheckPublishedFeed(feed, package, summary);
  for (const auto& line : summary) out << "  " << line << "\n";
  for (const auto& line : problems) out << "problem: " << line << "\n";
  if (problems.empty()) {
    out << "sound: the agents can take " << package << " from this feed\n";
    return 0;
  }
  out << "refused: " << problems.size() << " problem" << (problems.size() == 1 ? "" : "s") << "\n";
  return 1;
}

}  // namespace pkgbuild
