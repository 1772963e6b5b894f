#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace bioscli {

// Writes `size` bytes to `path` whole or not at all: into a temporary file
// beside it first, which then takes the name. An existing file at `path` is
// kept (a Failure) unless `replace`. Other failures are Failures too; no
// temporary file is left behind.
void WriteDumpFile(const std::string& path, const uint8_t* bytes, size_t size, bool replace);

struct Invocation;
struct Report;
// A dump command's end: writes the bytes to the command's FILE argument
// (replacing a file only with --force) and reports what it wrote.
Report DumpToFile(const std::string& what, const Invocation& call, const uint8_t* bytes, size_t size);

}  // namespace bioscli
