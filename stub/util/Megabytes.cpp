#include "util/Megabytes.h"

#include "util/NumberText.h"

namespace stub {

std::string MegabytesText(double bytes) {
  const double megabytes = bytes > 0 ? bytes / 1048576.0 : 0.0;  // also turns NaN into 0
  return FixedPointText(megabytes, megabytes > 10 ? 1 : megabytes >= 1 ? 2 : 3);
}

}  // namespace stub
