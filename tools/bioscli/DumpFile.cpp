/*
 * Writes dump files so the target path never holds a partly written image. The bytes go into an
 * mkstemp file beside the target, which then either replaces the target by rename (with --force)
 * or is hard-linked to it (without), after which the temporary name is removed. Errors become
 * Failures whose text ends with strerror of the failing call. DumpToFile wraps this for the dump
 * commands: it takes FILE from the first argument and replacement from --force, and returns a
 * Report with the path and byte count.
 */
#include "DumpFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "Commands.h"
#include "Errors.h"

namespace bioscli {

namespace {

// Must be called while errno still holds the failing call's code.
std::string Reason(const std::string& path, const char* what) {
  return path + ": " + what + ": " + std::strerror(errno);
}

// write may write fewer bytes than asked, so the loop continues from where it stopped. EINTR
// retries; an error or a zero write returns false and leaves errno for Reason.
bool WriteAll(int fd, const uint8_t* bytes, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

void WriteDumpFile(const std::string& path, const uint8_t* bytes, size_t size, bool replace) {
  struct stat st;
  // lstat counts a symlink at `path` as an existing file, even one that points nowhere.
  if (!replace && lstat(path.c_str(), &st) == 0) throw Failure(path + ": the file exists; --force replaces it");
  std::vector<char> temp(path.begin(), path.end());
  const char suffix[] = ".bioscli-XXXXXX";
  // sizeof counts the terminator, which makes temp.data() a C string whose trailing XXXXXX mkstemp
  // can replace.
  temp.insert(temp.end(), suffix, suffix + sizeof suffix);  // with the terminator
  const int fd = mkstemp(temp.data());
  if (fd < 0) throw Failure(Reason(path, "cannot create a file beside it"));
  const std::string tempPath = temp.data();
  // umask can only be read by setting it, so it is set and at once restored. With umask 022, the
  // 0600 file from mkstemp becomes 0644.
  const mode_t mask = umask(0);  // a dump gets the usual mode of a new file
  umask(mask);
  const bool written = WriteAll(fd, bytes, size) && fchmod(fd, 0666 & ~mask) == 0;
  // Saved because close can overwrite errno.
  const int writeErrno = errno;
  const bool closed = close(fd) == 0;
  if (!written || !closed) {
    unlink(tempPath.c_str());
    // A failed write keeps its own errno; if only close failed, close's errno stands.
    errno = written ? errno : writeErrno;
    throw Failure(Reason(path, "cannot write"));
  }
  // link() never replaces a file, so a file made meanwhile is kept as well.
  const int placed = replace ? rename(tempPath.c_str(), path.c_str()) : link(tempPath.c_str(), path.c_str());
  const int placeErrno = errno;
  // After link the temporary name is a second name for the file and is removed. After a successful
  // rename it no longer exists. On any failure the temporary file is removed.
  if (!replace || placed != 0) unlink(tempPath.c_str());
  if (placed != 0) {
    errno = placeErrno;
    // EEXIST from link means a file appeared after the lstat check.
    if (errno == EEXIST) throw Failure(path + ": the file exists; --force replaces it");
    throw Failure(Reason(path, "cannot write"));
  }
}

Report DumpToFile(const std::string& what, const Invocation& call, const uint8_t* bytes, size_t size) {
  const std::string& path = call.args.at(0);
  WriteDumpFile(path, bytes, size, call.Has("force"));
  Report r;
  r.body.Add("file", Value::Text(path)).Add("bytes", Value::Int(static_cast<int64_t>(size)));
  r.summary = "Wrote the " + what + " (" + std::to_string(size) + " bytes) to " + path + ".";
  return r;
}

}  // namespace bioscli
