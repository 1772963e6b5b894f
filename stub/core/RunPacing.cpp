/*
 * Maps each pause point of an attended run to its wait in milliseconds, decides whether the stub's
 * run is hidden, and turns a box text into one trace line.
 */
#include "core/RunPacing.h"

namespace stub {

unsigned RunPacing::PauseMs(Pause point) const {
  if (!attended_) return 0;
  switch (point) {
    case Pause::FirstStep:
    case Pause::BeforeExtraction:
    case Pause::AfterExtraction:
    case Pause::AfterEngineStart:
    case Pause::AfterEngineDialog:
      return 1000;
    case Pause::AfterUnCompressTime:
    case Pause::EnginePoll:
      return 500;
    case Pause::AfterDownload:
      return 300;
    case Pause::AfterProgressReset:
      return 700;
  }
  return 0;
}

bool HiddenRun(const CommandLineSwitches& switches, const TGFileInfo& ownPackage) {
  return switches.Flag("/hide") || ownPackage.Hidden();
}

std::string HiddenErrorTraceText(const std::string& boxText) {
  std::string line = " Error: " + boxText;
  for (char& c : line)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return line;
}

}  // namespace stub
