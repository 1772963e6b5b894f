// A private /tmp for a test: a mount and IPC namespace of its own with an
// empty tmpfs on /tmp, so that the libraries' start-up pipes (fixed paths in
// /tmp) and System V segments of a test neither meet the machine's nor another
// test's. Needs root.
//
// The checkout may itself lie under /tmp: the folders under the machine's /tmp
// that hold the program, the current folder or a path named by an argument or
// the environment (the build tree, the sources, the simulator) stay visible at
// their paths, bound into the new /tmp.
#pragma once

#include <fcntl.h>
#include <limits.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <string>
#include <vector>

extern char** environ;

namespace probetest {

// The folder directly under /tmp that holds path ("/tmp/a/b" gives "a"), or
// "" for a path outside /tmp.
inline std::string TmpTop(const std::string& path) {
  if (path.compare(0, 5, "/tmp/") != 0) return "";
  const std::string top =
      path.substr(5, path.find('/', 5) == std::string::npos ? std::string::npos : path.find('/', 5) - 5);
  return top == "." || top == ".." ? "" : top;
}

// The paths a program may need from the machine's /tmp: its own file, its
// current folder, extra (its arguments, say), and every ':'-separated part of
// an environment value that is a path under /tmp.
inline std::vector<std::string> PathsInUse(const std::vector<std::string>& extra) {
  std::vector<std::string> paths = extra;
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n > 0) paths.emplace_back(buf, static_cast<size_t>(n));
  if (getcwd(buf, sizeof buf)) paths.emplace_back(buf);
  for (char** e = environ; e && *e; ++e) {
    const char* value = std::strchr(*e, '=');
    if (!value) continue;
    std::string rest = value + 1;
    for (size_t start = 0; start <= rest.size();) {
      size_t colon = rest.find(':', start);
      if (colon == std::string::npos) colon = rest.size();
      paths.push_back(rest.substr(start, colon - start));
      start = colon + 1;
    }
  }
  return paths;
}

// Enters the private /tmp, keeping the folders under /tmp that hold any of
// keep. Returns "" or why it could not.
inline std::string EnterPrivateTmpKeeping(const std::vector<std::string>& keep) {
  std::set<std::string> tops;
  for (const std::string& p : keep) {
    char real[PATH_MAX];
    if (!TmpTop(p).empty()) tops.insert(TmpTop(p));
    if (realpath(p.c_str(), real) && !TmpTop(real).empty()) tops.insert(TmpTop(real));
  }
  if (unshare(CLONE_NEWNS | CLONE_NEWIPC) != 0) return std::string("unshare: ") + strerror(errno);
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return std::string("making / private: ") + strerror(errno);
  // The machine's /tmp stays reachable through this descriptor once covered.
  const int old = open("/tmp", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (old < 0) return std::string("opening /tmp: ") + strerror(errno);
  if (mount("keb-test-tmp", "/tmp", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777") != 0) {
    close(old);
    return std::string("mounting a tmpfs on /tmp: ") + strerror(errno);
  }
  std::string error;
  for (const std::string& top : tops) {
    const std::string source = "/proc/self/fd/" + std::to_string(old) + "/" + top, target = "/tmp/" + top;
    struct stat st;
    if (stat(source.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      mkdir(target.c_str(), 0700);
    } else {
      int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
      if (fd >= 0) close(fd);
    }
    if (mount(source.c_str(), target.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0 && error.empty())
      error = "keeping " + target + " visible: " + strerror(errno);
  }
  close(old);
  return error;
}

inline std::string EnterPrivateTmp(const std::vector<std::string>& extra = {}) {
  return EnterPrivateTmpKeeping(PathsInUse(extra));
}

}  // namespace probetest
