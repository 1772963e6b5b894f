/*
 * Walks a source folder recursively and keeps the regular, readable files. Each is named relative
 * to the folder with backslash separators, names the header line cannot carry are rejected, and
 * the list is returned sorted by name. Any entry that cannot be read stops the listing with a
 * BuildError instead of being skipped.
 */
#include "SourceTree.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "BuildError.h"

namespace pkgbuild {

namespace fs = std::filesystem;

namespace {

void CheckName(const std::string& name) {
  // "|" would break the record's header line; "*" would mark an engine.
  for (char c : name) {
    // Bytes from 0x80 upward pass, so UTF-8 names are accepted.
    if (c == '|' || c == '*' || static_cast<unsigned char>(c) < 0x20)
      throw BuildError("file name \"" + name +
                       "\" holds a character a package cannot carry ('|', '*' or a control character)");
  }
}

}  // namespace

std::string RealPath(const std::string& path) {
  std::error_code ec;
  const fs::path c = fs::weakly_canonical(path, ec);
  // If canonicalising fails, the path is returned as given, so skip still gets a usable string.
  return ec ? path : c.string();
}

std::vector<SourceFile> ListSourceFiles(const std::string& dir, const std::function<bool(const std::string&)>& skip) {
  std::error_code ec;
  struct stat folder {};
  // stat follows links, so a link to a folder is accepted as the root.
  if (::stat(dir.c_str(), &folder) != 0)
    throw BuildError("cannot read source folder " + dir + ": " + std::strerror(errno));
  if (!S_ISDIR(folder.st_mode)) throw BuildError("cannot read source folder " + dir + ": " + std::strerror(ENOTDIR));

  std::vector<SourceFile> files;
  // Folder links are not followed: a link cycle would never end.
  fs::recursive_directory_iterator it(dir, fs::directory_options::none, ec);
  if (ec) throw BuildError("cannot read folder " + dir + ": " + ec.message());
  for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) throw BuildError("cannot read folder " + dir + ": " + ec.message());
    const fs::path& p = it->path();
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) throw BuildError("cannot read " + p.string() + ": " + std::strerror(errno));
    // stat follows links, so a link to a regular file is packed with its target's size and time.
    if (!S_ISREG(st.st_mode)) continue;  // folders are implied by names; others carry no data
    // skip gets the resolved path, so different spellings of one file compare equal.
    if (skip && skip(RealPath(p.string()))) continue;

    std::string name = fs::relative(p, dir, ec).generic_string();
    if (ec || name.empty()) throw BuildError("cannot name " + p.string() + " relative to " + dir);
    // For example, a/b.txt becomes a\b.txt.
    std::replace(name.begin(), name.end(), '/', '\\');
    CheckName(name);
    if (::access(p.c_str(), R_OK) != 0) throw BuildError("cannot read " + p.string() + ": " + std::strerror(errno));
    files.push_back({p.string(), name, static_cast<uint64_t>(st.st_size), static_cast<int64_t>(st.st_mtime), 0});
  }
  // An error from the final increment ends the loop before the check inside it can run.
  if (ec) throw BuildError("cannot read folder " + dir + ": " + ec.message());
  // Sorting by byte order makes the result independent of the order in which the directory is
  // walked.
  std::sort(files.begin(), files.end(),
            [](const SourceFile& a, const SourceFile& b) { return a.packageName < b.packageName; });
  return files;
}

}  // namespace pkgbuild
