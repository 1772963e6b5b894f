#pragma once
// What `pkgbuild feed` is asked to publish: the update-info file the update agents
// fetch, and optionally the notice beside it.
#include <cstdint>
#include <set>
#include <string>

namespace pkgbuild {

struct FeedOptions {
  std::string package;     // the new package the feed offers (PACKAGE)
  std::string out;         // the update-info file to write
  std::string url;         // DownloadURL_UPDATE: where the agents fetch the package and the notice
  std::string updateName;  // NameOfUpdateFile; empty: the package's own file name
  bool hasVersion = false;
  int64_t version = 0;  // VersionNew
  bool hasStamp = false;
  int64_t stamp = 0;     // Stamp; without hasStamp taken from the clock
  std::string previous;  // the feed published before this one, if any
  std::string validVersions;
  std::string programName;
  std::string runningProcess;
  std::string shutdown;      // a word of FeedShutDownMethods(); empty: not given
  std::set<std::string> on;  // the [NewSetup] flag keys switched on
  std::string notice;        // a file holding the notice text (or a finished notice)
  std::string noticeName;    // NameOfInformFile; empty: derived from the package's name
  std::string informUrl;     // DownloadURL_INFORM
  int64_t noticeWidth = 0;   // AutoInformW; 0: not given
  int64_t noticeHeight = 0;  // AutoInformH; 0: not given
  int64_t now = 0;           // seconds since 1970: the clock, or SOURCE_DATE_EPOCH
};

}  // namespace pkgbuild
