#pragma once
// The rules an update-info file (and the notice beside it) must follow so that the
// update agents in the field act on it. An agent that meets a broken feed does not
// complain: it quietly never updates. `pkgbuild feed` refuses to write such a feed and
// `pkgbuild verify --feed` finds one; both use these rules. Each rule returns why a
// value breaks it, or an empty text.
#include <cstdint>
#include <string>
#include <vector>

#include "format/TGFileInfo.h"

namespace pkgbuild {

// The [NewSetup] flags in the order a feed lists them, with the options that set them.
struct FeedFlag {
  const char* key;
  const char* option;
};
const std::vector<FeedFlag>& FeedFlags();

// The agent's ways of ending the running program: the option's word and the text the
// agent compares exactly.
struct FeedShutDownMethod {
  const char* word;
  const char* text;
};
const std::vector<FeedShutDownMethod>& FeedShutDownMethods();
// The agent's text for a word, or nullptr.
const char* ShutDownMethodText(const std::string& word);

// Longest value the agent's profile reader returns whole.
constexpr size_t kMaxFeedValue = 10240;
// A feed file larger than this is no update-info file.
constexpr size_t kMaxFeedFile = 1 << 20;

// A value the agent's profile reader gives back as written: one line, no control
// characters, no blanks at the ends, not wrapped in quotes, at most kMaxFeedValue.
std::string FeedValueProblem(const std::string& value);
// An address the agent fetches from: http:// or https://, a host, no blanks, and
// nothing ("?", "#") that stops "/NAME" from naming a file under it.
std::string FeedUrlProblem(const std::string& url);
// VersionNew: installed versions are above 0 and must be below it. (The texts of these
// three begin with the value, for the caller to name where it came from.)
std::string FeedVersionProblem(int64_t version);
// Stamp: an installation that never took an update holds 0, so a stamp of 0 is
// "already handled" everywhere.
std::string FeedStampProblem(int64_t stamp);
// ValidVersions: empty, or installed versions below version as plain decimals joined
// by "," (the agent looks for ",N," in ",LIST,").
std::string ValidVersionsProblem(const std::string& list, int64_t version);

// The files an agent installed from package keeps in its folder, which no download
// may replace: the agent (and its running copy and log), the update-info file, the
// original-setup file, and the feed's own name.
std::vector<std::string> AgentOwnFiles(const stub::TGFileInfo& package, const std::string& feedName);
// NameOfUpdateFile / NameOfInformFile: a plain file name that is none of those files.
std::string FeedFileNameProblem(const std::string& name, const std::vector<std::string>& ownFiles);
// NameOfInformFile: the same, and not the package's name either.
std::string NoticeNameProblem(const std::string& name, const std::string& updateName,
                              const std::vector<std::string>& ownFiles);
// The feed's own file name against the update-info file name the package's agents fetch.
std::string FeedNameProblem(const std::string& feedName, const stub::TGFileInfo& package);

// The package a feed offers: a sound package in one file (the agent fetches one) whose
// token the agents can compare. Reads it into info.
std::string OfferedPackageProblem(const std::string& path, stub::TGFileInfo& info);
// A notice file ("Scrambled=01" or plain) whose token is not the package's.
std::string NoticeTokenProblem(const std::string& noticeBytes, const stub::TGFileInfo& package);

// The file-name part of a path.
std::string BaseName(const std::string& path);

}  // namespace pkgbuild
