// Whether the setup run in progress is watched by a person, what that means for its
// pauses, and the one way its errors are reported.
#pragma once
#include <string>

#include "core/RunPacing.h"

namespace stub {

// Sets the mode of the run for as long as it lives (runs nest: the previous mode comes
// back afterwards). Outside every run the stub counts as attended.
class SetupRunMode {
 public:
  explicit SetupRunMode(bool attended);
  ~SetupRunMode();
  SetupRunMode(const SetupRunMode&) = delete;
  SetupRunMode& operator=(const SetupRunMode&) = delete;

 private:
  bool previous_;
};

// The pacing of the run in progress.
RunPacing CurrentRunPacing();

// Waits the run's pause at the point, dispatching window messages meanwhile; in a hidden
// run only the messages that are pending are dispatched.
void PauseFor(Pause point);

// An error of the setup: the stub's exit code says that the setup failed, and the text
// is shown in an error box ("Error", in the package's language) in a visible run, or
// written to the trace in a hidden one, where no box would ever be answered. True when
// the run may go on (a person has seen the box); false in a hidden run, which ends.
bool ReportSetupError(const std::string& text);

}  // namespace stub
