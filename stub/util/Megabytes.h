// Byte counts shown to the user in megabytes ("<SIZE>", "<SPACE_REQ>", "<SPACE_AVAIL>").
#pragma once
#include <string>

namespace stub {

// bytes / 1,048,576 as fixed-point text: 1 decimal above 10 MB, 2 decimals from 1 to 10 MB,
// 3 decimals below 1 MB. Negative counts (and anything that is not a number) count as 0.
std::string MegabytesText(double bytes);

}  // namespace stub
