// Test helpers for the start-up frame and the libraries built on it: a private
// /tmp for the whole test program, work folders, trace files, and what lies at
// a path or is open in a process.
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "PrivateTmp.h"
#include "TempFolder.h"

namespace probetest {

// The start-up pipes live in /tmp at fixed paths. Each test program runs in a
// private /tmp (PrivateTmp.h), so that it neither sees nor leaves anything in
// the machine's /tmp and test programs running at the same time do not meet;
// System V segments and semaphores live in an IPC namespace of its own, which
// goes with the program. Needs root; the program fails without it, with one
// line that says why.
class PrivateTmpEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    std::string error = EnterPrivateTmp();
    if (!error.empty()) FAIL() << "cannot run without a private /tmp (root only): " << error;
  }
};

// For a child before exec: a namespace of its own in which /tmp is read-only.
inline bool ReadOnlyTmpInChild() {
  return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         mount(nullptr, "/tmp", nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
}

// For a child before exec: /opt replaced by an empty tmpfs of its own, holding
// only file at dir/name.
inline bool PrivateOptFileInChild(const std::string& dir, const std::string& name, const std::string& text) {
  if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  if (mount("keb-test-opt", "/opt", "tmpfs", 0, "mode=755") != 0) return false;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  std::ofstream(dir + "/" + name) << text;
  return !ec;
}

// A private folder under KEB_TEST_WORK (outside /tmp), removed with its content.
class WorkDir : public testsupport::TempFolder {
 public:
  WorkDir() : TempFolder(getenv("KEB_TEST_WORK") && *getenv("KEB_TEST_WORK") ? getenv("KEB_TEST_WORK") : ".", "work") {}
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// A trace profile that writes every line to trace.trc in dir.
inline std::string TraceProfile(const std::string& dir) {
  return "[TRACE_SETTINGS]\nTrace=1\nTraceLevel=40\nTraceFile=" + dir + "/trace.trc\n";
}

// Whether each needle occurs in a line after the line of the one before it;
// on failure the message names the first needle missing.
inline ::testing::AssertionResult InOrder(const std::vector<std::string>& lines,
                                          const std::vector<std::string>& needles) {
  size_t at = 0;
  for (const std::string& needle : needles) {
    while (at < lines.size() && lines[at].find(needle) == std::string::npos) ++at;
    if (at == lines.size()) {
      auto failure = ::testing::AssertionFailure() << "missing, or out of order: \"" << needle << "\"; in:";
      for (size_t i = 0; i < lines.size() && i < 60; ++i) failure << "\n  " << lines[i];
      return failure;
    }
    ++at;
  }
  return ::testing::AssertionSuccess();
}

inline size_t CountContaining(const std::vector<std::string>& lines, const std::string& needle) {
  size_t n = 0;
  for (const std::string& l : lines) n += l.find(needle) != std::string::npos;
  return n;
}

// "fifo", "file", "dir", "link", "other" or "none", as lstat sees the path.
inline std::string Kind(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return "none";
  if (S_ISFIFO(st.st_mode)) return "fifo";
  if (S_ISREG(st.st_mode)) return "file";
  if (S_ISDIR(st.st_mode)) return "dir";
  if (S_ISLNK(st.st_mode)) return "link";
  return "other";
}

inline unsigned Permissions(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 ? static_cast<unsigned>(st.st_mode & 07777) : 0;
}

inline ino_t Inode(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Bytes waiting in the pipe behind an open descriptor.
inline int BytesInPipe(int fd) {
  int n = -1;
  return ioctl(fd, FIONREAD, &n) == 0 ? n : -1;
}

// Descriptors of process pid open on path.
inline int DescriptorsOn(pid_t pid, const std::string& path) {
  std::string dir = "/proc/" + std::to_string(pid) + "/fd";
  int n = 0;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      char target[4096];
      ssize_t len = readlink((dir + "/" + e->d_name).c_str(), target, sizeof target - 1);
      if (len > 0 && std::string(target, static_cast<size_t>(len)).rfind(path, 0) == 0) ++n;
    }
    closedir(d);
  }
  return n;
}

}  // namespace probetest
