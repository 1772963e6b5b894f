#include "util/Megabytes.h"

#include <cstdio>

namespace stub {

std::string MegabytesText(double bytes) {
  const double megabytes = bytes > 0 ? bytes / 1048576.0 : 0.0;  // also turns NaN into 0
  const char* format = megabytes > 10 ? "%.1f" : megabytes >= 1 ? "%.2f" : "%.3f";
  char text[512];  // room for the largest double
  std::snprintf(text, sizeof text, format, megabytes);
  return text;
}

}  // namespace stub
