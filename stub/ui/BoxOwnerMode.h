// How a message box shows its caption and whether its Close command works. A box that
// belongs to a window takes that window's handle instead; handles are never 0, 1 or 2.
#pragma once
#include <cstdint>

namespace stub {

enum class BoxOwnerMode : std::uintptr_t {
  kCaptionHeader = 0,  // the caption also stands as a bold header above the text
  kPlain = 1,          // the text as given
  kNoClose = 2,        // the text as given, and the Close command is disabled
};

}  // namespace stub
