/*
 * Keeps the attended flag of the setup run in progress in one global. SetupRunMode sets it for the
 * length of its scope, and the pacing of pauses and the way errors are reported read it.
 */
#include "core/win/SetupRunMode.h"

#include "core/MainFlowHooks.h"
#include "ui/LanguageStrings.h"
#include "ui/win/MsgBox.h"
#include "util/DebugLog.h"
#include "util/win/SystemQueries.h"
#include "ui/LanguageKeys.h"

namespace stub {

namespace {

bool g_attended = true;

}  // namespace

// The previous flag is saved before it is overwritten, and the destructor puts it back, so nested
// runs unwind in reverse order.
SetupRunMode::SetupRunMode(bool attended) : previous_(g_attended) { g_attended = attended; }

SetupRunMode::~SetupRunMode() { g_attended = previous_; }

RunPacing CurrentRunPacing() { return RunPacing(g_attended); }

void PauseFor(Pause point) { WaitPumping(CurrentRunPacing().PauseMs(point)); }

bool ReportSetupError(const std::string& text) {
  // Set before either branch, so a hidden run also ends with the failure code.
  SetStubExitCode(kSetupFailedExitCode);
  if (!g_attended) {
    TracePid(HiddenErrorTraceText(text));
    return false;
  }
  MsgBoxError(BoxOwnerMode::kCaptionHeader, text, LangText(lang::kErrorCaption), LangCharset(),
              LangText(lang::kButtonLabels));
  return true;
}

}  // namespace stub
