// How a setup run paces itself and whether anybody watches it. A visible run pauses at
// fixed points so that a person can see the window between the steps; a hidden run
// ("/hide", configuration field 4 = "1", or a package the update agent runs in the
// background) only lets the pending window messages through at those points and goes
// straight on, and it never waits for a person: an error it would show in a box is
// written to the trace and ends the run.
#pragma once
#include <string>

#include "core/CommandLine.h"
#include "format/TGFileInfo.h"

namespace stub {

// The points at which a visible run pauses for the display.
enum class Pause {
  FirstStep,            // from the main window's creation to the plain run's timer step
  BeforeExtraction,     // once the window is shown, before the records are extracted
  AfterExtraction,      // after the extraction has ended
  AfterUnCompressTime,  // after the "UnCompressTime" trace line
  AfterEngineStart,     // after the engine has been started and the window hidden
  EnginePoll,           // between two looks at whether the engine has ended
  AfterEngineDialog,    // after the engine's dialog window has gone
  AfterDownload,        // after the setup file's transfer, before the bars are reset
  AfterProgressReset,   // after the progress bars have been reset
};

class RunPacing {
 public:
  explicit RunPacing(bool attended) : attended_(attended) {}

  // A person watches the run: the window shows and boxes may be answered.
  bool Attended() const { return attended_; }
  // Milliseconds to wait at the point, letting window messages through meanwhile; 0:
  // only dispatch the messages that are pending and go on.
  unsigned PauseMs(Pause point) const;
  // Whether the engine's end is awaited on its process (a hidden run) rather than looked
  // for every EnginePoll milliseconds.
  bool AwaitsEngineProcess() const { return !attended_; }

 private:
  bool attended_;
};

// Whether the stub's own run is hidden: "/hide" on the command line, or configuration
// field 4 of its package is "1".
bool HiddenRun(const CommandLineSwitches& switches, const TGFileInfo& ownPackage);

// The trace line (without the process id) that stands for an error box in a hidden run:
// the box's text on one line, each line break or other control character a blank, so
// that a text taken from a file or a server cannot forge further trace lines.
std::string HiddenErrorTraceText(const std::string& boxText);

}  // namespace stub
