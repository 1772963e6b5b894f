/*
 * Reads a whole file into a string in 64 KiB chunks, and throws a BuildError naming what the file
 * is for when it cannot be opened or read.
 */
#include "WholeFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "BuildError.h"

namespace pkgbuild {

std::string ReadWholeFile(const std::string& path, const std::string& what) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) throw BuildError("cannot read " + what + " " + path + ": " + std::strerror(errno));
  std::string text;
  char buffer[1 << 16];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  // Reading a folder fails here with EISDIR.
  const int readErrno = std::ferror(f) ? errno : 0;
  // errno was saved before fclose, which may change it.
  std::fclose(f);
  if (readErrno) throw BuildError("cannot read " + what + " " + path + ": " + std::strerror(readErrno));
  return text;
}

}  // namespace pkgbuild
