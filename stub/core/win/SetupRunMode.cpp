#include "core/win/SetupRunMode.h"

#include "core/MainFlowHooks.h"
#include "ui/LanguageStrings.h"
#include "ui/win/MsgBox.h"
#include "util/DebugLog.h"
#include "util/win/SystemQueries.h"

namespace stub {

namespace {

bool g_attended = true;

}  // namespace

SetupRunMode::SetupRunMode(bool attended) : previous_(g_attended) { g_attended = attended; }

SetupRunMode::~SetupRunMode() { g_attended = previous_; }

RunPacing CurrentRunPacing() { return RunPacing(g_attended); }

void PauseFor(Pause point) { WaitPumping(CurrentRunPacing().PauseMs(point)); }

bool ReportSetupError(const std::string& text) {
  SetStubExitCode(kSetupFailedExitCode);
  if (!g_attended) {
    TracePid(HiddenErrorTraceText(text));
    return false;
  }
  MsgBoxError(0, text, LangText("Error"), LangCharset(), LangText("BtnText"));
  return true;
}

}  // namespace stub
