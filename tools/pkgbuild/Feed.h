#pragma once
// `pkgbuild feed`: the update-info file that tells the update agents in the field about
// a new package (and the notice they show instead, when there is one), written only
// when every agent can act on it; `pkgbuild verify --feed`: the same rules applied to
// a published feed and its package.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "FeedOptions.h"

namespace pkgbuild {

struct FeedFiles {
  std::string info;        // the update-info file (ini text, CR LF lines)
  std::string noticeName;  // NameOfInformFile; empty without a notice
  std::string notice;      // the notice file, "Scrambled=01" form
  std::string updateName;  // NameOfUpdateFile
  uint64_t updateSize = 0;
  int64_t version = 0, stamp = 0;
};

// The files for the options, or a BuildError naming the first rule the options break.
// now (seconds since 1970) gives the stamp when none is given: whole minutes, so that
// it lasts in the agent's 32-bit stamp, and always above the previous feed's.
FeedFiles MakeFeed(const FeedOptions& options, int64_t now);
// Writes the notice beside out, then out itself; each file replaces an older one only
// once it is complete (a link at its place is replaced, never followed).
void WriteFeed(const FeedFiles& files, const std::string& out);
// feed: makes and writes the files and says what it wrote; returns the exit code.
int RunFeed(const FeedOptions& options, int64_t now, std::ostream& out);

// What is wrong with a published feed (and the notice beside it) for the package it
// offers; empty when the agents can act on it. summary gets a line on what it offers.
std::vector<std::string> CheckPublishedFeed(const std::string& feed, const std::string& package,
                                            std::vector<std::string>& summary);
// verify --feed: prints the findings; returns 0 for a sound feed, 1 otherwise.
int RunVerifyFeed(const std::string& feed, const std::string& package, std::ostream& out);

// A feed or notice file: a regular file of at most kMaxFeedFile bytes (what names it in
// the BuildError otherwise).
std::string ReadFeedFile(const std::string& path, const std::string& what);

// The notice scrambling the agent undoes ("Scrambled=01", key k).
std::string ScrambleNotice(const std::string& plain, uint8_t k);

}  // namespace pkgbuild
