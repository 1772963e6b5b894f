// The process exit code: the engine's exit code when an engine ran; kSetupFailedExitCode
// when the setup failed before an engine could run (a damaged package, a failed download,
// an engine that cannot be started); otherwise 0 (also when the user declined).
#pragma once
#include <cstdint>

namespace stub {

constexpr std::uint32_t kSetupFailedExitCode = 1;
void SetStubExitCode(std::uint32_t code);
std::uint32_t StubExitCode();

}  // namespace stub
