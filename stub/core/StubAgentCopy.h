// The automatic-update agent copy that a stub whose setup file is downloaded writes of
// itself: the stub file up to the end of its package, marked as agent.
#pragma once
#include <cstdint>
#include <string>

#include "format/PackageFile.h"

namespace stub {

// Largest stub file copied (the copy is held in memory).
constexpr std::uint64_t kMaxStubAgentCopy = 0x7FFFFFFF;

// The bytes of the agent copy: the file up to the end of its package, cut there whatever
// follows (a code signature of any length: nested signatures and long certificate chains
// run past 10,000 bytes), with the trailer's IsAgent byte set to 1. The package ends at
// the end pointer when it is set, else at the end of the file, and counts only when a
// trailer with the package Magic ends there. Empty (no copy is written) when there is no
// such package, its trailer is too short to hold IsAgent, or it is larger than
// kMaxStubAgentCopy.
std::string StubAgentCopyBytes(pkg::PackageFile& file);

}  // namespace stub
