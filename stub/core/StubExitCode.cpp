/*
 * Keeps the exit code in one file-scope variable, which starts at 0 until it is set.
 */
#include "core/StubExitCode.h"

namespace stub {

namespace {
std::uint32_t g_exitCode = 0;
}

void SetStubExitCode(std::uint32_t code) { g_exitCode = code; }
std::uint32_t StubExitCode() { return g_exitCode; }

}  // namespace stub
